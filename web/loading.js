// What the game's page and the studio's page do alike, loaded before each page's own script: the
// loading cover and its progress bar, the message cover, the WebGL 2 check, the downloads of the
// program's files, the program's visibility and close, and a lost WebGL context. Both pages have the
// same elements (#loading, #progress, #status, #message, #message-text, #message-button, #canvas);
// what differs between the two is given by the page:
//   name       the product's name, in front of what the page writes to the console
//   retryKey   where, in sessionStorage, the time of the last start again after a lost context is kept
//   keptText   the sentence after a second lost context that says what the user keeps
"use strict";

function fbLoading({ name, retryKey, keptText }) {
  const $ = (id) => document.getElementById(id);

  function setStatus(text, fraction) {
    $("status").textContent = text;
    if (fraction !== undefined) $("progress").style.width = Math.round(fraction * 100) + "%";
  }

  // A cover with a sentence and, when given, a button; the program's canvas stays underneath.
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
    console.error(name + ": " + text);
  }

  // True when the browser has WebGL 2; otherwise the message cover says what the program needs.
  function checkWebGL2() {
    if (hasWebGL2()) return true;
    showMessage(name + " needs WebGL 2, which this browser does not offer or has switched off. " +
                "A current Chrome, Edge, Firefox or Safari (15 or later) runs it.");
    return false;
  }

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

  // The program's .wasm and .data of build.json, side by side, under one progress bar that counts the
  // .js as well. Gives v, what each file's address carries so that no cache mixes two versions, and
  // module, the part of the program's Module that hands it the downloads and takes its console lines.
  async function downloadBuild(build) {
    const total = build.files[build.wasm] + build.files[build.data] + build.files[build.main];
    let received = 0;
    const counted = (n) => {
      received += n;
      setStatus("Loading… " + Math.min(100, Math.round((received / total) * 100)) + "%", received / total);
    };
    const v = "?v=" + encodeURIComponent(build.version);
    const [wasm, data] = await Promise.all([download(build.wasm + v, counted), download(build.data + v, counted)]);
    return {
      v,
      module: {
        wasmBinary: wasm,
        getPreloadedPackage: (file) => (file.endsWith(build.data) ? data : null),
        locateFile: (path) => path + v,
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
      },
    };
  }

  // ---- visibility: the program stops (timer, sound, frames) while hidden and carries on when shown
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

  // ---- a lost WebGL context: the page starts again once (what the user made is in storage); a second
  // loss soon after is said on the screen, not hidden behind a black canvas
  function onContextLost(event) {
    event.preventDefault();
    const page = window.Module && Module.fbPage;
    if (page && page.lost) return;
    if (page) page.lost = true;
    if (Module._fb_page_suspend) Module._fb_page_suspend();
    const last = Number(sessionStorage.getItem(retryKey) || 0);
    if (Date.now() - last > 5 * 60 * 1000) {
      sessionStorage.setItem(retryKey, String(Date.now()));
      console.warn(name + ": the WebGL context was lost; starting again once");
      const stored = Module.fbStorage ? Module.fbStorage.whenDurable() : Promise.resolve();
      Promise.race([stored, new Promise((r) => setTimeout(r, 2000))]).then(() => location.reload());
      return;
    }
    showMessage("The graphics stopped working twice in a row (the WebGL context was lost). " + keptText, {
      label: "Start again",
      action: () => { sessionStorage.removeItem(retryKey); location.reload(); },
    });
  }

  // The program's own script, after window.Module is made.
  function startScript(src, onError) {
    const script = document.createElement("script");
    script.src = src;
    script.onerror = onError;
    document.body.appendChild(script);
  }

  return { $, setStatus, showMessage, checkWebGL2, downloadBuild, wireVisibility, onContextLost, startScript };
}
