// The system's browsers, as every tool of the page starts them: headless and
// quiet. Chromium is sandboxed unless run as root (where its sandbox refuses
// to start); Firefox ESR is driven over WebDriver BiDi.
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.QK_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.QK_FIREFOX || '/usr/bin/firefox-esr';

export function launchChromium(extraArgs, options) {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--mute-audio', ...extraArgs];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  return puppeteer.launch({executablePath: CHROMIUM, headless: true, args, ...options});
}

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

// "chromium" (the default) or "firefox", with Chromium's extra switches.
export function launchBrowser(name, chromiumArgs, options) {
  if (name === 'firefox')
    return launchFirefox(options);
  if (name && name !== 'chromium')
    throw new Error(`no browser "${name}" (chromium or firefox)`);
  return launchChromium(chromiumArgs, options);
}
