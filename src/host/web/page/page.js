// The page around the intro (index.html) and the gallery (gallery.html): checks
// what the browser offers, mounts the stored set-up, starts the program on the
// first click or key (browsers allow sound only after one), draws the picture in
// the watcher's scaling mode, and runs the control bar under it.
'use strict';
(function () {
  const program = document.body.dataset.program;
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const output = document.getElementById('output');
  const savedDir = '/pim/saved'; // the web host's kSavedDir; IDBFS names its database after it
  const view = { modes: ['sharp', 'whole', 'fill', 'stretch'], box: null, mode: 'sharp', crt: false, factor: 1 };

  function show(text, problem) {
    const line = document.createElement('span');
    if (problem) line.className = 'problem';
    line.textContent = text + '\n';
    output.appendChild(line);
    output.scrollTop = output.scrollHeight;
  }

  function stop(text) {
    overlay.textContent = text;
    overlay.classList.add('problem');
    overlay.classList.remove('hidden');
    overlay.style.cursor = 'default';
  }

  // The watcher's choices, kept in the browser's storage per program like the
  // desktop's settings file: scaling mode, CRT look, volume, mute.
  const choicesKey = 'vunt.' + program + '.view';
  const choices = { scale: 'sharp', crt: false, squareText: false, volume: 100, muted: false };
  try {
    const kept = JSON.parse(localStorage.getItem(choicesKey) || '{}');
    if (view.modes.includes(kept.scale)) choices.scale = kept.scale;
    if (typeof kept.crt === 'boolean') choices.crt = kept.crt;
    if (typeof kept.squareText === 'boolean') choices.squareText = kept.squareText;
    if (Number.isInteger(kept.volume) && kept.volume >= 0 && kept.volume <= 100) choices.volume = kept.volume;
    if (typeof kept.muted === 'boolean') choices.muted = kept.muted;
  } catch (e) {
    // Damaged or unreadable storage: the defaults, written anew at the next choice.
  }
  function keepChoices() {
    try {
      localStorage.setItem(choicesKey, JSON.stringify(choices));
    } catch (e) {
      // Storage refused (private mode, full): the choices last for this visit.
    }
  }

  // --- the picture ----------------------------------------------------------------
  // The program draws its canvas (#canvas) at the mode's own size (640x480, or the
  // 720x400 text screen). What is seen is #display, whose pixels are the screen's
  // device pixels, drawn in the watcher's scaling mode as the desktop window does:
  //   sharp    the 4:3 box; the picture enlarged by the largest whole factor with
  //            nearest-neighbour, then filtered (linear) to the box;
  //   whole    the largest whole factor, square pixels, black borders;
  //   fill     the 4:3 box, nearest-neighbour;
  //   stretch  everything, nearest-neighbour.
  // Both modes show at 4:3, as a PC monitor showed them (text mode with square
  // pixels, 720:400, where the watcher asks for it). The program's canvas lies
  // invisibly over the picture's box so that the pointer lands where the picture is.
  const display = document.getElementById('display');
  const stage = document.getElementById('stage');
  const displayContext = display.getContext('2d', { alpha: false });
  const wholeStep = document.createElement('canvas');
  let dirty = true;

  // Where the picture lies in an outWidth x outHeight output (device pixels).
  function placePicture(mode, width, height, outWidth, outHeight, aspect) {
    if (mode === 'stretch') return { x: 0, y: 0, width: outWidth, height: outHeight };
    if (mode === 'whole') {
      const factor = Math.min(Math.floor(outWidth / width), Math.floor(outHeight / height));
      if (factor >= 1) {
        const w = width * factor, h = height * factor;
        return { x: Math.floor((outWidth - w) / 2), y: Math.floor((outHeight - h) / 2), width: w, height: h };
      }
    }
    let w = outWidth, h = Math.floor(outWidth * aspect[1] / aspect[0]);
    if (h > outHeight) {
      h = outHeight;
      w = Math.floor(outHeight * aspect[0] / aspect[1]);
    }
    w = Math.max(w, 1);
    h = Math.max(h, 1);
    return { x: Math.floor((outWidth - w) / 2), y: Math.floor((outHeight - h) / 2), width: w, height: h };
  }

  // The CRT look (scanlines and a light aperture grille) needs whole factors: while
  // it is on and 2x fits, the picture is placed by the whole factor. The same levels
  // as the window's (of 256): scanline 160, the grille's dimmed channels 216.
  const crtPatterns = {};
  function crtPattern(factor) {
    if (crtPatterns[factor]) return crtPatterns[factor];
    const tile = document.createElement('canvas');
    tile.width = 3;
    tile.height = factor;
    const context = tile.getContext('2d');
    const pixels = context.createImageData(3, factor);
    for (let y = 0; y < factor; y++) {
      const row = y === factor - 1 ? 160 : 256;
      for (let x = 0; x < 3; x++) {
        for (let c = 0; c < 3; c++) {
          const level = Math.floor(row * (c === x ? 256 : 216) / 256);
          pixels.data[(y * 3 + x) * 4 + c] = Math.min(255, Math.round(level * 255 / 256));
        }
        pixels.data[(y * 3 + x) * 4 + 3] = 255;
      }
    }
    context.putImageData(pixels, 0, 0);
    crtPatterns[factor] = displayContext.createPattern(tile, 'repeat');
    return crtPatterns[factor];
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const cssWidth = stage.clientWidth, cssHeight = stage.clientHeight;
    const outWidth = Math.max(1, Math.round(cssWidth * ratio)), outHeight = Math.max(1, Math.round(cssHeight * ratio));
    if (display.width !== outWidth || display.height !== outHeight) {
      display.width = outWidth;
      display.height = outHeight;
    }
    const width = canvas.width || 640, height = canvas.height || 480;
    let mode = choices.scale;
    const wholeFactor = Math.min(Math.floor(outWidth / width), Math.floor(outHeight / height));
    const crt = choices.crt && wholeFactor >= 2;
    if (crt) mode = 'whole';
    const aspect = choices.squareText && width === 720 && height === 400 ? [720, 400] : [4, 3];
    const box = placePicture(mode, width, height, outWidth, outHeight, aspect);
    canvas.style.left = box.x / ratio + 'px';
    canvas.style.top = box.y / ratio + 'px';
    canvas.style.width = box.width / ratio + 'px';
    canvas.style.height = box.height / ratio + 'px';
    view.box = box;
    view.mode = mode;
    view.crt = crt;
    view.factor = wholeFactor;
    dirty = true;
  }

  function draw() {
    dirty = false;
    const box = view.box;
    const width = canvas.width, height = canvas.height;
    const context = displayContext;
    context.globalCompositeOperation = 'source-over';
    context.fillStyle = '#000';
    context.fillRect(0, 0, display.width, display.height);
    if (!width || !height) return;
    let source = canvas;
    const exact = box.width % width === 0 && box.height % height === 0 && box.width / width === box.height / height;
    if (view.mode === 'sharp' && !exact) {
      const factor = Math.max(1, Math.min(Math.floor(box.width / width), Math.floor(box.height / height)));
      if (factor > 1) {
        if (wholeStep.width !== width * factor || wholeStep.height !== height * factor) {
          wholeStep.width = width * factor;
          wholeStep.height = height * factor;
        }
        const step = wholeStep.getContext('2d');
        step.imageSmoothingEnabled = false;
        step.drawImage(canvas, 0, 0, wholeStep.width, wholeStep.height);
        source = wholeStep;
      }
      context.imageSmoothingEnabled = true;
      // Smaller than the screen: the browser's best filter comes nearest the area mean.
      context.imageSmoothingQuality = box.width < width ? 'high' : 'low';
    } else {
      context.imageSmoothingEnabled = false;
    }
    context.drawImage(source, box.x, box.y, box.width, box.height);
    if (view.crt) {
      context.globalCompositeOperation = 'multiply';
      const pattern = crtPattern(box.width / width);
      pattern.setTransform(new DOMMatrix([1, 0, 0, 1, box.x, box.y]));
      context.fillStyle = pattern;
      context.fillRect(box.x, box.y, box.width, box.height);
      context.globalCompositeOperation = 'source-over';
    }
  }

  // SDL fills the program's canvas with putImageData (and page.js does at the end):
  // each fill asks for a draw at the next display refresh.
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    putImageData.apply(this, args);
    if (this.canvas === canvas) dirty = true;
  };
  function frame() {
    if (dirty) draw();
    if (controls.live) controls.update();
    requestAnimationFrame(frame);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  new ResizeObserver(layout).observe(stage);
  new MutationObserver(layout).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
  // A change of devicePixelRatio (a window moved to another screen, the zoom) also
  // changes the device pixels.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      layout();
      watchRatio();
    }, { once: true });
  })();

  // What the program writes on standard output and error, byte by byte (code page
  // 437). The web host takes `screen` onto the text screen on the canvas; the box
  // under the canvas keeps a copy as text for screen readers and for copying.
  const cp437Upper = '\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0';
  const console437 = { screen: [], errorsToScreen: true, lines: ['', ''] };
  function consoleByte(stream, byte) {
    if (byte === null || byte === undefined) return;
    byte &= 0xFF; // the devices hand over signed bytes
    if (stream === 1 || console437.errorsToScreen) console437.screen.push(byte);
    if (byte === 10) {
      show(console437.lines[stream - 1], stream === 2);
      console437.lines[stream - 1] = '';
    } else if (byte !== 13) {
      console437.lines[stream - 1] += byte < 128 ? String.fromCharCode(byte) : cp437Upper[byte - 128];
    }
  }
  function flushConsoleLines() {
    for (const stream of [1, 2]) {
      if (console437.lines[stream - 1]) show(console437.lines[stream - 1], stream === 2);
      console437.lines[stream - 1] = '';
    }
  }

  // --- the control bar ------------------------------------------------------------
  // The bar calls the watcher's own actions in the program (vunt_* exports), the
  // same ones its keys run, and shows what the program reports back: the keys and
  // the bar never disagree. Seeking is offered where the program exports it.
  const ui = (id) => document.getElementById(id);
  const play = ui('play'), timeline = ui('timeline'), position = ui('position'), mute = ui('mute');
  const volume = ui('volume'), shot = ui('screenshot'), scaleChoice = ui('scale'), crtButton = ui('crt');
  const controls = {
    live: false, // the program runs and answers
    dragging: false,
    shown: { paused: null, graphics: null, volume: null, muted: null, text: '' },
    // The program's state: vunt_status's numbers, laid out beside that function
    // (start/web/start_web.cpp).
    read() {
      const at = Module._vunt_status() >> 3;
      const h = Module.HEAPF64;
      return { seconds: h[at], length: h[at + 1], paused: h[at + 2] !== 0, order: h[at + 3], row: h[at + 4],
               seekable: h[at + 5] !== 0, graphics: h[at + 6] !== 0, volume: h[at + 7], muted: h[at + 8] !== 0 };
    },
    // The program's state into the bar; a volume or mute changed by the keys is kept.
    update() {
      const now = controls.read(), shown = controls.shown;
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
      Module._vunt_set_volume(choices.volume);
      Module._vunt_set_muted(choices.muted ? 1 : 0);
    },
    stop() {
      controls.live = false;
      play.disabled = timeline.disabled = shot.disabled = true;
    },
  };
  volume.value = String(choices.volume);
  mute.setAttribute('aria-pressed', String(choices.muted));
  mute.textContent = choices.muted ? 'Unmute' : 'Mute';
  scaleChoice.value = choices.scale;
  crtButton.setAttribute('aria-pressed', String(choices.crt));

  function togglePause() {
    if (controls.live) Module._vunt_toggle_pause();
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
    if (controls.live && typeof Module._vunt_seek === 'function') Module._vunt_seek(Number(timeline.value));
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
    if (controls.live) Module._vunt_screenshot();
  });
  function setScale(mode) {
    choices.scale = mode;
    scaleChoice.value = mode;
    keepChoices();
    layout();
  }
  scaleChoice.addEventListener('change', () => setScale(scaleChoice.value));
  function toggleCrt() {
    choices.crt = !choices.crt;
    crtButton.setAttribute('aria-pressed', String(choices.crt));
    keepChoices();
    layout();
  }
  crtButton.addEventListener('click', toggleCrt);
  const squareText = ui('square-text');
  squareText.checked = choices.squareText;
  squareText.addEventListener('change', () => {
    choices.squareText = squareText.checked;
    keepChoices();
    layout();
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
  // program's everywhere.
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
      return;
    }
    if (viewKey) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type !== 'keydown' || event.repeat) return;
      if (key === 'F10') setScale(view.modes[(view.modes.indexOf(choices.scale) + 1) % view.modes.length]);
      else if (key === 'F9') toggleCrt();
      else toggleFullscreen();
      return;
    }
    if (key === 'Tab' || (inBar(event.target) && key !== 'Escape')) {
      event.stopImmediatePropagation();
      return;
    }
    if (event.type === 'keydown' && !started) start(event);
  }
  for (const type of ['keydown', 'keyup', 'keypress']) window.addEventListener(type, pageKey, true);

  // The program's screenshots (F12, the button) arrive here as PNG bytes and are
  // offered as a download. The page cannot see the download folder: the running
  // number is kept in the browser's storage so that names do not repeat.
  function saveScreenshot(bytes) {
    let number = 1;
    try {
      number = (parseInt(localStorage.getItem('vunt.screenshots'), 10) || 0) % 9999 + 1;
      localStorage.setItem('vunt.screenshots', String(number));
    } catch (e) {
      number = (saveScreenshot.count = (saveScreenshot.count || 0) + 1);
    }
    const name = 'VUNT-' + String(number).padStart(4, '0') + '.png';
    const url = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    show('Screenshot offered for download as ' + name);
    return name;
  }

  const clear = document.getElementById('clear');
  if (clear) {
    clear.addEventListener('click', () => {
      // The program's file system keeps its database open; closed first, the
      // database goes at once instead of when the page is left.
      const idbfs = window.Module && window.Module.IDBFS;
      if (idbfs && idbfs.dbs && idbfs.dbs[savedDir]) {
        idbfs.dbs[savedDir].close();
        delete idbfs.dbs[savedDir];
      }
      const request = indexedDB.deleteDatabase(savedDir);
      request.onsuccess = () => show('The stored sound set-up is cleared: reload the page to see the set-up screen.');
      request.onerror = () => show('The stored sound set-up could not be cleared.', true);
      request.onblocked = () => show('The stored set-up is in use: it is cleared once this page is reloaded.');
    });
  }

  // SDL's Web Audio output is a ScriptProcessorNode, which browsers deprecate. Where
  // there is an AudioWorklet, createScriptProcessor hands SDL a stand-in with the
  // same face: an AudioWorkletNode plays what SDL's onaudioprocess fills, one buffer
  // asked for whenever less than one is queued, so that, as with the old node, one
  // buffer plays while the next waits (the web host's count of heard samples
  // assumes that). Where the worklet cannot be set up, the old node after all.
  function useAudioWorkletForOutput() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode !== 'function' || !('audioWorklet' in Context.prototype)) return;
    const processor = `
      class PimOutput extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.size = options.processorOptions.bufferSize;
          this.queue = [];
          this.offset = 0;
          this.queued = 0;
          this.asked = false;
          this.port.onmessage = (event) => {
            this.queue.push(event.data);
            this.queued += event.data[0].length;
            this.asked = false;
          };
        }
        process(inputs, outputs) {
          const out = outputs[0];
          const frames = out[0].length;
          let done = 0;
          while (done < frames && this.queue.length) {
            const block = this.queue[0];
            const take = Math.min(frames - done, block[0].length - this.offset);
            for (let c = 0; c < out.length; c++) out[c].set(block[c].subarray(this.offset, this.offset + take), done);
            done += take;
            this.offset += take;
            this.queued -= take;
            if (this.offset === block[0].length) {
              this.queue.shift();
              this.offset = 0;
            }
          }
          for (let c = 0; c < out.length; c++) out[c].fill(0, done);  // not there in time: silence
          if (this.queued < this.size && !this.asked) {
            this.asked = true;
            this.port.postMessage(0);
          }
          return true;
        }
      }
      registerProcessor('pim-output', PimOutput);`;
    const moduleUrl = URL.createObjectURL(new Blob([processor], { type: 'application/javascript' }));
    const scriptProcessor = Context.prototype.createScriptProcessor;
    Context.prototype.createScriptProcessor = function (bufferSize, inputs, outputs) {
      const context = this;
      const node = {
        onaudioprocess: null, target: null, player: null, closed: false, filled: 0,
        connect(destination) {
          this.target = destination;
          if (this.player) this.player.connect(destination);
        },
        disconnect() {
          this.closed = true;
          this.target = null;
          if (this.player) this.player.disconnect();
        },
      };
      const fill = (event) => {
        node.filled++;
        if (node.onaudioprocess) node.onaudioprocess(event);
      };
      if (!context.pimOutputModule) context.pimOutputModule = context.audioWorklet.addModule(moduleUrl);
      context.pimOutputModule.then(() => {
        if (node.closed) return;
        const player = new AudioWorkletNode(context, 'pim-output', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [outputs],
          processorOptions: { bufferSize } });
        player.port.onmessage = () => {
          if (node.closed) return;
          const channels = [];
          for (let c = 0; c < outputs; c++) channels.push(new Float32Array(bufferSize));
          fill({ outputBuffer: { numberOfChannels: outputs, length: bufferSize, sampleRate: context.sampleRate,
                                 getChannelData: (c) => channels[c] } });
          player.port.postMessage(channels, channels.map((data) => data.buffer));
        };
        node.player = player;
        if (node.target) player.connect(node.target);
      }).catch(() => {
        if (node.closed) return;
        const old = scriptProcessor.call(context, bufferSize, inputs, outputs);
        old.onaudioprocess = fill;
        node.player = old;
        if (node.target) old.connect(node.target);
      });
      return node;
    };
  }
  useAudioWorkletForOutput();

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    stop('This browser cannot run WebAssembly, which this page needs. Please use a current browser.');
    return;
  }
  if (!(window.AudioContext || window.webkitAudioContext)) {
    stop('This browser has no Web Audio, which this page needs for the music. Please use a current browser.');
    return;
  }

  // A click or key while the program still loads is remembered: it starts as soon
  // as it is ready (the click has already allowed the sound).
  let ready = false, started = false, wanted = false;
  const timing = { click: 0, firstFrame: 0 };
  const Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (text) => show(text),
    printErr: (text) => show(text, true),
    stdout: (byte) => consoleByte(1, byte),
    stderr: (byte) => consoleByte(2, byte),
    pimConsole: console437,
    preRun: [() => {
      // The set-up file kept between visits lives in IndexedDB; the program's
      // working directory is /pim (in memory).
      FS.mkdir('/pim');
      FS.mkdir(savedDir);
      FS.mount(IDBFS, {}, savedDir);
      FS.chdir('/pim');
      Module.addRunDependency('stored set-up');
      FS.syncfs(true, (err) => {
        if (err) show('The stored sound set-up cannot be read: ' + err, true);
        Module.removeRunDependency('stored set-up');
      });
    }],
    onRuntimeInitialized: () => {
      ready = true;
      overlay.textContent = 'Click or press a key to start (with sound)';
      if (wanted) start(null);
    },
    onAbort: (what) => {
      controls.stop();
      stop('The program stopped: ' + what);
    },
    onExit: (code) => {
      controls.stop();
      flushConsoleLines();
      // SDL leaves the canvas empty when it closes; the program's last picture (the
      // closing message, an error) is put back.
      const last = Module.pimLastPicture;
      if (last && (canvas.width !== last.width || canvas.height !== last.height)) {
        canvas.width = last.width;
        canvas.height = last.height;
        canvas.getContext('2d').putImageData(last, 0, 0);
      }
      Module.pimExitCode = code;
      document.body.dataset.exitCode = String(code);
    },
    // Called by the intro after every frame it shows (web_frames.cpp).
    pimReportFrame: (frame, position, pattern, row, stage, revealStep, glitch, busyMs) => {
      const at = performance.now();
      if (!timing.firstFrame) timing.firstFrame = at;
      Module.pimFrame = { frame, position, pattern, row, stage, revealStep, glitch, busyMs, at };
      // Frame 0's figure includes the start-up (set-up, loading): left out.
      if (frame === 0) return;
      const stats = glitch ? Module.pimBusy.glitch : Module.pimBusy.reveal;
      stats.frames++;
      stats.totalMs += busyMs;
      if (busyMs > stats.maxMs) { stats.maxMs = busyMs; stats.maxFrame = frame; }
    },
    // The intro's own work per frame (from the end of a wait to the frame shown).
    pimBusy: { reveal: { frames: 0, totalMs: 0, maxMs: 0, maxFrame: -1 },
               glitch: { frames: 0, totalMs: 0, maxMs: 0, maxFrame: -1 } },
    pimTiming: timing,
    // The host runs: the bar's controls answer from now on (page_controls.cpp).
    pimControlsReady: () => {
      controls.live = true;
      shot.disabled = false;
      controls.apply();
    },
    pimSaveScreenshot: saveScreenshot,
  };
  window.Module = Module;

  function start(event) {
    if (started) return;
    if (event) event.preventDefault();
    if (!ready) {
      if (!wanted && !overlay.classList.contains('problem')) overlay.textContent = 'Loading… it starts by itself when ready';
      if (!wanted) timing.click = performance.now();
      wanted = true;
      return;
    }
    started = true;
    overlay.classList.add('hidden');
    canvas.focus();
    if (!wanted) timing.click = performance.now();
    Module.callMain(program === 'pim' ? [] : [program]); // one module holds both programs
  }
  overlay.addEventListener('click', start);
  layout();
  requestAnimationFrame(frame);

  const script = document.createElement('script');
  script.src = 'vunt.js';
  script.onerror = () => stop('The program (vunt.js) could not be loaded.');
  document.body.appendChild(script);
})();
