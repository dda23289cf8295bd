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
  // A worker of another build than this page's answers it (one that took
  // over while the page loaded, as a browser may on a reload): the page
  // loads again from that build, whole.
  const own = document.querySelector('meta[name=qk-version]')?.content;
  if (container.controller && own) {
    container.addEventListener('message', ({data}) => {
      if (data && data.build && data.build !== own && !recentlyReloaded())
        reloadWhenIdle();
    });
    container.controller.postMessage('which-build?');
  }
  container.register('offline.js', {updateViaCache: 'none'}).then((registration) => {
    if (registration.waiting && hadController) {
      // Asked again while a worker still waits (one that another look for
      // an update put in its place may not have heard it), for a while.
      const begun = performance.now();
      const take = () => {
        if (!registration.waiting || performance.now() - begun > 10000)
          return;
        registration.waiting.postMessage('take-new-build');
        setTimeout(take, 1000);
      };
      take();
      return;
    }
    // A new build installed while the page runs is said to be ready; it is
    // taken at the next start. It may be installing already (since the
    // page's own load asked), or start later.
    const watch = (worker) => {
      worker?.addEventListener('statechange', () => {
        if (worker.state === 'installed' && container.controller)
          ready();
      });
    };
    watch(registration.installing);
    registration.addEventListener('updatefound', () => watch(registration.installing));
  }).catch(() => {});
  // Another build now answers (taken here or in another tab): this page's
  // files would no longer be its, so it loads again, after a clip is made.
  let reloading = false;
  function reloadWhenIdle() {
    if (reloading)
      return;
    reloading = true;
    const reload = () => {
      if (busy()) {
        setTimeout(reload, 500);
        return;
      }
      try {
        sessionStorage.setItem(RELOADED, String(Date.now()));
      } catch {
        // No storage: the reload still happens.
      }
      location.reload();
    };
    reload();
  }
  // Once that worker is active: a load while it still activates (its old
  // caches being cleared) may wait on it.
  container.addEventListener('controllerchange', () => {
    if (!hadController)
      return;
    const worker = container.controller;
    if (!worker || worker.state === 'activated') {
      reloadWhenIdle();
      return;
    }
    worker.addEventListener('statechange', () => {
      if (worker.state === 'activated')
        reloadWhenIdle();
    });
  });
}

// Never a loop of reloads: one each ten seconds at most.
const RELOADED = 'qk-quaver-reloaded';
function recentlyReloaded() {
  try {
    return Date.now() - Number(sessionStorage.getItem(RELOADED) || 0) < 10000;
  } catch {
    return true;
  }
}
