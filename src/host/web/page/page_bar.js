// The control bar under the picture and the page's own keys. The bar calls the
// watcher's own actions in the program (vunt_* exports), the same ones its keys
// run, and shows what the program reports back: the keys and the bar never
// disagree. Seeking is offered where the program exports it.
'use strict';
(function (page) {
  const choices = page.choices, keepChoices = page.keepChoices, picture = page.picture;
  const ui = (id) => document.getElementById(id);
  const canvas = ui('canvas'), stage = ui('stage');
  const play = ui('play'), timeline = ui('timeline'), position = ui('position'), mute = ui('mute');
  const volume = ui('volume'), shot = ui('screenshot'), scaleChoice = ui('scale'), crtButton = ui('crt');
  // The program's module (page.js sets it); only called while the bar is live.
  const program = () => page.module;

  // The program's state: vunt_status's numbers, laid out beside that function
  // (start/web/start_web.cpp).
  function readStatus() {
    const Module = program();
    const at = Module._vunt_status() >> 3;
    const h = Module.HEAPF64;
    return { seconds: h[at], length: h[at + 1], paused: h[at + 2] !== 0, order: h[at + 3], row: h[at + 4],
             seekable: h[at + 5] !== 0, graphics: h[at + 6] !== 0, volume: h[at + 7], muted: h[at + 8] !== 0 };
  }

  const controls = {
    live: false, // the program runs and answers
    dragging: false,
    shown: { paused: null, graphics: null, volume: null, muted: null, text: '' },
    // The program's state into the bar; a volume or mute changed by the keys is kept.
    update() {
      const Module = program();
      const now = readStatus(), shown = controls.shown;
      if (now.paused !== shown.paused || now.graphics !== shown.graphics) {
        play.textContent = now.paused ? 'Play' : 'Pause';
        play.disabled = !now.graphics && !now.paused;
        timeline.disabled = !now.graphics || typeof Module._vunt_seek !== 'function';
        document.body.dataset.paused = now.paused ? '1' : '0';
      }
      if (now.volume !== shown.volume || now.muted !== shown.muted) {
        volume.value = String(now.volume);
        mute.setAttribute('aria-pressed', String(now.muted));
        mute.textContent = now.muted ? 'Unmute' : 'Mute';
        if (now.volume !== choices.volume || now.muted !== choices.muted) {
          choices.volume = now.volume;
          choices.muted = now.muted;
          keepChoices();
        }
      }
      shown.paused = now.paused;
      shown.graphics = now.graphics;
      shown.volume = now.volume;
      shown.muted = now.muted;
      const length = now.length;
      if (!controls.dragging) {
        const max = length > 0 ? length : Math.max(Number(timeline.max), Math.ceil(now.seconds));
        if (Number(timeline.max) !== max) timeline.max = String(max);
        timeline.value = String(now.seconds);
      }
      let text = now.seconds.toFixed(1) + ' s' + (length > 0 ? ' / ' + length.toFixed(1) + ' s' : '');
      const f = Module.pimFrame;
      if (f && now.graphics) text += ', order ' + f.position + ', row ' + f.row;
      if (text !== shown.text) {
        position.textContent = text;
        timeline.setAttribute('aria-valuetext', text);
        shown.text = text;
      }
    },
    apply() {
      if (!controls.live) return;
      program()._vunt_set_volume(choices.volume);
      program()._vunt_set_muted(choices.muted ? 1 : 0);
    },
    // The host runs: the controls answer from now on (page_controls.cpp).
    ready() {
      controls.live = true;
      shot.disabled = false;
      controls.apply();
    },
    stop() {
      controls.live = false;
      play.disabled = timeline.disabled = shot.disabled = true;
    },
    pageKey,
  };
  volume.value = String(choices.volume);
  mute.setAttribute('aria-pressed', String(choices.muted));
  mute.textContent = choices.muted ? 'Unmute' : 'Mute';
  scaleChoice.value = choices.scale;
  crtButton.setAttribute('aria-pressed', String(choices.crt));

  function togglePause() {
    if (controls.live) program()._vunt_toggle_pause();
  }
  play.addEventListener('click', togglePause);
  // A click on the picture pauses where the program has no use for the pointer
  // (the intro: data-click-pauses); the gallery's clicks stay its own.
  if ('clickPauses' in document.body.dataset) canvas.addEventListener('click', togglePause);
  timeline.addEventListener('input', () => {
    controls.dragging = true;
    position.textContent = Number(timeline.value).toFixed(1) + ' s';
  });
  timeline.addEventListener('change', () => {
    controls.dragging = false;
    if (controls.live && typeof program()._vunt_seek === 'function') program()._vunt_seek(Number(timeline.value));
  });
  volume.addEventListener('input', () => {
    choices.volume = Number(volume.value);
    choices.muted = false; // turning it up or down means to hear it, as + and - do
    keepChoices();
    controls.apply();
  });
  mute.addEventListener('click', () => {
    choices.muted = !choices.muted;
    mute.setAttribute('aria-pressed', String(choices.muted));
    mute.textContent = choices.muted ? 'Unmute' : 'Mute';
    keepChoices();
    controls.apply();
  });
  shot.addEventListener('click', () => {
    if (controls.live) program()._vunt_screenshot();
  });
  function setScale(mode) {
    choices.scale = mode;
    scaleChoice.value = mode;
    keepChoices();
    picture.layout();
  }
  scaleChoice.addEventListener('change', () => setScale(scaleChoice.value));
  function toggleCrt() {
    choices.crt = !choices.crt;
    crtButton.setAttribute('aria-pressed', String(choices.crt));
    keepChoices();
    picture.layout();
  }
  crtButton.addEventListener('click', toggleCrt);
  const squareText = ui('square-text');
  squareText.checked = choices.squareText;
  squareText.addEventListener('change', () => {
    choices.squareText = squareText.checked;
    keepChoices();
    picture.layout();
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }
  ui('fullscreen').addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });

  // The page's own keys, as the window's: F10 the next scaling mode, F9 the CRT look,
  // F11 and Alt+Enter fullscreen; the program never sees them. The program's keys
  // reach it wherever the focus is (SDL listens on the whole page), except keys
  // aimed at a control of the bar, which work that control (Space presses a button,
  // the arrows move a slider), and Tab, which always moves between the controls:
  // without it the bar could not be reached from the keyboard. Esc stays the
  // program's everywhere. True when the key is taken here (page.js listens: any
  // other key down starts the program).
  function inBar(target) {
    return target instanceof Element && target.closest('#controls') !== null &&
           target.matches('button, input, select, a');
  }
  function pageKey(event) {
    const key = event.key;
    const viewKey = key === 'F10' || key === 'F9' || key === 'F11' ||
                    (key === 'Enter' && event.altKey && !event.ctrlKey && !event.shiftKey);
    // Alt+1..4 size the desktop's window; a page has no window size of its own.
    if (event.altKey && !event.ctrlKey && !event.shiftKey && key >= '1' && key <= '4') {
      event.preventDefault();
      event.stopImmediatePropagation();
      return true;
    }
    if (viewKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type !== 'keydown' || event.repeat) return true;
      if (key === 'F10') setScale(page.scaleModes[(page.scaleModes.indexOf(choices.scale) + 1) % page.scaleModes.length]);
      else if (key === 'F9') toggleCrt();
      else toggleFullscreen();
      return true;
    }
    if (key === 'Tab' || (inBar(event.target) && key !== 'Escape')) {
      event.stopImmediatePropagation();
      return true;
    }
    return false;
  }

  page.bar = controls;
})(window.pimPage);
