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

  // Whole factors while they fit; a smaller window still shows everything.
  function fit() {
    const stage = document.getElementById('stage');
    const w = stage.clientWidth, h = stage.clientHeight;
    let scale = Math.min(w / 640, h / 480);
    if (scale >= 1) scale = Math.floor(scale);
    canvas.style.width = Math.floor(640 * scale) + 'px';
    canvas.style.height = Math.floor(480 * scale) + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  document.getElementById('fullscreen').addEventListener('click', () => {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  const clear = document.getElementById('clear');
  if (clear) {
    clear.addEventListener('click', () => {
      const request = indexedDB.deleteDatabase(savedDir);
      request.onsuccess = () => show('The stored sound set-up is cleared: reload the page to see the set-up screen.');
      request.onerror = () => show('The stored sound set-up could not be cleared.', true);
      request.onblocked = () => show('The stored set-up is in use: it is cleared once this page is reloaded.');
    });
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    stop('This browser cannot run WebAssembly, which this page needs. Please use a current browser.');
    return;
  }
  if (!(window.AudioContext || window.webkitAudioContext)) {
    stop('This browser has no Web Audio, which this page needs for the music. Please use a current browser.');
    return;
  }

  let ready = false, started = false;
  const timing = { click: 0, firstFrame: 0 };
  const Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (text) => show(text),
    printErr: (text) => show(text, true),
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
    },
    onAbort: (what) => { stop('The program stopped: ' + what); },
    onExit: (code) => {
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
    if (!ready || started) return;
    if (event) event.preventDefault();
    started = true;
    overlay.classList.add('hidden');
    canvas.focus();
    timing.click = performance.now();
    Module.callMain([]);
  }
  overlay.addEventListener('click', start);
  window.addEventListener('keydown', (event) => { if (!started) start(event); }, true);

  const script = document.createElement('script');
  script.src = program + '.js';
  script.onerror = () => stop('The program (' + program + '.js) could not be loaded.');
  document.body.appendChild(script);
})();
