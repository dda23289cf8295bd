// SPDX-License-Identifier: MIT
// A picture of the page as it first shows, for the README:
//   node screenshot.mjs --dist DIR --out FILE.png [--size WxH] [--wait MS]
//       [--scheme dark|light] [--scale N] [--frame N] [--credits] [--open-sheet]
// --scale is the display's density (2: a phone's); --frame waits for the
// wave's frame N (28: the first swell's peak with the default settings)
// rather than for a time; --credits opens the credits first; --open-sheet
// opens a phone's sheet by its handle.
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';

const argv = process.argv.slice(2);
const o = {size: '960x540', wait: '1500', scheme: 'dark', scale: '1'};
for (let i = 0; i < argv.length; i++) {
  const key = argv[i].replace(/^--/, '');
  if (key === 'credits' || key === 'open-sheet')
    o[key] = true;
  else
    o[key] = argv[++i];
}
const [width, height] = o.size.split('x').map(Number);
const server = await serve(o.dist);
const browser = await launchChromium([], {timeout: 30000,
  defaultViewport: {width, height, deviceScaleFactor: Number(o.scale)}});
try {
  const page = await browser.newPage();
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: o.scheme}]);
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: 30000});
  await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0, {timeout: 30000});
  if (o['open-sheet'])
    await page.click('#sheet-handle');
  if (o.credits)
    await page.click('#show-credits');
  if (o.frame)
    await page.waitForFunction((n) => window.quaver.frames() >= n, {timeout: 30000, polling: 'raf'},
      Number(o.frame));
  else
    await new Promise((done) => setTimeout(done, Number(o.wait)));
  await page.screenshot({path: o.out});
} finally {
  await browser.close();
  server.close();
}
