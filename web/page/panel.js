// SPDX-License-Identifier: MIT
// The panel that gets out of the way: it and the pointer fade after a few
// seconds without the pointer, a touch or a key (not while a control has
// the keyboard's focus, a clip is made or a dialog is open), and come back
// on any of them; on a phone the sheet opens as one row with a handle; and
// the keyboard's shortcuts.

const IDLE_MS = 3000;

export function fadeWhenIdle(held) {
  let timer = 0;
  const body = document.body;
  const rest = () => {
    if (held() || document.querySelector('#panel :focus-visible, dialog[open]'))
      wake();
    else
      body.classList.add('idle');
  };
  const wake = () => {
    body.classList.remove('idle');
    clearTimeout(timer);
    timer = setTimeout(rest, IDLE_MS);
  };
  for (const event of ['pointermove', 'pointerdown', 'keydown', 'touchstart', 'wheel', 'focusin'])
    addEventListener(event, wake, {passive: true, capture: true});
  wake();
  return wake;
}

// On a phone (a narrow or a low window) the sheet starts as one row; its
// handle opens the rest, which scrolls within its bound with a cue.
export function sheetHandle() {
  const handle = document.getElementById('sheet-handle');
  const panel = document.getElementById('panel');
  const set = (open) => {
    panel.classList.toggle('open', open);
    handle.setAttribute('aria-expanded', String(open));
    handle.querySelector('.visually-hidden').textContent = open ? 'Fewer controls' : 'More controls';
  };
  handle.addEventListener('click', () => set(!panel.classList.contains('open')));
  const body = panel.querySelector('.sheet-body');
  const cue = () => panel.classList.toggle('more-below',
    body.scrollHeight - body.clientHeight - body.scrollTop > 2);
  body.addEventListener('scroll', cue, {passive: true});
  addEventListener('resize', cue);
  new ResizeObserver(cue).observe(body);
  set(false);
}

// The shortcuts: each a key and the button it presses, left to the control
// itself where one has the focus and takes keys of its own.
export const SHORTCUTS = [
  {key: ' ', label: 'Space', button: 'play', what: 'Pause or play the wave'},
  {key: 'f', label: 'F', button: 'fullscreen', what: 'Full screen'},
  {key: 'r', label: 'R', button: 'record', what: 'Record a clip, or stop it'},
  {key: 'h', label: 'H', button: null, what: 'Hide or show the controls'},
  {key: '?', label: '?', button: 'show-credits', what: 'These shortcuts and the credits'},
];

export function listenForShortcuts(togglePanel) {
  addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented || document.fullscreenElement)
      return;
    const target = event.target;
    if (target.closest && target.closest('input, select, textarea, button, a, dialog'))
      return;
    const shortcut = SHORTCUTS.find((s) => s.key === event.key.toLowerCase() || s.key === event.key);
    if (!shortcut)
      return;
    event.preventDefault();
    if (!shortcut.button) {
      togglePanel();
      return;
    }
    const button = document.getElementById(shortcut.button);
    if (button && !button.disabled)
      button.click();
  });
}
