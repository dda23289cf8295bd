// SPDX-License-Identifier: MIT
// The picture decoded and scaled off the page's thread, so that a huge one
// leaves the tab answering: a file is checked whole (a PNG to its end chunk,
// a JPEG to its end marker: a browser shows a file cut short as far as it
// goes, or white), decoded and kept; then each run asks for it at its size,
// filled (cropped) or fitted (its aspect kept, on black), as RGBA bytes.
// A picture opened is a candidate until the page keeps it (its run could
// start) or drops it (the run before it goes on).
let picture = null, candidate = null;

// Whether the bytes are a whole PNG or JPEG file, by their last bytes.
function whole(bytes) {
  const tail = bytes.subarray(Math.max(0, bytes.length - 64));
  const find = (pattern) => {
    for (let i = tail.length - pattern.length; i >= 0; i--) {
      if (pattern.every((b, j) => tail[i + j] === b))
        return true;
    }
    return false;
  };
  if (bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47)
    return find([0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]);
  if (bytes[0] === 0xff && bytes[1] === 0xd8)
    return find([0xff, 0xd9]);
  return true;
}

// The picture decoded: by WebCodecs' image decoder where the browser has
// it for the type (Firefox's createImageBitmap holds its page's thread for a
// large picture, even from a worker), else by createImageBitmap.
async function decode(bytes, type) {
  if (typeof ImageDecoder === 'function' && type && await ImageDecoder.isTypeSupported(type)) {
    const decoder = new ImageDecoder({data: bytes, type});
    try {
      const {image} = await decoder.decode();
      try {
        return await createImageBitmap(image);
      } finally {
        image.close();
      }
    } finally {
      decoder.close();
    }
  }
  return createImageBitmap(new Blob([bytes], {type}));
}

async function open({file, bitmap}) {
  candidate?.close();
  candidate = null;
  if (bitmap) {
    candidate = bitmap;
    return {width: bitmap.width, height: bitmap.height};
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (!whole(bytes))
    return {refused: 'cut short'};
  let decoded;
  try {
    decoded = await decode(bytes, file.type);
  } catch {
    return {refused: 'unreadable'};
  }
  candidate = decoded;
  return {width: decoded.width, height: decoded.height};
}

function render({width, height, fit, fresh}) {
  const shown = fresh ? candidate : picture;
  const canvas = new OffscreenCanvas(width, height);
  const draw = canvas.getContext('2d', {willReadFrequently: true});
  draw.fillStyle = '#000';
  draw.fillRect(0, 0, width, height);
  const scale = (fit === 'fit' ? Math.min : Math.max)(width / shown.width, height / shown.height);
  const w = shown.width * scale, h = shown.height * scale;
  draw.drawImage(shown, (width - w) / 2, (height - h) / 2, w, h);
  return draw.getImageData(0, 0, width, height).data;
}

self.addEventListener('message', async ({data}) => {
  try {
    if (data.open) {
      self.postMessage({id: data.id, ...(await open(data.open))});
    } else if (data.keep !== undefined) {
      if (data.keep && candidate) {
        picture?.close();
        picture = candidate;
      } else {
        candidate?.close();
      }
      candidate = null;
      self.postMessage({id: data.id});
    } else if (data.render) {
      const pixels = render(data.render);
      self.postMessage({id: data.id, pixels}, [pixels.buffer]);
    }
  } catch (error) {
    self.postMessage({id: data.id, refused: 'unreadable', detail: String(error)});
  }
});
