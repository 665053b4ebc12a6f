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

Module.fbStorage = (function () {
  const kFolder = Module.fbDataFolder || "/data";
  let db = null;
  let stored = new Set();  // the paths the database holds
  let dirty = false, running = false, scheduled = false, failures = 0;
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

  function writeBack() {
    scheduled = false;
    if (running) return;
    if (!dirty || !db) {
      if (!dirty) settle();
      return;
    }
    dirty = false;
    running = true;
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
    transaction.oncomplete = () => {
      stored = new Set(entries.keys());
      finished(null);
    };
    transaction.onabort = () => finished(failed || transaction.error || new Error("the write was aborted"));
  }

  function finished(error) {
    running = false;
    if (error) {
      // Kept dirty and tried again, later and later: a full or refused storage is not given up on.
      dirty = true;
      failures++;
      console.warn("Fire Brigade: the data folder could not be stored (" + (error.message || error) + "); trying again");
      setTimeout(writeBack, Math.min(30000, 500 * 2 ** Math.min(failures, 6)));
      return;
    }
    failures = 0;
    if (dirty) writeBack();
    else settle();
  }

  function changed(path) {
    if (typeof path !== "string" || !(path === kFolder || path.startsWith(kFolder + "/"))) return;
    dirty = true;
    // After the frame that made the change: a frame runs to its end before any timer.
    if (!scheduled && !running) {
      scheduled = true;
      setTimeout(writeBack, 0);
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
      if (!dirty && !running && !scheduled) return Promise.resolve();
      return new Promise((resolve) => waiters.push(resolve));
    },
    // Starts the write-back now (the page is being hidden or closed).
    flush() {
      if (dirty && !running) writeBack();
    },
    pending() { return dirty || running || scheduled; },
  };
})();
