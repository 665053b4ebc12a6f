// The studio's page (`vimble studio` for the browser) in headless Chromium with a mouse, at 1280 x 720:
// a map opened through the studio's Open button and the page's file picker, three blocks painted
// where the pointer clicks, one undone, the map saved as a download holding exactly the two; the
// session's edits kept in IndexedDB across a reload; the .glb export downloaded and valid; a map
// dropped on the page. Screenshots go to build-web/screenshots/.
//
//   node --test tests/web/studio.test.js     (after scripts/build web)
"use strict";

const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { describe, test, before, after } = require("node:test");
const { ROOT, open } = require("./harness.js");

const SHOTS = path.join(ROOT, "build-web", "screenshots");
fs.mkdirSync(SHOTS, { recursive: true });

// The studio's bottom row at 1280 x 720 (its layout is made for 1200 x 640 and is not scaled at this
// size): Undo, Redo, Open…, Save .json, Save .vmap, Export .glb, each 30 high from 676.
const BUTTONS = { undo: { x: 44, y: 691 }, open: { x: 204, y: 691 }, saveJson: { x: 312, y: 691 },
                  exportGlb: { x: 524, y: 691 } };
// Points over the map between the panels: the map is framed in the middle of the window.
const ON_MAP = [{ x: 600, y: 350 }, { x: 660, y: 390 }, { x: 700, y: 330 }, { x: 580, y: 400 }];

// An 8 x 8 floor of sand, one block high: every click on it paints one block above it.
function floorMap() {
  const blocks = [];
  for (let x = 0; x < 8; x++)
    for (let z = 0; z < 8; z++) blocks.push({ m_X: x, m_Y: 0, m_Z: z, m_RotZ: 0, m_Index: 0, m_Data: "" });
  return { type: "VimbleMap", name: "Floor", fields: { m_Layers: [{ LayerName: "Ground", Visible: true, Blocks: blocks }] } };
}

// Every block of a saved map as "layer:x,y,z:entry".
function blocksOf(map) {
  const out = new Set();
  map.fields.m_Layers.forEach((layer, l) => {
    for (const b of layer.Blocks) out.add(l + ":" + b.m_X + "," + b.m_Y + "," + b.m_Z + ":" + b.m_Index);
  });
  return out;
}
const minus = (a, b) => [...a].filter((x) => !b.has(x));

async function frames(page) {
  return page.evaluate(() => (window.Module && Module.fbPage && Module.fbPage.frames) || 0);
}
// Lets the studio see what came before: a few of its frames.
async function framesPass(page, n = 3) {
  const from = await frames(page);
  await page.waitForFunction((f) => Module.fbPage.frames >= f, from + n, { timeout: 30000 });
}

async function started(s, url = s.url) {
  await s.page.goto(url);
  await s.page.waitForFunction(() => window.Module && Module.fbPage && Module.fbPage.frames > 2, null, { timeout: 60000 });
  await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
}

// A press and a release of the left button in frames of their own, as a hand gives them (the GUI
// takes a button's click only from a press and a release it sees apart).
async function click(page, point) {
  await page.mouse.move(point.x, point.y);
  await page.mouse.down();
  await framesPass(page, 2);
  await page.mouse.up();
  await framesPass(page);
}

// Clicks a button of the studio that writes a file, and returns the download: its name and the file.
async function downloaded(page, button) {
  const coming = page.waitForEvent("download", { timeout: 30000 });
  await click(page, button);
  const download = await coming;
  return { name: download.suggestedFilename(), file: await download.path() };
}
async function savedMap(page) {
  const d = await downloaded(page, BUTTONS.saveJson);
  return { name: d.name, map: JSON.parse(fs.readFileSync(d.file, "utf8")) };
}

