// The browser build in headless Chromium with a phone's touch screen: the menu, a tap on PLAY, a drag
// on the stick, the autopilot's win, progress and the device id kept across reloads in IndexedDB, a
// start without network from the service worker, analytics across origins exactly once, a lost WebGL
// context, the page hidden and shown. Screenshots of menu, play and finish go to build-web/screenshots/.
//
//   node --test tests/web/          (after scripts/build web; FB_WEB_TEST_VERBOSE=1 shows the page's lines)
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { describe, test, before, after } = require("node:test");
const { ROOT, open, analyticsServer, drag, changedShare, savedProgress, deviceId } = require("./harness.js");

const SHOTS = path.join(ROOT, "build-web", "screenshots");
fs.mkdirSync(SHOTS, { recursive: true });

async function shot(page, name) {
  const file = path.join(SHOTS, name + ".png");
  await page.screenshot({ path: file });
  return file;
}

// The finish as the player sees it: pictures every half second from "level N won" until the
// autopilot moves on (an interstitial ad, then the next level); the one before the last is kept (when
// there are two), so that a picture taken while the ad's line was on its way is not the one kept.
async function finishShot(s, level, name) {
  await s.waitForLine(new RegExp("level " + level + " won"), 240000, { seen: true });
  const from = s.lines.length;
  const over = new RegExp("Interstitial revenue paid|scene " + (level + 1) + " opened");
  const shots = [];
  while (shots.length < 40 && !s.lines.slice(from).some((l) => over.test(l))) {
    shots.push(await s.page.screenshot());
    await s.page.waitForTimeout(500);
  }
  assert.ok(shots.length >= 1, "no moment between the win and the next level");
  fs.writeFileSync(path.join(SHOTS, name + ".png"), shots[Math.max(0, shots.length - 2)]);
}

