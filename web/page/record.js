// SPDX-License-Identifier: MIT
// A clip of the canvas as the visitor sees it: the browser's own recorder
// on the canvas's stream, WebM, or MP4 where the browser records it.

// The first type the browser records of each kind, best first.
const KINDS = [
  {label: 'WebM', extension: 'webm',
    types: ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']},
  {label: 'MP4', extension: 'mp4',
    types: ['video/mp4;codecs=avc1.640028', 'video/mp4;codecs=avc1', 'video/mp4']},
];

export function recordingFormats() {
  if (typeof MediaRecorder === 'undefined' || !HTMLCanvasElement.prototype.captureStream)
    return [];
  const formats = [];
  for (const kind of KINDS) {
    const type = kind.types.find((t) => MediaRecorder.isTypeSupported(t));
    if (type)
      formats.push({label: kind.label, extension: kind.extension, type});
  }
  return formats;
}

// --- WebM: the recorder streams its file and never goes back to write the
// length, so players cannot show it or seek. It goes into the segment's
// information here once the clip is whole.
const EBML = 0x1a45dfa3, SEGMENT = 0x18538067, INFO = 0x1549a966, SEEK_HEAD = 0x114d9b74;
const DURATION = 0x4489, TIMECODE_SCALE = 0x2ad7b1;

// A variable-length number at bytes[at]: {value, length, unknown}, or null.
function vint(bytes, at, isId) {
  if (at >= bytes.length)
    return null;
  const first = bytes[at];
  let length = 1, mask = 0x80;
  while (length <= 8 && !(first & mask)) {
    length++;
    mask >>= 1;
  }
  if (length > 8 || at + length > bytes.length)
    return null;
  let value = isId ? first : first & (mask - 1), all = value === mask - 1;
  for (let i = 1; i < length; i++) {
    value = value * 256 + bytes[at + i];
    all = all && bytes[at + i] === 0xff;
  }
  return {value, length, unknown: !isId && all};
}

// The element at bytes[at]: {id, start (of its data), end}, or null.
function element(bytes, at) {
  const id = vint(bytes, at, true);
  const size = id && vint(bytes, at + id.length, false);
  if (!size)
    return null;
  const start = at + id.length + size.length;
  return {id: id.value, start, end: size.unknown ? bytes.length : start + size.value,
    unknownSize: size.unknown};
}

function sizeBytes(value) {
  // Eight bytes: 0x01 then the value in seven.
  const out = [0x01];
  for (let shift = 6; shift >= 0; shift--)
    out.push(Math.floor(value / 2 ** (8 * shift)) & 0xff);
  return out;
}

export function withDuration(buffer, milliseconds) {
  const bytes = new Uint8Array(buffer);
  const header = element(bytes, 0);
  if (!header || header.id !== EBML)
    return buffer;
  const segment = element(bytes, header.end);
  if (!segment || segment.id !== SEGMENT || !segment.unknownSize)
    return buffer;
  for (let at = segment.start; at < bytes.length;) {
    const child = element(bytes, at);
    if (!child || child.id === SEEK_HEAD)
      return buffer;  // positions would move: leave the file as it came
    if (child.id !== INFO) {
      if (child.unknownSize)
        return buffer;
      at = child.end;
      continue;
    }
    let scale = 1e6;
    for (let inner = child.start; inner < child.end;) {
      const field = element(bytes, inner);
      if (!field || field.end > child.end)
        return buffer;
      if (field.id === DURATION)
        return buffer;
      if (field.id === TIMECODE_SCALE) {
        scale = 0;
        for (let i = field.start; i < field.end; i++)
          scale = scale * 256 + bytes[i];
      }
      inner = field.end;
    }
    const duration = new DataView(new ArrayBuffer(8));
    duration.setFloat64(0, milliseconds * 1e6 / (scale || 1e6));
    const added = [0x44, 0x89, 0x88, ...new Uint8Array(duration.buffer)];
    const content = child.end - child.start;
    const info = [0x15, 0x49, 0xa9, 0x66, ...sizeBytes(content + added.length)];
    return new Blob([bytes.subarray(0, at), new Uint8Array(info),
      bytes.subarray(child.start, child.end), new Uint8Array(added),
      bytes.subarray(child.end)]).arrayBuffer();
  }
  return buffer;
}

// Records the canvas for the given seconds (or until stop()). onDone gets
// the clip's Blob and its length in seconds; onFailed an Error.
export function recordCanvas(canvas, format, seconds, {onDone, onFailed}) {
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
  // The clip's length counts from when the recorder has started, which a
  // busy machine delays: the time it is given counts from then too.
  recorder.addEventListener('start', () => {
    began = performance.now();
    timer = setTimeout(stop, seconds * 1000);
  });
  recorder.addEventListener('error', (event) => {
    clearTimeout(timer);
    stream.getTracks().forEach((track) => track.stop());
    onFailed(new Error(event.error ? event.error.message : 'the recorder failed'));
  });
  recorder.addEventListener('stop', async () => {
    stream.getTracks().forEach((track) => track.stop());
    const length = ((ended || performance.now()) - began) / 1000;
    const type = format.type.split(';')[0];
    let data = await new Blob(chunks, {type}).arrayBuffer();
    if (format.extension === 'webm')
      data = await withDuration(data, length * 1000);
    onDone(new Blob([data], {type}), length);
  });
  const stop = () => {
    clearTimeout(timer);
    if (recorder.state !== 'inactive') {
      ended = performance.now();
      recorder.stop();
    }
  };
  recorder.start(1000);
  return {stop};
}
