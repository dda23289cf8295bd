// SPDX-License-Identifier: MIT
// A plain static server for the built page: files with their types and the
// ordinary validators (Last-Modified, ETag, "304 Not Modified"), each sent
// in the compressed form the build made of it (FILE.br, FILE.gz) where the
// browser accepts that form, and nothing else (no special headers, no
// Cache-Control), on the loopback address only.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// The form of file to send for an Accept-Encoding header: its Brotli or
// gzip copy where the browser takes it and the copy is as new as the file.
const FORMS = [['br', 'br'], ['gzip', 'gz']];
async function compressedForm(file, info, accepted) {
  const takes = new Set(String(accepted || '').split(',').map((part) => {
    const [name, ...params] = part.trim().split(';');
    const zero = params.some((p) => /^\s*q\s*=\s*0(\.0*)?\s*$/.test(p));
    return zero ? '' : name.trim().toLowerCase();
  }));
  for (const [encoding, suffix] of FORMS) {
    if (!takes.has(encoding))
      continue;
    try {
      const packed = await stat(`${file}.${suffix}`);
      if (packed.mtimeMs >= info.mtimeMs)
        return {sent: `${file}.${suffix}`, encoding};
    } catch {
      // None made: the next form, or the file itself.
    }
  }
  return {sent: file, encoding: null};
}

// Starts serving root on 127.0.0.1:port (0: a free one); resolves to the
// server once it listens. A test may set server.hold to a function of the
// request giving how many milliseconds to wait before answering it
// (Infinity: accept it and never answer, as a stalled host does), and
// server.answer to a function giving a status to answer with in place of
// the file (0: the file), as a proxy in trouble or a half deploy does.
export function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    const hold = server.hold ? server.hold(request) : 0;
    if (hold === Infinity)
      return;
    if (hold > 0)
      await new Promise((done) => setTimeout(done, hold));
    const status = server.answer ? server.answer(request) : 0;
    if (status) {
      response.writeHead(status, {'Content-Type': 'text/html'}).end(`<h1>${status}</h1>`);
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/'))
      path += 'index.html';
    const file = normalize(join(base, path));
    // Nothing outside the folder, however the path is spelt.
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const info = await stat(file);
      const {sent, encoding} = await compressedForm(file, info, request.headers['accept-encoding']);
      const body = await readFile(sent);
      const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000).toUTCString();
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      const headers = {'Last-Modified': modified, ETag: tag, Vary: 'Accept-Encoding'};
      if (encoding)
        headers['Content-Encoding'] = encoding;
      if (request.headers['if-none-match'] === tag
        || (!request.headers['if-none-match'] && request.headers['if-modified-since'] === modified)) {
        response.writeHead(304, headers).end();
        return;
      }
      headers['Content-Type'] = TYPES[extname(file)] || 'application/octet-stream';
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

// node serve.mjs DIR [PORT] [--or-free]: serves until stopped; with
// --or-free, a busy PORT gives way to a free one, said on standard error.
if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const orFree = args.includes('--or-free');
  const [root = '.', port = '8000'] = args.filter((a) => a !== '--or-free');
  const listening = (server) =>
    console.log(`Serving ${resolve(root)} on http://localhost:${server.address().port}/`);
  const failed = (error, on) => {
    console.error(`serve.mjs: cannot serve on port ${on}: ${error.message}`);
    process.exit(1);
  };
  serve(root, Number(port)).then(listening, (error) => {
    if (!orFree || error.code !== 'EADDRINUSE')
      failed(error, port);
    serve(root, 0).then((server) => {
      console.error(`serve.mjs: port ${port} is busy; serving on port ${server.address().port} instead`);
      listening(server);
    }, (again) => failed(again, 'any'));
  });
}
