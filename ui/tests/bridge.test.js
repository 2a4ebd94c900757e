// The bridge the desktop program injects (desktop/window/bridge_script.cc),
// run as it is in a stand-in window: the stand-ins the page tests run over
// offer no member the real bridge lacks (a page that asks a member only a
// stand-in has works in the tests and fails in the window), and the real
// bridge tells the version the build sets, which the status bar shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {UI} = require('./support/window');
const {installStandIn} = require('./support/standin');
const {installEngineBridge} = require('./support/engine-shell');

const ROOT = path.join(UI, '..');
const SOURCE = fs.readFileSync(path.join(ROOT, 'desktop', 'window', 'bridge_script.cc'), 'utf8');
const VERSION = /project\(zelto VERSION (\S+)/.exec(
    fs.readFileSync(path.join(ROOT, 'CMakeLists.txt'), 'utf8'))[1];

// The bridge's script with its marks filled as bridge_script() fills them.
function realBridge() {
  const script = /R"js\(([\s\S]*?)\)js"/.exec(SOURCE)[1]
                     .replace('__ZELTO_VIEW_TOKEN__', '0'.repeat(32))
                     .replace('__ZELTO_VERSION__', `'${VERSION}'`);
  const posted = [];
  const win = {webkit: {messageHandlers: {zelto: {postMessage: (m) => posted.push(m)}}}};
  win.window = win;
  vm.createContext(win);
  vm.runInContext(script, win);
  return win.__ZELTO__;
}

function standIn(install, arg) {
  const win = {setTimeout, clearTimeout, console};
  win.window = win;
  vm.createContext(win);
  vm.runInContext(`(${install})(${JSON.stringify(arg)})`, win);
  return win.__ZELTO__;
}

// Every function of a bridge, as dotted names ("app.version").
function members(bridge, prefix) {
  const out = [];
  for (const [name, value] of Object.entries(bridge)) {
    if (typeof value === 'function')
      out.push(prefix + name);
    else if (value && typeof value === 'object' && !Array.isArray(value))
      out.push(...members(value, `${prefix}${name}.`));
  }
  return out;
}

test('the page tests\' stand-ins offer only what the real bridge offers', () => {
  const real = new Set(members(realBridge(), ''));
  assert.ok(real.has('invoke') && real.has('app.version'), [...real].join(', '));
  const cases = [
    ['the fixtures\' stand-in', standIn(installStandIn, {answers: {}, jobs: {}})],
    ['the engine host\'s bridge', standIn(installEngineBridge)],
  ];
  for (const [which, bridge] of cases) {
    const extra = members(bridge, '').filter((m) => !real.has(m));
    assert.deepEqual(extra, [], `${which} offers what the window's bridge lacks`);
  }
});

test('the real bridge tells the version the build sets', async () => {
  assert.match(VERSION, /^\d+\.\d+\.\d+$/);
  assert.equal(await realBridge().app.version(), VERSION);
});
