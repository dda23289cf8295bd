// SPDX-License-Identifier: MIT
// Plays video files in a browser's <video> element, as a page that shares
// one would, and prints one JSON line per file: its length and size as the
// browser reads them, whether it played to its end, and the colours of its
// first frame at the points asked, as the browser draws it into a canvas.
//
//   node play.mjs --browser chromium|firefox --points X,Y;X,Y;... FILE...
import {serve} from './serve.mjs';
import {launchBrowser} from './browser.mjs';
import {mkdtemp, rm, copyFile, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {basename, join} from 'node:path';

const WAIT_MS = 30000;

async function main() {
  const argv = process.argv.slice(2);
  const o = {browser: 'chromium', points: '', files: []};
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--browser' || argv[i] === '--points')
      o[argv[i].slice(2)] = argv[++i];
    else
      o.files.push(argv[i]);
  }
  const points = o.points ? o.points.split(';').map((p) => p.split(',').map(Number)) : [];
  const deadline = setTimeout(() => {
    console.error('play.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  // The files beside an empty page, from a plain static server.
  const root = await mkdtemp(join(tmpdir(), 'qk-play-'));
  await writeFile(join(root, 'index.html'), '<!doctype html><title>play</title>');
  for (const file of o.files)
    await copyFile(file, join(root, basename(file)));
  const server = await serve(root);
  const browser = await launchBrowser(o.browser, [], {timeout: WAIT_MS, protocolTimeout: WAIT_MS});
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: WAIT_MS});
    for (const file of o.files) {
      const seen = await page.evaluate(async (name, points, timeout) => {
        const video = document.createElement('video');
        video.muted = true;
        document.body.append(video);
        const event = (what) => new Promise((done, failed) => {
          const timer = setTimeout(() => failed(new Error(`no ${what} event`)), timeout);
          video.addEventListener(what, () => { clearTimeout(timer); done(); }, {once: true});
          video.addEventListener('error', () => {
            clearTimeout(timer);
            failed(new Error(`does not play: ${video.error && video.error.message}`));
          }, {once: true});
        });
        try {
          const loaded = event('loadeddata');
          video.src = name;
          await loaded;
          const ended = event('ended');
          await video.play();
          await ended;
          // The first frame, once the file has played through and the
          // decoder is warm: a busy browser may have no frame for a canvas
          // yet when 'loadeddata' fires.
          const seeked = event('seeked');
          video.currentTime = 0;
          await seeked;
          const c = document.createElement('canvas');
          c.width = video.videoWidth;
          c.height = video.videoHeight;
          const draw = c.getContext('2d');
          // A drawing that did not take leaves the canvas transparent, where
          // a video's frame is opaque: draw again until it takes.
          const drawn = Date.now();
          let pixels = [];
          for (;;) {
            draw.clearRect(0, 0, c.width, c.height);
            draw.drawImage(video, 0, 0);
            pixels = points.map(([x, y]) => draw.getImageData(x, y, 1, 1).data);
            if (pixels.every((p) => p[3] === 255) || Date.now() - drawn > timeout)
              break;
            await new Promise((next) => setTimeout(next, 20));
          }
          const colours = pixels.map((p) => Array.from(p.slice(0, 3)));
          return {name, duration: video.duration, size: [video.videoWidth, video.videoHeight], ended: true,
            colours};
        } catch (error) {
          return {name, error: error.message};
        }
      }, basename(file), points, WAIT_MS);
      console.log(JSON.stringify(seen));
    }
  } finally {
    clearTimeout(deadline);
    await browser.close();
    server.close();
    await rm(root, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(`play.mjs: ${error.message}`);
  process.exit(1);
});
