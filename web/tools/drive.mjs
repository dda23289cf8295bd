// SPDX-License-Identifier: MIT
// Loads the page's contract URL in the system's headless Chromium and hands
// back what the canvas shows, for the tests and the benchmark.
//
//   node drive.mjs --dist DIR --query 'size=3x1&frames=5&...' --out FILE.rgba
//       [--then NAME=VALUE:FRAMES]... [--browser chromium|firefox]
// waits for "done N", then for each --then moves the page's slider NAME to
// VALUE and draws FRAMES more; writes the canvas's RGBA bytes to FILE and
// prints one JSON line: the title, the canvas's place and whether anything
// else shows.
//
//   node drive.mjs --dist DIR --titles --query Q1 --query Q2 ...
// loads each query in turn in one browser and prints one JSON line: the
// title each one ended with ("done N" or "error: ...").
//
//   node drive.mjs --dist DIR --query '...' --responsive MS
// loads the query, waits MS and prints one JSON line: the title then and
// how long the page took to answer (a page drawing a huge count of frames
// must still answer).
//
//   node drive.mjs --dist DIR --bench WxH --blocks B --frames N [--draw webgl|2d]
//       [--pace FRAMES]
// prints one JSON line: milliseconds per Draw in the page, the median of B
// blocks of N frames, and per whole frame (the Draw and the frame to the
// canvas, drawn as webgl or 2d asks); with --pace, that many frames on the
// browser's paints as the page in use draws them.
import {serve} from './serve.mjs';
import {writeFile} from 'node:fs/promises';
import {launchBrowser} from './browser.mjs';

const WAIT_MS = 60000;

function options(argv) {
  const o = {then: [], queries: []};
  for (let i = 0; i < argv.length; i += 2) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (key === '--titles') {
      o.titles = true;
      i--;
      continue;
    }
    if (value === undefined)
      throw new Error(`${key} needs a value`);
    if (key === '--then')
      o.then.push(value);
    else if (key === '--query')
      o.queries.push(value);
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
  const browser = await launchBrowser(o.browser,
    ['--no-default-browser-check', '--disable-extensions'],
    {timeout: WAIT_MS, protocolTimeout: 4 * WAIT_MS});
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    const base = `http://127.0.0.1:${server.address().port}/index.html`;
    if (o.bench) {
      const draw = o.draw ? `&draw=${o.draw}` : '';
      await page.goto(`${base}?screen=testcard&size=${o.bench}&frames=1&bare=1${draw}`,
        {timeout: WAIT_MS});
      await waitForTitle(page, 'done 1');
      const result = await page.evaluate((b, n) => window.quaver.time(b, n),
        Number(o.blocks || 30), Number(o.frames || 20));
      if (o.pace) {
        // The page in use: frames on the browser's paints, the page's work
        // for each against a 120 Hz display's 8.33 ms.
        const paced = await page.evaluate((n) => window.quaver.pace(n), Number(o.pace));
        const sorted = (list) => [...list].sort((a, b) => a - b);
        const work = sorted(paced.work), gaps = sorted(paced.gaps);
        const at = (list, q) => list[Math.min(list.length - 1, Math.floor(q * list.length))];
        result.paced = {frames: work.length, workMedian: at(work, 0.5), work99: at(work, 0.99),
          workMax: work[work.length - 1], over120Hz: work.filter((w) => w > 1000 / 120).length,
          paintGapMedian: at(gaps, 0.5), paintGapMax: gaps[gaps.length - 1]};
      }
      console.log(JSON.stringify(result));
      return;
    }
    if (o.titles) {
      const titles = [], shownOnPage = [];
      for (const query of o.queries) {
        await page.goto(`${base}?${query}`, {timeout: WAIT_MS});
        await page.waitForFunction(() => /^(done|error)/.test(document.title),
          {timeout: WAIT_MS, polling: 20});
        titles.push(await page.title());
        // A refusal shows on the page too, in the same words.
        shownOnPage.push(await page.evaluate(() => {
          const refusal = document.getElementById('refusal');
          return refusal.getClientRects().length > 0
            && refusal.textContent === `This test address cannot be drawn: ${document.title.slice(7)}.`;
        }));
      }
      console.log(JSON.stringify({titles, shownOnPage}));
      return;
    }
    o.query = o.queries[0];
    await page.goto(`${base}?${o.query}`, {timeout: WAIT_MS});
    if (o.responsive) {
      await new Promise((done) => setTimeout(done, Number(o.responsive)));
      const asked = Date.now();
      const title = await page.evaluate(() => document.title);
      console.log(JSON.stringify({title, answeredMs: Date.now() - asked}));
      return;
    }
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
      await page.evaluate((m) => { window.quaver.draw(m); }, Number(more));
      await waitForTitle(page, `done ${total}`);
    }
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('wave');
      const rect = canvas.getBoundingClientRect();
      const others = [...document.body.querySelectorAll('*')].filter((e) => e !== canvas
        && !['SCRIPT', 'STYLE'].includes(e.tagName) && e.getClientRects().length > 0
        && !e.contains(canvas));
      const data = window.quaver.pixels();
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
    shown.view = await page.evaluate(() => window.quaver.view);
    shown.drawsIntoView = await page.evaluate(() => window.quaver.drawsIntoView());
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
