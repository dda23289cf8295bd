// SPDX-License-Identifier: MIT
// The test URL's query, read as saverhost reads the same options and
// refused with saverhost's own words: index.html?screen=testcard&size=WxH
// &frames=N&amplitude=A&frequency=F&pause=P.

const MAX_SIDE = 16384;
const MAX_PIXELS = 8192 * 8192;

// A whole number in int32's range, as saverhost reads one; else null.
function int32(text) {
  if (!/^-?\d+$/.test(text))
    return null;
  const value = Number(text);
  return value >= -2147483648 && value <= 2147483647 ? value : null;
}

// {width, height, frames, settings}, or throws the reason.
export function readContract(params) {
  const screen = params.get('screen');
  if (screen !== null && screen !== 'testcard')
    throw new Error('the page draws on screen=testcard only');
  let width = 1280, height = 720;
  const size = params.get('size');
  if (size) {
    const x = size.search(/[xX]/);
    const w = x < 0 ? null : int32(size.slice(0, x)), h = x < 0 ? null : int32(size.slice(x + 1));
    if (w === null || h === null)
      throw new Error(`--size ${size}: expected WIDTHxHEIGHT, such as 1280x720`);
    if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE)
      throw new Error(`--size ${size}: width and height must be 1 to ${MAX_SIDE}`);
    if (w * h > MAX_PIXELS)
      throw new Error(`--size ${size}: too many pixels (at most ${MAX_SIDE} each way and 8192x8192 pixels in all)`);
    [width, height] = [w, h];
  }
  const text = params.get('frames');
  const frames = int32(text);
  if (frames === null || frames < 1)
    throw new Error(`--frames ${text}: expected a positive whole number`);
  const settings = {};
  for (const name of ['amplitude', 'frequency', 'pause']) {
    if (!params.has(name))
      continue;
    const value = int32(params.get(name));
    if (value === null)
      throw new Error(`--${name} ${params.get(name)}: the value must be a whole number that fits an int32`);
    settings[name] = value;
  }
  return {width, height, frames, settings};
}

// The normal page's own URL, as a link shares it: ?amplitude=A&frequency=F
// &pause=P&picture=fill|fit, each checked as the test URL's are. Gives
// {settings, fit, problems}: what it takes, and a sentence for each value
// it leaves out.
export const SHARED = ['amplitude', 'frequency', 'pause'];
export function readShared(params) {
  const settings = {}, problems = [];
  let fit;
  for (const name of SHARED) {
    if (!params.has(name))
      continue;
    const value = int32(params.get(name));
    if (value === null)
      problems.push(`The link's ${name}=${params.get(name)} is not a whole number, so your own setting is used.`);
    else
      settings[name] = value;
  }
  if (params.has('picture')) {
    const asked = params.get('picture');
    if (asked === 'fill' || asked === 'fit')
      fit = asked;
    else
      problems.push(`The link's picture=${asked} is neither fill nor fit, so your own choice is used.`);
  }
  return {settings, fit, problems};
}

// The page's address with these settings, for a link.
export function sharedLink(settings, fit) {
  const url = new URL(location.href);
  url.search = '';
  url.hash = '';
  for (const name of SHARED) {
    if (name in settings)
      url.searchParams.set(name, String(settings[name]));
  }
  url.searchParams.set('picture', fit);
  return url.href;
}
