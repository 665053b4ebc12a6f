// The page around the game: checks for WebGL 2, keeps the service worker current, downloads the game
// with a progress bar, starts it full screen, and tells it when the page is hidden, shown or closed.
// The game itself (firebrigade.js and .wasm, the content in .data) knows the page only through
// Module.fbPage and the functions its page driver exports. What the studio's page does alike is in
// loading.js, loaded before this script.
"use strict";

(function () {
  const { $, setStatus, showMessage, checkWebGL2, downloadBuild, wireVisibility, onContextLost, startScript } =
    fbLoading({ name: "Fire Brigade", retryKey: "fb-context-retry", keptText: "Your progress is saved." });
  const params = new URLSearchParams(location.search);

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

  // Nothing of the page scrolls, zooms or selects: iOS ignores user-scalable, so its gestures are
  // refused here.
  function holdThePageStill() {
    for (const type of ["gesturestart", "gesturechange", "gestureend", "dblclick", "selectstart"])
      document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
    document.addEventListener("touchmove", (e) => { if (e.touches.length > 1) e.preventDefault(); },
                              { passive: false });
  }

  async function start() {
    if (!checkWebGL2()) return;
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

    let parts;
    try {
      parts = await downloadBuild(build);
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
      ...parts.module,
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
    startScript(build.main + parts.v,
                () => showMessage("The game could not be loaded. Check the connection and try again.",
                                  { label: "Try again", action: () => location.reload() }));
  }

  start();
})();
