// The page around the game: checks for WebGL 2, keeps the service worker current, downloads the game
// with a progress bar, starts it full screen, and tells it when the page is hidden, shown or closed.
// The game itself (firebrigade.js and .wasm, the content in .data) knows the page only through
// Module.fbPage and the functions its page driver exports.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  function setStatus(text, fraction) {
    $("status").textContent = text;
    if (fraction !== undefined) $("progress").style.width = Math.round(fraction * 100) + "%";
  }

  // A cover with a sentence and, when given, a button; the game's canvas stays underneath.
  function showMessage(text, button) {
    $("loading").hidden = true;
    $("message-text").textContent = text;
    $("message").hidden = false;
    const b = $("message-button");
    b.hidden = !button;
    if (button) {
      b.textContent = button.label;
      b.onclick = button.action;
    }
    console.error("Fire Brigade: " + text);
  }

  // ---- the browser must have WebGL 2
  function hasWebGL2() {
    try {
      const gl = document.createElement("canvas").getContext("webgl2");
      if (!gl) return false;
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();  // the probe's context is not kept
      return true;
    } catch (e) {
      return false;
    }
  }

  // ---- the page's settings for the game (from the address; only these, nothing that names a file or
  // a server: where analytics go is the host's web-config.json, beside the page)
  const options = {
    autopilot: params.get("autopilot") === "1",
    autopilotShop: params.get("autopilot-shop") === "1",
    // a fixed quality step (0 = the best, up to the game's last, QualityGovernor::kSteps - 1)
    // instead of the one chosen from measured frame times
    quality: /^[0-5]$/.test(params.get("quality") || "") ? Number(params.get("quality")) : -1,
  };

  // The drawing buffer follows the device's pixels up to a budget, so that a phone with a dense screen
  // does not draw three times the pixels of a laptop at the same frame cost.
  const kPixelBudget = 1280 * 960;
  function pixelRatio() {
    const dpr = window.devicePixelRatio || 1;
    const css = Math.max(1, window.innerWidth * window.innerHeight);
    return Math.max(1, Math.min(dpr, Math.sqrt(kPixelBudget / css)));
  }

  // ---- the service worker: a version installed on an earlier visit takes over before anything of
  // the game is loaded, so a page never mixes the files of two versions
  async function prepareServiceWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return false;
    let registration;
    try {
      registration = await navigator.serviceWorker.register("sw.js");
    } catch (e) {
      console.warn("Fire Brigade: no offline copy (" + e.message + ")");
      return false;
    }
    if (registration.waiting && navigator.serviceWorker.controller) {
      setStatus("Updating…", 0);
      await new Promise((resolve) => {
        navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true });
        registration.waiting.postMessage("take-over");
        setTimeout(resolve, 5000);
      });
      location.reload();
      return true;
    }
    return false;
  }

  // Reads a response body, counting its bytes as they come.
  async function download(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": HTTP " + response.status);
    if (!response.body || !response.body.getReader) {
      const whole = await response.arrayBuffer();
      onBytes(whole.byteLength);
      return whole;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
      onBytes(value.length);
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out.buffer;
  }

  // ---- a lost WebGL context: the page starts again once (the progress is in storage); a second loss
  // soon after is said on the screen, not hidden behind a black canvas
  const kRetryKey = "fb-context-retry";
  function onContextLost(event) {
    event.preventDefault();
    const page = window.Module && Module.fbPage;
    if (page && page.lost) return;
    if (page) page.lost = true;
    if (Module._fb_page_suspend) Module._fb_page_suspend();
    const last = Number(sessionStorage.getItem(kRetryKey) || 0);
    if (Date.now() - last > 5 * 60 * 1000) {
      sessionStorage.setItem(kRetryKey, String(Date.now()));
      console.warn("Fire Brigade: the WebGL context was lost; starting again once");
      const stored = Module.fbStorage ? Module.fbStorage.whenDurable() : Promise.resolve();
      Promise.race([stored, new Promise((r) => setTimeout(r, 2000))]).then(() => location.reload());
      return;
    }
    showMessage("The graphics stopped working twice in a row (the WebGL context was lost). " +
                "Your progress is saved.", {
      label: "Start again",
      action: () => { sessionStorage.removeItem(kRetryKey); location.reload(); },
    });
  }

  // ---- visibility: the game stops (timer, sound, frames) while hidden and carries on when shown
  function wireVisibility() {
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") {
        if (Module._fb_page_suspend) Module._fb_page_suspend();
      } else if (Module._fb_page_resume && !Module.fbPage.lost) {
        Module._fb_page_resume();
      }
    });
    window.addEventListener("pagehide", (event) => {
      // Kept in the back-forward cache, the page may come back: only a real close ends the run.
      if (event.persisted) {
        if (Module._fb_page_suspend) Module._fb_page_suspend();
      } else if (Module._fb_page_close) {
        Module._fb_page_close();
      }
    });
    window.addEventListener("pageshow", (event) => {
      if (event.persisted && Module._fb_page_resume) Module._fb_page_resume();
    });
  }

  // Nothing of the page scrolls, zooms or selects: iOS ignores user-scalable, so its gestures are
  // refused here.
  function holdThePageStill() {
    for (const type of ["gesturestart", "gesturechange", "gestureend", "dblclick", "selectstart"])
      document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
    document.addEventListener("touchmove", (e) => { if (e.touches.length > 1) e.preventDefault(); },
                              { passive: false });
  }

  async function start() {
    if (!hasWebGL2()) {
      showMessage("Fire Brigade needs WebGL 2, which this browser does not offer or has switched " +
                  "off. A current Chrome, Edge, Firefox or Safari (15 or later) runs it.");
      return;
    }
    holdThePageStill();
    if (await prepareServiceWorker()) return;

    let build;
    try {
      build = await (await fetch("build.json", { cache: "no-cache" })).json();
    } catch (e) {
      showMessage("The game could not be loaded (" + e.message + "). Check the connection and try again.",
                  { label: "Try again", action: () => location.reload() });
      return;
    }
    // Where analytics go, set by whoever hosts the game; none by default.
    let config = {};
    try {
      const r = await fetch("web-config.json", { cache: "no-cache" });
      if (r.ok) config = await r.json();
    } catch (e) { /* no configuration: the game's own defaults */ }

    const total = build.files[build.wasm] + build.files[build.data] + build.files[build.main];
    let received = 0;
    const counted = (n) => {
      received += n;
      setStatus("Loading… " + Math.min(100, Math.round((received / total) * 100)) + "%", received / total);
    };
    const v = "?v=" + encodeURIComponent(build.version);
    let wasm, data;
    try {
      [wasm, data] = await Promise.all([download(build.wasm + v, counted), download(build.data + v, counted)]);
    } catch (e) {
      showMessage("The game could not be loaded (" + e.message + "). Check the connection and try again.",
                  { label: "Try again", action: () => location.reload() });
      return;
    }
    setStatus("Starting…", 1);

    const args = [];
    if (options.autopilot) args.push("--autopilot");
    if (options.autopilotShop) args.push("--autopilot-shop");
    if (options.quality >= 0) args.push("--quality", String(options.quality));
    const canvas = $("canvas");
    canvas.addEventListener("webglcontextlost", onContextLost, false);
    window.Module = {
      canvas,
      arguments: args,
      wasmBinary: wasm,
      getPreloadedPackage: (name) => (name.endsWith(build.data) ? data : null),
      locateFile: (path) => path + v,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      fbConfig: config,
      fbPage: {
        options,
        version: build.version,
        pixelRatio,
        lost: false,
        // The game's first frame is on the screen.
        ready() { $("loading").hidden = true; },
        // The game could not start or stopped: what it said.
        failed(text) { showMessage(text, { label: "Try again", action: () => location.reload() }); },
      },
      onAbort: (what) => showMessage("The game stopped (" + what + ").",
                                     { label: "Start again", action: () => location.reload() }),
    };
    wireVisibility();
    const script = document.createElement("script");
    script.src = build.main + v;
    script.onerror = () => showMessage("The game could not be loaded. Check the connection and try again.",
                                       { label: "Try again", action: () => location.reload() });
    document.body.appendChild(script);
  }

  start();
})();
