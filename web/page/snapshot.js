// SPDX-License-Identifier: MIT
// A snapshot of the screen through the browser's screen sharing. The shared
// video starts while the browser's own share dialog is still on the screen,
// fading out: the frame taken is one that came after it closed, once
// several new frames have arrived and the screen has been still for a
// moment (a still screen sends no new frames), or at the latest after a
// couple of seconds of a screen that keeps moving.

const AT_LEAST_FRAMES = 4;
const AT_LEAST_MS = 500;
const QUIET_MS = 250;
const AT_MOST_MS = 2000;

function settled(video) {
  return new Promise((done) => {
    const begun = performance.now();
    let frames = 0, last = begun;
    const watch = typeof video.requestVideoFrameCallback === 'function';
    if (watch) {
      const onFrame = () => {
        frames++;
        last = performance.now();
        video.requestVideoFrameCallback(onFrame);
      };
      video.requestVideoFrameCallback(onFrame);
    }
    const check = () => {
      const now = performance.now();
      const still = watch ? frames >= AT_LEAST_FRAMES && now - last >= QUIET_MS : false;
      if ((still && now - begun >= AT_LEAST_MS) || now - begun >= AT_MOST_MS)
        done();
      else
        setTimeout(check, 50);
    };
    check();
  });
}

// An ImageBitmap of the screen the visitor chose; throws when refused.
// The page hides itself meanwhile (and asks the browser to leave its own
// tab out of the choice), so that it never shows in its own snapshot.
export async function takeSnapshot() {
  document.body.classList.add('capturing');
  let stream;
  try {
    stream = await navigator.mediaDevices.getDisplayMedia({video: true, audio: false,
      selfBrowserSurface: 'exclude', surfaceSwitching: 'exclude', monitorTypeSurfaces: 'include'});
  } catch (error) {
    document.body.classList.remove('capturing');
    throw error;
  }
  try {
    const video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    await video.play();
    await settled(video);
    return await createImageBitmap(video);
  } finally {
    stream.getTracks().forEach((track) => track.stop());
    document.body.classList.remove('capturing');
  }
}
