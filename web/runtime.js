// What the game's runtime gets from the page before main() runs: the host's settings as the
// environment variables the desktop reads, and the data folder. Compiled into firebrigade.js
// (--pre-js), where FS, IDBFS and ENV are in scope, and into the studio's vimble.js, whose page names
// a data folder of its own (Module.fbDataFolder): IndexedDB keeps a folder in a database named by
// its path, so two pages of one site that were both to store /data would each write back their
// stale copy of the other's files.
//
// The data folder (progress, settings, the analytics queue, the device id) is /data, kept in the
// browser's IndexedDB: read into memory before the game starts, and written back after every frame
// that changed it. A write-back takes a copy of the whole folder as it stands between two frames and
// stores it in one IndexedDB transaction, which the browser applies whole or not at all: a tab closed
// during a save leaves the folder as it was after one frame or after another, never a file half
// written or two files from different moments. (The game itself writes through temporary files
// renamed into place within a frame.) A change is durable once its transaction has committed, and
// only then does Module.fbStorage.whenDurable() resolve.
"use strict";

Module.preRun = Module.preRun || [];

// web-config.json beside the page (page.js reads it): the host says where analytics go, as
// FIREBRIGADE_ANALYTICS_URL and FIREBRIGADE_ANALYTICS_KEY do on the desktop. Nothing from the page's
// address reaches these.
Module.preRun.push(function () {
  // The game's context is made on this canvas by the runtime; it comes through here.
  const canvas = Module.canvas;
  if (canvas && !canvas.fbGetContext) {
    canvas.fbGetContext = canvas.getContext;
    canvas.getContext = function (type, attributes) {
      const context = canvas.fbGetContext(type, attributes);
      if (context && type === "webgl2") keepDrawingState(context);
      return context;
    };
  }
  const config = Module.fbConfig || {};
  const take = (field, variable) => {
    if (typeof config[field] === "string" && config[field]) ENV[variable] = config[field];
  };
  take("analyticsUrl", "FIREBRIGADE_ANALYTICS_URL");
  take("analyticsKey", "FIREBRIGADE_ANALYTICS_KEY");
  // The content packed with the game, and the data folder below (the page's persistent storage).
  ENV.FIREBRIGADE_CONTENT_DIR = "/content";
  ENV.FIREBRIGADE_DATA_DIR = Module.fbStorage.folder;
});

// Reading drawing state back from WebGL is cheap for most of it, but a few values (the scissor box,
// the blend functions and equations) are asked of the GPU process, which answers only once it has
// carried out every drawing command before the question: the frame's code then waits for the GPU
// to finish the picture instead of going on while it draws. The GUI reads these back every frame to
// restore them, so the page keeps them itself: the context's own values once at the start, then
// every change made through the context, and the answers from that record.
function keepDrawingState(gl) {
  if (gl.fbKeptState) return;
  const kept = {
    [gl.SCISSOR_BOX]: Int32Array.from(gl.getParameter(gl.SCISSOR_BOX)),
    [gl.BLEND_SRC_RGB]: gl.getParameter(gl.BLEND_SRC_RGB),
    [gl.BLEND_DST_RGB]: gl.getParameter(gl.BLEND_DST_RGB),
    [gl.BLEND_SRC_ALPHA]: gl.getParameter(gl.BLEND_SRC_ALPHA),
    [gl.BLEND_DST_ALPHA]: gl.getParameter(gl.BLEND_DST_ALPHA),
    [gl.BLEND_EQUATION_RGB]: gl.getParameter(gl.BLEND_EQUATION_RGB),
    [gl.BLEND_EQUATION_ALPHA]: gl.getParameter(gl.BLEND_EQUATION_ALPHA),
  };
  gl.fbKeptState = kept;
  // (Asking getError whether a call was taken would wait for the GPU too. The program passes these
  // calls fixed, valid enums; a negative scissor size is the one refusal to follow.)
  const wrap = (name, record) => {
    const original = gl[name].bind(gl);
    gl[name] = function () {
      original.apply(null, arguments);
      record.apply(null, arguments);
    };
  };
  wrap("scissor", (x, y, w, h) => { if (w >= 0 && h >= 0) kept[gl.SCISSOR_BOX] = Int32Array.of(x, y, w, h); });
  wrap("blendFunc", (s, d) => {
    kept[gl.BLEND_SRC_RGB] = kept[gl.BLEND_SRC_ALPHA] = s;
    kept[gl.BLEND_DST_RGB] = kept[gl.BLEND_DST_ALPHA] = d;
  });
  wrap("blendFuncSeparate", (sr, dr, sa, da) => {
    kept[gl.BLEND_SRC_RGB] = sr;
    kept[gl.BLEND_DST_RGB] = dr;
    kept[gl.BLEND_SRC_ALPHA] = sa;
    kept[gl.BLEND_DST_ALPHA] = da;
  });
  wrap("blendEquation", (m) => { kept[gl.BLEND_EQUATION_RGB] = kept[gl.BLEND_EQUATION_ALPHA] = m; });
  wrap("blendEquationSeparate", (rgb, a) => {
    kept[gl.BLEND_EQUATION_RGB] = rgb;
    kept[gl.BLEND_EQUATION_ALPHA] = a;
  });
  const getParameter = gl.getParameter.bind(gl);
  gl.getParameter = function (name) {
    if (!(name in kept) || gl.isContextLost()) return getParameter(name);
    const value = kept[name];
    return typeof value === "number" ? value : Int32Array.from(value);
  };
}

