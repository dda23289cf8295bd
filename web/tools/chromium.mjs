// SPDX-License-Identifier: MIT
// The system's Chromium, as every tool of the page starts it: headless and
// quiet, sandboxed unless run as root (where the sandbox refuses to start).
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.QK_CHROMIUM || '/usr/bin/chromium';

export function launchChromium(extraArgs, options) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--mute-audio', ...extraArgs];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  return puppeteer.launch({executablePath: CHROMIUM, headless: true, args, ...options});
}
