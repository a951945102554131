// What the page keeps in the browser between visits: the watcher's choices, the
// screenshots' running number, and the program's stored set-up (IndexedDB), which a
// button clears.
'use strict';
(function (page) {
  const program = document.body.dataset.program;
  const savedDir = '/pim/saved'; // the web host's kSavedDir; IDBFS names its database after it
  const scaleModes = ['sharp', 'whole', 'fill', 'stretch'];

  // The watcher's choices, kept in the browser's storage per program like the
  // desktop's settings file: scaling mode, CRT look, volume, mute.
  const choicesKey = 'vunt.' + program + '.view';
  const choices = { scale: 'sharp', crt: false, squareText: false, volume: 100, muted: false };
  try {
    const kept = JSON.parse(localStorage.getItem(choicesKey) || '{}');
    if (scaleModes.includes(kept.scale)) choices.scale = kept.scale;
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

  // The program's screenshots (F12, the button) arrive here as PNG bytes and are
  // offered as a download. The page cannot see the download folder: the running
  // number is kept in the browser's storage so that names do not repeat.
  // The number after the stored one, 1 after 9999. A stored value that is not a
  // whole number from 0 to 9999 (damaged, or set by hand) starts again at 1.
  function nextScreenshotNumber(stored) {
    if (typeof stored !== 'string' || !/^[0-9]{1,4}$/.test(stored)) return 1;
    return (Number(stored) % 9999) + 1;
  }
  function saveScreenshot(bytes) {
    let number = 1;
    try {
      number = nextScreenshotNumber(localStorage.getItem('vunt.screenshots'));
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
    page.show('Screenshot offered for download as ' + name);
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
      request.onsuccess = () => page.show('The stored sound set-up is cleared: reload the page to see the set-up screen.');
      request.onerror = () => page.show('The stored sound set-up could not be cleared.', true);
      request.onblocked = () => page.show('The stored set-up is in use: it is cleared once this page is reloaded.');
    });
  }

  page.savedDir = savedDir;
  page.scaleModes = scaleModes;
  page.choices = choices;
  page.keepChoices = keepChoices;
  page.saveScreenshot = saveScreenshot;
})(window.pimPage);
