// The page around the studio (`vimble studio` compiled for the browser): checks for WebGL 2, downloads
// the tool with a progress bar and starts it on the whole window. Maps come in through the studio's
// Open button (the page's file picker) or by a drop anywhere on the page: each is written into the
// tool's file system under /maps and named to it. What the studio saves or exports comes back as a
// download. The map being edited is kept in the page's storage (/studio, in IndexedDB; see
// web/runtime.js) after every change, so that a reload goes on where it was. What the game's page does
// alike (the covers, the downloads, visibility and close, a lost context) is in web/loading.js, copied
// beside this script and loaded before it.
"use strict";

(function () {
  const { $, setStatus, showMessage, checkWebGL2, downloadBuild, wireVisibility, onContextLost, startScript } =
    fbLoading({ name: "Vimble Studio", retryKey: "vimble-studio-context-retry",
                keptText: "The map you were editing is kept." });
  // Where the files the user gives go, inside the tool's own (in-memory) file system.
  const kMaps = "/maps";
  // A map of a million blocks is about 12 MB in .vmap and 125 MB in JSON; past this a file is surely
  // no map, and reading it into the page's memory could stop the studio.
  const kMaxFileBytes = 256 * 1024 * 1024;

  const hideMessage = () => { $("message").hidden = true; };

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

  async function start() {
    if (!checkWebGL2()) return;
    const failed = (e) => showMessage("The studio could not be loaded (" + e.message + "). Check the connection " +
                                      "and try again.", { label: "Try again", action: () => location.reload() });
    let build;
    try {
      build = await (await fetch("build.json", { cache: "no-cache" })).json();
    } catch (e) {
      failed(e);
      return;
    }
    let parts;
    try {
      parts = await downloadBuild(build);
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
      ...parts.module,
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
    startScript(build.main + parts.v, () => failed(new Error(build.main)));
  }

  start();
})();
