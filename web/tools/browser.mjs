// SPDX-License-Identifier: MIT
// The browser a tool of the page was asked for: "chromium" (the default),
// with Chromium's extra switches, or "firefox".
import {launchChromium} from './chromium.mjs';
import {launchFirefox} from './firefox.mjs';

export function launchBrowser(name, chromiumArgs, options) {
  if (name === 'firefox')
    return launchFirefox(options);
  if (name && name !== 'chromium')
    throw new Error(`no browser "${name}" (chromium or firefox)`);
  return launchChromium(chromiumArgs, options);
}
