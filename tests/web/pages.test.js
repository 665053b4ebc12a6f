// What the game's page and the studio's page share (web/loading.js), on each page with its own words:
// a browser without WebGL 2 gets a message naming the program and downloads nothing of it; a WebGL
// context lost again soon after a start again is said on the screen with what the user keeps, and
// its button clears the page's own note of that start again.
//
//   node --test tests/web/pages.test.js     (after scripts/build web)
"use strict";

const assert = require("node:assert/strict");
const { describe, test, before, after } = require("node:test");
const { open } = require("./harness.js");

const PAGES = [
  { what: "the game's page", folder: "", name: "Fire Brigade", program: "firebrigade",
    retryKey: "fb-context-retry", kept: "Your progress is saved." },
  { what: "the studio's page", folder: "studio/", name: "Vimble Studio", program: "vimble",
    retryKey: "vimble-studio-context-retry", kept: "The map you were editing is kept.",
    viewport: { width: 1280, height: 720 }, touch: false },
];

for (const p of PAGES) {
  describe(p.what, { concurrency: false }, () => {
    let s;
    before(async () => {
      s = await open({ page: p.folder, viewport: p.viewport, touch: p.touch });
    });
    after(async () => { if (s) await s.close(); });

    test("without WebGL 2: a message that names the program, and nothing of it downloaded", async () => {
      const page = await s.context.newPage();
      const requested = [];
      page.on("request", (r) => requested.push(new URL(r.url()).pathname));
      const errors = [];
      page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
      await page.addInitScript(() => {
        const real = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return type === "webgl2" ? null : real.call(this, type, ...rest);
        };
      });
      await page.goto(s.url);
      await page.waitForSelector("#message", { state: "visible", timeout: 10000 });
      const expected = p.name + " needs WebGL 2, which this browser does not offer or has switched off. " +
                       "A current Chrome, Edge, Firefox or Safari (15 or later) runs it.";
      assert.equal(await page.textContent("#message-text"), expected);
      assert.equal(await page.isVisible("#loading"), false, "the loading cover is gone");
      assert.equal(await page.isVisible("#message-button"), false, "there is nothing to try again");
      assert.ok(errors.includes(p.name + ": " + expected), "the console has it: " + errors.join(" | "));
      await page.waitForTimeout(500);
      const fetched = requested.filter((f) => /\.(wasm|data)$/.test(f) || f.endsWith("/" + p.program + ".js"));
      assert.deepEqual(fetched, []);
      await page.close();
    });

    test("a context lost soon after a start again: the message says what is kept; its button starts afresh",
         async () => {
      await s.page.goto(s.url);
      await s.page.waitForFunction(() => window.Module && Module.fbPage && Module.fbPage.frames > 2, null,
                                   { timeout: 60000 });
      await s.page.waitForSelector("#loading", { state: "hidden", timeout: 60000 });
      // As if the page had started again after a loss a moment ago.
      await s.page.evaluate((key) => sessionStorage.setItem(key, String(Date.now() - 1000)), p.retryKey);
      await s.page.evaluate(() => {
        document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context").loseContext();
      });
      await s.page.waitForSelector("#message", { state: "visible", timeout: 10000 });
      assert.equal(await s.page.textContent("#message-text"),
                   "The graphics stopped working twice in a row (the WebGL context was lost). " + p.kept);
      assert.equal(await s.page.textContent("#message-button"), "Start again");
      assert.equal(await s.page.evaluate(() => Module.fbPage.lost), true);
      const reloaded = s.page.waitForNavigation({ timeout: 30000 });
      await s.page.click("#message-button");
      await reloaded;
      assert.equal(await s.page.evaluate((key) => sessionStorage.getItem(key), p.retryKey), null);
    });
  });
}
