// The picture. The program draws its canvas (#canvas) at the mode's own size
// (640x480, or the 720x400 text screen). What is seen is #display, whose pixels are
// the screen's device pixels, drawn in the watcher's scaling mode as the desktop
// window does:
//   sharp    the 4:3 box; the picture enlarged by the largest whole factor with
//            nearest-neighbour, then filtered (linear) to the box;
//   whole    the largest whole factor, square pixels, black borders;
//   fill     the 4:3 box, nearest-neighbour;
//   stretch  everything, nearest-neighbour.
// Both modes show at 4:3, as a PC monitor showed them (text mode with square
// pixels, 720:400, where the watcher asks for it). The program's canvas lies
// invisibly over the picture's box so that the pointer lands where the picture is.
'use strict';
(function (page) {
  const choices = page.choices;
  const canvas = document.getElementById('canvas');
  const display = document.getElementById('display');
  const stage = document.getElementById('stage');
  const displayContext = display.getContext('2d', { alpha: false });
  const wholeStep = document.createElement('canvas');
  const view = { box: null, mode: 'sharp', crt: false, factor: 1 };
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

  // Draws the picture anew where something changed since the last time: called at
  // each display refresh (page.js).
  function refresh() {
    if (dirty) draw();
  }

  // SDL fills the program's canvas with putImageData (and page.js does at the end):
  // each fill asks for a draw at the next display refresh.
  const putImageData = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    putImageData.apply(this, args);
    if (this.canvas === canvas) dirty = true;
  };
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

  page.picture = { layout, refresh };
})(window.pimPage);
