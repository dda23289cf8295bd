// SPDX-License-Identifier: MIT
// The page's side of its offline copy (offline.js): registered once the
// wave runs; a new build that the worker has installed whole is taken at
// the page's next start, before anything of it is used, and the page loads
// again from it at once; meanwhile the page says a new version is ready.
export function keepOffline({ready, busy}) {
  if (!('serviceWorker' in navigator))
    return;
  const container = navigator.serviceWorker;
  const hadController = Boolean(container.controller);
  container.register('offline.js', {updateViaCache: 'none'}).then((registration) => {
    if (registration.waiting && hadController) {
      registration.waiting.postMessage('take-new-build');
      return;
    }
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => {
        if (worker.state === 'installed' && container.controller)
          ready();
      });
    });
  }).catch(() => {});
  // Another build now answers (taken here or in another tab): this page's
  // files would no longer be its, so it loads again, after a clip is made.
  let reloading = false;
  container.addEventListener('controllerchange', () => {
    if (!hadController || reloading)
      return;
    reloading = true;
    const reload = () => (busy() ? setTimeout(reload, 500) : location.reload());
    reload();
  });
}
