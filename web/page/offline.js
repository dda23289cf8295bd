// SPDX-License-Identifier: MIT
// Keeps the page's files so that it works offline once loaded. The build
// writes the list of its files with their hashes below: a new build is a new
// list, so the browser installs the new copy whole, checked file by file,
// and drops the old one. Each load asks the server first, revalidating
// every file (a cheap "not modified" when nothing changed, never a stale
// copy from the browser's own cache); a server that does not answer within
// a few seconds, or no network at all, gets the offline copy.
const MANIFEST = null;  // {"version": "...", "files": {"index.html": "sha-256 hex", ...}}

const CACHE = 'qk-quaver-' + MANIFEST.version;
const FILES = Object.keys(MANIFEST.files);
const PATIENCE_MS = 3000;

async function hex(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Every file as this build made it, or none: a server caught between two
    // builds fails the install, and the next visit tries again.
    const answers = await Promise.all(FILES.map(async (file) => {
      const response = await fetch(file, {cache: 'no-cache'});
      const body = await response.clone().arrayBuffer();
      if (!response.ok || await hex(body) !== MANIFEST.files[file])
        throw new Error(`${file} is not this build's`);
      return [file, response];
    }));
    await Promise.all(answers.map(([file, response]) => cache.put(file, response)));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('qk-quaver-') && name !== CACHE)
        await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The file of this build that a request names, or null.
function fileOf(request) {
  const url = new URL(request.url);
  if (url.origin !== location.origin)
    return null;
  const scope = new URL(self.registration.scope).pathname;
  if (!url.pathname.startsWith(scope))
    return null;
  const file = url.pathname.slice(scope.length) || 'index.html';
  return file in MANIFEST.files ? file : null;
}

// After a request that the network left unanswered, the next ones go to
// the copy at once for a while, so that a stalled server costs one wait
// for the whole page, not one for each of its files.
let stalledUntil = 0;
const STALL_MS = 30000;

async function answer(request, file) {
  const copy = await caches.open(CACHE).then((cache) => cache.match(file));
  const abort = new AbortController();
  const network = fetch(request.url, {cache: 'no-cache', credentials: 'same-origin',
    signal: abort.signal});
  if (!copy)
    return network;
  if (Date.now() < stalledUntil) {
    // Still asked, so that an answer ends the stall for the next load.
    const giveUp = setTimeout(() => abort.abort(), STALL_MS);
    network.then((response) => {
      clearTimeout(giveUp);
      if (response.ok)
        stalledUntil = 0;
    }, () => {});
    return copy;
  }
  let timer;
  const late = new Promise((done) => {
    timer = setTimeout(done, PATIENCE_MS, null);
  });
  try {
    const response = await Promise.race([network, late]);
    if (response)
      return response;
    stalledUntil = Date.now() + STALL_MS;
    abort.abort();
  } catch {
    // No network: the copy.
  } finally {
    clearTimeout(timer);
  }
  return copy;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET')
    return;
  const file = fileOf(event.request);
  if (file)
    event.respondWith(answer(event.request, file));
});
