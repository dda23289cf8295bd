// SPDX-License-Identifier: MIT
// A first visit over a slow network, in headless Chromium with its network
// throttled (Firefox's remote protocol has no throttling): prints one JSON
// line with when the first wave frame was shown (from the start of the
// page's loading), the bytes on the wire and the requests until then, and
// each file with its size on the wire and its encoding.
//
//   node firstvisit.mjs --dist DIR [--kbit 1600] [--latency 150] [--runs N]
import {serve} from './serve.mjs';
import {launchChromium} from './chromium.mjs';

const WAIT_MS = 60000;

async function visit(base, kbit, latency) {
  const browser = await launchChromium([], {timeout: WAIT_MS, protocolTimeout: WAIT_MS,
    defaultViewport: {width: 1280, height: 720}});
  try {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', {cacheDisabled: true});
    const bytesPerSecond = (kbit * 1000) / 8;
    await session.send('Network.emulateNetworkConditions', {offline: false, latency,
      downloadThroughput: bytesPerSecond, uploadThroughput: bytesPerSecond});
    const files = new Map();
    session.on('Network.responseReceived', ({requestId, response}) => {
      files.set(requestId, {file: new URL(response.url).pathname.slice(1),
        encoding: response.headers['content-encoding'] || response.headers['Content-Encoding'] || null});
    });
    session.on('Network.loadingFinished', ({requestId, encodedDataLength}) => {
      const file = files.get(requestId);
      if (file)
        Object.assign(file, {bytes: encodedDataLength, at: Date.now()});
    });
    await page.goto(base, {timeout: WAIT_MS, waitUntil: 'domcontentloaded'});
    // (A page of before this measure: when its first frame was seen.)
    const firstFrameMs = Math.round(await page.evaluate((timeout) => new Promise((done, failed) => {
      const begun = Date.now();
      const look = () => {
        const q = window.quaver;
        if (q && q.firstFrameAt && q.firstFrameAt() > 0)
          done(q.firstFrameAt());
        else if (q && !q.firstFrameAt && q.frames() > 0)
          done(performance.now());
        else if (Date.now() - begun > timeout)
          failed(new Error('no first frame'));
        else
          requestAnimationFrame(look);
      };
      look();
    }), WAIT_MS));
    const done = [...files.values()].filter((f) => f.bytes !== undefined);
    return {firstFrameMs, bytes: done.reduce((sum, f) => sum + f.bytes, 0), requests: done.length,
      files: done.map(({file, bytes, encoding}) => ({file, bytes, encoding}))};
  } finally {
    await browser.close();
  }
}

async function main() {
  const argv = process.argv.slice(2);
  const o = {kbit: '1600', latency: '150', runs: '1'};
  for (let i = 0; i < argv.length; i += 2)
    o[argv[i].replace(/^--/, '')] = argv[i + 1];
  const deadline = setTimeout(() => {
    console.error('firstvisit.mjs: timed out');
    process.exit(3);
  }, 4 * WAIT_MS * Number(o.runs));
  const server = await serve(o.dist);
  try {
    const base = `http://127.0.0.1:${server.address().port}/index.html`;
    const runs = [];
    for (let i = 0; i < Number(o.runs); i++)
      runs.push(await visit(base, Number(o.kbit), Number(o.latency)));
    runs.sort((a, b) => a.firstFrameMs - b.firstFrameMs);
    // The median visit.
    console.log(JSON.stringify({...runs[runs.length >> 1], all: runs.map((r) => r.firstFrameMs)}));
  } finally {
    clearTimeout(deadline);
    server.close();
  }
}

main().catch((error) => {
  console.error(`firstvisit.mjs: ${error.message}`);
  process.exit(1);
});
