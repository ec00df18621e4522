// Keeps what the page is made of, so that Quorrel can be played offline once
// it has been opened: every file is asked of the server first (so a new
// version is picked up at once) and taken from the cache when the server
// cannot be reached.
'use strict';

const CACHE = 'quorrel-@PROJECT_VERSION@';
// The page has its style and scripts written into it: with the module and
// the icons, these are all the files it asks for.
const FILES = ['./', 'index.html', 'quorrel.wasm', 'quorrel.svg', 'quorrel-192.png', 'quorrel-512.png',
               'manifest.webmanifest'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, {ignoreSearch: true})
          .then((kept) => kept || Promise.reject(new Error('offline and not kept: ' + request.url)))));
});
