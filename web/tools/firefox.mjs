// SPDX-License-Identifier: MIT
// The system's Firefox ESR, as the page's tools start it: headless, driven
// over WebDriver BiDi.
import puppeteer from 'puppeteer-core';

export const FIREFOX = process.env.QK_FIREFOX || '/usr/bin/firefox-esr';

export function launchFirefox(options) {
  return puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true,
    extraPrefsFirefox: {
      // Full screen from a script's click, as from a person's.
      'full-screen-api.allow-trusted-requests-only': false,
      'full-screen-api.warning.timeout': 0,
      'media.autoplay.default': 0,
    },
    ...options});
}
