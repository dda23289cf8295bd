// SPDX-License-Identifier: MIT
// The offline copy in a headless browser, on a copy of the page that is then
// updated as new builds would be, and prints one JSON line of what each load
// showed: which build each of the page's two marked files came from (never
// two builds in one page), and the offline caches there are.
//
//   node offline.mjs --dist DIR --worker BUNDLED-WORKER --work DIR [--browser chromium|firefox]
//
// The steps: a first visit; a new build deployed (the next load still the
// old build, whole, saying a new one is ready; the one after the new build,
// whole); every answer an error (502); a server that accepts and never
// answers; no server; then a build whose module is missing (404) and one
// whose script and style sheet are never answered (neither is installed,
// and nothing of them is left in a cache); and a first visit in a fresh
// browser to a server without the module: a sentence for the visitor.
import {serve} from './serve.mjs';
import {launchBrowser} from './browser.mjs';
import {execFileSync} from 'node:child_process';
import {cp, readFile, readdir, utimes, writeFile} from 'node:fs/promises';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const WAIT_MS = 30000;
const here = dirname(fileURLToPath(import.meta.url));

// What the page's build does last: the worker with the files' list.
async function writeManifest(site, worker) {
  const files = (await readdir(site)).filter((f) => f !== 'offline.js' && !/\.(gz|br)$/.test(f));
  execFileSync('python3', [join(here, 'offline-manifest.py'), worker, join(site, 'offline.js'), site, ...files]);
}

async function age(site, seconds) {
  const when = new Date(Date.now() - seconds * 1000);
  for (const file of await readdir(site))
    await utimes(join(site, file), when, when);
}

