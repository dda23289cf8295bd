// SPDX-License-Identifier: MIT
// Uses the page as a person would, in the system's headless Chromium, and
// prints one JSON line of what it saw: the canvas against the window, the
// frames drawn against the clock, a picture picked, a snapshot of the screen
// (the browser's stand-in capture), a slider kept over a reload, full screen
// ended by a key, a click and the pointer.
//
//   node interact.mjs --dist DIR --picture FILE.png
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';

const WAIT_MS = 30000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function main() {
  const argv = process.argv.slice(2);
  const o = {};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const deadline = setTimeout(() => {
    console.error('interact.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  const server = await serve(o.dist);
  // The capture is the browser's own moving test pattern, taken without
  // asking: a real screen is not there to take.
  const browser = await launchChromium(
    ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'],
    {timeout: WAIT_MS, protocolTimeout: WAIT_MS, defaultViewport: {width: 320, height: 200}});
  const seen = {errors: []};
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    await page.goto(url, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});

    // It runs at once on the window, one Draw per tick and never more.
    seen.canvas = await page.evaluate(() => {
      const c = document.getElementById('wave');
      return [c.width, c.height, innerWidth, innerHeight];
    });
    await sleep(1000);
    seen.pacing = await page.evaluate(() => {
      const frames = window.quaver.frames(), elapsed = window.quaver.elapsed();
      return {frames, allowed: Math.floor(elapsed / window.quaver.tick()) + 1};
    });

    // With the module's memory all but used up, a picture is refused before
    // anything is allocated, with a word on the page, and the test card
    // runs on.
    const input = await page.$('#file');
    await page.evaluate(() => {
      const m = window.quaver.module;
      window.ballast = [];
      for (const chunk of [64 << 20, 8 << 20]) {
        for (let at; (at = m._malloc(chunk)) !== 0;)
          window.ballast.push(at);
      }
    });
    await input.uploadFile(o.picture);
    await page.waitForFunction(() => document.getElementById('message').textContent !== '',
      {timeout: WAIT_MS});
    const framesBefore = await page.evaluate(() => window.quaver.frames());
    await sleep(300);
    seen.refused = await page.evaluate((framesBefore) => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let picture = 0;
      for (let i = 0; i < d.length; i += 4)
        picture += d[i] === 200 && d[i + 1] === 40 && d[i + 2] === 90 ? 1 : 0;
      const said = document.getElementById('message').textContent;
      for (const at of window.ballast)
        window.quaver.module._free(at);
      return {said: said.replace(/\d+ MB/g, 'N MB'), pictureShown: picture > 0,
        running: window.quaver.frames() > framesBefore};
    }, framesBefore);

    // A picture picked becomes the screen.
    await input.evaluate((element) => { element.value = ''; });
    await input.uploadFile(o.picture);
    await page.waitForFunction(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      return d[0] === 200 && d[1] === 40 && d[2] === 90;
    }, {timeout: WAIT_MS});
    seen.picture = await page.evaluate(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let other = 0;
      for (let i = 0; i < d.length; i += 4)
        other += d[i] !== 200 || d[i + 1] !== 40 || d[i + 2] !== 90 ? 1 : 0;
      return {size: [c.width, c.height], otherPixels: other};
    });

    // A snapshot of the screen becomes the screen: the stand-in capture is
    // green all over, the picture before it was not.
    await page.click('#snapshot');
    await page.waitForFunction(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
      return d[1] > d[0] + 60 && d[1] > d[2] + 60;
    }, {timeout: WAIT_MS});
    seen.snapshot = await page.evaluate(() => document.getElementById('message').textContent);

    // A slider's value reaches the saver and is kept for the next visit.
    await page.evaluate(() => {
      const slider = document.getElementById('slider-frequency');
      slider.value = 500;  // past its end: it stops at its limit
      slider.dispatchEvent(new Event('input', {bubbles: true}));
    });
    seen.moved = await page.evaluate(() => ({
      slider: Number(document.getElementById('slider-frequency').value),
      saved: window.quaver.saved('frequency')}));
    await page.reload({timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    seen.reloaded = await page.evaluate(() => ({
      slider: Number(document.getElementById('slider-frequency').value),
      saved: window.quaver.saved('frequency'),
      labels: [...document.querySelectorAll('#sliders input')].map((s) =>
        [s.name, s.previousSibling.textContent.replace(/ -?\d+$/, ''), Number(s.min),
          Number(s.max)])}));

    // Full screen ends with a key, and with the pointer moved.
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    const enter = async () => {
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: WAIT_MS});
      await sleep(600);  // past the moment the switch itself takes
    };
    await enter();
    await page.keyboard.press('a');
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: WAIT_MS});
    seen.endedByKey = !(await fullscreen());
    await enter();
    await page.mouse.click(200, 150);
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: WAIT_MS});
    seen.endedByClick = !(await fullscreen());
    await enter();
    await page.mouse.move(50, 50);
    await page.mouse.move(120, 90, {steps: 4});
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: WAIT_MS});
    seen.endedByPointer = !(await fullscreen());

    // On a display of two device pixels to the CSS pixel the run has the
    // window's device pixels, in the same place on the page.
    await page.setViewport({width: 320, height: 200, deviceScaleFactor: 2});
    await page.waitForFunction(() => document.getElementById('wave').width === 640,
      {timeout: WAIT_MS});
    seen.dense = await page.evaluate(() => {
      const c = document.getElementById('wave'), box = c.getBoundingClientRect();
      return [c.width, c.height, box.width, box.height];
    });
  } finally {
    clearTimeout(deadline);
    console.log(JSON.stringify(seen));
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(`interact.mjs: ${error.message}`);
  process.exit(1);
});
