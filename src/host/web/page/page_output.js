// The box under the canvas (#output): the page's own messages, and what the program
// writes on standard output and error, byte by byte (code page 437). The web host
// takes `screen` onto the text screen on the canvas; the box keeps a copy as text
// for screen readers and for copying.
//
// The first of the page's scripts, which index.html and gallery.html load in this
// order: page_output.js, page_storage.js, page_picture.js, page_bar.js,
// page_audio.js, page.js. Each adds its part to window.pimPage and uses only what
// the ones before it added; page.js, the last, connects them and starts the program.
'use strict';
window.pimPage = {};
(function (page) {
  const output = document.getElementById('output');

  function show(text, problem) {
    const line = document.createElement('span');
    if (problem) line.className = 'problem';
    line.textContent = text + '\n';
    output.appendChild(line);
    output.scrollTop = output.scrollHeight;
  }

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

  page.show = show;
  page.console437 = console437; // Module.pimConsole, which the web host reads
  page.consoleByte = consoleByte;
  page.flushConsoleLines = flushConsoleLines;
})(window.pimPage);