async function poll(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Every event of a session arrived once: the sequence numbers of each session run from 1 without a gap.
function checkEachEventOnce(analytics) {
  const bySession = new Map();
  for (const event of analytics.stored.values()) {
    if (!bySession.has(event.session_id)) bySession.set(event.session_id, []);
    bySession.get(event.session_id).push(event.seq);
  }
  assert.ok(bySession.size > 0, "no events reached the server");
  for (const [session, seqs] of bySession) {
    seqs.sort((a, b) => a - b);
    assert.deepEqual(seqs, seqs.map((_, i) => i + 1), "session " + session + " lost events: " + seqs.join(","));
  }
  for (const [id, count] of analytics.receipts)
    assert.equal(count, 1, "event " + id + " arrived " + count + " times");
}

describe("the game in a phone's browser (portrait 540 x 960)", { concurrency: false }, () => {
  let analytics, s;
  before(async () => {
    analytics = await analyticsServer({ cors: "full", allowedOrigin: null });
    // Sound from the start: the page is reloaded between tests, with no tap before some of them.
    s = await open({ analytics, chromiumArgs: ["--autoplay-policy=no-user-gesture-required"] });
    analytics.allowedOrigin = s.origin;
  });
  after(async () => {
    if (s) await s.close();
    if (analytics) await analytics.close();
  });

  test("the menu appears, full screen, with the loading screen gone", async () => {
    const started = Date.now();
    await s.page.goto(s.url);
    await s.waitForLine(/scene 1 opened: Level 1/, 60000, { seen: true });
    await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
    console.log("  menu on screen " + (Date.now() - started) + " ms after navigation");
    const size = await s.page.evaluate(() => {
      const c = document.getElementById("canvas");
      return { w: c.width, h: c.height, scrollable: document.scrollingElement.scrollHeight > innerHeight };
    });
    assert.deepEqual(size, { w: 540, h: 960, scrollable: false });
    await s.page.waitForTimeout(1500);
    await shot(s.page, "menu-540x960");
  });

  test("a tap on PLAY starts the level", async () => {
    await s.page.touchscreen.tap(270, 817);  // PLAY, at the bottom of the upright menu
    const started = await poll("level_started at the analytics server", () =>
      [...analytics.stored.values()].find((e) => e.name === "level_started"));
    assert.equal(started.properties.levelID, 1);
  });

  test("a drag on the stick moves the fire engine (the view follows it)", async () => {
    await s.page.waitForTimeout(4000);  // "ready, set, go"
    const still1 = await s.page.screenshot();
    await s.page.waitForTimeout(1000);
    const still2 = await s.page.screenshot();
    const idle = await changedShare(s.page, still1, still2);
    const start = await s.page.screenshot();
    const dragging = drag(s.page, { x: 270, y: 780 }, { x: 270, y: 660 }, { holdMs: 2500 });
    await s.page.waitForTimeout(2000);
    const moving = await s.page.screenshot();
    await dragging;
    const moved = await changedShare(s.page, start, moving);
    fs.writeFileSync(path.join(SHOTS, "play-540x960.png"), moving);
    console.log("  pixels changed: " + (idle * 100).toFixed(1) + " % standing, " + (moved * 100).toFixed(1) + " % driving");
    assert.ok(moved > 0.2 && moved > 3 * idle, "the view hardly changed while the stick was held");
  });

  test("the autopilot wins level 1 with the program's lines in the console", async () => {
    await s.page.goto(s.url + "?autopilot=1");
    await s.waitForLine(/scene 1 opened: Level 1/, 60000);
    await finishShot(s, 1, "finish-540x960");
  });

  let kept;
  test("a reload shows level 2 with the banked coins and the same device id, from IndexedDB", async () => {
    await poll("the level 2 progress", async () => { const p = await savedProgress(s.page); return p && p.level === 2; }, 30000);
    // The save is reported durable only once IndexedDB has it.
    await s.page.evaluate(() => Module.fbStorage.whenDurable());
    kept = { progress: await savedProgress(s.page), device: await deviceId(s.page) };
    assert.ok(kept.progress.gold > 0, "no coins banked");
    assert.match(kept.device, /^[0-9a-f]{32}$/);
    await s.page.goto(s.url);
    await s.waitForLine(/scene 2 opened: Level 2/, 60000);
    // The same progress; the start itself counts one more session.
    assert.deepEqual(await savedProgress(s.page), { ...kept.progress, sessions: kept.progress.sessions + 1 });
    assert.equal(await deviceId(s.page), kept.device);
  });

  test("events reached the analytics server on another origin exactly once each", async () => {
    await poll("the queue to empty", () => s.page.evaluate(() => {
      const names = Module.FS.readdir("/data/analytics");
      const queued = names.filter((n) => n.startsWith("segment-") && n.endsWith(".jsonl"));
      const queue = names.includes("queue.jsonl") ? Module.FS.stat("/data/analytics/queue.jsonl").size : 0;
      return queued.length === 0 && queue === 0;
    }), 30000);
    checkEachEventOnce(analytics);
    const names = new Set([...analytics.stored.values()].map((e) => e.name));
    for (const name of ["session_start", "level_started", "level_completed"])
      assert.ok(names.has(name), name + " never arrived; got " + [...names].join(", "));
    assert.ok(analytics.preflights.length > 0, "no CORS preflight");
    assert.match(analytics.preflights[0].headers, /x-api-key/i);
    assert.ok(analytics.requests.every((r) => r.origin === s.origin && r.key && r.contentType === "application/json"));
    assert.ok([...analytics.stored.values()].every((e) => e.device_id === kept.device));
  });

  test("with the server stopped, a reload still starts the game from the service worker", async () => {
    await poll("the service worker to control the page",
               () => s.page.evaluate(() => !!navigator.serviceWorker.controller), 20000);
    await s.stopServing();
    await s.page.reload();
    await s.waitForLine(/scene 2 opened: Level 2/, 60000);
    await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
  });

  test("hidden, the game stands still (frames, its clock, the sound); shown, it carries on from there", async () => {
    const state = () => s.page.evaluate(() => {
      const sound = Module.SDL2 && Module.SDL2.audioContext;
      return { frames: Module.fbPage.frames, clock: Module.fbPage.gameSeconds, sound: sound ? sound.state : "none",
               now: performance.now() };
    });
    // Hidden and shown as the browser does it: the state, then the event (whose handlers run at once).
    const hide = (hidden) => s.page.evaluate((h) => {
      Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
      return performance.now();
    }, hidden);
    await poll("frames with the sound playing", async () => {
      const now = await state();
      return now.frames > 0 && now.sound === "running";
    });
    await hide(true);
    const atHide = await state();
    await poll("the sound to stop", async () => (await state()).sound === "suspended", 5000);
    await s.page.waitForTimeout(1500);
    const hidden = await state();
    assert.equal(hidden.frames, atHide.frames, "frames ran while hidden");
    assert.equal(hidden.clock, atHide.clock, "the game's clock ran while hidden");

    const shownAt = await hide(false);
    await poll("frames after showing", async () => (await state()).frames > atHide.frames + 5, 10000);
    await poll("the sound to play again", async () => (await state()).sound === "running", 5000);
    const shown = await state();
    // The clock goes on by the frames played since, never by the time the page was away.
    const played = shown.clock - atHide.clock;
    assert.ok(played > 0, "the game's clock stands still after showing");
    assert.ok(played <= (shown.now - shownAt) / 1000 + 0.02,
              "the clock went on by " + played.toFixed(3) + " s in " + ((shown.now - shownAt) / 1000).toFixed(3) +
              " s since the page was shown: the hidden time was played");
  });

  test("a lost WebGL context starts the game again once; a second loss is said on the screen", async () => {
    const lose = () => s.page.evaluate(() => {
      document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();
    });
    await lose();
    await s.waitForLine(/WebGL context was lost; starting again once/, 10000);
    await s.waitForLine(/scene 2 opened: Level 2/, 60000);
    await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
    await lose();
    await s.page.waitForSelector("#message", { state: "visible", timeout: 10000 });
    assert.match(await s.page.textContent("#message-text"), /graphics stopped working/);
  });
});

describe("the game turned sideways (landscape 960 x 540)", { concurrency: false }, () => {
  let s;
  before(async () => { s = await open({ viewport: { width: 960, height: 540 } }); });
  after(async () => { if (s) await s.close(); });

  test("menu, play and finish are drawn at the landscape size", async () => {
    await s.page.goto(s.url);
    await s.waitForLine(/scene 1 opened: Level 1/, 60000);
    await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
    const size = await s.page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
    assert.deepEqual(size, [960, 540]);
    await s.page.waitForTimeout(1500);
    await shot(s.page, "menu-960x540");
    s.lines.length = 0;
    await s.page.goto(s.url + "?autopilot=1");
    await s.waitForLine(/scene 1 opened: Level 1/, 60000, { seen: true });
    await s.page.waitForTimeout(12000);
    await shot(s.page, "play-960x540");
    await finishShot(s, 1, "finish-960x540");
  });

  test("turning the phone resizes the drawing to portrait", async () => {
    await s.page.setViewportSize({ width: 540, height: 960 });
    await poll("the canvas to follow", async () => {
      const [w, h] = await s.page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
      return w === 540 && h === 960;
    }, 5000);
  });
});

describe("an analytics server that stores a batch but answers without Access-Control-Allow-Origin", () => {
  test("the page sees no answer and sends the same events again, with growing delays; the server keeps one copy", async () => {
    const analytics = await analyticsServer({ cors: "no-post-origin", allowedOrigin: null });
    const s = await open({ analytics });
    analytics.allowedOrigin = s.origin;
    try {
      await s.page.goto(s.url);
      await s.waitForLine(/scene 1 opened: Level 1/, 60000);
      await poll("the same batch twice", () => [...analytics.receipts.values()].some((n) => n >= 2), 30000);
      const first = analytics.requests[0].batch.events.map((e) => e.id);
      assert.deepEqual(analytics.requests[1].batch.events.map((e) => e.id).slice(0, first.length), first);
      // Each stored once, however often it came.
      assert.equal(analytics.stored.size, new Set([...analytics.receipts.keys()]).size);
      // Still queued in the page: it never learnt that they arrived.
      const queued = await s.page.evaluate(() => Module.FS.readdir("/data/analytics").some((n) => n.startsWith("segment-")));
      assert.ok(queued, "the client dropped events it never saw acknowledged");
    } finally {
      await s.close();
      await analytics.close();
    }
  });
});

describe("the data folder in IndexedDB when a tab closes during a save", () => {
  test("a reopened tab finds each save whole, old or new, and files saved together still together", async () => {
    const s = await open({});
    try {
      // Two files saved in one frame, as the game saves through a temporary file renamed into place.
      const save = (generation) => s.page.evaluate((g) => {
        const bytes = new Uint8Array(256 * 1024).fill(g);
        for (const name of ["a", "b"]) {
          Module.FS.writeFile("/data/" + name + ".tmp", bytes);
          Module.FS.rename("/data/" + name + ".tmp", "/data/" + name + ".bin");
        }
      }, generation);
      const read = () => s.page.evaluate(() => ["a", "b"].map((name) => {
        try {
          const bytes = Module.FS.readFile("/data/" + name + ".bin");
          const first = bytes[0];
          return { length: bytes.length, generation: first, whole: bytes.every((b) => b === first) };
        } catch (e) {
          return null;
        }
      }));
      await s.page.goto(s.url);
      await s.waitForLine(/scene 1 opened: Level 1/, 60000);
      await save(1);
      await s.page.evaluate(() => Module.fbStorage.whenDurable());
      const seen = new Set();
      for (let generation = 2; generation <= 7; generation++) {
        await save(generation);
        // Closed at once, or a little later: before, during or after the write-back.
        await s.page.waitForTimeout((generation - 2) * 4);
        await s.page.close({ runBeforeUnload: false });
        s.page = await s.context.newPage();
        await s.page.goto(s.url);
        await s.page.waitForFunction(() => window.Module && Module.fbPage && Module.fbPage.frames > 0, null, { timeout: 60000 });
        const [a, b] = await read();
        assert.ok(a && b, "a save vanished");
        for (const f of [a, b]) {
          assert.equal(f.length, 256 * 1024);
          assert.ok(f.whole, "a file holds parts of two saves");
        }
        assert.equal(a.generation, b.generation, "files saved in one frame came back from different saves");
        assert.ok(a.generation === generation || a.generation === generation - 1,
                  "found save " + a.generation + " where " + (generation - 1) + " or " + generation + " belongs");
        seen.add(a.generation === generation ? "new" : "old");
        // The next round starts from what this tab has, made durable.
        await save(generation);
        await s.page.evaluate(() => Module.fbStorage.whenDurable());
      }
      console.log("  after a close mid-save: " + [...seen].join(" and ") + " saves found");
    } finally {
      await s.close();
    }
  });
});

// The data folder as the page's IndexedDB holds it (file name -> text), read in the page through the
// connection `db`. A transaction made now sees every write transaction made before it.
function readStoredFolder(db) {
  return new Promise((resolve, reject) => {
    const files = {};
    const cursor = db.transaction(["FILE_DATA"], "readonly").objectStore("FILE_DATA").openCursor();
    cursor.onerror = () => reject(cursor.error);
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (!c) return resolve(files);
      if (c.value.contents) files[c.key] = new TextDecoder().decode(c.value.contents);
      c.continue();
    };
  });
}

