// Page tests of the crawl settings against the real engine host: a fresh
// data and runs folder per test, the host asked as the shell asks it, and a
// page whose stand-in answers everything but "crawlsettings", which goes to
// the host with those folders.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');

const ROOT = path.join(__dirname, '..', '..', '..');
const BUILD = process.env.ZELTO_BUILD || path.join(ROOT, 'build');
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');

// A data folder and a runs folder for the engine host, fresh per test.
function engineFolders(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix || 'zelto-crawlset-'));
  const env = Object.assign({}, process.env, {
    ZELTO_DATA: path.join(dir, 'data'),
    ZELTO_RUNS: path.join(dir, 'runs'),
    HOME: dir,
  });
  fs.mkdirSync(env.ZELTO_DATA);
  fs.mkdirSync(env.ZELTO_RUNS);
  return {dir, env, done: () => fs.rmSync(dir, {recursive: true, force: true})};
}

// One request of the engine host, as the shell runs it: words, input on
// standard input; the answer on standard output, a refusal on standard error.
function ask(env, words, input) {
  return new Promise((resolve) => {
    const child = spawn(BRIDGE, words, {env});
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => resolve({status, out, err}));
    child.stdin.end(input || '');
  });
}

function askNow(env, words, input) {
  return spawnSync(BRIDGE, words, {env, input: input || '', encoding: 'utf8', timeout: 120000});
}

// Runs in the page before its scripts: "crawlsettings" goes to the host.
function routeToEngine() {
  const standIn = window.__ZELTO__;
  const invoke = standIn.invoke;
  standIn.invoke = async (command, args) => {
    if (command !== 'store' || !args || args.cmd !== 'crawlsettings') return invoke(command, args);
    standIn.calls.push({command, args: JSON.parse(JSON.stringify(args))});
    const words = [args.cmd, args.action].concat(args.arg ? [args.arg] : []);
    const r = await window.__zeltoEngineHost(words, args.input || '');
    if (r.status !== 0) throw r.err.trim();
    return r.out;
  };
}

// Opens the fixture's page routed to the host of env, with storage as the
// page's local storage, once the page has loaded.
async function openRouted(browser, fixture, env, storage) {
  const opened = await browser.page(fixture);
  const {page} = opened;
  await page.exposeFunction('__zeltoEngineHost', (words, input) => ask(env, words, input));
  await page.addInitScript(routeToEngine);
  await page.evaluate((s) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
  }, storage || {});
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

module.exports = {BRIDGE, engineFolders, ask, askNow, openRouted};
