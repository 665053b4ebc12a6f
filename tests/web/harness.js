// What the browser tests share: a copy of the built site served on a free loopback port, a local
// analytics server on another origin, Debian's Chromium driven by playwright-core with a phone's
// touch screen, and the game's console lines.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { serve } = require("../../web/serve.js");

const ROOT = path.resolve(__dirname, "..", "..");
const SITE = path.join(ROOT, "build-web", "site");
const TOOLS = path.join(ROOT, "build", "tools", "node_modules");
const KEY = "0123456789abcdef0123456789abcdef";

function playwright() {
  try {
    return require(path.join(TOOLS, "playwright-core"));
  } catch (e) {
    throw new Error("playwright-core is missing from build/tools (scripts/setup installs it): " + e.message);
  }
}

// A copy of the site in a temporary folder, with the host's settings pointing analytics at `analyticsUrl`.
function copySite(analyticsUrl) {
  if (!fs.existsSync(path.join(SITE, "build.json")))
    throw new Error("no site in " + SITE + ": scripts/build web makes it");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "fb-site-"));
  fs.cpSync(SITE, folder, { recursive: true });
  if (analyticsUrl)
    fs.writeFileSync(path.join(folder, "web-config.json"),
                     JSON.stringify({ analyticsUrl, analyticsKey: KEY }) + "\n");
  return folder;
}

// The analytics service as the README's wire format describes it: one copy of each event id, an
// acknowledgement naming the ids, and the CORS answers a page on another origin needs.
//   cors: "full"          the preflight and every answer allow the page's origin
//         "no-post-origin" the preflight allows it, the POST's answer lacks Access-Control-Allow-Origin
//                          (the batch is stored, but the browser hides the answer from the page)
// The page's origin is known only once its server listens: set `allowedOrigin` on the result then.
function analyticsServer({ cors = "full", allowedOrigin = null }) {
  const state = { allowedOrigin };
  const stored = new Map();    // id -> event
  const receipts = new Map();  // id -> how often it arrived
  const requests = [];
  const preflights = [];
  const server = http.createServer((request, response) => {
    const origin = request.headers.origin;
    const allow = origin && origin === state.allowedOrigin ? { "Access-Control-Allow-Origin": origin, Vary: "Origin" } : {};
    if (request.method === "OPTIONS") {
      preflights.push({ origin, method: request.headers["access-control-request-method"],
                        headers: request.headers["access-control-request-headers"] });
      response.writeHead(204, { ...allow, "Access-Control-Allow-Methods": "POST",
                                "Access-Control-Allow-Headers": "Content-Type, X-Api-Key",
                                "Access-Control-Max-Age": "600" });
      response.end();
      return;
    }
    if (request.method !== "POST" || request.url !== "/v1/events") {
      response.writeHead(404, allow).end();
      return;
    }
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => { body += chunk; });
    request.on("end", () => {
      let batch;
      try {
        batch = JSON.parse(body);
      } catch (e) {
        response.writeHead(400, allow).end();
        return;
      }
      requests.push({ key: request.headers["x-api-key"], contentType: request.headers["content-type"],
                      origin, batch });
      if (request.headers["x-api-key"] !== KEY) {
        response.writeHead(401, allow).end();
        return;
      }
      const accepted = [];
      for (const event of batch.events || []) {
        receipts.set(event.id, (receipts.get(event.id) || 0) + 1);
        if (!stored.has(event.id)) stored.set(event.id, { ...event, device_id: batch.device_id });
        accepted.push(event.id);
      }
      const headers = { "Content-Type": "application/json", ...(cors === "full" ? allow : {}) };
      response.writeHead(200, headers).end(JSON.stringify({ accepted, rejected: [] }));
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const url = "http://127.0.0.1:" + server.address().port;
    resolve(Object.assign(state, { server, url, stored, receipts, requests, preflights,
                                   close: () => new Promise((r) => server.close(r)) }));
  }));
}

