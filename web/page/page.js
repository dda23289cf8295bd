// SPDX-License-Identifier: MIT
// The page's side of the saver: the canvas, the panel, the clock.
// index.html?screen=testcard&size=WxH&frames=N&bare=1 draws exactly N frames
// as fast as it can and then says "done N" in the title; amplitude=,
// frequency= and pause= set the settings (see query.js).
import {loadSaver} from './saver.js';
import {keepOffline} from './updates.js';
import {readContract, readShared, sharedLink} from './query.js';
import {SHORTCUTS, fadeWhenIdle, listenForShortcuts, sheetHandle} from './panel.js';
import {takeSnapshot} from './snapshot.js';
import {pictureKeeper} from './picture.js';
import {frameView} from './present.js';
import {clipFormats, progressLabel, recordClip} from './record.js';

const params = new URLSearchParams(location.search);
const contract = params.has('frames');
const $ = (id) => document.getElementById(id);
const canvas = $('wave');
// How frames reach the canvas: draw=webgl or draw=2d asks for one, else
// WebGL2 where a graphics processor draws it (see present.js).
const view = frameView(canvas, params.get('draw') || 'auto');
const message = $('message');
const STORE = 'qk-quaver-settings';
const FIT_STORE = 'qk-quaver-fit';
// What a clip being made keeps still: the run's settings, picture and size.
const HELD_WHILE_RECORDING = '#sliders input, .segmented button, #record-seconds';
// The add-on reads these when it starts; frequency it reads every frame.
const READ_AT_START = new Set(['amplitude', 'pause']);
const UNITS = {amplitude: ['pixel', 'pixels'], frequency: ['degree a row', 'degrees a row'],
  pause: ['frame', 'frames']};
// The value as the panel shows it, with its unit.
const SHORT_UNITS = {amplitude: (v) => `${v} px`, frequency: (v) => `${v}°/row`,
  pause: (v) => `${v} ${v === 1 ? 'frame' : 'frames'}`};
// Each slider's name for a screen reader, told apart from the buttons.
const NAMES = {amplitude: 'Amplitude', frequency: 'Frequency', pause: 'Pause between swells'};
// A slider the saver reads when it starts restarts the run once the drag
// rests this long (or at once when it ends), so the drag shows its effect.
const DRAG_REST_MS = 250;

// --- what the page says: one line, an error until the next success
function fail(text) {
  message.textContent = text;
  message.className = 'error';
  if (contract) {
    document.title = 'error: ' + text;
    // On the page too, not only in the tab's title.
    $('refusal').textContent = `This test address cannot be drawn: ${text}.`;
    $('refusal').hidden = false;
    document.body.classList.add('refused');
  }
  console.error('QK Quaver: ' + text);
}
function say(text) {
  message.textContent = text;
  message.className = '';
}
function succeeded() {
  if (message.className === 'error')
    say('');
}
function setState(text) {
  $('state').textContent = text;
}

// --- settings: the query's in contract mode, else those kept in the browser
function keptSettings() {
  const settings = {};
  try {
    const kept = JSON.parse(localStorage.getItem(STORE) || '{}');
    for (const [name, value] of Object.entries(kept)) {
      if (Number.isInteger(value))
        settings[name] = value;
    }
  } catch {
    // Unreadable: the add-on's defaults.
  }
  return settings;
}
function keepSettings(settings) {
  if (contract)
    return;
  try {
    localStorage.setItem(STORE, JSON.stringify(settings));
  } catch {
    // Storage may be off; the settings then last as long as the page.
  }
}

