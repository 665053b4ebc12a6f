// What the game's runtime gets from the page before main() runs: the host's settings as the
// environment variables the desktop reads, and the data folder.
//
// The data folder (progress, settings, the analytics queue, the device id) is kept in the
// browser's IndexedDB: mounted at /data before the game starts, and written back after every frame
// that changed it. Compiled into firebrigade.js (--pre-js), where FS and IDBFS are in scope.
//
// Durability as on a disk: a change is durable once the IndexedDB transaction that holds it has
// committed, and only then does Module.fbStorage.whenDurable() resolve. Each write-back is one
// transaction, which IndexedDB applies whole or not at all, so a tab closed during a save leaves the
// folder as it was before or after that frame, never a file half written. The game writes through
// temporary files renamed into place within one frame, so a frame's end never holds half a file.
"use strict";

// web-config.json beside the page (page.js reads it): the host says where analytics go, as
// FIREBRIGADE_ANALYTICS_URL and FIREBRIGADE_ANALYTICS_KEY do on the desktop. Nothing from the page's
// address reaches these.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  const config = Module.fbConfig || {};
  const take = (field, variable) => {
    if (typeof config[field] === "string" && config[field]) ENV[variable] = config[field];
  };
  take("analyticsUrl", "FIREBRIGADE_ANALYTICS_URL");
  take("analyticsKey", "FIREBRIGADE_ANALYTICS_KEY");
});

Module.fbStorage = (function () {
  const kFolder = "/data";
  let dirty = false, running = false, scheduled = false, failures = 0;
  let waiters = [];

  function settle() {
    const done = waiters;
    waiters = [];
    for (const resolve of done) resolve();
  }

  function writeBack() {
    scheduled = false;
    if (running) return;
    if (!dirty) {
      settle();
      return;
    }
    dirty = false;
    running = true;
    FS.syncfs(false, (error) => {
      running = false;
      if (error) {
        // Kept dirty and tried again, later and later: a full or refused storage is not given up on.
        dirty = true;
        failures++;
        console.warn("Fire Brigade: the data folder could not be stored (" + error + "); trying again");
        setTimeout(writeBack, Math.min(30000, 500 * 2 ** Math.min(failures, 6)));
        return;
      }
      failures = 0;
      if (dirty) writeBack();
      else settle();
    });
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

  Module.preRun.push(function () {
    FS.mkdir(kFolder);
    FS.mount(IDBFS, {}, kFolder);
    addRunDependency("fb-data-folder");
    FS.syncfs(true, (error) => {
      if (error) console.warn("Fire Brigade: the saved data could not be read (" + error + "); starting afresh");
      // Every change under the folder goes through these; each marks the folder for writing back.
      const watch = (name, pathsOf) => {
        const original = FS[name];
        FS[name] = function () {
          const result = original.apply(this, arguments);
          for (const path of pathsOf(arguments)) changed(path);
          return result;
        };
      };
      watch("write", (a) => [a[0] && a[0].path]);
      watch("rename", (a) => [a[0], a[1]]);
      watch("unlink", (a) => [a[0]]);
      watch("mkdir", (a) => [a[0]]);
      watch("rmdir", (a) => [a[0]]);
      watch("symlink", (a) => [a[1]]);
      watch("truncate", (a) => [typeof a[0] === "string" ? a[0] : a[0] && a[0].path]);
      watch("ftruncate", (a) => { const stream = FS.getStream(a[0]); return [stream && stream.path]; });
      removeRunDependency("fb-data-folder");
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