// A new build: the script and the page marked with its name.
async function deploy(site, worker, name) {
  const script = join(site, 'page.js'), html = join(site, 'index.html');
  await writeFile(script, (await readFile(script, 'utf8')).replace(/\nwindow\.qkBuild = '\w+';\n$/, '')
    + `\nwindow.qkBuild = '${name}';\n`);
  await writeFile(html, (await readFile(html, 'utf8')).replace(/<meta name="qk-build" content="\w+">\n/, '')
    .replace('<title>', `<meta name="qk-build" content="${name}">\n<title>`));
  const style = join(site, 'style.css');
  await writeFile(style, (await readFile(style, 'utf8')) + `\n/* ${name} */\n`);
  await writeManifest(site, worker);
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {browser: 'chromium'};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const site = join(resolve(o.work), 'site');
  const deadline = setTimeout(() => {
    console.error('offline.mjs: timed out');
    process.exit(3);
  }, 8 * WAIT_MS);
  await cp(resolve(o.dist), site, {recursive: true});
  const worker = resolve(o.worker);
  // Built a day ago: a browser's own cache, left to itself, would keep
  // these files for hours.
  await age(site, 86400);
  let server = await serve(site);
  const port = server.address().port;
  let browser = await launchBrowser(o.browser, [],
    {timeout: WAIT_MS, protocolTimeout: 4 * WAIT_MS, defaultViewport: {width: 320, height: 200}});
  const seen = {errors: []};
  let page;
  const url = `http://127.0.0.1:${port}/index.html`;
  const shown = () => page.evaluate(async () => ({
    // The script's, the page's and (as the page's worker answers it) the
    // style sheet's build.
    build: [window.qkBuild || 'one', (document.querySelector('meta[name=qk-build]') || {content: 'one'}).content,
      (/\/\* (\w+) \*\/\s*$/.exec(await fetch('style.css').then((r) => r.text(), () => '')) || [])[1] || 'one'],
    caches: (await caches.keys()).length,
    said: document.getElementById('message').textContent}));
  const running = () => page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
    {timeout: WAIT_MS});
  // The worker asked to look for a new build now, and its install, if one
  // starts, over: installed (waiting) or given up.
  const installed = async () => {
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update().catch(() => {});
    });
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !registration.installing;
    }, {timeout: 3 * WAIT_MS, polling: 200});
    return page.evaluate(async () => Boolean((await navigator.serviceWorker.getRegistration()).waiting));
  };
  const load = async () => {
    const begun = Date.now();
    await page.reload({timeout: WAIT_MS});
    await running();
    return {ms: Date.now() - begun, ...(await shown())};
  };
  try {
    page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    const said = [];
    page.on('console', (message) => said.push(message.text()));
    page.on('requestfailed', (request) => said.push(`failed ${request.url()} ${request.failure()?.errorText}`));
    let navigations = 0;
    page.on('framenavigated', (frame) => {
      if (frame === page.mainFrame())
        navigations++;
    });
    await page.goto(url, {timeout: WAIT_MS});
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null
      && window.quaver && window.quaver.frames() > 0, {timeout: WAIT_MS});
    seen.first = await shown();

    await deploy(site, worker, 'two');
    seen.updated = await load();
    // The new build installed: taken at once when the page has just started,
    // else said ready, and taken at the next start.
    await page.waitForFunction(() => /new version/.test(document.getElementById('message').textContent)
      || window.qkBuild === 'two', {timeout: WAIT_MS}).catch(() => {});
    const then = await shown().catch(() => null);
    seen.updated.then = then ? (then.build[0] === 'two' ? 'taken' : then.said) : 'taken';
    await page.reload({timeout: WAIT_MS});
    // The page loads itself again: asked until the new one answers (on a
    // busy machine a browser may hold the new build's activation until the
    // old page goes: then a visitor's reload more).
    let again = Date.now() + WAIT_MS / 3;
    for (const until = Date.now() + WAIT_MS; ;) {
      if (Date.now() > again) {
        again = Infinity;
        await page.reload({timeout: WAIT_MS}).catch(() => {});
      }
      const now = await page.evaluate(async () => window.qkBuild === 'two' && window.quaver
        && window.quaver.frames() > 0 && (await caches.keys()).length === 1).catch((error) => {
        said.push(String(error));
        return false;
      });
      if (now)
        break;
      if (Date.now() > until) {
        seen.retry = await page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          const w = r.waiting;
          if (!w)
            return 'no waiting';
          const before = w.state;
          w.postMessage('take-new-build');
          await new Promise((d) => setTimeout(d, 2000));
          return [before, w.state, Boolean(r.waiting), document.querySelector('meta[name=qk-version]')?.content];
        }).catch((e) => String(e));
        console.error(JSON.stringify(seen.retry));
        throw new Error(`the new build was not taken (${navigations} loads): ` + JSON.stringify(said.slice(-8)) + JSON.stringify(await page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return {build: window.qkBuild || 'one', quaver: Boolean(window.quaver),
            frames: window.quaver ? window.quaver.frames() : -1,
            said: document.getElementById('message').textContent, title: document.title,
            controlled: Boolean(navigator.serviceWorker.controller), waiting: Boolean(registration.waiting),
            active: registration.active && registration.active.state,
            installing: Boolean(registration.installing), caches: await caches.keys()};
        }).catch((error) => String(error))));
      }
      await new Promise((done) => setTimeout(done, 200));
    }
    seen.taken = await shown();

    server.hold = () => 0;
    server.answer = () => 502;
    seen.errorStatus = await load();
    server.answer = null;
    server.hold = () => Infinity;
    seen.stalled = await load();
    server.hold = null;
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    server = null;
    seen.noServer = await load();

    // A build whose module is missing, and one whose files never come: not
    // installed, and nothing of them kept.
    server = await serve(site, port);
    await deploy(site, worker, 'three');
    server.answer = (request) => (request.url.startsWith('/quaver.wasm') ? 404 : 0);
    seen.missing = await load();
    seen.missing.installed = await installed();
    seen.missing.after = await shown();
    server.answer = null;
    await deploy(site, worker, 'four');
    server.hold = (request) => (/^\/(page\.js|style\.css)/.test(request.url) ? Infinity : 0);
    seen.flaky = await load();
    // The worker gives a stalled install up after its bound.
    const begun = Date.now();
    seen.flaky.installed = await installed();
    seen.flaky.gaveUpMs = Date.now() - begun;
    seen.flaky.after = await shown();
    server.hold = null;
    await browser.close();

    // A first visit to a server without the module, in a fresh browser.
    browser = await launchBrowser(o.browser, [],
      {timeout: WAIT_MS, protocolTimeout: WAIT_MS, defaultViewport: {width: 320, height: 200}});
    page = await browser.newPage();
    server.answer = (request) => (request.url.startsWith('/quaver.wasm') ? 404 : 0);
    await page.goto(url, {timeout: WAIT_MS});
    await page.waitForFunction(() => document.getElementById('message').textContent !== '',
      {timeout: WAIT_MS});
    seen.firstVisitBroken = await page.evaluate(() => ({
      said: document.getElementById('message').textContent,
      state: document.getElementById('state').textContent,
      page: document.body.innerText.includes('Aborted')}));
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
