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

// Where the browser can route requests itself (Chromium), it sends each one
// to the server at once and to this worker's handler beside it, and takes
// the first answer: the page does not wait for the worker to start, and the
// handler, which asks the server first as well, answers from the cache when
// the server cannot be reached (the browser gives the handler's own request
// the answer already on its way: the server is asked once).
function routes(event) {
  if (!event.addRoutes) return Promise.resolve();
  return event.addRoutes({condition: {requestMethod: 'GET'}, source: 'race-network-and-fetch-handler'})
      .catch((e) => console.info('every request waits for the worker here: ' + e.message));
}

self.addEventListener('install', (event) => {
  event.waitUntil(Promise.all([routes(event), caches.open(CACHE).then((cache) => cache.addAll(FILES))])
      .then(() => self.skipWaiting()));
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
