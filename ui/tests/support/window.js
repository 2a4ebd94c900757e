// Loads the page's window-global scripts into a small stand-in window (a
// node vm context whose global object is also `window`), for logic tests.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.resolve(__dirname, '..', '..');

// The kit's scripts (kit/*.js) in the order index.html loads them.
const KIT = [...fs.readFileSync(path.join(UI, 'index.html'), 'utf8')
                 .matchAll(/<script src="(kit\/[^"]+)"><\/script>/g)].map((m) => m[1]);

// A localStorage with the browser's interface over a Map.
function memoryStorage(initial) {
  const map = new Map(Object.entries(initial || {}));
  return {
    get length() { return map.size; },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (k) => (map.has(String(k)) ? map.get(String(k)) : null),
    setItem: (k, v) => map.set(String(k), String(v)),
    removeItem: (k) => map.delete(String(k)),
    clear: () => map.clear(),
  };
}

// Returns the window with the scripts run in order. `extra` adds globals
// (App, ZeltoLang, __ZELTO__ …) before the scripts run.
function loadWindow(scripts, extra) {
  const win = {
    console,
    setTimeout,
    clearTimeout,
    setInterval,
    clearInterval,
    Promise,
    localStorage: memoryStorage(extra && extra.storage),
  };
  Object.assign(win, extra || {});
  delete win.storage;
  win.window = win;
  vm.createContext(win);
  for (const file of scripts) {
    const code = fs.readFileSync(path.join(UI, file), 'utf8');
    vm.runInContext(code, win, {filename: file});
  }
  return win;
}

module.exports = {
  KIT,
  loadWindow,
  memoryStorage,
  UI
};
