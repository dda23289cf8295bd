// SPDX-License-Identifier: MIT
// The system's Firefox ESR, as the page's tools start it: headless, driven
// over WebDriver BiDi.
import puppeteer from 'puppeteer-core';
import path from 'node:path';
import {browserEnv, browserFolder, removeWithBrowser} from './browser-folder.mjs';

export const FIREFOX = process.env.QK_FIREFOX || '/usr/bin/firefox-esr';

// options.downloads: the folder a download goes to, without asking.
export async function launchFirefox({downloads, ...options} = {}) {
  const folder = browserFolder();
  const saving = downloads ? {
    'browser.download.dir': downloads,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.helperApps.neverAsk.saveToDisk': 'video/mp4,video/webm',
  } : {};
  return removeWithBrowser(await puppeteer.launch({browser: 'firefox', executablePath: FIREFOX, headless: true,
    userDataDir: path.join(folder, 'profile'), env: browserEnv(folder),
    extraPrefsFirefox: {
      ...saving,
      // Full screen from a script's click, as from a person's.
      'full-screen-api.allow-trusted-requests-only': false,
      'full-screen-api.warning.timeout': 0,
      'media.autoplay.default': 0,
    },
    ...options}), folder);
}
