// The page around the intro (index.html) and the gallery (gallery.html): checks
// what the browser offers, mounts the stored set-up, starts the program on the
// first click or key (browsers allow sound only after one), scales the canvas.
'use strict';
(function () {
  const program = document.body.dataset.program;
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const output = document.getElementById('output');
  const savedDir = '/pim/saved'; // the web host's kSavedDir; IDBFS names its database after it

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

  // The picture's 4:3 box: whole factors of 640x480 while they fit, else the
  // largest 4:3 box that fits. The canvas fills that box whatever its own size
  // (640x480 in graphics, 720x400 in text mode; the program sets it), as a PC
  // monitor showed both modes at the same size: the closing message appears as
  // large as the picture was.
  function fit() {
    const stage = document.getElementById('stage');
    if (!canvas.width || !canvas.height) return;
    const w = stage.clientWidth, h = stage.clientHeight;
    let scale = Math.min(w / 640, h / 480);
    if (scale >= 1) scale = Math.floor(scale);
    canvas.style.width = Math.floor(640 * scale) + 'px';
    canvas.style.height = Math.floor(480 * scale) + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  new MutationObserver(fit).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
  fit();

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

  document.getElementById('fullscreen').addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });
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
    onAbort: (what) => { stop('The program stopped: ' + what); },
    onExit: (code) => {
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
  window.addEventListener('keydown', (event) => { if (!started) start(event); }, true);

  const script = document.createElement('script');
  script.src = 'pim.js';
  script.onerror = () => stop('The program (pim.js) could not be loaded.');
  document.body.appendChild(script);
})();
