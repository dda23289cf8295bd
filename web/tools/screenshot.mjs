// SPDX-License-Identifier: MIT
// A picture of the page as it first shows, for the README:
//   node screenshot.mjs --dist DIR --out FILE.png [--size WxH] [--wait MS]
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';

const argv = process.argv.slice(2);
const o = {size: '960x540', wait: '1500'};
for (let i = 0; i < argv.length; i += 2)
  o[argv[i].replace(/^--/, '')] = argv[i + 1];
const [width, height] = o.size.split('x').map(Number);
const server = await serve(o.dist);
const browser = await launchChromium([], {timeout: 30000, defaultViewport: {width, height}});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, {timeout: 30000});
  await new Promise((done) => setTimeout(done, Number(o.wait)));
  await page.screenshot({path: o.out});
} finally {
  await browser.close();
  server.close();
}
