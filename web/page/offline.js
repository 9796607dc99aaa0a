// Keeps the page working offline: every file of the page is kept on install, and asked for
// from the network first, the kept copy answering when there is no network.
'use strict';

const kCache = 'mosaikon-@VERSION@';
const kFiles = ['./', 'index.html', 'style.css', 'header.js', 'app.js', 'worker.js',
                'mosaikon-engine.js', 'mosaikon-engine.wasm', 'mosaikon-engine-mt.js',
                'mosaikon-engine-mt.wasm', 'mosaikon-engine-mt.worker.js', 'manifest.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, {ignoreSearch: true})));
});
