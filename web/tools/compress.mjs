// SPDX-License-Identifier: MIT
// Writes each of the page's files compressed once, beside it, for a server
// that sends a browser the form it accepts: FILE.br (Brotli, best) and
// FILE.gz (gzip, best), each through a temporary file, so that a server
// never sends half of one.
//
//   node compress.mjs DIR FILE...
import {brotliCompressSync, constants, gzipSync} from 'node:zlib';
import {readFileSync, renameSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [dir, ...files] = process.argv.slice(2);
if (!dir || files.length === 0) {
  console.error('usage: node compress.mjs DIR FILE...');
  process.exit(2);
}
for (const file of files) {
  const path = join(dir, file);
  const body = readFileSync(path);
  const forms = {
    br: brotliCompressSync(body, {params: {[constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: body.length}}),
    gz: gzipSync(body, {level: 9}),
  };
  for (const [suffix, packed] of Object.entries(forms)) {
    writeFileSync(`${path}.${suffix}.tmp`, packed);
    renameSync(`${path}.${suffix}.tmp`, `${path}.${suffix}`);
  }
}
