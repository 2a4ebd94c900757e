// The tools' test files share this: a crawl of the demo site made by the
// real engine host before a file's tests, a browser, and the engine host's
// store and Debian's Python as the tests call them. Each file runs in its
// own process and inside its own time limit.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM, WIDE, NARROW} = require('./browser');
const {demoHost, missing} = require('./engine-host');

const PYTHON = '/usr/bin/python3';
const hasPython = (mod) => spawnSync(PYTHON, ['-c', `import ${mod}`]).status === 0;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !hasPython('networkx') || !hasPython('cssselect') || !hasPython('lxml') ?
                                        'python3-networkx, python3-cssselect or python3-lxml is ' +
        'missing; scripts/setup installs them' :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';

let host;

// Crawls the demo site and opens the browser around a file's tests; gives
// the file {browser, host, runDir} once they are there.
function register(test, given) {
  let browser;
  test.before(async () => {
    if (skip) return;
    host = await demoHost([[]]);
    browser = await openBrowser();
    given({browser, host, runDir: path.join(host.env.ZELTO_RUNS, host.runs[0])});
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

function store(cmd, action, arg, input) {
  const text = input === undefined ? '' : typeof input === 'string' ? input : JSON.stringify(input);
  return host.answer('store', {cmd, action, arg, input: text}).then((got) => {
    assert.ok(got.text, got.error);
    return JSON.parse(got.text);
  });
}

function python(script, ...args) {
  const r = spawnSync(PYTHON, ['-c', script, ...args], {encoding: 'utf8', maxBuffer: 1 << 28});
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

module.exports = {
  skip,
  register,
  store,
  python,
  PYTHON,
  SHOTS,
  WIDE,
  NARROW
};
