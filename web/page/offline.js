// SPDX-License-Identifier: MIT
// The offline copy: every file of one build, kept whole in a cache of that
// build's own, and the page served from it alone, so that a page never mixes
// two builds' files and an error, a stalled server or no network at all
// still give the page. Workbox's precaching fetches each file of the list
// the build wrote in (its revision and SHA-256 integrity), checked; a new
// build is installed beside the one in use and waits until the page takes
// it at its next start; an install that fails or stalls is thrown away whole.
import {PrecacheController} from 'workbox-precaching';

// Written in by the build: {version, entries: [{url, revision, integrity}]}.
const MANIFEST = self.__QK_PRECACHE_MANIFEST;
const PREFIX = 'qk-quaver-';
const CACHE = PREFIX + MANIFEST.version;
// A server that stops answering in the middle of an install fails it.
const INSTALL_MS = 20000;

// What the install's requests are cut off with when it stalls.
let stall = new AbortController();
const precache = new PrecacheController({
  cacheName: CACHE,
  fallbackToNetwork: false,
  plugins: [{
    // Asked again of the server (a cheap "not modified" for a file this
    // build shares with the one before), never taken from the browser's
    // cache unasked: the integrity check holds either way.
    requestWillFetch: async ({request}) => new Request(request, {cache: 'no-cache', signal: stall.signal}),
  }],
});
precache.addToCacheList(MANIFEST.entries);

self.addEventListener('install', (event) => {
  stall = new AbortController();
  const timer = setTimeout(() => stall.abort(), INSTALL_MS);
  event.waitUntil(precache.install(event).then(() => clearTimeout(timer), async (error) => {
    clearTimeout(timer);
    await caches.delete(CACHE);
    throw error;
  }));
});

// Taken when the page says so (at its start, with nothing of the old build
// in use yet), or by itself once no page of the old one is open.
self.addEventListener('message', (event) => {
  if (event.data === 'take-new-build')
    event.waitUntil(self.skipWaiting());
  else if (event.data === 'which-build?')
    event.source.postMessage({build: MANIFEST.version});
});

// Activation only takes the pages (a page loads again once it is done);
// the other builds' copies are dropped after it, without holding it up (a
// drop cut short is done by the next activation).
self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
  caches.keys().then((names) => Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE)
    .map((name) => caches.delete(name)))).catch(() => {});
});

// The build's file a request names (the page itself for its folder, with or
// without a query), or null.
function keyOf(request) {
  const url = new URL(request.url);
  if (url.origin !== location.origin)
    return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname))
    return null;
  const file = url.pathname.slice(scope.pathname.length) || 'index.html';
  return precache.getCacheKeyForURL(new URL(file, scope).href) || null;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET')
    return;
  const key = keyOf(event.request);
  if (!key)
    return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key)).then((copy) =>
    copy || fetch(event.request)));
});
