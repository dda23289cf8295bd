// SPDX-License-Identifier: MIT
// The Record button. Where the browser has WebCodecs the clip is made frame
// by frame, every frame at its tick's time however busy the machine (and
// faster than real time where it can), by clip.js, loaded only then. Where
// it has not, the browser's own recorder takes the canvas in real time, and
// the file is written again afterwards with its length and index.

// The formats this browser can make, best first: {label, extension,
// frames} (frames: made frame by frame, else recorded in real time).
export async function clipFormats() {
  if (typeof VideoEncoder === 'function' && typeof VideoFrame === 'function') {
    const formats = [];
    const can = async (codec) => {
      try {
        const answer = await VideoEncoder.isConfigSupported({codec, width: 1280, height: 720,
          bitrate: 4e6, framerate: 100});
        return answer.supported;
      } catch {
        return false;
      }
    };
    if (await can('avc1.42001f'))
      formats.push({label: 'MP4', extension: 'mp4', frames: true});
    if (await can('vp09.00.10.08') || await can('vp8'))
      formats.push({label: 'WebM', extension: 'webm', frames: true});
    if (formats.length > 0)
      return formats;
  }
  if (typeof MediaRecorder === 'undefined' || !HTMLCanvasElement.prototype.captureStream)
    return [];
  const kinds = [
    {label: 'WebM', extension: 'webm', types: ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']},
    {label: 'MP4', extension: 'mp4', types: ['video/mp4;codecs=avc1.640028', 'video/mp4;codecs=avc1', 'video/mp4']},
  ];
  const formats = [];
  for (const kind of kinds) {
    const type = kind.types.find((t) => MediaRecorder.isTypeSupported(t));
    if (type)
      formats.push({label: kind.label, extension: kind.extension, type, frames: false});
  }
  return formats;
}

// Makes a clip of seconds from the running saver, frame by frame. page:
// {saver, drawFrame, show}; report(made, total) as it goes. Resolves to
// {blob, seconds} (what was made when stopped early, or null for nothing).
async function makeFrames(page, format, seconds, report, stopped) {
  const clip = await import('./clip.js');
  const {saver} = page;
  const tick = saver.tick() / 1000;
  const encodable = await clip.encodableFormats(saver.width, saver.height, Math.round(1 / tick));
  const chosen = encodable.find((f) => f.extension === format.extension);
  if (!chosen) {
    throw new Error(`this browser cannot encode ${format.label} at ${saver.width}x${saver.height}: `
      + 'choose another format or make the window smaller');
  }
  const maker = await clip.startClip(chosen, saver.width, saver.height, tick);
  const total = Math.round(seconds / tick);
  let shown = 0;
  try {
    while (maker.frames < total && !stopped()) {
      page.drawFrame();
      await maker.add(saver.frame(), saver.frameStride(), saver.frameFormat);
      const now = performance.now();
      if (now - shown > 40) {
        shown = now;
        page.show();
        report(maker.frames, total);
        // The encoder may take frames as fast as they come, its promises
        // settling at once: give the page's events (Stop) their turn.
        await new Promise((next) => setTimeout(next, 0));
      }
    }
  } catch (error) {
    await maker.cancel().catch(() => {});
    throw error;
  }
  if (maker.frames === 0) {
    await maker.cancel().catch(() => {});
    return null;
  }
  page.show();
  return {blob: await maker.finish(), seconds: maker.frames * tick};
}

// The browser's own recorder on the canvas's stream, in real time.
function recordStream(canvas, format, seconds, report, stopped) {
  return new Promise((done, failed) => {
    const stream = canvas.captureStream();
    const pixels = canvas.width * canvas.height;
    const recorder = new MediaRecorder(stream, {mimeType: format.type,
      videoBitsPerSecond: Math.round(Math.min(40e6, Math.max(2.5e6, pixels * 4)))});
    const chunks = [];
    let began = 0, ended = 0, timer = 0;
    recorder.addEventListener('dataavailable', (event) => {
      if (event.data.size > 0)
        chunks.push(event.data);
    });
    const stop = () => {
      clearInterval(timer);
      if (recorder.state !== 'inactive') {
        ended = performance.now();
        recorder.stop();
      }
    };
    // Its length counts from when the recorder has started, which a busy
    // machine delays.
    recorder.addEventListener('start', () => {
      began = performance.now();
      timer = setInterval(() => {
        const made = (performance.now() - began) / 1000;
        report(Math.min(made, seconds), seconds);
        if (made >= seconds || stopped())
          stop();
      }, 100);
    });
    recorder.addEventListener('error', (event) => {
      clearInterval(timer);
      stream.getTracks().forEach((track) => track.stop());
      failed(new Error(event.error ? event.error.message : 'the recorder failed'));
    });
    recorder.addEventListener('stop', async () => {
      stream.getTracks().forEach((track) => track.stop());
      const length = ((ended || performance.now()) - began) / 1000;
      const raw = new Blob(chunks, {type: format.type.split(';')[0]});
      if (raw.size === 0) {
        done(null);
        return;
      }
      const {withIndex} = await import('./remux.js');
      done({blob: await withIndex(raw, format.extension), seconds: length});
    });
    recorder.start(1000);
  });
}

// Records a clip of seconds in format; onProgress(fraction made) as it goes.
// Returns {stop, done}: done resolves to {blob, seconds}, or null when it
// was stopped before anything was made.
export function recordClip(canvas, page, format, seconds, onProgress) {
  let stopped = false;
  const stop = () => { stopped = true; };
  const done = format.frames
    ? makeFrames(page, format, seconds, (made, total) => onProgress(made / total), () => stopped)
    : recordStream(canvas, format, seconds, (made, total) => onProgress(made / total), () => stopped);
  return {stop, done};
}

// The button's words while a clip is made: what is made of it so far.
export function progressLabel(fraction, seconds) {
  const made = Math.min(seconds, fraction * seconds);
  return `Stop (${made.toFixed(1)} of ${seconds} s)`;
}
