// SPDX-License-Identifier: MIT
// A folder of its own for each browser a tool starts: its profile, and the
// home, caches, downloads and temporary files it would otherwise leave in
// the user's home folder and the system's temporary folder (crash reports,
// shader caches, a new profile a run). Removed once the browser is gone, and
// when the tool ends.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const folders = new Set();
function remove(folder) {
  try {
    fs.rmSync(folder, {recursive: true, force: true, maxRetries: 5});
  } catch {
    // Still being written: the tool's end tries again.
    return;
  }
  folders.delete(folder);
}

process.on('exit', () => {
  for (const folder of [...folders])
    remove(folder);
});

export function browserFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'qk-browser-'));
  for (const part of ['profile', 'home', 'config', 'cache', 'tmp'])
    fs.mkdirSync(path.join(folder, part));
  folders.add(folder);
  return folder;
}

// The browser's environment: everything of the tool's, but where it keeps
// its own files.
export function browserEnv(folder) {
  return {
    ...process.env,
    HOME: path.join(folder, 'home'),
    XDG_CONFIG_HOME: path.join(folder, 'config'),
    XDG_CACHE_HOME: path.join(folder, 'cache'),
    TMPDIR: path.join(folder, 'tmp'),
  };
}

// Removes the folder once the browser's process has ended (it writes its
// profile on its way out, after the connection is gone).
export function removeWithBrowser(browser, folder) {
  const child = browser.process();
  if (child && child.exitCode === null && child.signalCode === null)
    child.once('exit', () => remove(folder));
  else
    browser.once('disconnected', () => remove(folder));
  return browser;
}
