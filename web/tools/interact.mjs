// SPDX-License-Identifier: MIT
// Uses the page as a person would, in a headless browser, and prints one
// JSON line of what it saw: the panel as it first paints, the canvas against
// the window, the frames drawn against the clock, a picture picked, a
// snapshot of the screen, the sliders by keyboard, the credits, the panel
// hidden, full screen ended by a key, a click and the pointer, the layout
// from a phone to 4K, and an accessibility audit of each state.
//
//   node interact.mjs --dist DIR --picture FILE.png [--browser chromium|firefox]
import {serve} from './serve.mjs';
import {launchBrowser} from './browser.mjs';
import {createRequire} from 'node:module';

const WAIT_MS = 30000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// The screen a snapshot takes, in place of the browser's own capture: for
// its first 700 ms it shows the browser's share dialog fading out (red,
// changing every frame), then the screen (blue), still, but with the page's
// own panel over it (green) wherever the page still shows it. The second
// share is cancelled by the visitor; a copy of a link is kept for the test.
function standInCapture() {
  if (!navigator.mediaDevices)
    return;
  let shares = 0;
  const clipboard = navigator.clipboard;
  if (clipboard) {
    clipboard.writeText = async (text) => {
      window.copied = text;
    };
  }
  navigator.mediaDevices.getDisplayMedia = async () => {
    if (++shares === 2)
      throw new DOMException('Permission denied', 'NotAllowedError');
    const screen = document.createElement('canvas');
    screen.width = 64;
    screen.height = 48;
    const draw = screen.getContext('2d');
    const begun = performance.now();
    const paint = () => {
      const fading = performance.now() - begun < 700;
      const panel = document.getElementById('panel');
      const pageShows = panel.getClientRects().length > 0 && getComputedStyle(panel).visibility === 'visible';
      draw.fillStyle = fading ? `rgb(${200 + Math.round(Math.random() * 55)}, 0, 0)` : 'rgb(0, 0, 255)';
      draw.fillRect(0, 0, 64, 48);
      if (!fading && pageShows) {
        draw.fillStyle = 'rgb(0, 255, 0)';
        draw.fillRect(32, 0, 32, 48);
      }
      requestAnimationFrame(paint);
    };
    paint();
    return screen.captureStream();
  };
}

// Violations of the audit's default rules, as "rule: element" strings.
async function audit(page) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined')))
    await page.addScriptTag({path: AXE});
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
  });
}

// On a phone's window the sheet starts as one row: opened as a visitor
// would, by its handle.
async function openSheet(page) {
  await page.evaluate(() => {
    const handle = document.getElementById('sheet-handle');
    if (handle.getClientRects().length > 0 && handle.getAttribute('aria-expanded') === 'false')
      handle.click();
  });
}