function openStoredFolder() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open("/data");
    request.onerror = () => reject(request.error);
    request.onsuccess = () => resolve(request.result);
  });
}

// The stored folder read without starting the game: from another document of the same origin.
async function storedFolder(page, origin) {
  await page.goto(origin + "/build.json");
  await page.evaluate("window.readStoredFolder = " + readStoredFolder + "; window.openStoredFolder = " + openStoredFolder);
  return page.evaluate(async () => {
    const db = await openStoredFolder();
    const files = await readStoredFolder(db);
    db.close();
    return files;
  });
}

// The session's end in the stored analytics queue (its queue file or a segment the sender took over).
const hasSessionEnd = (files) => Object.entries(files).some(([name, text]) =>
  name.startsWith("/data/analytics/") && name.endsWith(".jsonl") && text.includes("client_session_end"));

describe("the page closing for good", { concurrency: false }, () => {
  let analytics, s;
  before(async () => {
    analytics = await analyticsServer({ cors: "full", allowedOrigin: null });
    s = await open({ analytics });
    analytics.allowedOrigin = s.origin;
    // Every request the page makes, and whether it was asked to outlive the page.
    await s.context.addInitScript(() => {
      const fetch = window.fetch;
      window.fbRequests = [];
      window.fetch = function (resource, init) {
        window.fbRequests.push({ url: String((resource && resource.url) || resource), keepalive: !!(init && init.keepalive) });
        return fetch.apply(this, arguments);
      };
    });
  });
  after(async () => {
    if (s) await s.close();
    if (analytics) await analytics.close();
  });
  const sessionEnds = () => [...analytics.stored.values()].filter((e) => e.name === "client_session_end");
  // Everything logged so far is delivered: no segment taken over by the sender, nothing in the queue.
  const queueEmpty = () => s.page.evaluate(() => {
    const names = Module.FS.readdir("/data/analytics");
    return !names.some((n) => n.startsWith("segment-")) &&
           (!names.includes("queue.jsonl") || Module.FS.stat("/data/analytics/queue.jsonl").size === 0);
  });

  test("ends the run: finished, the session's end sent to outlive the page, the data folder stored at once", async () => {
    await s.page.goto(s.url);
    await s.waitForLine(/scene 1 opened: Level 1/, 60000);
    await poll("the first events to be delivered", queueEmpty, 30000);
    const before = await s.page.evaluate(() => window.fbRequests.length);
    s.lines.length = 0;
    await s.page.evaluate("window.readStoredFolder = " + readStoredFolder + "; window.openStoredFolder = " + openStoredFolder);
    await s.page.evaluate(async () => { window.fbProbe = await openStoredFolder(); });
    // What the browser fires at a tab that closes (and does not go into the back-forward cache). The
    // folder is read right after the handlers ran: it shows only what they began to store themselves
    // (a write-back left for a later task would not come before the read, and need not happen at all).
    const storedAtClose = await s.page.evaluate(() => {
      window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: false }));
      return readStoredFolder(window.fbProbe);
    });
    assert.ok(hasSessionEnd(storedAtClose),
              "the close did not store the data folder: " + Object.keys(storedAtClose).join(", "));
    await s.waitForLine(/the run ended with status 0/, 10000, { seen: true });
    const sent = await s.page.evaluate((n) => window.fbRequests.slice(n), before);
    assert.ok(sent.some((r) => r.url === analytics.url + "/v1/events" && r.keepalive),
              "no keepalive request to the analytics server after the close: " + JSON.stringify(sent));
    await poll("the session's end at the server", () => sessionEnds().length === 1, 20000);
    const frames = await s.page.evaluate(() => Module.fbPage.frames);
    await s.page.waitForTimeout(500);
    assert.equal(await s.page.evaluate(() => Module.fbPage.frames), frames, "frames went on after the run ended");
  });

  test("a tab really closed still delivers the session's end, and the next visit finds the folder stored", async () => {
    analytics.stored.clear();
    analytics.receipts.clear();
    await s.page.goto(s.url);
    await s.waitForLine(/scene 1 opened: Level 1/, 60000);
    await poll("the session's end of the run before, sent again, and the new session's events", queueEmpty, 30000);
    const device = await deviceId(s.page);
    const ended = sessionEnds().length;
    await s.page.close({ runBeforeUnload: false });
    await poll("the session's end of the closed tab at the server", () => sessionEnds().length === ended + 1, 20000);
    s.page = await s.context.newPage();
    // The closed tab's write to the database may still be committing when the next tab opens
    // (slowly on a loaded machine): look again for a while before calling it lost.
    let stored = {};
    try {
      stored = await poll("the closed tab's last state in the database", async () => {
        const folder = await storedFolder(s.page, s.origin);
        return hasSessionEnd(folder) ? folder : null;
      }, 15000);
    } catch (e) {
      stored = await storedFolder(s.page, s.origin);
    }
    assert.equal((stored["/data/analytics/device-id"] || "").trim(), device);
    assert.ok(hasSessionEnd(stored), "the closed tab's last state was not stored");
    for (const [id, count] of analytics.receipts) assert.equal(count, 1, "event " + id + " arrived " + count + " times");
  });
});

