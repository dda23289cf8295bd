// SPDX-License-Identifier: MIT
// The system's Chromium, as every tool of the page starts it: headless and
// quiet, sandboxed unless run as root (where the sandbox refuses to start).
import puppeteer from 'puppeteer-core';
import path from 'node:path';
import {browserEnv, browserFolder, removeWithBrowser} from './browser-folder.mjs';

export const CHROMIUM = process.env.QK_CHROMIUM || '/usr/bin/chromium';

// What a user whose Chromium cannot start its sandbox needs to hear, in
// place of the browser's own page of output.
export const NO_SANDBOX = "Chromium's sandbox cannot start for this user (no user namespaces and no setuid"
  + ' helper): install chromium-sandbox (sudo apt-get install chromium-sandbox), or allow unprivileged user'
  + ' namespaces (sudo sysctl -w kernel.unprivileged_userns_clone=1; under AppArmor also'
  + ' kernel.apparmor_restrict_unprivileged_userns=0)';

// options.downloads is set up by the caller over the protocol.
export async function launchChromium(extraArgs, {downloads, ...options} = {}) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--mute-audio', ...extraArgs];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const folder = browserFolder();
  try {
    return removeWithBrowser(await puppeteer.launch({executablePath: CHROMIUM, headless: true, args,
      userDataDir: path.join(folder, 'profile'), env: browserEnv(folder), ...options}), folder);
  } catch (error) {
    if (/No usable sandbox/.test(String(error && error.message)))
      throw new Error(NO_SANDBOX);
    throw error;
  }
}
