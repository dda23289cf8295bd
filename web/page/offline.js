// SPDX-License-Identifier: MIT
// Keeps the page's files so that it works offline once loaded: each answer
// from the network refreshes the copy, and the copy answers when there is
// no network.
const CACHE = 'qk-quaver-1';
const FILES = ['./', 'index.html', 'page.js', 'quaver.js', 'quaver.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET')
    return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, {ignoreSearch: true})));
});
