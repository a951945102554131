// The page around the intro (index.html) and the gallery (gallery.html), the last
// of its scripts (page_output.js lists them): checks what the browser offers, mounts
// the stored set-up, starts the program on the first click or key (browsers allow
// sound only after one), and draws the picture and updates the control bar at each
// display refresh.
'use strict';
(function (page) {
  const program = document.body.dataset.program;
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const show = page.show, picture = page.picture, controls = page.bar, savedDir = page.savedDir;

  function stop(text) {
    overlay.textContent = text;
    overlay.classList.add('problem');
    overlay.classList.remove('hidden');
    overlay.style.cursor = 'default';
  }

  function frame() {
    picture.refresh();
    if (controls.live) controls.update();
    requestAnimationFrame(frame);
  }

  // A click or key while the program still loads is remembered: it starts as soon
  // as it is ready (the click has already allowed the sound).
  let ready = false, started = false, wanted = false;
  const timing = { click: 0, firstFrame: 0 };

  // Any key down that is not the page's own (page_bar.js) starts the program.
  function pageKey(event) {
    if (controls.pageKey(event)) return;
    if (event.type === 'keydown' && !started) start(event);
  }
  for (const type of ['keydown', 'keyup', 'keypress']) window.addEventListener(type, pageKey, true);

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    stop('This browser cannot run WebAssembly, which this page needs. Please use a current browser.');
    return;
  }
  if (!(window.AudioContext || window.webkitAudioContext)) {
    stop('This browser has no Web Audio, which this page needs for the music. Please use a current browser.');
    return;
  }

  const Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (text) => show(text),
    printErr: (text) => show(text, true),
    stdout: (byte) => page.consoleByte(1, byte),
    stderr: (byte) => page.consoleByte(2, byte),
    pimConsole: page.console437,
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
      page.flushConsoleLines();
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
    pimControlsReady: () => controls.ready(),
    pimSaveScreenshot: page.saveScreenshot,
  };
  page.module = Module;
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
  picture.layout();
  requestAnimationFrame(frame);

  const script = document.createElement('script');
  script.src = 'vunt.js';
  script.onerror = () => stop('The program (vunt.js) could not be loaded.');
  document.body.appendChild(script);
})(window.pimPage);
