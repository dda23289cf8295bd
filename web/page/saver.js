// SPDX-License-Identifier: MIT
// The saver in the module: one run at a time on the test card or a picture,
// its frames shown on a canvas, the panel's sliders, the credits. Errors are
// thrown with the module's own reason.

// A setting the script leaves to the add-on's default.
const ABSENT = -2147483648;

export async function loadSaver() {
  const module = await createQuaver();
  const heap = () => module.HEAPU8;
  const reason = () => module.UTF8ToString(module._qk_error());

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

  let width = 0, height = 0, format = 'BGRX';
  // The frame's pixels straight from the module's memory, without a copy;
  // made again when the memory or the frame's place in it changes.
  let shown = null;

  return {
    module,
    get width() { return width; },
    get height() { return height; },

    // Whether a picture of w x h (and the run on it) fits in the memory
    // left; throws the reason when not. Asked before the picture is made.
    checkPicture(w, h) {
      if (!module._qk_picture(w, h))
        throw new Error(reason());
    },

    // Starts a run at w x h on the test card (pixels null) or on a picture
    // of that size (RGBA bytes), its frames' bytes in the order asked:
    // 'RGBX' (red first, as a canvas takes them: the frame then is the RGBA
    // bytes show() puts on the canvas, with no conversion) or 'BGRX' (blue
    // first, the saver's own). A run refused (too large for the memory left)
    // throws and leaves the one before it running.
    start(w, h, pixels, settings, order = 'BGRX') {
      w = Math.max(1, Math.min(16384, w | 0));
      h = Math.max(1, Math.min(16384, h | 0));
      if (pixels) {
        const at = module._qk_picture(w, h);
        if (!at)
          throw new Error(reason());
        heap().set(pixels, at);
      }
      const value = (name) => (name in settings ? settings[name] : ABSENT);
      if (module._qk_start(pixels ? 1 : 0, w, h, value('amplitude'), value('frequency'),
        value('pause'), order === 'RGBX' ? 1 : 0) !== 0)
        throw new Error(reason());
      width = w;
      height = h;
      format = order === 'RGBX' ? 'RGBX' : 'BGRX';
      shown = null;
    },

    // The saver stopped and started again on the same screen.
    restart() {
      if (module._qk_restart() !== 0)
        throw new Error(reason());
    },

    draw() {
      module._qk_draw();
    },

    show(context) {
      const at = module._qk_rgba();
      if (!at)
        return;
      if (!shown || shown.at !== at || shown.buffer !== heap().buffer) {
        // The module is built without threads, so its memory is a plain
        // buffer, which ImageData takes; a shared one it refuses.
        const bytes = new Uint8ClampedArray(heap().buffer, at, width * height * 4);
        shown = {at, buffer: heap().buffer, image: new ImageData(bytes, width, height)};
      }
      context.putImageData(shown.image, 0, 0);
    },

    // The last frame's own pixels in the module's memory, four bytes a
    // pixel in the order frameFormat names ('BGRX' or 'RGBX', the fourth
    // unused), and the bytes of a row.
    get frameFormat() { return format; },
    frame() {
      return new Uint8Array(heap().buffer, module._qk_frame(), module._qk_frame_stride() * height);
    },
    frameStride() {
      return module._qk_frame_stride();
    },
    // Whether the saver draws its frames straight into the view's pixels.
    drawsIntoView() {
      return module._qk_draws_into_view() === 1;
    },

    // The saver's tick in milliseconds.
    tick() {
      return module._qk_tick() / 1000 || 10;
    },

    // The panel's sliders: {name, label, min, max, value}.
    controls() {
      return module.UTF8ToString(module._qk_controls()).split('\n').filter(Boolean).map((line) => {
        const [name, label, min, max, value] = line.split('\t');
        return {name, label, min: Number(min), max: Number(max), value: Number(value)};
      });
    },

    // Moves a slider as a user would; the value it took, or null.
    move(name, value) {
      const taken = withString(name, (at) => module._qk_move(at, value));
      return taken === ABSENT ? null : taken;
    },

    saved(name) {
      return withString(name, (at) => module._qk_saved(at));
    },

    // The panel's credits page: {image, text}, or null.
    credits() {
      const at = module._qk_credits();
      const w = module._qk_credits_width(), h = module._qk_credits_height();
      if (!at || w < 1 || h < 1)
        return null;
      const bytes = new Uint8ClampedArray(heap().buffer, at, w * h * 4);
      return {image: new ImageData(new Uint8ClampedArray(bytes), w, h),
        text: module.UTF8ToString(module._qk_credits_text())};
    },

    // For the benchmark: milliseconds per Draw, the median of the blocks.
    timeDraws(blocks, perBlock) {
      return module._qk_time(blocks, perBlock);
    },
  };
}
