// SPDX-License-Identifier: MIT
// Records a clip with the page's Record button in headless Chromium, in each
// format the browser offers, and prints one JSON line of what came out: the
// recording state while it ran, the file downloaded, and the clip as a
// <video> element plays it (its length, its size, a frame of it).
//
//   node record.mjs --dist DIR --seconds N --out DIR
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';
import {readFile, readdir, rm} from 'node:fs/promises';
import {join, resolve} from 'node:path';

const WAIT_MS = 30000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function downloaded(dir, name, timeout) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    const files = await readdir(dir);
    if (files.includes(name))
      return readFile(join(dir, name));
    await sleep(100);
  }
  throw new Error(`no ${name} was downloaded`);
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {seconds: '2'};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const seconds = Number(o.seconds);
  const out = resolve(o.out);
  const deadline = setTimeout(() => {
    console.error('record.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  const server = await serve(o.dist);
  const browser = await launchChromium([],
    {timeout: WAIT_MS, protocolTimeout: WAIT_MS, defaultViewport: {width: 320, height: 200}});
  const seen = {errors: [], clips: []};
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: out});
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    seen.formats = await page.$$eval('#record-format option', (options) => options.map((e) => e.text));
    for (const [index, format] of seen.formats.entries()) {
      const clip = {format};
      await page.select('#record-format', String(index));
      await page.$eval('#record-seconds', (input, s) => { input.value = s; }, String(seconds));
      await page.click('#record');
      await sleep(300);
      clip.during = await page.evaluate(() => ({
        recording: document.body.classList.contains('recording'),
        pressed: document.getElementById('record').getAttribute('aria-pressed'),
        label: document.getElementById('record-label').textContent,
        state: document.getElementById('state').textContent}));
      await page.waitForFunction(() => !document.body.classList.contains('recording'),
        {timeout: WAIT_MS});
      const name = await page.$eval('#download', (link) => link.download);
      const file = await downloaded(out, name, WAIT_MS);
      clip.file = {name, bytes: file.length, head: file.subarray(0, 8).toString('hex')};
      await rm(join(out, name));
      // The clip as the browser plays it: its length, and a frame from its
      // middle, which must show the wave (the test card's colours).
      clip.played = await page.evaluate(async (timeout) => {
        const link = document.getElementById('download');
        const video = document.createElement('video');
        video.muted = true;
        const event = (name) => new Promise((done, failed) => {
          const timer = setTimeout(() => failed(new Error(`no ${name} event`)), timeout);
          video.addEventListener(name, () => {
            clearTimeout(timer);
            done();
          }, {once: true});
          video.addEventListener('error', () => failed(new Error('the clip does not play')),
            {once: true});
        });
        video.src = link.href;
        await event('loadedmetadata');
        const duration = video.duration;
        video.currentTime = Number.isFinite(duration) ? duration / 2 : 0.5;
        await event('seeked');
        const c = document.createElement('canvas');
        c.width = video.videoWidth;
        c.height = video.videoHeight;
        const draw = c.getContext('2d');
        draw.drawImage(video, 0, 0);
        const d = draw.getImageData(0, 0, c.width, c.height).data;
        const colours = new Set();
        for (let i = 0; i < d.length; i += 4 * 97)
          colours.add(`${d[i] >> 6},${d[i + 1] >> 6},${d[i + 2] >> 6}`);
        return {duration, recorded: Number(link.dataset.seconds), size: [c.width, c.height],
          colours: colours.size};
      }, WAIT_MS);
      clip.after = await page.evaluate(() => ({
        label: document.getElementById('record-label').textContent,
        state: document.getElementById('state').textContent,
        link: !document.getElementById('download').hidden}));
      seen.clips.push(clip);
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
