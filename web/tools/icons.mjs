// SPDX-License-Identifier: MIT
// The page's PNG icons for its web-app manifest, drawn from icon.svg by the
// system's Chromium: web/page/icon-192.png and icon-512.png (run again when
// the icon changes; the build copies them as they are).
//
//   node icons.mjs
import {launchChromium} from './chromium.mjs';
import {readFile} from 'node:fs/promises';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const page = join(dirname(fileURLToPath(import.meta.url)), '..', 'page');
const svg = await readFile(join(page, 'icon.svg'), 'utf8');
const browser = await launchChromium([], {timeout: 30000});
try {
  for (const size of [192, 512]) {
    const tab = await browser.newPage();
    await tab.setViewport({width: size, height: size});
    await tab.setContent(`<style>html,body{margin:0;background:transparent}svg{display:block;width:${size}px;`
      + `height:${size}px}</style>${svg.replace(/<!--.*?-->/s, '')}`);
    await tab.screenshot({path: join(page, `icon-${size}.png`), omitBackground: true});
    await tab.close();
  }
} finally {
  await browser.close();
}
