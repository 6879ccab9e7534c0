// The site offline: at the first visit every file of the site goes into the
// browser's cache, and from then on the page comes from there, with or
// without a network. tools/web.sh writes the site's version and its files'
// names into this file;
// a new version is a new file, which the browser fetches on the next visit:
// it caches the new files, takes over, and lets the old cache go. The
// pictures are in IndexedDB, which this never touches.
"use strict";
var kVersion = "@SITE_VERSION@";
var kCache = "crayonwhirligig-" + kVersion;
var kFiles = @SITE_FILES@;

// The page has put into this version's cache what it fetched itself (the
// program and the disks it needed): only the rest is fetched here.
self.addEventListener("install", function (e) {
  e.waitUntil(caches.open(kCache).then(function (cache) {
    return Promise.all(kFiles.map(function (f) {
      return cache.match(f).then(function (hit) {
        return hit || cache.add(new Request(f, { cache: "reload" }));
      });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf("crayonwhirligig-") === 0 && k !== kCache;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (e) {
  if (e.request.method !== "GET") return;
  e.respondWith(caches.open(kCache).then(function (cache) {
    return cache.match(e.request, { ignoreSearch: true });
  }).then(function (hit) { return hit || fetch(e.request); }));
});
