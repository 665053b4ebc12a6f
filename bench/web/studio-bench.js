#!/usr/bin/env node
// The studio's page figures:
//   - download size of its files, raw and gzip -9;
//   - time from navigation to the studio on the screen (the loading screen gone), a fresh visit (the
//     sample island generated) and a visit that goes on from a kept session;
//   - on the full-size map (128 x 120 columns of the sample settings, about 100,000 blocks): the time
//     from handing the .vmap to the page to "Opened", from a paint's click until the session that
//     holds it is committed to IndexedDB (beside the frame rate, which bounds it: the click is seen
//     by the next frame, which writes the session), and from Save .json until the download arrives.
//
// Not a test: it asserts nothing. Run it on the cores it should measure, for example
//   taskset -c 0,1 node bench/web/studio-bench.js        (after scripts/build web and scripts/build main)
// Options: --runs N (navigations and paints timed, default 5).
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
const RUNS = option("runs", 5);
const STUDIO = path.join(ROOT, "build-web", "site", "studio");
const VIMBLE = path.join(ROOT, "build", "apps", "vimble", "vimble");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (n) => (n / 1e6).toFixed(2) + " MB";
const ms = (xs) => median(xs).toFixed(0) + " ms (" + Math.min(...xs).toFixed(0) + " to " + Math.max(...xs).toFixed(0) + ")";

function sizes() {
  let raw = 0, gz = 0;
  console.log("\n## Download of the studio's page\n\n| file | bytes | gzip -9 |\n|---|---|---|");
  for (const name of fs.readdirSync(STUDIO).sort()) {
    const bytes = fs.readFileSync(path.join(STUDIO, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += packed;
    if (bytes.length > 20000) console.log(`| ${name} | ${mb(bytes.length)} | ${mb(packed)} |`);
  }
  console.log(`| everything | ${mb(raw)} | ${mb(gz)} |`);
}

const desk = { viewport: { width: 1280, height: 720 }, touch: false, page: "studio/" };
async function onScreen(s) {
  await s.page.waitForFunction(() => window.Module && Module.fbPage && Module.fbPage.frames > 0, null, { timeout: 120000 });
  await s.page.waitForSelector("#loading", { state: "hidden", timeout: 60000 });
}

async function timeToStudio() {
  const fresh = [], kept = [];
  for (let i = 0; i < RUNS; i++) {
    const s = await open(desk);
    try {
      let t = Date.now();
      await s.page.goto(s.url);
      await onScreen(s);
      fresh.push(Date.now() - t);
      await s.page.evaluate(() => Module.fbStorage.whenDurable());
      t = Date.now();
      await s.page.reload();
      await s.waitForLine(/Back to the map being edited/, 60000);
      await onScreen(s);
      kept.push(Date.now() - t);
    } finally {
      await s.close();
    }
  }
  console.log("\n## From navigation to the studio on the screen (median of " + RUNS + ")\n");
  console.log("- a first visit (the sample island generated, 64 x 48): " + ms(fresh));
  console.log("- a reload that goes on from the kept session: " + ms(kept));
}

function bigMap(folder) {
  const settings = JSON.parse(fs.readFileSync(path.join(ROOT, "content", "vimble", "sample-settings.json"), "utf8"));
  delete settings.m_Seed;
  settings.m_SizeX = 128;
  settings.m_SizeY = 120;
  const file = path.join(folder, "settings.json"), map = path.join(folder, "big.vmap");
  fs.writeFileSync(file, JSON.stringify(settings));
  execFileSync(VIMBLE, ["--content", path.join(ROOT, "content"), "generate", "--settings", file, "--seed-random", "7",
                        "-o", map], { stdio: "ignore" });
  return map;
}

async function bigMapFigures() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "studio-bench-"));
  const s = await open(desk);
  try {
    const map = bigMap(folder);
    await s.page.goto(s.url);
    await onScreen(s);
    const clickAt = async (x, y) => {
      await s.page.mouse.move(x, y);
      await s.page.mouse.down();
      await s.page.waitForTimeout(150);
      await s.page.mouse.up();
    };
    const choosing = s.page.waitForEvent("filechooser");
    await clickAt(204, 691);
    const chooser = await choosing;
    let t = Date.now();
    await chooser.setFiles(map);
    const line = await s.waitForLine(/Opened big\.vmap: \d+ blocks/, 120000);
    const opened = Date.now() - t;
    await s.page.waitForTimeout(3000);
    const frames = () => s.page.evaluate(() => Module.fbPage.frames);
    const f0 = await frames();
    t = Date.now();
    await s.page.waitForTimeout(5000);
    const fps = ((await frames()) - f0) / ((Date.now() - t) / 1000);
    const paints = [];
    for (let i = 0; i < RUNS; i++) {
      await s.page.evaluate(() => Module.fbStorage.whenDurable());
      const before = await s.page.evaluate(() => Module.FS.stat("/studio/session/map.vmap").mtime.getTime());
      t = Date.now();
      await clickAt(600 + 20 * i, 360);
      await s.page.waitForFunction((b) => Module.FS.stat("/studio/session/map.vmap").mtime.getTime() > b, before, { timeout: 60000 });
      await s.page.evaluate(() => Module.fbStorage.whenDurable());
      paints.push(Date.now() - t - 150);
    }
    const saves = [];
    for (let i = 0; i < RUNS; i++) {
      const coming = s.page.waitForEvent("download", { timeout: 60000 });
      t = Date.now();
      await clickAt(312, 691);
      await (await coming).path();
      saves.push(Date.now() - t - 150);
    }
    const session = await s.page.evaluate(() => Module.FS.stat("/studio/session/map.vmap").size);
    console.log("\n## The full-size map (" + line.replace(/.*Opened big\.vmap: /, "").replace(/\.$/, "") + ", session file " + mb(session) + ")\n");
    console.log("- handed in until opened: " + opened + " ms");
    console.log("- frames a second, the map on the screen: " + fps.toFixed(1));
    console.log("- a paint's click until its session is committed to IndexedDB: " + ms(paints));
    console.log("- Save .json until the download arrived: " + ms(saves));
  } finally {
    await s.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

(async () => {
  console.log("# The studio's page, " + os.cpus().length + " cores visible, " + new Date().toISOString());
  sizes();
  await timeToStudio();
  await bigMapFigures();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