// The contrast of two colours (CSS rgb() or rgba() strings, the second
// opaque), by WCAG's relative luminance.
function contrastOf() {
  return (color, under) => {
    const parse = (c) => c.match(/[\d.]+/g).map(Number);
    const over = (top, bottom) => {
      const [r, g, b, a = 1] = top;
      return [0, 1, 2].map((i) => [r, g, b][i] * a + bottom[i] * (1 - a));
    };
    const lum = ([r, g, b]) => {
      const f = (v) => {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const top = over(parse(color), under), l1 = lum(top), l2 = lum(under);
    return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05);
  };
}

// The least contrast of the panel's non-text parts (a button's border, the
// slider's empty track) against the panel, the panel laid over the canvas's
// darkest and lightest pixels.
function leastContrast(page) {
  return page.evaluate((source) => {
    const contrast = eval(source)();
    const c = document.getElementById('wave');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let dark = [255, 255, 255], light = [0, 0, 0], dl = 1e9, ll = -1;
    for (let i = 0; i < d.length; i += 4) {
      const l = d[i] * 0.2126 + d[i + 1] * 0.7152 + d[i + 2] * 0.0722;
      if (l < dl) [dl, dark] = [l, [d[i], d[i + 1], d[i + 2]]];
      if (l > ll) [ll, light] = [l, [d[i], d[i + 1], d[i + 2]]];
    }
    const style = getComputedStyle(document.documentElement);
    const surface = style.getPropertyValue('--surface').trim();
    const parts = {border: style.getPropertyValue('--line').trim(), track: style.getPropertyValue('--track').trim()};
    const parse = (s) => s.match(/[\d.]+/g).map(Number);
    const over = (top, bottom) => {
      const [r, g, b, a = 1] = parse(top);
      return [r * a + bottom[0] * (1 - a), g * a + bottom[1] * (1 - a), b * a + bottom[2] * (1 - a)];
    };
    let least = Infinity;
    for (const pixel of [dark, light]) {
      const panel = over(surface, pixel);
      for (const part of Object.values(parts))
        least = Math.min(least, contrast(part, panel));
    }
    return Math.round(least * 100) / 100;
  }, `(${contrastOf.toString()})`);
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {browser: 'chromium'};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const chromium = o.browser !== 'firefox';
  const deadline = setTimeout(() => {
    console.error('interact.mjs: timed out');
    process.exit(3);
  }, 6 * WAIT_MS);
  const server = await serve(o.dist);
  // The module comes late, as over a slow connection: the panel must have
  // its final layout before it.
  server.hold = (request) => (request.url.endsWith('.wasm') ? 1200 : 0);
  const browser = await launchBrowser(o.browser, [],
    {timeout: WAIT_MS, protocolTimeout: WAIT_MS, defaultViewport: {width: 320, height: 200}});
  const seen = {errors: [], audits: {}};
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    await page.evaluateOnNewDocument(standInCapture);
    const url = `http://127.0.0.1:${server.address().port}/index.html`;
    await page.setViewport({width: 1280, height: 720});
    await page.goto(url, {timeout: WAIT_MS});
    const layout = () => page.evaluate(() => {
      const box = document.getElementById('panel').getBoundingClientRect();
      return {box: [box.left, box.top, box.width, box.height].map(Math.round),
        sliders: [...document.querySelectorAll('#sliders input')].map((s) =>
          [s.name, s.labels[0].textContent, Number(s.min), Number(s.max)])};
    });
    const first = await page.evaluate(() => ({
      loading: document.body.classList.contains('loading'),
      state: document.getElementById('state').textContent,
      disabled: [...document.querySelectorAll('#panel button:not(#hide-panel):not(#sheet-handle), #panel input, #panel select')]
        .every((e) => e.disabled),
      loaded: Boolean(window.quaver),
      // Each slider's fill where its thumb is, from the first paint.
      fillsMatch: [...document.querySelectorAll('#sliders input')].every((s) => {
        const fill = parseFloat(getComputedStyle(s).getPropertyValue('--fill'));
        const at = (100 * (Number(s.value) - Number(s.min))) / (Number(s.max) - Number(s.min));
        return Math.abs(fill - at) < 0.1;
      })}));
    const before = await layout();
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
      {timeout: WAIT_MS});
    const after = await layout();
    seen.firstPaint = {...first, sameLayout: JSON.stringify(before) === JSON.stringify(after),
      sliders: after.sliders};
    seen.audits.running = await audit(page);
    server.hold = null;
    await page.setViewport({width: 320, height: 200});
    await page.waitForFunction(() => document.getElementById('wave').width === 320,
      {timeout: WAIT_MS});
    await openSheet(page);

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
      const message = document.getElementById('message');
      for (const at of window.ballast)
        window.quaver.module._free(at);
      return {said: message.textContent.replace(/\d+ MB/g, 'N MB'), error: message.className,
        live: message.getAttribute('aria-live'), pictureShown: picture > 0,
        running: window.quaver.frames() > framesBefore};
    }, framesBefore);

    // A picture picked becomes the screen, and the error before it goes.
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
      return {size: [c.width, c.height], otherPixels: other,
        said: document.getElementById('message').textContent,
        pressed: document.querySelector('#panel [aria-pressed=true]').id};
    });

    // A snapshot of the screen is taken after the share dialog has gone: the
    // wave shows the blue screen, and nothing of the red dialog.
    await page.click('#snapshot');
    await page.waitForFunction(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
      return d[2] > 200 && d[0] < 50;
    }, {timeout: WAIT_MS});
    seen.snapshot = await page.evaluate(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let dialog = 0;
      for (let i = 0; i < d.length; i += 4)
        dialog += d[i] > 150 && d[i + 2] < 100 ? 1 : 0;
      let panel = 0;
      for (let i = 0; i < d.length; i += 4)
        panel += d[i + 1] > 150 && d[i] < 100 ? 1 : 0;
      return {dialogPixels: dialog, pagePixels: panel, said: document.getElementById('message').textContent,
        panelBack: document.getElementById('panel').getClientRects().length > 0
          && getComputedStyle(document.getElementById('panel')).visibility === 'visible'};
    });
    // The second share the visitor cancels: a sentence saying what to do.
    await page.click('#snapshot');
    await page.waitForFunction(() => document.getElementById('message').className === 'error',
      {timeout: WAIT_MS});
    seen.snapshot.cancelled = await page.evaluate(() => document.getElementById('message').textContent);

    // Amplitude by keyboard: the saver starts again with it, at once, and
    // the slider keeps the focus, through a restart and a resize too.
    await page.focus('#slider-amplitude');
    await sleep(300);
    const framesThen = await page.evaluate(() => window.quaver.frames());
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    seen.amplitude = await page.evaluate((framesThen) => {
      const s = document.getElementById('slider-amplitude');
      return {value: Number(s.value), text: s.getAttribute('aria-valuetext'),
        name: s.labels[0].textContent, shown: s.parentElement.querySelector('.value').textContent,
        saved: window.quaver.saved('amplitude'),
        restarted: framesThen > 20 && window.quaver.frames() < framesThen,
        focused: document.activeElement === s};
    }, framesThen);
    // While the window grows, the last frame fills it, scaled.
    await page.setViewport({width: 330, height: 200});
    seen.resizing = await page.evaluate(() =>
      document.getElementById('wave').getBoundingClientRect().width === innerWidth);
    await page.waitForFunction(() => document.getElementById('wave').width === 330,
      {timeout: WAIT_MS});
    seen.amplitude.focusedAfterResize = await page.evaluate(() =>
      document.activeElement === document.getElementById('slider-amplitude'));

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
    await openSheet(page);
    seen.reloaded = await page.evaluate(() => ({
      slider: Number(document.getElementById('slider-frequency').value),
      saved: window.quaver.saved('frequency'),
      amplitude: window.quaver.saved('amplitude')}));

    // The credits: opened from the keyboard, ended by Escape and by their
    // close button, focus back on the button that opened them; the page
    // alone, no tabs drawn in it, and its text for a screen reader.
    await page.setViewport({width: 800, height: 600});
    await page.focus('#show-credits');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('credits').open, {timeout: WAIT_MS});
    seen.credits = await page.evaluate(() => {
      const c = document.getElementById('credits-canvas');
      return {focus: document.activeElement.id, size: [c.width, c.height],
        text: document.getElementById('credits-text').textContent};
    });
    seen.audits.credits = await audit(page);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('credits').open, {timeout: WAIT_MS});
    seen.credits.afterEscape = await page.evaluate(() => document.activeElement.id);
    await page.click('#show-credits');
    await page.waitForFunction(() => document.getElementById('credits').open, {timeout: WAIT_MS});
    await page.click('#close-credits');
    await page.waitForFunction(() => !document.getElementById('credits').open, {timeout: WAIT_MS});
    seen.credits.afterClose = await page.evaluate(() => document.activeElement.id);

    // The panel hidden leaves one small button, named, and focus on it.
    await page.click('#hide-panel');
    seen.hidden = await page.evaluate(() => {
      const show = document.getElementById('show-panel');
      const box = show.getBoundingClientRect();
      return {panel: document.getElementById('panel').getClientRects().length,
        button: [Math.round(box.width), Math.round(box.height)], name: show.textContent.trim(),
        focus: document.activeElement.id};
    });
    await page.keyboard.press('Enter');
    seen.hidden.back = await page.evaluate(() => ({
      panel: document.getElementById('panel').getClientRects().length,
      focus: document.activeElement.id}));

    // Full screen ends with a key, a click and the pointer moved.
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
    await page.waitForFunction(() => document.activeElement.id === 'fullscreen', {timeout: 2000}).catch(() => {});
    seen.focusAfterFullScreen = await page.evaluate(() => document.activeElement.id);
    await enter();
    await page.mouse.click(200, 150);
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: WAIT_MS});
    seen.endedByClick = !(await fullscreen());
    await enter();
    await page.mouse.move(50, 50);
    await page.mouse.move(120, 90, {steps: 4});
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: WAIT_MS});
    seen.endedByPointer = !(await fullscreen());

    // Shortcuts, with nothing focused: H the panel, space the wave, ? the
    // list in the credits dialog.
    await page.setViewport({width: 1280, height: 720});
    await page.waitForFunction(() => document.getElementById('wave').width === 1280, {timeout: WAIT_MS});
    await page.evaluate(() => document.activeElement.blur());
    const shortcut = async (key) => {
      await page.keyboard.press(key);
      await sleep(100);
    };
    seen.shortcuts = {};
    await shortcut('h');
    seen.shortcuts.hidden = await page.evaluate(() => document.getElementById('panel').hidden);
    await page.evaluate(() => document.activeElement.blur());
    await shortcut('h');
    seen.shortcuts.shown = await page.evaluate(() => !document.getElementById('panel').hidden);
    await page.evaluate(() => document.activeElement.blur());
    await shortcut(' ');
    seen.shortcuts.paused = await page.evaluate(() => !window.quaver.playing());
    await page.evaluate(() => document.activeElement.blur());
    await shortcut(' ');
    seen.shortcuts.playing = await page.evaluate(() => window.quaver.playing());
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('?');
    await page.waitForFunction(() => document.getElementById('credits').open, {timeout: WAIT_MS});
    seen.shortcuts.listed = await page.evaluate(() => [...document.querySelectorAll('#shortcuts dt')]
      .map((e) => e.textContent).join(' '));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('credits').open, {timeout: WAIT_MS});

    // The panel and the pointer fade after 3 s without input, and come
    // back when the pointer moves; not while a control has the keyboard's
    // focus.
    await page.mouse.move(600, 400);
    await page.evaluate(() => document.activeElement.blur());
    await sleep(3400);
    seen.idle = await page.evaluate(() => ({faded: document.body.classList.contains('idle'),
      cursor: getComputedStyle(document.getElementById('wave')).cursor}));
    await page.mouse.move(620, 410);
    seen.idle.back = await page.evaluate(() => !document.body.classList.contains('idle'));
    await page.focus('#slider-frequency');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    await sleep(3400);
    seen.idle.whileFocused = await page.evaluate(() => document.body.classList.contains('idle'));

    // A pause slider dragged: its value and unit show at once, the wave
    // runs on through the drag, and the run starts again when it rests.
    const drag = await page.evaluate(async () => {
      const slider = document.getElementById('slider-pause');
      const before = window.quaver.frames();
      for (let i = 0; i < 20; i++) {
        slider.value = 2 + (i % 6);
        slider.dispatchEvent(new Event('input', {bubbles: true}));
        await new Promise((done) => setTimeout(done, 40));
      }
      const during = window.quaver.frames() - before;
      const shown = slider.parentElement.querySelector('.value').textContent;
      const name = slider.getAttribute('aria-label');
      const atRest = window.quaver.frames();
      await new Promise((done) => setTimeout(done, 600));
      return {during, shown, name, restarted: window.quaver.frames() < atRest + 40,
        saved: window.quaver.saved('pause'), playName: document.getElementById('play').textContent};
    });
    seen.drag = drag;

    // The settings from a link, and a link of them copied.
    const base = url.split('?')[0];
    await page.goto(`${base}?amplitude=5&frequency=20&pause=2&picture=fit`, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0, {timeout: WAIT_MS});
    seen.link = await page.evaluate(() => ({
      saved: ['amplitude', 'frequency', 'pause'].map((n) => window.quaver.saved(n)),
      fit: document.getElementById('fit').getAttribute('aria-pressed')}));
    await page.click('#copy-link');
    await page.waitForFunction(() => window.copied, {timeout: WAIT_MS});
    seen.link.copied = await page.evaluate(() => new URL(window.copied).search);
    seen.link.said = await page.evaluate(() => document.getElementById('message').textContent);
    await page.goto(`${base}?amplitude=x`, {timeout: WAIT_MS});
    await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0, {timeout: WAIT_MS});
    seen.link.refused = await page.evaluate(() => ({said: document.getElementById('message').textContent,
      amplitude: window.quaver.saved('amplitude')}));

    // A picture fitted: its aspect kept, on black, beside it.
    await page.setViewport({width: 640, height: 240});
    await page.waitForFunction(() => document.getElementById('wave').width === 640, {timeout: WAIT_MS});
    await (await page.$('#file')).uploadFile(o.picture);
    await page.waitForFunction(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(c.width >> 1, c.height >> 1, 1, 1).data;
      return d[0] === 200 && d[1] === 40 && d[2] === 90;
    }, {timeout: WAIT_MS});
    seen.fitted = await page.evaluate(() => {
      const c = document.getElementById('wave');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let black = 0, picture = 0;
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] === 0 && d[i + 1] === 0 && d[i + 2] === 0)
          black++;
        else if (d[i] === 200 && d[i + 1] === 40 && d[i + 2] === 90)
          picture++;
      }
      return {black, picture, all: d.length / 4};
    });
    seen.contrast = {dark: await leastContrast(page)};

    // From a phone to 4K: a sheet along the bottom with targets of at
    // least 44 pixels on a narrow window, the same panel on a wide one.
    const fit = async (width, height) => {
      await page.setViewport({width, height});
      await page.waitForFunction((w) => document.getElementById('wave').width === w,
        {timeout: WAIT_MS}, width);
      return page.evaluate(() => {
        const box = document.getElementById('panel').getBoundingClientRect();
        const targets = [...document.querySelectorAll(
          '#panel button, #panel input[type=range], #panel select, #panel input[type=number]')];
        return {panel: [box.left, box.right, box.bottom].map(Math.round), width: Math.round(box.width),
          smallestTarget: Math.min(...targets.map((e) => Math.round(e.getBoundingClientRect().height)))};
      });
    };
    // Phones: the sheet one row with its handle, opened never over 35% of
    // the height, scrolling with a cue where it must.
    seen.phones = {};
    // (A phone on its side is a touch screen, which Firefox's remote
    // protocol cannot make: Chromium only.)
    const phones = chromium ? [[390, 844], [844, 390], [320, 480]] : [[390, 844], [320, 480]];
    for (const [width, height] of phones) {
      await page.setViewport({width, height, hasTouch: chromium && width > height});
      await page.waitForFunction((w) => document.getElementById('wave').width === w, {timeout: WAIT_MS}, width);
      const sheet = () => page.evaluate(() => {
        const panel = document.getElementById('panel');
        const height = panel.getBoundingClientRect().height;
        return {height: Math.round(height), within: height <= 0.35 * innerHeight + 0.01,
          of: innerHeight, cue: panel.classList.contains('more-below'),
          handle: document.getElementById('sheet-handle').getAttribute('aria-expanded')};
      });
      const closed = await sheet();
      await openSheet(page);
      await sleep(100);
      const open = await sheet();
      seen.phones[`${width}x${height}`] = {closed: [closed.height, closed.handle],
        open: [open.within, open.handle, open.cue]};
      await page.click('#sheet-handle');
    }
    await page.setViewport({width: 360, height: 740});
    await openSheet(page);
    seen.narrow = await fit(360, 740);
    seen.audits.narrow = await audit(page);
    seen.wide = await fit(3840, 2160);

    // On a display of two device pixels to the CSS pixel the run has the
    // window's device pixels, in the same place on the page.
    await page.setViewport({width: 320, height: 200, deviceScaleFactor: 2});
    await page.waitForFunction(() => document.getElementById('wave').width === 640,
      {timeout: WAIT_MS});
    seen.dense = await page.evaluate(() => {
      const c = document.getElementById('wave'), box = c.getBoundingClientRect();
      return [c.width, c.height, box.width, box.height];
    });

    if (chromium) {
      // The light look, audited as the dark one was.
      await page.setViewport({width: 1280, height: 720});
      await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: 'light'}]);
      seen.audits.light = await audit(page);
      seen.contrast.light = await leastContrast(page);
      // A visitor who asks for less motion gets the first frame, still,
      // until Play.
      await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
      await page.reload({timeout: WAIT_MS});
      await page.waitForFunction(() => window.quaver && window.quaver.frames() > 0,
        {timeout: WAIT_MS});
      await sleep(400);
      seen.reducedMotion = await page.evaluate(() => ({frames: window.quaver.frames(),
        playing: window.quaver.playing(), button: document.getElementById('play').textContent}));
      await page.click('#play');
      await sleep(400);
      seen.reducedMotion.afterPlay = await page.evaluate(() => window.quaver.frames() > 10);
    }
  } finally {
    clearTimeout(deadline);
    console.log(JSON.stringify(seen));
    await browser.close();
    server.closeAllConnections();
    server.close();
  }
}

main().catch((error) => {
  console.error(`interact.mjs: ${error.message}`);
  process.exit(1);
});
