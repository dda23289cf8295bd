// SPDX-License-Identifier: MIT
// The browser's own recorder writes no length and, in some browsers, no
// index, so that players cannot seek in its clip: the clip is written again
// here by mediabunny as a whole file. Loaded only where the page falls back
// on that recorder.
import {BlobSource, BufferTarget, Conversion, Input, MP4, Mp4OutputFormat, Output, WEBM, WebMOutputFormat}
  from 'mediabunny';

// A recording from the browser's own recorder (which writes no length and,
// in some browsers, no index) written again as a whole file, with its
// length and cues; the recording as it came when that cannot be done.
export async function withIndex(blob, extension) {
  try {
    const input = new Input({source: new BlobSource(blob), formats: [WEBM, MP4]});
    const output = new Output({
      format: extension === 'mp4' ? new Mp4OutputFormat({fastStart: 'in-memory'}) : new WebMOutputFormat(),
      target: new BufferTarget(),
    });
    const conversion = await Conversion.init({input, output});
    if (!conversion.isValid)
      return blob;
    await conversion.execute();
    return new Blob([output.target.buffer], {type: blob.type});
  } catch {
    return blob;
  }
}
