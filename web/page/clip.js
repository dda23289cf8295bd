// SPDX-License-Identifier: MIT
// A clip of the wave made frame by frame: each frame the saver draws is
// encoded by the browser's own encoder (WebCodecs) at its tick's time and
// written by mediabunny's muxer: MP4 (H.264) with its index before the data,
// or WebM (VP9, else VP8) with its length and cues, so that every player can
// seek in it. Loaded only when a clip is recorded.
import {
  BufferTarget, Mp4OutputFormat, Output, VideoSample, VideoSampleSource, WebMOutputFormat, canEncodeVideo,
} from 'mediabunny';

// About 4 bits a pixel a second, as the recorder before: 2.5 to 40 Mbit/s.
export function bitrateFor(width, height) {
  return Math.round(Math.min(40e6, Math.max(2.5e6, width * height * 4)));
}

// The formats this browser can encode at width x height and the given
// rate: [{label, extension, codec}], MP4 first.
export async function encodableFormats(width, height, frameRate) {
  const options = {width, height, bitrate: bitrateFor(width, height), frameRate};
  const found = [];
  const first = async (codecs) => {
    for (const codec of codecs) {
      if (await canEncodeVideo(codec, options).catch(() => false))
        return codec;
    }
    return null;
  };
  const avc = await first(['avc']);
  if (avc)
    found.push({label: 'MP4', extension: 'mp4', codec: avc, type: 'video/mp4'});
  const vp = await first(['vp9', 'vp8']);
  if (vp)
    found.push({label: 'WebM', extension: 'webm', codec: vp, type: 'video/webm'});
  return found;
}

// A clip being made: add() each frame's pixels (four bytes a pixel in the
// order pixelFormat names, 'BGRX' or 'RGBX', rows stride bytes apart), awaiting
// each so that the encoder sets the pace; finish() gives the file as a Blob.
export async function startClip(format, width, height, tickSeconds) {
  const output = new Output({
    format: format.extension === 'mp4' ? new Mp4OutputFormat({fastStart: 'in-memory'})
      : new WebMOutputFormat(),
    target: new BufferTarget(),
  });
  const source = new VideoSampleSource({codec: format.codec, bitrate: bitrateFor(width, height),
    keyFrameInterval: 1, sizeChangeBehavior: 'deny'});
  output.addVideoTrack(source, {frameRate: Math.round(1 / tickSeconds)});
  await output.start();
  let frames = 0;
  return {
    get frames() { return frames; },
    async add(pixels, stride, pixelFormat) {
      // The sample copies the pixels: the saver may draw the next frame over
      // them at once.
      const sample = new VideoSample(pixels, {format: pixelFormat, codedWidth: width, codedHeight: height,
        timestamp: frames * tickSeconds, duration: tickSeconds,
        layout: [{offset: 0, stride}]});
      try {
        await source.add(sample);
      } finally {
        sample.close();
      }
      frames++;
    },
    async finish() {
      source.close();
      await output.finalize();
      return new Blob([output.target.buffer], {type: format.type});
    },
    async cancel() {
      await output.cancel();
    },
  };
}
