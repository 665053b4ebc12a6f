#!/usr/bin/env node
// A static server for the page: the right types (application/wasm for streaming compilation), gzip for
// the clients that take it, revalidation on every load (the files are versioned by the page and the
// service worker, not by the HTTP cache). Used by scripts/serve-web and by the browser tests.
//
//   node web/serve.js [--root build-web/site] [--host 127.0.0.1] [--port 8080]
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const zlib = require("zlib");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

// Starts serving `root`; resolves to the server once it listens (port 0: any free port).
function serve({ root, host = "127.0.0.1", port = 8080, log = false }) {
  const base = path.resolve(root);
  const compressed = new Map();  // path -> { mtimeMs, gzip }
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(base, "." + name);
    // Nothing outside the site's folder, whatever the address says.
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { Allow: "GET, HEAD" }).end();
      return;
    }
    fs.stat(file, (error, stat) => {
      // A folder named without its slash (/studio): the page's own relative addresses need it.
      if (!error && stat.isDirectory() && !name.endsWith("/")) {
        response.writeHead(301, { Location: url.pathname + "/" + url.search }).end();
        return;
      }
      if (error || !stat.isFile()) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        if (log) console.log("404 " + name);
        return;
      }
      const headers = {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
        "X-Content-Type-Options": "nosniff",
        Vary: "Accept-Encoding",
      };
      const gzip = /\bgzip\b/.test(request.headers["accept-encoding"] || "");
      let body = fs.readFileSync(file);
      if (gzip && path.extname(file) !== ".png") {
        let entry = compressed.get(file);
        if (!entry || entry.mtimeMs !== stat.mtimeMs) {
          entry = { mtimeMs: stat.mtimeMs, gzip: zlib.gzipSync(body, { level: 9 }) };
          compressed.set(file, entry);
        }
        body = entry.gzip;
        headers["Content-Encoding"] = "gzip";
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : body);
      if (log) console.log("200 " + name + " (" + body.length + " bytes" + (gzip ? ", gzip" : "") + ")");
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf("--" + name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const root = option("root", path.join(__dirname, "..", "build-web", "site"));
  const host = option("host", "127.0.0.1");
  const port = Number(option("port", "8080"));
  serve({ root, host, port, log: args.includes("--log") }).then((server) => {
    const a = server.address();
    console.log("serving " + root + " at http://" + (a.family === "IPv6" ? "[" + a.address + "]" : a.address) +
                ":" + a.port + "/");
  }, (error) => {
    console.error("serve-web: " + error.message);
    process.exit(1);
  });
}
