// SPDX-License-Identifier: MIT
// The offline cache in headless Chromium, on a copy of the page that is
// then updated as a new build would be, and prints one JSON line: whether
// the first reload after the update has every new file, and whether the page
// still comes (and how fast) from a server that accepts and never answers,
// and with no server at all.
//
//   node offline.mjs --dist DIR --template web/page/offline.js --work DIR
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';
import {execFileSync} from 'node:child_process';
import {cp, readFile, readdir, utimes, writeFile} from 'node:fs/promises';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const WAIT_MS = 30000;
const here = dirname(fileURLToPath(import.meta.url));

// What the page's build does last: the offline script with the files' hashes.
async function writeManifest(site, template) {
  const files = (await readdir(site)).filter((f) => f !== 'offline.js');
  execFileSync('python3', [join(here, 'offline-manifest.py'), template, join(site, 'offline.js'),
    site, ...files]);
}

async function age(site, seconds) {
  const when = new Date(Date.now() - seconds * 1000);
  for (const file of await readdir(site))
    await utimes(join(site, file), when, when);
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const site = join(resolve(o.work), 'site');
  const deadline = setTimeout(() => {
    console.error('offline.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS);
  await cp(resolve(o.dist), site, {recursive: true});
  // Built a day ago: a browser's own cache, left to itself, would keep
  // these files for hours.
  await age(site, 86400);
  let server = await serve(site);
  const port = server.address().port;
  const browser = await launchChromium([],
    {timeout: WAIT_MS, protocolTimeout: WAIT_MS, defaultViewport: {width: 320, height: 200}});
  const seen = {errors: []};
  const build = () => page.evaluate(() => [window.qkBuild || 'one',
    (document.querySelector('meta[name=qk-build]') || {content: 'one'}).content]);
  let page;
  try {
    page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    const url = `http://127.0.0.1:${port}/index.html`;
    await page.goto(url, {timeout: WAIT_MS});
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null
      && window.quaver && window.quaver.frames() > 0, {timeout: WAIT_MS});
    seen.first = await build();

    // A new build: the script and the page both changed.
    const script = join(site, 'page.js'), html = join(site, 'index.html');
    await writeFile(script, (await readFile(script, 'utf8')) + "\nwindow.qkBuild = 'two';\n");
    await writeFile(html, (await readFile(html, 'utf8')).replace('<title>',
      '<meta name="qk-build" content="two">\n<title>'));
    await writeManifest(site, resolve(o.template));
    await page.reload({timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    seen.afterUpdate = await build();
    // The new copy replaces the old one, whole.
    await page.waitForFunction(async () => {
      const names = await caches.keys();
      if (names.length !== 1)
        return false;
      const cache = await caches.open(names[0]);
      const script = await cache.match('page.js');
      return script && (await script.text()).includes("qkBuild = 'two'");
    }, {timeout: WAIT_MS, polling: 200});
    seen.cacheUpdated = true;

    // A server that accepts and never answers.
    server.hold = () => Infinity;
    let begun = Date.now();
    await page.reload({timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    seen.stalled = {ms: Date.now() - begun, build: await build()};

    // No server at all.
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    server = null;
    begun = Date.now();
    await page.reload({timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    seen.noServer = {ms: Date.now() - begun, build: await build()};
  } finally {
    clearTimeout(deadline);
    console.log(JSON.stringify(seen));
    await browser.close();
    if (server) {
      server.closeAllConnections();
      server.close();
    }
  }
}

main().catch((error) => {
  console.error(`offline.mjs: ${error.message}`);
  process.exit(1);
});
