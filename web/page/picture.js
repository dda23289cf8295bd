// SPDX-License-Identifier: MIT
// The page's picture, held by a worker (picture-worker.js): opened from a
// file or a snapshot, then made at each run's size as RGBA bytes.
export function pictureKeeper() {
  // Started with the first picture, not before the page's first frame.
  let worker = null;
  let next = 0;
  const waiting = new Map();
  const ask = (message, transfer = []) => new Promise((done) => {
    if (!worker) {
      worker = new Worker('picture-worker.js');
      worker.addEventListener('message', ({data}) => {
        const answered = waiting.get(data.id);
        waiting.delete(data.id);
        answered?.(data);
      });
    }
    const id = ++next;
    waiting.set(id, done);
    worker.postMessage({id, ...message}, transfer);
  });
  return {
    // The picture just opened kept for the runs from now (or dropped).
    keep(yes) {
      return ask({keep: yes});
    },
    // A file or an ImageBitmap: {width, height}, or {refused: 'cut short' |
    // 'unreadable'}.
    open(source) {
      return source instanceof Blob ? ask({open: {file: source}})
        : ask({open: {bitmap: source}}, [source]);
    },
    // The picture kept (or with fresh, the one just opened) at width x
    // height, filled or fitted: Uint8ClampedArray.
    async render(width, height, fit, fresh) {
      const answer = await ask({render: {width, height, fit, fresh}});
      if (!answer.pixels)
        throw new Error('the picture cannot be made at that size');
      return answer.pixels;
    },
  };
}
