// The page's screenshot names in node, against a stand-in for the browser: the
// running number kept in localStorage goes on from a good stored value and starts
// again at 1 from one that is not a whole number from 0 to 9999.
'use strict';
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');
const stored = new Map();
const page = { show() {} };
const context = {
  window: { pimPage: page },
  document: {
    body: { dataset: { program: 'vunt' }, appendChild() {} },
    getElementById: () => null,
    createElement: () => ({ click() {}, remove() {} }),
  },
  localStorage: {
    getItem: (key) => (stored.has(key) ? stored.get(key) : null),
    setItem: (key, value) => stored.set(key, String(value)),
  },
  URL: { createObjectURL: () => 'blob:', revokeObjectURL() {} },
  Blob: function () {},
  setTimeout() {},
};
vm.runInNewContext(source, context);

const cases = [
  [null, 'VUNT-0001.png', '1'],
  ['0', 'VUNT-0001.png', '1'],
  ['41', 'VUNT-0042.png', '42'],
  ['9998', 'VUNT-9999.png', '9999'],
  ['9999', 'VUNT-0001.png', '1'],
  ['-5', 'VUNT-0001.png', '1'],
  ['10000', 'VUNT-0001.png', '1'],
  ['12abc', 'VUNT-0001.png', '1'],
  ['3.7', 'VUNT-0001.png', '1'],
  ['1e3', 'VUNT-0001.png', '1'],
  ['', 'VUNT-0001.png', '1'],
];
let failed = 0;
for (const [before, name, after] of cases) {
  if (before === null) stored.delete('vunt.screenshots');
  else stored.set('vunt.screenshots', before);
  const saved = page.saveScreenshot(new Uint8Array(0));
  const kept = stored.get('vunt.screenshots');
  if (saved !== name || kept !== after) {
    console.error(`stored ${JSON.stringify(before)}: saved ${saved}, kept ${kept}; want ${name}, ${after}`);
    failed = 1;
  }
}
process.exit(failed);