// --- the sliders: in the page from the start, then the panel's own
function showValue(slider, value) {
  slider.value = value;
  const [one, many] = UNITS[slider.name] || ['', ''];
  slider.setAttribute('aria-valuetext', one ? `${value} ${value === 1 ? one : many}` : String(value));
  const span = (Number(slider.max) - Number(slider.min)) || 1;
  slider.style.setProperty('--fill', `${(100 * (value - Number(slider.min))) / span}%`);
  const short = SHORT_UNITS[slider.name];
  slider.parentElement.querySelector('.value').textContent = short ? short(value) : String(value);
  if (NAMES[slider.name])
    slider.setAttribute('aria-label', NAMES[slider.name]);
}
function sliderRow(name) {
  let slider = $('slider-' + name);
  if (slider)
    return slider;
  const row = document.createElement('div');
  row.className = 'slider';
  row.innerHTML = '<label></label><input type="range"><span class="value" aria-hidden="true"></span>';
  slider = row.querySelector('input');
  slider.id = 'slider-' + name;
  slider.name = name;
  row.querySelector('label').htmlFor = slider.id;
  $('sliders').append(row);
  return slider;
}
// A shared link's settings count over those kept (and are kept from now).
const shared = contract ? {settings: {}, problems: []} : readShared(params);
const keptAtStart = contract ? {} : {...keptSettings(), ...shared.settings};
function keepFit(which) {
  try {
    localStorage.setItem(FIT_STORE, which);
  } catch {
    // Storage off: the choice lasts as long as the page.
  }
}
let fit = shared.fit || (() => {
  try {
    return localStorage.getItem(FIT_STORE) === 'fit' ? 'fit' : 'fill';
  } catch {
    return 'fill';
  }
})();
if (shared.fit)
  keepFit(fit);
for (const slider of $('sliders').querySelectorAll('input')) {
  if (slider.name in keptAtStart)
    showValue(slider, Math.max(Number(slider.min), Math.min(Number(slider.max), keptAtStart[slider.name])));
  else
    showValue(slider, Number(slider.value));
}

let saver;
try {
  saver = await loadSaver();
} catch (error) {
  setState('Not loaded');
  // The toolchain's own words go to the console, not to the visitor.
  console.error(error);
  fail(contract ? 'the saver could not be loaded' : 'The saver could not be loaded. Reload the page; if it still '
    + 'does not load, the site may be in the middle of an update: try again in a few minutes.');
  throw new Error('the saver could not be loaded');
}

let settings = keptAtStart;
let picture = null;  // the picture's size ({width, height}), or null for the test card
let pictures = null; // the worker that holds it
let drawn = 0;       // frames of this run
let total = 0;       // frames of every run, for the test URL's title

// The saver stopped and started again on the same screen, the frames
// counted from 0; what follows in the page (the first frame shown) after.
let afterRestart = () => {};
function restartRun() {
  try {
    saver.restart();
  } catch (error) {
    fail(error.message);
    return;
  }
  drawn = 0;
  afterRestart();
}

// The panel's sliders as the saver has them now: labels, ranges, values.
// Made once and kept, so that focus stays where it is across restarts.
let wired = false;
function syncSliders() {
  for (const control of saver.controls()) {
    const slider = sliderRow(control.name);
    slider.min = control.min;
    slider.max = control.max;
    slider.disabled = false;
    slider.parentElement.querySelector('label').textContent = control.label;
    showValue(slider, control.value);
  }
  if (wired)
    return;
  wired = true;
  // The value and its unit show as the slider moves; a setting read at the
  // start restarts the run when the drag rests or ends (the test URL's
  // moves at once), so that the wave shows it during the drag too.
  let resting = 0, pending = false;
  const restartNow = () => {
    clearTimeout(resting);
    if (pending) {
      pending = false;
      restartRun();
    }
  };
  $('sliders').addEventListener('input', (event) => {
    const slider = event.target;
    const taken = saver.move(slider.name, parseInt(slider.value, 10));
    if (taken === null)
      return;
    showValue(slider, taken);
    settings[slider.name] = taken;
    keepSettings(settings);
    if (!READ_AT_START.has(slider.name))
      return;
    pending = true;
    clearTimeout(resting);
    if (contract)
      restartNow();
    else
      resting = setTimeout(restartNow, DRAG_REST_MS);
  });
  $('sliders').addEventListener('change', restartNow);
}

// A run at w x h on the current picture (or the one just opened, fresh);
// false (and said why) when it cannot start, the run before it then goes
// on. A start overtaken by another while its picture was made gives way.
let starting = 0;
async function start(w, h, fresh = false) {
  const token = ++starting;
  try {
    let pixels = null;
    if (picture) {
      saver.checkPicture(w, h);
      pixels = await pictures.render(w, h, fit, fresh);
      if (token !== starting)
        return false;
    }
    saver.start(w, h, pixels, settings, view.order);
  } catch (error) {
    fail(error.message);
    return false;
  }
  canvas.width = saver.width;
  canvas.height = saver.height;
  drawn = 0;
  succeeded();
  syncSliders();
  if (!contract) {
    // What the saver took of them (a link's values within the sliders'
    // ranges) is what is kept.
    for (const control of saver.controls())
      settings[control.name] = control.value;
    keepSettings(settings);
  }
  return true;
}

