// The offline copy of the game: every file of one version in a cache of its own, so that once loaded
// the game starts and plays with no network. The build writes the version and the file list in.
//
// A new version (a new sw.js) is downloaded whole into its own cache and waits; the page hands over
// to it on its next start, before it loads anything of the game, and the old cache is removed. A
// page is served by one worker for its whole life, so it never mixes the files of two versions.
"use strict";

const VERSION = "@FB_VERSION@";
const FILES = @FB_FILES@;
const CACHE = "fire-brigade-" + VERSION;
// The host's settings (where analytics go) belong to no version: asked for every time, and the last
// answer kept for starts without network.
const HOST_SETTINGS = "web-config.json";

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Straight from the server, past any HTTP cache, so that the copy is this version's own.
    await cache.addAll(FILES.map((file) => new Request(file, { cache: "reload" })));
    // The first version has nobody to wait for.
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("fire-brigade-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

function relativeName(url) {
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  return url.pathname.slice(scope.pathname.length) || "index.html";
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  const name = relativeName(url);
  if (name === null) return;  // another origin (analytics): the network's
  if (name === HOST_SETTINGS) {
    event.respondWith((async () => {
      const cache = await caches.open(CACHE);
      try {
        const answer = await fetch(request);
        if (answer.ok) await cache.put(name, answer.clone());
        return answer;
      } catch (e) {
        return (await cache.match(name)) || new Response("{}", { headers: { "Content-Type": "application/json" } });
      }
    })());
    return;
  }
  // A page of the site (the game's, with or without its options) is its folder's index.html; the
  // studio's page (studio/) is not in this cache and comes from the network.
  const wanted = request.mode === "navigate" && (name === "" || name.endsWith("/")) ? name + "index.html"
                                                                                     : name;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(wanted, { ignoreSearch: true });
    return hit || fetch(request);
  })());
});
