// SPDX-License-Identifier: MIT
// The page's side of the saver: the canvas, the controls, the clock.
// index.html?screen=testcard&size=WxH&frames=N&bare=1 draws exactly N frames
// as fast as it can and then says "done N" in the title; amplitude=,
// frequency= and pause= set the settings.
'use strict';

(async function () {
  const params = new URLSearchParams(location.search);
  const contract = params.has('frames');
  const $ = (id) => document.getElementById(id);
  const canvas = $('wave');
  const context = canvas.getContext('2d');
  const message = $('message');
  const STORE = 'qk-quaver-settings';
  const ABSENT = -2147483648;

  function fail(text) {
    message.textContent = text;
    if (contract)
      document.title = 'error: ' + text;
    console.error('QK Quaver: ' + text);
  }

  let module;
  try {
    module = await createQuaver();
  } catch (error) {
    fail('the saver could not be loaded: ' + error);
    return;
  }
  const heap = () => module.HEAPU8;

  function withString(text, use) {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    try {
      module.stringToUTF8(text, at, size);
      return use(at);
    } finally {
      module._free(at);
    }
  }

  // --- settings: the query's in contract mode, else those kept in the browser
  function readSettings() {
    const settings = {};
    if (contract) {
      for (const name of ['amplitude', 'frequency', 'pause']) {
        if (params.has(name))
          settings[name] = parseInt(params.get(name), 10);
      }
      return settings;
    }
    try {
      const kept = JSON.parse(localStorage.getItem(STORE) || '{}');
      for (const [name, value] of Object.entries(kept)) {
        if (Number.isInteger(value))
          settings[name] = value;
      }
    } catch (error) {
      // Unreadable: the add-on's defaults.
    }
    return settings;
  }
  let settings = readSettings();

  function keepSettings() {
    if (contract)
      return;
    try {
      localStorage.setItem(STORE, JSON.stringify(settings));
    } catch (error) {
      // Storage may be off; the settings then last as long as the page.
    }
  }

  // --- a run on a screen: the test card, or a picture scaled to fill the size
  let picture = null;  // an ImageBitmap, or null for the test card
  let width = 0, height = 0, drawn = 0;

  // False when it cannot start; a run refused for its size leaves the one
  // before it running.
  function start(w, h) {
    w = Math.max(1, Math.min(16384, w | 0));
    h = Math.max(1, Math.min(16384, h | 0));
    let which = 0;
    if (picture) {
      const scratch = document.createElement('canvas');
      scratch.width = w;
      scratch.height = h;
      const draw = scratch.getContext('2d');
      const scale = Math.max(w / picture.width, h / picture.height);
      const pw = picture.width * scale, ph = picture.height * scale;
      draw.drawImage(picture, (w - pw) / 2, (h - ph) / 2, pw, ph);
      const at = module._qk_picture(w, h);
      if (!at) {
        fail(module.UTF8ToString(module._qk_error()));
        return false;
      }
      heap().set(draw.getImageData(0, 0, w, h).data, at);
      which = 1;
    }
    const value = (name) => (name in settings ? settings[name] : ABSENT);
    const status = module._qk_start(which, w, h, value('amplitude'),
      value('frequency'), value('pause'));
    if (status !== 0) {
      fail(module.UTF8ToString(module._qk_error()));
      return false;
    }
    width = w;
    height = h;
    canvas.width = width;
    canvas.height = height;
    drawn = 0;
    buildSliders();
    return true;
  }

  function drawFrame() {
    module._qk_draw();
    drawn++;
  }

  // The frame's pixels straight from the module's memory, without a copy;
  // made again when the memory or the frame's place in it changes.
  let shown = null;
  function show() {
    const at = module._qk_rgba();
    if (!at)
      return;
    if (!shown || shown.at !== at || shown.buffer !== heap().buffer || shown.width !== width
      || shown.height !== height) {
      const bytes = new Uint8ClampedArray(heap().buffer, at, width * height * 4);
      shown = {at, buffer: heap().buffer, width, height, image: new ImageData(bytes, width, height)};
    }
    context.putImageData(shown.image, 0, 0);
  }

  // --- the panel's sliders, named, labelled and ranged as the panel has them
  function buildSliders() {
    const box = $('sliders');
    box.textContent = '';
    const lines = module.UTF8ToString(module._qk_controls()).split('\n').filter(Boolean);
    for (const line of lines) {
      const [name, label, min, max, value] = line.split('\t');
      const row = document.createElement('label');
      const text = document.createElement('span');
      const slider = document.createElement('input');
      slider.type = 'range';
      slider.name = name;
      slider.id = 'slider-' + name;
      slider.min = min;
      slider.max = max;
      slider.value = value;
      text.textContent = label + ' ' + value;
      slider.addEventListener('input', () => {
        const taken = withString(name, (at) => module._qk_move(at, parseInt(slider.value, 10)));
        text.textContent = label + ' ' + taken;
        settings[name] = taken;
        keepSettings();
      });
      row.append(text, slider);
      box.append(row);
    }
  }

  // --- contract mode: N frames at once, then the canvas alone
  if (contract) {
    document.body.classList.add('bare');
    const size = /^(\d+)x(\d+)$/.exec(params.get('size') || '1280x720');
    const frames = parseInt(params.get('frames'), 10);
    const inRange = (n) => n >= 1 && n <= 16384;
    if (!size || !inRange(Number(size[1])) || !inRange(Number(size[2])))
      return fail('size must be WxH, 1 to 16384 each way');
    if (!/^\d+$/.test(params.get('frames')))
      return fail('frames must be a count');
    if (params.get('screen') && params.get('screen') !== 'testcard')
      return fail('the page draws on screen=testcard only');
    if (!start(parseInt(size[1], 10), parseInt(size[2], 10)))
      return;
    // More frames on request: the tests move a slider in between.
    window.quaver = {
      draw(count) {
        for (let i = 0; i < count; i++)
          drawFrame();
        show();
        document.title = 'done ' + drawn;
      },
      // For the benchmark: milliseconds per Draw, the median of the blocks;
      // and per whole frame of the page (Draw, the pixels to RGBA, the
      // canvas), over as many frames.
      time(blocks, perBlock) {
        const msPerDraw = module._qk_time(blocks, perBlock);
        const start = performance.now();
        for (let i = 0; i < blocks * perBlock; i++) {
          drawFrame();
          show();
        }
        const msPerFrame = (performance.now() - start) / (blocks * perBlock);
        return {msPerDraw, msPerFrame, width, height};
      },
    };
    window.quaver.draw(frames);
    return;
  }

  // --- the clock: one Draw per tick, on the frames the browser paints,
  // each due at a fixed time from the start so that nothing drifts
  let origin = 0;
  function restart(w, h) {
    if (!start(w, h))
      return false;
    origin = performance.now();
    drawFrame();
    show();
    return true;
  }
  let density = devicePixelRatio;
  function animate(now) {
    // The window moved to a display of another density, or was zoomed.
    if (devicePixelRatio !== density) {
      density = devicePixelRatio;
      fitWindow();
    }
    const tick = module._qk_tick() / 1000 || 10;
    let due = Math.floor((now - origin) / tick) + 1;
    // Back after a pause (a hidden tab): carry on from here, not in a burst.
    if (due - drawn > 5) {
      origin = now - drawn * tick;
      due = drawn + 1;
    }
    if (due > drawn) {
      while (drawn < due)
        drawFrame();
      show();
    }
    requestAnimationFrame(animate);
  }

  // The run is at the window's size in device pixels, so that a dense
  // display shows the wave's own pixels rather than the browser's scaling.
  function fitWindow() {
    const ratio = devicePixelRatio || 1;
    canvas.style.width = innerWidth + 'px';
    canvas.style.height = innerHeight + 'px';
    return restart(Math.round(innerWidth * ratio), Math.round(innerHeight * ratio));
  }
  fitWindow();
  requestAnimationFrame(animate);
  // What the tests look at: the frames drawn since the run started, and
  // what the saver keeps of a setting.
  window.quaver = {
    frames: () => drawn,
    elapsed: () => performance.now() - origin,
    tick: () => module._qk_tick() / 1000,
    saved: (name) => withString(name, (at) => module._qk_saved(at)),
    // The module itself, so that a test can use up its memory.
    module,
  };
  let resizing = 0;
  addEventListener('resize', () => {
    clearTimeout(resizing);
    resizing = setTimeout(fitWindow, 150);
  });

  // --- the main screen: a picture picked or dropped, a snapshot, the card
  async function usePicture(source) {
    const before = picture;
    try {
      picture = await createImageBitmap(source);
      message.textContent = '';
      // Refused (too large for the memory left): the run before it goes on.
      if (!fitWindow())
        picture = before;
    } catch (error) {
      fail('that picture cannot be read (PNG or JPEG)');
    }
  }
  $('pick').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file)
      usePicture(file);
  });
  $('testcard').addEventListener('click', () => {
    picture = null;
    fitWindow();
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
      usePicture(file);
    else
      fail('drop a PNG or JPEG picture');
  });
  if (navigator.mediaDevices && navigator.mediaDevices.getDisplayMedia) {
    $('snapshot').hidden = false;
    $('snapshot').addEventListener('click', async () => {
      let stream;
      try {
        stream = await navigator.mediaDevices.getDisplayMedia({video: true, audio: false});
        const video = document.createElement('video');
        video.muted = true;
        video.srcObject = stream;
        await video.play();
        await new Promise((done) => requestAnimationFrame(done));
        await usePicture(video);
      } catch (error) {
        fail('no snapshot: ' + (error.message || error));
      } finally {
        if (stream)
          stream.getTracks().forEach((track) => track.stop());
      }
    });
  }

  // --- credits: the panel's own first page
  $('show-credits').addEventListener('click', () => {
    const at = module._qk_credits();
    if (!at)
      return;
    const w = module._qk_credits_width(), h = module._qk_credits_height();
    const shown = $('credits-canvas');
    shown.width = w;
    shown.height = h;
    const bytes = new Uint8ClampedArray(heap().buffer, at, w * h * 4);
    shown.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(bytes), w, h), 0, 0);
    $('credits').classList.add('shown');
  });
  $('credits').addEventListener('click', () => $('credits').classList.remove('shown'));
  $('toggle').addEventListener('click', () => $('controls').classList.toggle('hidden'));

  // --- full screen, ended as the saver is: a key, a click, the pointer moved
  let since = 0, from = null;
  $('fullscreen').addEventListener('click', async () => {
    try {
      await document.documentElement.requestFullscreen();
    } catch (error) {
      fail('full screen is not allowed here');
    }
  });
  document.addEventListener('fullscreenchange', () => {
    since = performance.now();
    from = null;
    document.body.style.cursor = document.fullscreenElement ? 'none' : '';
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

  if ('serviceWorker' in navigator)
    navigator.serviceWorker.register('offline.js').catch(() => {});
})();