Module.fbStorage = (function () {
  const kFolder = Module.fbDataFolder || "/data";
  let db = null;
  // The paths the database may hold: what the newest committed write left there, and what writes
  // still running put there. A path gone from the folder is deleted by the next write (deleting one
  // the database does not hold is harmless).
  let stored = new Set();
  let dirty = false, writing = 0, made = 0, scheduled = false, failures = 0, retrying = false;
  let waiters = [];

  function settle() {
    const done = waiters;
    waiters = [];
    for (const resolve of done) resolve();
  }

  // Every folder and file under /data as it is now, each file's bytes copied (the game may change them
  // in place on the next frame), in the form the database keeps.
  function snapshot() {
    const entries = new Map();
    const walk = (path) => {
      for (const name of FS.readdir(path)) {
        if (name === "." || name === "..") continue;
        const child = path + "/" + name;
        const stat = FS.stat(child);
        if (FS.isDir(stat.mode)) {
          entries.set(child, { timestamp: stat.mtime, mode: stat.mode });
          walk(child);
        } else if (FS.isFile(stat.mode)) {
          const bytes = FS.readFile(child);  // a copy
          entries.set(child, { timestamp: stat.mtime, mode: stat.mode, contents: bytes });
        }
      }
    };
    walk(kFolder);
    return entries;
  }

  // Stores the folder as it stands in one transaction. Writes after frames go one at a time; a page
  // being hidden or closed (`now`) starts its write at once, beside one still running: IndexedDB
  // carries out the transactions of a store in the order they were made, so the newest folder is
  // the one that stays, and the write is under way before the page can go.
  function writeBack(now) {
    scheduled = false;
    if (!dirty || !db) {
      if (!dirty && writing === 0) settle();
      return;
    }
    if (writing > 0 && !now) return;  // the running write starts the next one when it is done
    dirty = false;
    writing++;
    const generation = ++made;
    let entries;
    try {
      entries = snapshot();
    } catch (e) {
      finished(e);
      return;
    }
    let transaction;
    try {
      transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    } catch (e) {
      finished(e);
      return;
    }
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    let failed = null;
    const fail = (e) => {
      if (failed) return;
      failed = e || new Error("the write was refused");
      try { transaction.abort(); } catch (x) { /* already over */ }
    };
    // (No destructuring here: this emscripten's JavaScript minifier mangles it.)
    entries.forEach((entry, path) => {
      const put = store.put(entry, path);
      put.onerror = () => fail(put.error);
    });
    for (const path of stored) {
      if (entries.has(path)) continue;
      const removal = store.delete(path);
      removal.onerror = () => fail(removal.error);
    }
    entries.forEach((entry, path) => stored.add(path));
    transaction.oncomplete = () => {
      // Only the newest write says exactly what the database holds.
      if (generation === made) stored = new Set(entries.keys());
      finished(null);
    };
    transaction.onabort = () => finished(failed || transaction.error || new Error("the write was aborted"));
  }

  function finished(error) {
    writing--;
    if (error) {
      // Kept dirty and tried again, later and later: a full or refused storage is not given up on.
      dirty = true;
      failures++;
      console.warn("Fire Brigade: the data folder could not be stored (" + (error.message || error) + "); trying again");
      if (!retrying) {
        retrying = true;
        setTimeout(() => { retrying = false; writeBack(false); }, Math.min(30000, 500 * 2 ** Math.min(failures, 6)));
      }
      return;
    }
    failures = 0;
    if (writing > 0) return;
    if (dirty) writeBack(false);
    else settle();
  }

  function changed(path) {
    if (typeof path !== "string" || !(path === kFolder || path.startsWith(kFolder + "/"))) return;
    dirty = true;
    // After the frame that made the change: a frame runs to its end before any timer.
    if (!scheduled && writing === 0) {
      scheduled = true;
      setTimeout(() => writeBack(false), 0);
    }
  }

  // Every change under the folder goes through these; each marks the folder for writing back.
  function watch() {
    const wrap = (name, pathsOf) => {
      const original = FS[name];
      FS[name] = function () {
        const result = original.apply(this, arguments);
        for (const path of pathsOf(arguments)) changed(path);
        return result;
      };
    };
    wrap("write", (a) => [a[0] && a[0].path]);
    wrap("rename", (a) => [a[0], a[1]]);
    wrap("unlink", (a) => [a[0]]);
    wrap("mkdir", (a) => [a[0]]);
    wrap("rmdir", (a) => [a[0]]);
    wrap("symlink", (a) => [a[1]]);
    wrap("truncate", (a) => [typeof a[0] === "string" ? a[0] : a[0] && a[0].path]);
    wrap("ftruncate", (a) => { const stream = FS.getStream(a[0]); return [stream && stream.path]; });
  }

  Module.preRun.push(function () {
    FS.mkdir(kFolder);
    FS.mount(IDBFS, {}, kFolder);
    addRunDependency("fb-data-folder");
    const ready = () => { watch(); removeRunDependency("fb-data-folder"); };
    // IDBFS reads what an earlier visit stored into memory; the same database is written back here.
    FS.syncfs(true, (error) => {
      if (error) console.warn("Fire Brigade: the saved data could not be read (" + error + "); starting afresh");
      IDBFS.getDB(kFolder, (dbError, handle) => {
        if (dbError) {
          console.warn("Fire Brigade: no storage for saved data (" + dbError + "); progress lasts for this visit only");
        } else {
          db = handle;
          try {
            stored = new Set(snapshot().keys());
          } catch (e) { /* an empty folder */ }
        }
        ready();
      });
    });
  });

  return {
    folder: kFolder,
    // Resolves once every change made so far is committed to IndexedDB.
    whenDurable() {
      if (!dirty && writing === 0 && !scheduled) return Promise.resolve();
      return new Promise((resolve) => waiters.push(resolve));
    },
    // Starts the write-back now, even beside one still running (the page is being hidden or closed).
    flush() {
      if (dirty) writeBack(true);
    },
    pending() { return dirty || writing > 0 || scheduled; },
  };
})();
