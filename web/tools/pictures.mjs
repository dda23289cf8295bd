// SPDX-License-Identifier: MIT
// Pictures picked in the page, in a headless browser, and one JSON line of
// what it did with each: a 16384x16384 PNG (the longest the page's thread
// was kept from answering while it was read, and whether the page said it
// was reading), a PNG and a JPEG cut short (refused, naming the file).
//
//   node pictures.mjs --dist DIR --work DIR [--browser chromium|firefox]
import {serve} from './serve.mjs';
import {launchBrowser} from './browser.mjs';
import {writeFile} from 'node:fs/promises';
import {deflateSync, crc32} from 'node:zlib';
import {join, resolve} from 'node:path';

const WAIT_MS = 60000;

function png(width, height, grey) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0);
    return Buffer.concat([head, data, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // 8 bits of grey a pixel
  const row = Buffer.alloc(width + 1, grey);
  row[0] = 0;
  const rows = Buffer.alloc(row.length * height);
  for (let y = 0; y < height; y++)
    row.copy(rows, y * row.length);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {browser: 'chromium'};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const work = resolve(o.work);
  const deadline = setTimeout(() => {
    console.error('pictures.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  const huge = png(16384, 16384, 90);
  await writeFile(join(work, 'huge.png'), huge);
  await writeFile(join(work, 'cut.png'), png(400, 300, 150).subarray(0, 200));
  const server = await serve(o.dist);
  const browser = await launchBrowser(o.browser, [], {timeout: WAIT_MS, protocolTimeout: 2 * WAIT_MS,
    defaultViewport: {width: 640, height: 400}});
  const seen = {errors: []};
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0, {timeout: WAIT_MS});
    // A JPEG as the browser makes one, cut short.
    const jpeg = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 400;
      c.height = 300;
      const draw = c.getContext('2d');
      draw.fillStyle = '#3a8';
      draw.fillRect(0, 0, 400, 300);
      draw.fillStyle = '#e52';
      draw.fillRect(100, 50, 200, 200);
      return c.toDataURL('image/jpeg', 0.9).split(',')[1];
    });
    const whole = Buffer.from(jpeg, 'base64');
    await writeFile(join(work, 'cut.jpg'), whole.subarray(0, whole.length >> 1));
    const input = await page.$('#file');
    const pick = async (name) => {
      await input.evaluate((element) => { element.value = ''; });
      // The page's thread watched from a timer that should run every 10 ms.
      await page.evaluate(() => {
        window.watch = {longest: 0, last: performance.now(), reading: false};
        window.watch.timer = setInterval(() => {
          const now = performance.now();
          window.watch.longest = Math.max(window.watch.longest, now - window.watch.last);
          window.watch.last = now;
          window.watch.reading ||= document.getElementById('state').textContent === 'Reading';
        }, 10);
      });
      await input.uploadFile(join(work, name));
      await page.waitForFunction(() => document.getElementById('state').textContent !== 'Reading'
        && document.getElementById('message').textContent !== ''
        && !/^Reading/.test(document.getElementById('message').textContent)
        || document.getElementById('pick').getAttribute('aria-pressed') === 'true',
      {timeout: 2 * WAIT_MS, polling: 50});
      await new Promise((done) => setTimeout(done, 300));
      return page.evaluate(() => {
        clearInterval(window.watch.timer);
        const c = document.getElementById('wave');
        const d = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
        return {longestMs: Math.round(window.watch.longest), readingShown: window.watch.reading,
          said: document.getElementById('message').textContent,
          shown: document.getElementById('pick').getAttribute('aria-pressed') === 'true', centre: [...d.slice(0, 3)]};
      });
    };
    seen.huge = await pick('huge.png');
    // The panel faded while the picture was read: the pointer moved first.
    await page.mouse.move(20, 20);
    await page.waitForFunction(() => !document.body.classList.contains('idle'), {timeout: WAIT_MS});
    await page.click('#testcard');
    seen.cutPng = await pick('cut.png');
    seen.cutJpeg = await pick('cut.jpg');
  } finally {
    clearTimeout(deadline);
    console.log(JSON.stringify(seen));
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`pictures.mjs: ${error.message}`);
  process.exit(1);
});
