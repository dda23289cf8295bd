// SPDX-License-Identifier: MIT
// Makes clips with the page's Record button in a headless browser, in each
// format it offers, and prints one JSON line of what came out: the button
// while the clip was made, the file downloaded (kept in the --out folder as
// FORMAT.EXT for the test to read), the clip as a <video> element plays it
// (its length, a frame from its middle after a seek), and the page after.
// Then a clip stopped early (kept, shorter), and with --fallback the same
// in a page whose browser has no WebCodecs (the real-time recorder).
//
//   node record.mjs --dist DIR --seconds N --out DIR [--browser chromium|firefox]
import {serve} from './serve.mjs';
import {launchBrowser} from './browser.mjs';
import {readFile, readdir, rename, stat} from 'node:fs/promises';
import {join, resolve} from 'node:path';

const WAIT_MS = 60000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function downloaded(dir, name, timeout) {
  const until = Date.now() + timeout;
  let before = -1;
  while (Date.now() < until) {
    const files = await readdir(dir);
    // Both browsers write a partial file first (Chromium may put the name
    // in place early, empty): whole once it is alone and its size holds.
    if (files.includes(name) && !files.some((f) => /\.(part|crdownload)$/.test(f))) {
      const size = (await stat(join(dir, name))).size;
      if (size > 0 && size === before)
        return readFile(join(dir, name));
      before = size;
    }
    await sleep(150);
  }
  throw new Error(`no ${name} was downloaded`);
}

// The clip as the page's own browser plays it: its length, and whether a
// seek to its middle lands there and shows the wave.
function playClip(page) {
  return page.evaluate(async (timeout) => {
    const link = document.getElementById('download');
    const video = document.createElement('video');
    video.muted = true;
    const event = (name) => new Promise((done, failed) => {
      const timer = setTimeout(() => failed(new Error(`no ${name} event`)), timeout);
      video.addEventListener(name, () => {
        clearTimeout(timer);
        done();
      }, {once: true});
      video.addEventListener('error', () => failed(new Error('the clip does not play')), {once: true});
    });
    video.src = link.href;
    await event('loadedmetadata');
    const duration = video.duration;
    const seekable = video.seekable.length > 0 ? video.seekable.end(0) : 0;
    video.currentTime = duration / 2;
    await event('seeked');
    const c = document.createElement('canvas');
    c.width = video.videoWidth;
    c.height = video.videoHeight;
    const draw = c.getContext('2d');
    let colours = 0;
    for (const begun = Date.now(); colours < 8 && Date.now() - begun < timeout;) {
      draw.drawImage(video, 0, 0);
      const d = draw.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < d.length; i += 4 * 97)
        seen.add(`${d[i] >> 6},${d[i + 1] >> 6},${d[i + 2] >> 6}`);
      colours = seen.size;
      if (colours < 8)
        await new Promise((next) => setTimeout(next, 50));
    }
    // The wave only moves pixels along their rows, so a band of rows keeps
    // its mean colour from frame to frame: the clip's frame against the
    // canvas, each channel of each band, and against the canvas with red and
    // blue swapped (a clip in the wrong byte order).
    const means = (source) => {
      const at = document.createElement('canvas');
      [at.width, at.height] = [c.width, c.height];
      const context = at.getContext('2d');
      context.drawImage(source, 0, 0);
      const d = context.getImageData(0, 0, at.width, at.height).data, band = 20, result = [];
      for (let top = 0; top + band <= at.height; top += band) {
        const sum = [0, 0, 0];
        for (let i = top * at.width * 4; i < (top + band) * at.width * 4; i += 4) {
          for (let k = 0; k < 3; k++)
            sum[k] += d[i + k];
        }
        result.push(sum.map((v) => v / (band * at.width)));
      }
      return result;
    };
    const clip = means(video), shown = means(document.getElementById('wave'));
    const off = (order) => Math.max(...clip.map((m, b) => Math.max(...m.map((v, k) => Math.abs(v - shown[b][order[k]])))));
    return {duration: Number(duration.toFixed(3)), seekable: Number(seekable.toFixed(3)),
      at: Number(video.currentTime.toFixed(3)), recorded: Number(link.dataset.seconds),
      size: [c.width, c.height], colours, colourOff: Number(off([0, 1, 2]).toFixed(1)),
      swappedOff: Number(off([2, 1, 0]).toFixed(1))};
  }, WAIT_MS);
}