function drawFrame() {
  saver.draw();
  drawn++;
  total++;
}

// --- the test URL: N frames as fast as they come, in slices that leave the
// tab responsive, then the canvas alone
if (contract) {
  document.body.classList.add('bare');
  document.body.classList.remove('loading');
  let asked;
  try {
    asked = readContract(params);
  } catch (error) {
    fail(error.message);
    throw error;
  }
  settings = asked.settings;
  if (await start(asked.width, asked.height)) {
    const draw = async (count) => {
      const end = total + count;
      while (total < end) {
        const until = performance.now() + 30;
        while (total < end && performance.now() < until)
          drawFrame();
        if (total < end)
          await new Promise((done) => setTimeout(done, 0));
      }
      view.show(saver);
      document.title = 'done ' + total;
    };
    window.quaver = {
      draw,
      // What the canvas shows as RGBA bytes, and how it is drawn.
      pixels: () => view.pixels(saver),
      view: view.kind,
      drawsIntoView: () => saver.drawsIntoView(),
      // For the benchmark: milliseconds per Draw, the median of the
      // blocks; and per whole frame of the page (Draw, the pixels to RGBA,
      // the canvas), over as many frames.
      time(blocks, perBlock) {
        const msPerDraw = saver.timeDraws(blocks, perBlock);
        const begun = performance.now();
        for (let i = 0; i < blocks * perBlock; i++) {
          drawFrame();
          view.show(saver);
        }
        const msPerFrame = (performance.now() - begun) / (blocks * perBlock);
        return {msPerDraw, msPerFrame, width: saver.width, height: saver.height, view: view.kind,
          drawsIntoView: saver.drawsIntoView()};
      },
      // For the benchmark: frames as the page in use draws them, one each
      // time the browser paints: the page's own milliseconds for each (the
      // Draw and the frame to the canvas), and the time between paints.
      pace(frames) {
        return new Promise((done) => {
          const work = [], gaps = [];
          let last = 0;
          const step = (now) => {
            if (last)
              gaps.push(now - last);
            last = now;
            const begun = performance.now();
            drawFrame();
            view.show(saver);
            work.push(performance.now() - begun);
            if (work.length < frames)
              requestAnimationFrame(step);
            else
              done({work, gaps, view: view.kind});
          };
          requestAnimationFrame(step);
        });
      },
    };
    draw(asked.frames);
  }
} else {
  runPage();
}