// A served copy of the site and a browser context shaped like a phone (portrait 540 x 960 by
// default, touch, the page's viewport rules), or with `touch` false like a computer's (a mouse), with
// the console's lines collected. `page` is the page's folder in the site ("studio/" for the studio's).
// `profile`: a browser profile of its own in a temporary folder instead of an incognito-like context
// (the browser offers to install a web app only outside incognito).
async function open({ analytics, viewport = { width: 540, height: 960 }, query = "", chromiumArgs = [], touch = true,
                      page: folder = "", profile = false } = {}) {
  const site = copySite(analytics && analytics.url);
  const web = await serve({ root: site, port: 0 });
  const origin = "http://127.0.0.1:" + web.address().port;
  const { chromium } = playwright();
  const launch = {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           ...chromiumArgs],
  };
  const phone = { viewport, deviceScaleFactor: 1, hasTouch: touch, isMobile: touch };
  let browser, context, profileFolder = null;
  if (profile) {
    profileFolder = fs.mkdtempSync(path.join(os.tmpdir(), "fb-profile-"));
    context = await chromium.launchPersistentContext(profileFolder, { ...launch, ...phone });
    browser = { close: () => context.close() };
  } else {
    browser = await chromium.launch(launch);
    context = await browser.newContext(phone);
  }
  const page = await context.newPage();
  const lines = [];
  const watchers = [];
  page.on("console", (message) => {
    const text = message.text();
    lines.push(text);
    if (process.env.FB_WEB_TEST_VERBOSE) console.log("  [page] " + text);
    for (const w of [...watchers]) if (w.pattern.test(text)) { watchers.splice(watchers.indexOf(w), 1); w.resolve(text); }
  });
  page.on("pageerror", (error) => lines.push("page error: " + error.message));
  const session = {
    browser, context, page, lines, origin, site, web,
    url: origin + "/" + folder + (query ? "?" + query : ""),
    // Resolves with the first console line (from now on, or already seen when `seen`) matching `pattern`.
    waitForLine(pattern, timeoutMs = 60000, { seen = false } = {}) {
      if (seen) {
        const hit = lines.find((l) => pattern.test(l));
        if (hit) return Promise.resolve(hit);
      }
      return new Promise((resolve, reject) => {
        // The timer goes once the line came, so that a finished run does not wait for it.
        const timer = setTimeout(() => {
          const i = watchers.indexOf(w);
          if (i < 0) return;
          watchers.splice(i, 1);
          reject(new Error("no console line matching " + pattern + " within " + timeoutMs + " ms; the last lines:\n  " +
                           lines.slice(-25).join("\n  ")));
        }, timeoutMs);
        const w = { pattern, resolve: (line) => { clearTimeout(timer); resolve(line); } };
        watchers.push(w);
      });
    },
    // The network is gone: the site's server stops, its open connections too.
    async stopServing() {
      if (!web.listening) return;
      const closed = new Promise((r) => web.close(r));
      web.closeAllConnections();
      await closed;
    },
    async close() {
      await browser.close().catch(() => {});
      await session.stopServing();
      fs.rmSync(site, { recursive: true, force: true });
      if (profileFolder) fs.rmSync(profileFolder, { recursive: true, force: true });
    },
  };
  return session;
}

// A finger on the screen: down at `from`, moved to `to` in `steps`, held for `holdMs`, lifted.
async function drag(page, from, to, { steps = 10, holdMs = 1000 } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) });
  for (let i = 1; i <= steps; i++) {
    const p = { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(p) });
    await page.waitForTimeout(16);
  }
  await page.waitForTimeout(holdMs);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

// The share of pixels that differ noticeably between two PNG screenshots of the same size (decoded
// by the browser itself, so no image library is needed).
async function changedShare(page, a, b) {
  return page.evaluate(async ([a64, b64]) => {
    const load = async (b) => {
      const image = await createImageBitmap(await (await fetch("data:image/png;base64," + b)).blob());
      const c = new OffscreenCanvas(image.width, image.height);
      const g = c.getContext("2d");
      g.drawImage(image, 0, 0);
      return g.getImageData(0, 0, image.width, image.height).data;
    };
    const [x, y] = [await load(a64), await load(b64)];
    let changed = 0;
    for (let i = 0; i < x.length; i += 4)
      if (Math.abs(x[i] - y[i]) + Math.abs(x[i + 1] - y[i + 1]) + Math.abs(x[i + 2] - y[i + 2]) > 48) changed++;
    return changed / (x.length / 4);
  }, [a.toString("base64"), b.toString("base64")]);
}

// The game's saved progress as SaveStream writes it: five signed 32-bit fields from byte 191.
async function savedProgress(page) {
  const bytes = await page.evaluate(() => {
    try {
      return Array.from(Module.FS.readFile("/data/gamedata.bin"));
    } catch (e) {
      return null;
    }
  });
  if (!bytes || bytes.length !== 212) return null;
  const view = new DataView(Uint8Array.from(bytes).buffer);
  const field = (i) => view.getInt32(191 + 4 * i, true);
  return { level: field(0), gold: field(1), firemen: field(2), fireFightSpeed: field(3), sessions: field(4) };
}

async function deviceId(page) {
  return page.evaluate(() => {
    try {
      return new TextDecoder().decode(Module.FS.readFile("/data/analytics/device-id")).trim();
    } catch (e) {
      return null;
    }
  });
}

module.exports = { ROOT, KEY, open, analyticsServer, drag, changedShare, savedProgress, deviceId };