const state = (page) => page.evaluate(() => ({
  recording: document.body.classList.contains('recording'),
  pressed: document.getElementById('record').getAttribute('aria-pressed'),
  label: document.getElementById('record-label').textContent,
  state: document.getElementById('state').textContent,
  progress: document.getElementById('record-progress').hidden ? null
    : document.getElementById('record-progress').value,
  sliderDisabled: document.getElementById('slider-amplitude').disabled,
  note: document.getElementById('record-note').textContent,
  said: document.getElementById('message').textContent,
  link: !document.getElementById('download').hidden}));

// One clip of the format at index: Record pressed, the clip made (or, with
// stopAfter, stopped that many milliseconds in), downloaded and played.
// The panel fades when the pointer rests: moved first, as a person's hand
// would, so that the panel is there to be pressed.
async function wake(page) {
  await page.mouse.move(10 + Math.round(Math.random() * 50), 10);
  await page.waitForFunction(() => !document.body.classList.contains('idle'), {timeout: WAIT_MS});
}

async function makeClip(page, index, seconds, out, stopAfter) {
  const clip = {};
  await wake(page);
  await page.select('#record-format', String(index));
  await page.$eval('#record-seconds', (input, s) => { input.value = s; }, String(seconds));
  await page.click('#record');
  // This clip's progress (the bar of the one before keeps its value).
  await page.waitForFunction(() => document.body.classList.contains('recording')
    && Number(document.getElementById('record-progress').value) > 0, {timeout: WAIT_MS, polling: 20});
  clip.during = await state(page);
  if (stopAfter) {
    await sleep(stopAfter);
    await wake(page);
    await page.click('#record');
  }
  await page.waitForFunction(() => !document.body.classList.contains('recording'),
    {timeout: 4 * WAIT_MS});
  const name = await page.$eval('#download', (link) => link.download);
  const file = await downloaded(out, name, WAIT_MS);
  clip.file = {name, bytes: file.length};
  clip.played = await playClip(page);
  clip.after = await state(page);
  return {clip, file, name};
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {seconds: '8', browser: 'chromium'};
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '');
    if (key === 'fallback')
      o.fallback = true;
    else
      o[key] = argv[++i];
  }
  const seconds = Number(o.seconds);
  const out = resolve(o.out);
  const deadline = setTimeout(() => {
    console.error('record.mjs: timed out');
    process.exit(3);
  }, 10 * WAIT_MS);
  const server = await serve(o.dist);
  const browser = await launchBrowser(o.browser, [], {timeout: WAIT_MS, protocolTimeout: 4 * WAIT_MS,
    defaultViewport: {width: 320, height: 200}, downloads: out});
  const seen = {errors: [], clips: []};
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    if (o.browser !== 'firefox') {
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: out});
    }
    if (o.fallback) {
      await page.evaluateOnNewDocument(() => {
        delete window.VideoEncoder;
        delete window.VideoFrame;
      });
    }
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0
      && document.getElementById('record-format').options.length > 0, {timeout: WAIT_MS});
    seen.formats = await page.$$eval('#record-format option', (options) => options.map((e) => e.text));
    seen.before = await state(page);
    for (const [index, format] of seen.formats.entries()) {
      const {clip, name} = await makeClip(page, index, seconds, out);
      const extension = name.split('.').pop();
      await rename(join(out, name), join(out, `${format}.${extension}`));
      seen.clips.push({format, ...clip});
    }
    // Stopped early: what was made is kept.
    if (!o.fallback) {
      const {clip, name} = await makeClip(page, 0, 60, out, 1500);
      await rename(join(out, name), join(out, `stopped.${name.split('.').pop()}`));
      seen.stopped = clip;
    }
  } finally {
    clearTimeout(deadline);
    console.log(JSON.stringify(seen));
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`record.mjs: ${error.message}`);
  process.exit(1);
});