describe("the web app as the browser judges it for installing", () => {
  test("the manifest parses without errors, says what it should, and nothing stops an install", async () => {
    // Outside incognito: the browser offers no install in an incognito context.
    const s = await open({ profile: true });
    try {
      await s.page.goto(s.url);
      await s.waitForLine(/scene 1 opened: Level 1/, 60000);
      await poll("the service worker to control the page",
                 () => s.page.evaluate(() => !!navigator.serviceWorker.controller), 20000);
      const cdp = await s.context.newCDPSession(s.page);
      const { url, errors, manifest } = await cdp.send("Page.getAppManifest");
      assert.equal(url, s.origin + "/manifest.webmanifest");
      assert.deepEqual(errors, []);
      assert.equal(manifest.name, "Fire Brigade");
      assert.equal(manifest.startUrl, s.origin + "/");
      assert.equal(manifest.scope, s.origin + "/");
      assert.equal(manifest.display, "kFullscreen");
      assert.equal(manifest.orientation, "PORTRAIT");
      // Each icon is a PNG of the size the manifest gives it.
      const icons = await s.page.evaluate(async (list) => Promise.all(list.map(async (icon) => {
        const image = await createImageBitmap(await (await fetch(icon.url)).blob());
        return { sizes: icon.sizes, type: icon.type, drawn: image.width + "x" + image.height };
      })), manifest.icons);
      assert.ok(icons.some((i) => i.sizes === "192x192") && icons.some((i) => i.sizes === "512x512"),
                "no 192 and 512 pixel icons: " + JSON.stringify(icons));
      for (const icon of icons) {
        assert.equal(icon.type, "image/png");
        assert.equal(icon.drawn, icon.sizes);
      }
      const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
      assert.deepEqual(installabilityErrors, []);
    } finally {
      await s.close();
    }
  });
});

describe("a browser without WebGL 2", () => {
  test("is told so in plain words, and nothing is downloaded", async () => {
    const s = await open({ chromiumArgs: ["--disable-webgl"] });
    try {
      const asked = [];
      s.page.on("request", (r) => asked.push(new URL(r.url()).pathname));
      await s.page.goto(s.url);
      await s.page.waitForSelector("#message", { state: "visible", timeout: 20000 });
      assert.match(await s.page.textContent("#message-text"), /needs WebGL 2/);
      assert.ok(!asked.some((p) => p.endsWith(".wasm") || p.endsWith(".data")), "the game was downloaded: " + asked.join(", "));
    } finally {
      await s.close();
    }
  });
});
