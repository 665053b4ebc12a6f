// The page around the studio (`vimble studio` compiled for the browser): checks for WebGL 2, downloads
// the tool with a progress bar and starts it on the whole window. Maps come in through the studio's
// Open button (the page's file picker) or by a drop anywhere on the page: each is written into the
// tool's file system under /maps and named to it. What the studio saves or exports comes back as a
// download. The map being edited is kept in the page's storage (/studio, in IndexedDB; see
// web/runtime.js) after every change, so that a reload goes on where it was.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  // Where the files the user gives go, inside the tool's own (in-memory) file system.
  const kMaps = "/maps";
  // A map of a million blocks is about 12 MB in .vmap and 125 MB in JSON; past this a file is surely
  // no map, and reading it into the page's memory could stop the studio.
  const kMaxFileBytes = 256 * 1024 * 1024;

  function setStatus(text, fraction) {
    $("status").textContent = text;
    if (fraction !== undefined) $("progress").style.width = Math.round(fraction * 100) + "%";
  }

  // A cover with a sentence and, when given, a button.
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
    console.error("Vimble Studio: " + text);
  }
  const hideMessage = () => { $("message").hidden = true; };

  function hasWebGL2() {
    try {
      const gl = document.createElement("canvas").getContext("webgl2");
      if (!gl) return false;
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) lose.loseContext();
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

  // ---- files from the user: the name is the user's, so only its last part is kept, with nothing but
  // letters, digits and a few signs; the studio reads the file by its content and saves back under
  // the same name
  function safeName(name) {
    const last = String(name || "").split(/[\\/]/).pop();
    const cleaned = last.replace(/[^A-Za-z0-9._ -]/g, "_").replace(/^[. ]+/, "").slice(-120);
    return cleaned || "map.json";
  }

  async function handIn(file) {
    if (!window.Module || !Module.fbPage.running) return;
    if (file.size > kMaxFileBytes) {
      showMessage("\u201C" + file.name + "\u201D is larger than 256 MB: that is no map the studio can open.",
                  { label: "OK", action: hideMessage });
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      showMessage("\u201C" + file.name + "\u201D could not be read (" + e.message + ").", { label: "OK", action: hideMessage });
      return;
    }
    const path = kMaps + "/" + safeName(file.name);
    Module.FS.writeFile(path, bytes);
    Module.ccall("fb_page_hand_in", null, ["string"], [path]);
  }

  function handInAll(files) {
    // One after the other, in the order given.
    let chain = Promise.resolve();
    for (const file of Array.from(files || [])) chain = chain.then(() => handIn(file));
    return chain;
  }

  function wireFiles() {
    const input = $("open-file");
    input.addEventListener("change", () => {
      const files = Array.from(input.files || []);
      input.value = "";
      handInAll(files);
    });
    // Dropped anywhere on the page; while files are dragged over it, a cover says what a drop does.
    let depth = 0;
    const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes("Files");
    document.addEventListener("dragenter", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth++;
      $("drop").hidden = false;
    });
    document.addEventListener("dragover", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    });
    document.addEventListener("dragleave", (e) => {
      if (!carriesFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) $("drop").hidden = true;
    });
    document.addEventListener("drop", (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth = 0;
      $("drop").hidden = true;
      handInAll(e.dataTransfer.files);
    });
  }

  // ---- files to the user: a download under the file's own name
  const kTypes = { ".json": "application/json", ".glb": "model/gltf-binary" };
  function offerDownload(name, bytes) {
    const extension = (name.match(/\.[^.]+$/) || [""])[0].toLowerCase();
    const blob = new Blob([bytes], { type: kTypes[extension] || "application/octet-stream" });
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.hidden = true;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    console.log("Vimble Studio: offered " + name + " (" + bytes.length + " bytes) as a download");
    return true;
  }

  // ---- visibility and close, as the game's page: nothing runs while hidden; a close ends the run
  function wireVisibility() {
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") {
        if (Module._fb_page_suspend) Module._fb_page_suspend();
      } else if (Module._fb_page_resume && !Module.fbPage.lost) {
        Module._fb_page_resume();
      }
    });
    window.addEventListener("pagehide", (event) => {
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

  // A lost WebGL context: the page starts again once (the map being edited is in storage); a second
  // loss soon after is said on the screen.
  const kRetryKey = "vimble-studio-context-retry";
  function onContextLost(event) {
    event.preventDefault();
    const page = Module.fbPage;
    if (page.lost) return;
    page.lost = true;
    if (Module._fb_page_suspend) Module._fb_page_suspend();
    const last = Number(sessionStorage.getItem(kRetryKey) || 0);
    if (Date.now() - last > 5 * 60 * 1000) {
      sessionStorage.setItem(kRetryKey, String(Date.now()));
      console.warn("Vimble Studio: the WebGL context was lost; starting again once");
      const stored = Module.fbStorage ? Module.fbStorage.whenDurable() : Promise.resolve();
      Promise.race([stored, new Promise((r) => setTimeout(r, 2000))]).then(() => location.reload());
      return;
    }
    showMessage("The graphics stopped working twice in a row (the WebGL context was lost). " +
                "The map you were editing is kept.", {
      label: "Start again",
      action: () => { sessionStorage.removeItem(kRetryKey); location.reload(); },
    });
  }

  async function start() {
    if (!hasWebGL2()) {
      showMessage("Vimble Studio needs WebGL 2, which this browser does not offer or has switched off. " +
                  "A current Chrome, Edge, Firefox or Safari (15 or later) runs it.");
      return;
    }
    const failed = (e) => showMessage("The studio could not be loaded (" + e.message + "). Check the connection " +
                                      "and try again.", { label: "Try again", action: () => location.reload() });
    let build;
    try {
      build = await (await fetch("build.json", { cache: "no-cache" })).json();
    } catch (e) {
      failed(e);
      return;
    }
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
      failed(e);
      return;
    }
    setStatus("Starting…", 1);

    const canvas = $("canvas");
    canvas.addEventListener("webglcontextlost", onContextLost, false);
    wireFiles();
    window.Module = {
      canvas,
      // The map being edited is kept in /studio/session (a data folder of the studio's own).
      arguments: ["studio", "--session", "/studio/session"],
      fbDataFolder: "/studio",
      // The folder for maps handed in, made before the studio starts: what it saves goes beside the
      // map it opened, also after a reload that brought back a map opened before.
      preRun: [() => Module.FS.mkdir(kMaps)],
      wasmBinary: wasm,
      getPreloadedPackage: (name) => (name.endsWith(build.data) ? data : null),
      locateFile: (path) => path + v,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      fbPage: {
        version: build.version,
        // The studio's layout is made for 1200 x 640 and scales down only: drawn in CSS pixels, it
        // keeps its size on a dense screen.
        pixelRatio: () => 1,
        lost: false,
        running: false,
        ready() {
          this.running = true;
          $("loading").hidden = true;
        },
        failed(text) { showMessage(text, { label: "Try again", action: () => location.reload() }); },
        // The studio's Open button.
        pickFiles(accept) {
          const input = $("open-file");
          input.accept = accept;
          input.click();
        },
        download: offerDownload,
      },
      onAbort: (what) => showMessage("The studio stopped (" + what + ").",
                                     { label: "Start again", action: () => location.reload() }),
    };
    wireVisibility();
    const script = document.createElement("script");
    script.src = build.main + v;
    script.onerror = () => failed(new Error(build.main));
    document.body.appendChild(script);
  }

  start();
})();