// --- the page in use
function runPage() {
  // The clock: one Draw per tick, on the frames the browser paints, each
  // due at a fixed time from the start so that nothing drifts.
  let origin = 0;
  let playing = !matchMedia('(prefers-reduced-motion: reduce)').matches;
  // While a clip is made frame by frame, its maker draws the frames.
  let heldByClip = false;
  // The clock starts again from the frame drawn last.
  function resync() {
    origin = performance.now() - drawn * saver.tick();
  }
  let firstFrameAt = 0;
  function begin() {
    origin = performance.now();
    drawFrame();
    view.show(saver);
    firstFrameAt = firstFrameAt || performance.now();
  }
  afterRestart = begin;
  async function restart(w, h, fresh) {
    if (!(await start(w, h, fresh)))
      return false;
    begin();
    return true;
  }
  let density = devicePixelRatio;
  function animate(now) {
    if (heldByClip) {
      requestAnimationFrame(animate);
      return;
    }
    // The window moved to a display of another density, or was zoomed.
    if (devicePixelRatio !== density) {
      density = devicePixelRatio;
      fitWindow();
    }
    const tick = saver.tick();
    let due = Math.floor((now - origin) / tick) + 1;
    // Back after a pause (a hidden tab, the wave paused): carry on from
    // here, not in a burst.
    if (!playing || due - drawn > 5) {
      origin = now - drawn * tick;
      due = drawn + 1;
    }
    if (playing && due > drawn) {
      while (drawn < due)
        drawFrame();
      view.show(saver);
    }
    requestAnimationFrame(animate);
  }

  // The run is at the window's size in device pixels, so that a dense
  // display shows the wave's own pixels rather than the browser's scaling.
  let fitAfterClip = false;
  async function fitWindow(fresh = false) {
    if (document.body.classList.contains('recording')) {
      fitAfterClip = true;
      return false;
    }
    const ratio = devicePixelRatio || 1;
    return restart(Math.round(innerWidth * ratio), Math.round(innerHeight * ratio), fresh);
  }
  pictures = pictureKeeper();
  fitWindow();
  requestAnimationFrame(animate);
  document.body.classList.remove('loading');
  for (const button of document.querySelectorAll('#panel button, #panel select, #panel input'))
    button.disabled = false;

  // Play and pause; a visitor who asks for less motion starts paused.
  function setPlaying(on) {
    playing = on;
    $('play').textContent = on ? 'Pause' : 'Play';
    if (!document.body.classList.contains('recording'))
      setState(on ? 'Running' : 'Paused');
  }
  setPlaying(playing);
  if (!playing)
    say('Paused, as your system asks for less motion: press Play to start the wave.');
  $('play').addEventListener('click', () => {
    setPlaying(!playing);
    if (playing && message.className !== 'error')
      say('');
  });
  if (shared.problems.length > 0)
    fail(shared.problems.join(' '));

  // --- the panel out of the way: it fades when idle, is one row on a
  // phone, and the keyboard has its shortcuts
  fadeWhenIdle(() => document.body.classList.contains('recording'));
  sheetHandle();
  listenForShortcuts(() => showPanel($('panel').hidden));
  for (const shortcut of SHORTCUTS) {
    const term = document.createElement('dt');
    term.innerHTML = '<kbd></kbd>';
    term.firstChild.textContent = shortcut.label;
    const what = document.createElement('dd');
    what.textContent = shortcut.what;
    $('shortcuts').append(term, what);
  }

  // --- a link with these settings
  $('copy-link').addEventListener('click', async () => {
    const link = sharedLink(settings, fit);
    try {
      await navigator.clipboard.writeText(link);
      say('Link copied: it opens the page with these settings.');
    } catch {
      fail(`This browser did not let the page copy the link; here it is to copy by hand: ${link}`);
    }
  });

  // What the tests look at: the frames drawn since the run started, and
  // what the saver keeps of a setting.
  window.quaver = {
    frames: () => drawn,
    // When the first frame was shown, from the start of the page's loading.
    firstFrameAt: () => firstFrameAt,
    elapsed: () => performance.now() - origin,
    tick: () => saver.tick(),
    saved: (name) => saver.saved(name),
    playing: () => playing,
    view: view.kind,
    // The module itself, so that a test can use up its memory.
    module: saver.module,
  };
  let resizing = 0;
  addEventListener('resize', () => {
    clearTimeout(resizing);
    resizing = setTimeout(fitWindow, 150);
  });

  // The panel shown or hidden; focus goes to the button that brings it back.
  function showPanel(on) {
    $('panel').hidden = !on;
    $('show-panel').hidden = on;
    $('show-panel').setAttribute('aria-expanded', String(on));
    (on ? $('hide-panel') : $('show-panel')).focus();
  }
  $('hide-panel').addEventListener('click', () => showPanel(false));
  $('show-panel').addEventListener('click', () => showPanel(true));

  // --- the main screen: a picture picked or dropped, a snapshot, the card
  function choose(which) {
    for (const id of ['testcard', 'pick', 'snapshot'])
      $(id).setAttribute('aria-pressed', String(id === which));
  }
  // A picture decoded off the page's thread, said while it is; refused
  // (not whole, not a picture, too large for the memory left) with its
  // name, the run before it going on.
  async function usePicture(source, which, name) {
    say(`Reading ${name}…`);
    setState('Reading');
    document.body.classList.add('reading');
    const opened = await pictures.open(source);
    document.body.classList.remove('reading');
    setState(playing ? 'Running' : 'Paused');
    if (opened.refused) {
      fail(opened.refused === 'cut short'
        ? `${name} cannot be read whole: it may be cut short or damaged. Choose another picture.`
        : `${name} cannot be read as a PNG or JPEG picture. Choose another one.`);
      return;
    }
    const before = picture;
    picture = opened;
    if (await fitWindow(true)) {
      await pictures.keep(true);
      choose(which);
      if (message.className !== 'error')
        say('');
    } else {
      await pictures.keep(false);
      picture = before;
    }
  }
  function showFit() {
    $('fill').setAttribute('aria-pressed', String(fit === 'fill'));
    $('fit').setAttribute('aria-pressed', String(fit === 'fit'));
  }
  showFit();
  for (const which of ['fill', 'fit']) {
    $(which).addEventListener('click', async () => {
      if (fit === which)
        return;
      const before = fit;
      fit = which;
      // The test card is made at the window's size: only a picture moves.
      if (picture && !(await fitWindow())) {
        fit = before;
        return;
      }
      showFit();
      keepFit(fit);
    });
  }
  $('pick').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file)
      usePicture(file, 'pick', file.name);
  });
  $('testcard').addEventListener('click', async () => {
    const before = picture;
    picture = null;
    if (await fitWindow())
      choose('testcard');
    else
      picture = before;
  });
  addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = [...event.dataTransfer.files].find((f) => /^image\/(png|jpeg)$/.test(f.type));
    if (file)
      usePicture(file, 'pick', file.name);
    else
      fail('Drop a PNG or JPEG picture on the page.');
  });
  if (navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia) {
    $('snapshot').addEventListener('click', async () => {
      say('Choose the screen to take in the browser\'s dialog; the page hides itself while it takes it.');
      let shot;
      try {
        shot = await takeSnapshot();
      } catch (error) {
        console.error(error);
        fail(snapshotRefusal(error));
        return;
      }
      say('');
      await usePicture(shot, 'snapshot', 'The screen');
    });
  } else {
    $('snapshot').disabled = true;
    $('picture-note').textContent = 'This browser cannot share the screen: use File… to pick a picture instead.';
  }

  // --- credits: the panel's own first page, in a dialog that Escape, its
  // close button and a click beside it end, giving focus back
  const credits = $('credits');
  $('show-credits').addEventListener('click', () => {
    const page = saver.credits();
    if (!page)
      return;
    const shown = $('credits-canvas');
    shown.width = page.image.width;
    shown.height = page.image.height;
    shown.getContext('2d').putImageData(page.image, 0, 0);
    $('credits-text').textContent = page.text.trim().replace(/\s*\n\s*/g, '. ');
    credits.showModal();
    $('close-credits').focus();
  });
  $('close-credits').addEventListener('click', () => credits.close());
  credits.addEventListener('click', (event) => {
    if (event.target === credits) {
      const box = credits.getBoundingClientRect();
      const inside = event.clientX >= box.left && event.clientX <= box.right
        && event.clientY >= box.top && event.clientY <= box.bottom;
      if (!inside)
        credits.close();
    }
  });
  credits.addEventListener('close', () => $('show-credits').focus());

  // --- a clip of the wave
  const format = $('record-format');
  let formats = [];
  let recording = null, clipUrl = null;
  clipFormats().then((found) => {
    formats = found;
    format.textContent = '';
    for (const [i, f] of formats.entries())
      format.add(new Option(f.label, String(i)));
    format.disabled = formats.length === 0;
    if (formats.length === 0) {
      $('record').disabled = true;
      $('record-seconds').disabled = true;
      $('record-note').textContent = 'This browser cannot make clips: try a current Chromium or Firefox.';
    } else if (!formats[0].frames) {
      $('record-note').textContent = 'This browser records clips in real time: a busy machine may drop frames.';
    }
  });
  function recordLabel(text) {
    $('record-label').textContent = text;
  }
  function endRecording() {
    recording = null;
    document.body.classList.remove('recording');
    recordLabel('Record');
    $('record').setAttribute('aria-pressed', 'false');
    $('record-progress').hidden = true;
    for (const control of document.querySelectorAll(HELD_WHILE_RECORDING))
      control.disabled = false;
    format.disabled = formats.length === 0;
    heldByClip = false;
    resync();
    if (fitAfterClip) {
      fitAfterClip = false;
      fitWindow();
    }
    setState(playing ? 'Running' : 'Paused');
  }
  function offerClip(blob, seconds, chosen) {
    if (clipUrl)
      URL.revokeObjectURL(clipUrl);
    clipUrl = URL.createObjectURL(blob);
    const link = $('download');
    link.href = clipUrl;
    link.download = `QK_Quaver.${chosen.extension}`;
    link.dataset.seconds = seconds.toFixed(2);
    link.textContent = `Download the clip again (${chosen.label}, `
      + `${(blob.size / 1048576).toFixed(1)} MB, ${seconds.toFixed(1)} s)`;
    link.hidden = false;
    say(`Made a clip of ${seconds.toFixed(1)} seconds.`);
    link.click();
  }
  $('record').addEventListener('click', async () => {
    if (recording) {
      recording.stop();
      recordLabel('Finishing the clip');
      return;
    }
    const seconds = Math.round(Number($('record-seconds').value));
    if (!(seconds >= 1 && seconds <= 60)) {
      fail('The clip\'s length must be 1 to 60 seconds.');
      $('record-seconds').focus();
      return;
    }
    const chosen = formats[Number(format.value) || 0];
    if (!chosen)
      return;
    if (!chosen.frames && !playing)
      setPlaying(true);
    const progress = $('record-progress');
    const onProgress = (fraction) => {
      if (!recording)
        return;
      progress.value = fraction;
      recordLabel(progressLabel(fraction, seconds));
    };
    heldByClip = chosen.frames;
    recording = recordClip(canvas, {saver, drawFrame, show: () => view.show(saver)}, chosen, seconds,
      onProgress);
    document.body.classList.add('recording');
    recordLabel(progressLabel(0, seconds));
    progress.value = 0;
    progress.hidden = false;
    $('record').setAttribute('aria-pressed', 'true');
    for (const control of document.querySelectorAll(HELD_WHILE_RECORDING))
      control.disabled = true;
    format.disabled = true;
    setState('Recording');
    succeeded();
    try {
      const made = await recording.done;
      endRecording();
      if (made)
        offerClip(made.blob, made.seconds, chosen);
      else
        say('Stopped before the clip had a frame: nothing was kept.');
    } catch (error) {
      endRecording();
      fail('The clip could not be made: ' + (error.message || error) + '.');
    }
  });

  // --- full screen, ended as the saver is: a key, a click, the pointer moved
  let since = 0, from = null;
  $('fullscreen').addEventListener('click', async () => {
    try {
      await document.documentElement.requestFullscreen();
    } catch {
      fail('full screen is not allowed here');
    }
  });
  document.addEventListener('fullscreenchange', () => {
    since = performance.now();
    from = null;
    // Ended: the focus back on the button that started it.
    if (!document.fullscreenElement)
      $('fullscreen').focus();
  });
  function end() {
    if (document.fullscreenElement)
      document.exitFullscreen();
  }
  addEventListener('keydown', (event) => {
    if (document.fullscreenElement) {
      event.preventDefault();
      end();
    }
  });
  addEventListener('mousedown', end);
  addEventListener('pointermove', (event) => {
    // The switch itself moves things under the pointer: give it a moment.
    if (!document.fullscreenElement || performance.now() - since < 500)
      return;
    if (!from)
      from = {x: event.screenX, y: event.screenY};
    else if (Math.abs(event.screenX - from.x) + Math.abs(event.screenY - from.y) > 8)
      end();
  });

  keepOffline({
    ready: () => say('A new version of the page is ready: it shows when you reload the page.'),
    busy: () => document.body.classList.contains('recording'),
  });
}

// A snapshot refused, in the visitor's words: what happened and what to do.
function snapshotRefusal(error) {
  switch (error && error.name) {
    case 'NotAllowedError':
    case 'AbortError':
      return 'The screen was not shared, so no snapshot was taken. Press Screen again and choose a screen to share.';
    case 'NotFoundError':
      return 'There is no screen this browser can share here. Use File… to pick a picture instead.';
    case 'NotReadableError':
      return 'The screen could not be read (another program may hold it). Try again, or use File… instead.';
    default:
      return 'No snapshot could be taken. Try again, or use File… to pick a picture instead.';
  }
}
