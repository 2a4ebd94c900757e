// Loads the page's window-global scripts into a small stand-in window (a
// node vm context whose global object is also `window`), for logic tests.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.resolve(__dirname, '..', '..');

// The kit's scripts (kit/*.js) in the order index.html loads them.
const KIT = [
  ...fs.readFileSync(path.join(UI, 'index.html'), 'utf8')
      .matchAll(/<script src="(kit\/[^"]+)"><\/script>/g)
].map((m) => m[1]);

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

// A document for scripts that draw (jsdom): `html` is its body's markup.
function domDocument(html) {
  const {JSDOM} = require('jsdom');
  return new JSDOM(`<!doctype html><body>${html || ''}</body>`).window.document;
}

// Returns the window with the scripts run in order. `extra` adds globals
// (App, ZeltoLang, __ZELTO__ …) before the scripts run; `dom: true` (or a
// body's markup) gives the window a document of jsdom's to draw into.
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
  if (win.dom) win.document = domDocument(typeof win.dom === 'string' ? win.dom : '');
  delete win.storage;
  delete win.dom;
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
  domDocument,
  loadWindow,
  memoryStorage,
  UI
};
