#!/usr/bin/env node
// The browser build's figures, beside the desktop build's where they compare:
//   - download size: every file of the site, raw and gzip -9 (all of it is needed for level 1);
//   - time from navigation to the menu on loopback (the loading screen gone: the first frame drawn),
//     a first visit and a start from the service worker's copy;
//   - frames per second at 540 x 960 and 960 x 540 in headless Chromium (software WebGL), per quality step and with
//     the step chosen by the game: as shown (the display's 60 Hz cap) and unthrottled (the frame's
//     whole cost), beside the desktop build drawn offscreen (Mesa's llvmpipe) at the same size and
//     step, unthrottled; the ratio is browser frame time / desktop frame time. With them, the time
//     spent in the page's frame code (wasm and the WebGL calls it makes, not the drawing itself).
//
// Not a test: it asserts nothing. Run it on the cores it should measure, for example
//   taskset -c 0,1 node bench/web/browser-bench.js        (after scripts/build web and scripts/build main)
// Options: --seconds S (per measurement, default 10), --runs N (navigations timed, default 5).
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const { ROOT, open } = require("../../tests/web/harness.js");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf("--" + name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const SECONDS = option("seconds", 10);
const RUNS = option("runs", 5);
const SITE = path.join(ROOT, "build-web", "site");
const GAME = path.join(ROOT, "build", "apps", "firebrigade", "firebrigade");
// The quality steps the game has (QualityGovernor::kSteps).
const STEPS = Number(fs.readFileSync(path.join(ROOT, "engine", "render", "QualityGovernor.h"), "utf8")
                       .match(/kSteps = (\d+);/)[1]);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (n) => (n / 1e6).toFixed(2) + " MB";

function sizes() {
  const rows = [];
  let raw = 0, gz = 0;
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir).sort()) {
      const file = path.join(dir, name);
      // The studio's page (studio/) is a page of its own, none of the game's download.
      if (dir === SITE && name === "studio") continue;
      if (fs.statSync(file).isDirectory()) { walk(file); continue; }
      const bytes = fs.readFileSync(file);
      const packed = zlib.gzipSync(bytes, { level: 9 }).length;
      raw += bytes.length;
      gz += packed;
      rows.push([path.relative(SITE, file), bytes.length, packed]);
    }
  };
  walk(SITE);
  console.log("\n## Download (everything the site holds; all of it is needed for level 1)\n");
  console.log("| file | bytes | gzip -9 |\n|---|---|---|");
  for (const [name, r, g] of rows) if (r > 20000) console.log(`| ${name} | ${mb(r)} | ${mb(g)} |`);
  console.log(`| everything (${rows.length} files) | ${mb(raw)} | ${mb(gz)} |`);
}

async function timeToMenu() {
  const first = [], again = [];
  for (let i = 0; i < RUNS; i++) {
    const s = await open({});
    try {
      for (const list of [first, again]) {
        const start = Date.now();
        await s.page.goto(s.url);
        await s.page.waitForFunction(() => window.Module && Module.fbPage && Module.fbPage.frames > 0, null,
                                     { timeout: 60000, polling: 10 });
        list.push(Date.now() - start);
        // The second navigation is served by the service worker installed by the first.
        if (list === first)
          await s.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
      }
    } finally {
      await s.close();
    }
  }
  console.log("\n## Navigation to the menu on loopback (median of " + RUNS + ")\n");
  console.log("| start | median | all |\n|---|---|---|");
  console.log(`| first visit | ${median(first)} ms | ${first.join(", ")} |`);
  console.log(`| from the service worker | ${median(again)} ms | ${again.join(", ")} |`);
}

// Frames per second in the page while the autopilot plays level 1, and the milliseconds per frame
// spent in the frame's code. `settle`: seconds of play before the measurement.
async function browserFps(size, query, unthrottled, settle = 6) {
  const s = await open({ viewport: size, query,
                         chromiumArgs: unthrottled ? ["--disable-frame-rate-limit", "--disable-gpu-vsync"] : [] });
  try {
    await s.page.goto(s.url);
    await s.waitForLine(/scene 1 opened: Level 1/, 60000, { seen: true });
    await s.page.waitForTimeout(settle * 1000);  // the autopilot presses PLAY; the level is under way
    const sample = () => s.page.evaluate(() => [Module.fbPage.frames, performance.now(), Module.fbPage.frameMs]);
    const [f0, t0, w0] = await sample();
    await s.page.waitForTimeout(SECONDS * 1000);
    const [f1, t1, w1] = await sample();
    const steps = s.lines.filter((l) => /quality step/.test(l)).map((l) => l.replace(/^\[info\] /, ""));
    return { fps: ((f1 - f0) * 1000) / (t1 - t0), frameMs: (w1 - w0) / (f1 - f0), steps };
  } finally {
    await s.close();
  }
}

// The desktop build offscreen, unthrottled (a fixed frame time), the same autopilot and size: the
// time per frame from two run lengths, so that the start-up cancels out.
function nativeFrameMs(size, quality) {
  const run = (frames) => {
    const data = fs.mkdtempSync(path.join(os.tmpdir(), "fb-bench-"));
    const start = process.hrtime.bigint();
    execFileSync(GAME, ["--offscreen", "--width", String(size.width), "--height", String(size.height), "--autopilot", "--frame-time", "0.016667",
                        "--frames", String(frames), "--quality", String(quality), "--data-dir", data],
                 { env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" }, stdio: "ignore" });
    fs.rmSync(data, { recursive: true, force: true });
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const short = 300, long = 300 + Math.round(SECONDS * 60);
  return (run(long) - run(short)) / (long - short);
}

async function frameRates(size) {
  const at = size.width + " x " + size.height;
  console.log("\n## Frames per second at " + at + " while the autopilot plays level 1 (" + SECONDS + " s each)\n");
  console.log("| quality step | browser, as shown | browser, unthrottled | page's frame code, ms | desktop offscreen, unthrottled | browser / desktop frame time |");
  console.log("|---|---|---|---|---|---|");
  for (let step = 0; step < STEPS; step++) {
    const shown = await browserFps(size, "autopilot=1&quality=" + step, false);
    const raw = await browserFps(size, "autopilot=1&quality=" + step, true);
    const native = fs.existsSync(GAME) ? nativeFrameMs(size, step) : NaN;
    const ratio = (1000 / raw.fps) / native;
    console.log(`| ${step} | ${shown.fps.toFixed(1)} | ${raw.fps.toFixed(1)} | ${shown.frameMs.toFixed(1)} | ${(1000 / native).toFixed(1)} | ${ratio.toFixed(2)} |`);
  }
  // The game's own choice, measured once it had the time to settle.
  const auto = await browserFps(size, "autopilot=1", false, 15);
  console.log(`| chosen by the game | ${auto.fps.toFixed(1)} | | ${auto.frameMs.toFixed(1)} | | |`);
  console.log("\nSteps the game chose at " + at + ": " + (auto.steps.join("; ") || "none (it kept the best)"));
}

(async () => {
  console.log("# Browser build figures, " + new Date().toISOString().slice(0, 10) + ", " + os.cpus().length +
              " logical CPUs, " + execFileSync("nproc", { encoding: "utf8" }).trim() + " usable");
  sizes();
  await timeToMenu();
  await frameRates({ width: 540, height: 960 });  // the game's own layout
  await frameRates({ width: 960, height: 540 });
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
