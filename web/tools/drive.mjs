// SPDX-License-Identifier: MIT
// Loads the page's contract URL in the system's headless Chromium and hands
// back what the canvas shows, for the tests and the benchmark.
//
//   node drive.mjs --dist DIR --query 'size=3x1&frames=5&...' --out FILE.rgba
//       [--then NAME=VALUE:FRAMES]...
// waits for "done N", then for each --then moves the page's slider NAME to
// VALUE and draws FRAMES more; writes the canvas's RGBA bytes to FILE and
// prints one JSON line: the title, the canvas's place and whether anything
// else shows.
//
//   node drive.mjs --dist DIR --bench WxH --blocks B --frames N
// prints one JSON line: milliseconds per Draw in the page, the median of B
// blocks of N frames.
import {serve} from './serve.mjs';
import {writeFile} from 'node:fs/promises';
import {launchChromium} from './chromium.mjs';

const WAIT_MS = 60000;

function options(argv) {
  const o = {then: []};
  for (let i = 0; i < argv.length; i += 2) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (value === undefined)
      throw new Error(`${key} needs a value`);
    if (key === '--then')
      o.then.push(value);
    else
      o[key.replace(/^--/, '')] = value;
  }
  return o;
}

async function waitForTitle(page, wanted) {
  await page.waitForFunction((w) => document.title === w || document.title.startsWith('error'),
    {timeout: WAIT_MS, polling: 20}, wanted);
  const title = await page.title();
  if (title !== wanted)
    throw new Error(`the page says "${title}"`);
}

async function main() {
  const o = options(process.argv.slice(2));
  // Nothing may hang: the whole run has a deadline.
  const deadline = setTimeout(() => {
    console.error('drive.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  const server = await serve(o.dist);
  const browser = await launchChromium(['--no-default-browser-check', '--disable-extensions'],
    {timeout: WAIT_MS, protocolTimeout: 4 * WAIT_MS, userDataDir: undefined});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    const base = `http://127.0.0.1:${server.address().port}/index.html`;
    if (o.bench) {
      await page.goto(`${base}?screen=testcard&size=${o.bench}&frames=0&bare=1`,
        {timeout: WAIT_MS});
      await waitForTitle(page, 'done 0');
      const result = await page.evaluate((b, n) => window.quaver.time(b, n),
        Number(o.blocks || 30), Number(o.frames || 20));
      console.log(JSON.stringify(result));
      return;
    }
    await page.goto(`${base}?${o.query}`, {timeout: WAIT_MS});
    const frames = new URLSearchParams(o.query).get('frames');
    await waitForTitle(page, `done ${frames}`);
    let total = Number(frames);
    for (const step of o.then) {
      const [, name, value, more] = /^(\w+)=(-?\d+):(\d+)$/.exec(step) || [];
      if (!name)
        throw new Error(`--then ${step}: NAME=VALUE:FRAMES`);
      // Through the slider itself, as a user moves it.
      const moved = await page.evaluate((n, v) => {
        const slider = document.getElementById('slider-' + n);
        if (!slider)
          return false;
        slider.value = v;
        slider.dispatchEvent(new Event('input', {bubbles: true}));
        return true;
      }, name, value);
      if (!moved)
        throw new Error(`the page has no slider ${name}`);
      total += Number(more);
      await page.evaluate((m) => window.quaver.draw(m), Number(more));
      await waitForTitle(page, `done ${total}`);
    }
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('wave');
      const rect = canvas.getBoundingClientRect();
      const others = [...document.body.querySelectorAll('*')].filter((e) => e !== canvas
        && !['SCRIPT', 'STYLE'].includes(e.tagName) && e.getClientRects().length > 0
        && !e.contains(canvas));
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let binary = '';
      for (let i = 0; i < data.length; i += 0x8000)
        binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      return {title: document.title, left: rect.left, top: rect.top, width: canvas.width,
        height: canvas.height, cssWidth: rect.width, cssHeight: rect.height,
        others: others.map((e) => e.id || e.tagName), pixels: btoa(binary)};
    });
    await writeFile(o.out, Buffer.from(shown.pixels, 'base64'));
    delete shown.pixels;
    shown.errors = errors;
    console.log(JSON.stringify(shown));
  } finally {
    clearTimeout(deadline);
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`drive.mjs: ${error.message}`);
  process.exit(1);
});