describe("the studio in a browser (1280 x 720, a mouse)", { concurrency: false }, () => {
  let s, folder, floorFile;
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), "vimble-web-"));
    floorFile = path.join(folder, "floor.json");
    fs.writeFileSync(floorFile, JSON.stringify(floorMap()));
    s = await open({ viewport: { width: 1280, height: 720 }, touch: false, page: "studio/" });
  });
  after(async () => {
    if (s) await s.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  const base = blocksOf(floorMap());
  let twoPainted;

  test("a map opened from the page, three blocks painted, one undone: the saved map holds exactly the two", async () => {
    await started(s);
    const choosing = s.page.waitForEvent("filechooser", { timeout: 10000 });
    await click(s.page, BUTTONS.open);
    await (await choosing).setFiles(floorFile);
    await s.waitForLine(/Opened floor\.json: 64 blocks/, 20000);
    await framesPass(s.page);

    // Saved after the second and after the third, so that each paint's block is known.
    await click(s.page, ON_MAP[0]);
    await click(s.page, ON_MAP[1]);
    const afterTwo = await savedMap(s.page);
    assert.equal(afterTwo.name, "floor.json");
    const firstTwo = minus(blocksOf(afterTwo.map), base);
    assert.equal(firstTwo.length, 2, "two clicks painted " + firstTwo.join(" "));
    await click(s.page, ON_MAP[2]);
    const third = minus(blocksOf((await savedMap(s.page)).map), blocksOf(afterTwo.map));
    assert.equal(third.length, 1, "the third click painted " + third.join(" "));
    await s.page.mouse.move(ON_MAP[3].x, ON_MAP[3].y);
    await framesPass(s.page, 10);
    await s.page.screenshot({ path: path.join(SHOTS, "studio-1280x720.png") });

    await click(s.page, BUTTONS.undo);
    const undone = await savedMap(s.page);
    assert.deepEqual([...blocksOf(undone.map)].sort(), [...base, ...firstTwo].sort(),
                     "the saved map is not the floor with the first two blocks");
    twoPainted = blocksOf(undone.map);
  });

  test("a reload goes on with the session's edits, unsaved ones included, from IndexedDB", async () => {
    assert.ok(twoPainted, "needs the map of the test before");
    await click(s.page, ON_MAP[3]);  // not saved
    await s.page.evaluate(() => Module.fbStorage.whenDurable());
    s.lines.length = 0;
    await s.page.reload();
    await s.waitForLine(/Back to the map being edited: 67 blocks, with unsaved edits, to be saved to floor\.json/, 60000);
    await s.page.waitForSelector("#loading", { state: "hidden", timeout: 30000 });
    await s.page.mouse.move(ON_MAP[1].x, ON_MAP[1].y);
    await framesPass(s.page, 10);
    await s.page.screenshot({ path: path.join(SHOTS, "studio-after-reload-1280x720.png") });
    const again = await savedMap(s.page);
    assert.equal(again.name, "floor.json");
    const added = minus(blocksOf(again.map), twoPainted);
    assert.equal(added.length, 1, "after the reload the map has " + added.length + " blocks more than the saved two");
    assert.equal(minus(twoPainted, blocksOf(again.map)).length, 0, "blocks were lost across the reload");
  });

  test("Export .glb downloads a glTF binary file with no validator errors", async () => {
    const d = await downloaded(s.page, BUTTONS.exportGlb);
    assert.equal(d.name, "floor.glb");
    const bytes = fs.readFileSync(d.file);
    assert.equal(bytes.toString("latin1", 0, 4), "glTF");
    assert.equal(bytes.readUInt32LE(4), 2, "glTF version");
    assert.equal(bytes.readUInt32LE(8), bytes.length, "the header's length is the file's");
    const validator = require(path.join(ROOT, "build", "tools", "node_modules", "gltf-validator"));
    const report = await validator.validateBytes(new Uint8Array(bytes));
    assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 5)));
  });

  test("a map dropped on the page opens, and a dragged file shows what a drop does", async () => {
    const text = JSON.stringify(floorMap());
    await s.page.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File(["{}"], "any.json"));
      document.dispatchEvent(new DragEvent("dragenter", { dataTransfer: dt, bubbles: true, cancelable: true }));
    });
    assert.equal(await s.page.isVisible("#drop"), true);
    await s.page.screenshot({ path: path.join(SHOTS, "studio-drop-1280x720.png") });
    // The name is the user's: only its last part, in safe letters, names the file in the page.
    await s.page.evaluate((t) => {
      const dt = new DataTransfer();
      dt.items.add(new File([t], "..\\up\\dropped:map.json", { type: "application/json" }));
      document.dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, text);
    await s.waitForLine(/Opened dropped_map\.json: 64 blocks/, 20000);
    assert.equal(await s.page.isVisible("#drop"), false);
  });
});

describe("the studio in a smaller window (1024 x 600)", () => {
  test("shows the whole layout scaled down, at its address with or without the last slash", async () => {
    const s = await open({ viewport: { width: 1024, height: 600 }, touch: false, page: "studio/" });
    try {
      await started(s, s.origin + "/studio");
      assert.equal(s.page.url(), s.origin + "/studio/");
      const size = await s.page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
      assert.deepEqual(size, [1024, 600]);
      await framesPass(s.page, 8);
      await s.page.screenshot({ path: path.join(SHOTS, "studio-1024x600.png") });
    } finally {
      await s.close();
    }
  });
});
