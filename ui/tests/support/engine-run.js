// The built engine host for the page tests: where the build is
// ($ZELTO_BUILD, or build/ at the top of the tree), a fresh data and runs
// folder for it, and one run of it with words and standard input, as the
// desktop shell runs it, answering {status, out, err}.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {guard} = require('./guard');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const BUILD = process.env.ZELTO_BUILD || path.join(ROOT, 'build');
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
// The modules and check groups the build makes, which the engine host
// loads by name as a command needs them.
const MODULES = path.join(BUILD, 'engine', 'modules.txt');
// The dashboards and the crawl's news ask the engine for the search
// engine's news unprompted: in a page test they ask a closed loopback port,
// never the internet (a test of the news names its own stand-in).
const NEWS_CLOSED =
    Object.fromEntries(['ZELTO_NEWS_STATUS_URL', 'ZELTO_NEWS_BLOG_URL', 'ZELTO_NEWS_DOCS_URL'].map(
        (name) => [name, 'http://127.0.0.1:9']));

// Throws, naming it, when a module the build makes is missing from the
// engine folder: the host would fail only when a command needs it, and the
// page would wait on an answer that never comes.
function checkModules() {
  if (!fs.existsSync(MODULES)) return;
  const app = path.dirname(BRIDGE);
  const absent = fs.readFileSync(MODULES, 'utf8')
                     .split('\n')
                     .filter((name) => name && !fs.existsSync(path.join(app, name)));
  if (absent.length)
    throw new Error(
        `The engine folder ${app} lacks ${absent.join(', ')}, which the engine host ` +
        'loads: build the whole tree (cmake --build build) before the page tests.');
}

// A fresh folder that is the engine host's home, with its data and runs
// folders made: {dir, env, done}, done removing it all.
function engineFolders(prefix) {
  checkModules();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  guard.removeAtEnd(dir);
  const env = Object.assign({}, process.env, NEWS_CLOSED, {
    ZELTO_DATA: path.join(dir, 'data'),
    ZELTO_RUNS: path.join(dir, 'runs'),
    HOME: dir,
    // The engine's own Chromium keeps its profile and crash reports under
    // these, so they stay in the test's folder too.
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_STATE_HOME: path.join(dir, 'state'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    // Schedules go to a stand-in of systemctl and crontab, never the user's.
    ZELTO_SYSTEMCTL: path.join(ROOT, 'tests', 'kit', 'scheduler-standin'),
    ZELTO_CRONTAB: path.join(ROOT, 'tests', 'kit', 'scheduler-standin'),
    // No page test judges page speed: the crawls they start run without
    // Lighthouse (seconds of Chrome a page), whatever words they are given.
    ZELTO_LIGHTHOUSE: 'off',
  });
  fs.mkdirSync(env.XDG_RUNTIME_DIR, {mode: 0o700});
  fs.mkdirSync(env.ZELTO_DATA);
  fs.mkdirSync(env.ZELTO_RUNS);
  return {dir, env, done: () => removeFolder(dir)};
}

// Removes a test's engine folders. An engine child the host started may
// still be writing as the test ends: removal retries what it finds
// refilled, and a folder still in use, or written again once removed, is
// removed when the file ends (after what the file started has ended).
function removeFolder(dir) {
  try {
    fs.rmSync(dir, {recursive: true, force: true, maxRetries: 12, retryDelay: 100});
  } catch (e) {
    if (e.code !== 'ENOTEMPTY' && e.code !== 'EBUSY') throw e;
  }
}

// Runs the engine host once: the words, the input on standard input; the
// answer on standard output, a refusal on standard error. `bridge` names
// another host; `killAfter` (ms) kills one still running by then. Rejects
// when the host cannot be started.
function runEngine(env, words, input, {bridge = BRIDGE, killAfter} = {}) {
  const limit = killAfter ? {timeout: killAfter, killSignal: 'SIGKILL'} : {};
  return new Promise((resolve, reject) => {
    const child = spawn(bridge, words, {env, ...limit});
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on(
        'error',
        (e) => reject(new Error(`The engine host ${bridge} could not run: ${e.message}.`)));
    child.on('close', (status) => resolve({status, out, err}));
    // A host that ends before it reads its input (refused words, a killed
    // one on a loaded machine) closes the pipe: its status and its words
    // answer, not an EPIPE thrown into the test file.
    child.stdin.on('error', () => {});
    child.stdin.end(input || '');
  });
}

// The same, waiting for the host's end; `timeout` (ms) ends one still
// running by then, its status null.
function runEngineNow(env, words, input, {timeout} = {}) {
  const r = spawnSync(BRIDGE, words, {env, input: input || '', encoding: 'utf8', timeout});
  return {status: r.status, out: r.stdout, err: r.stderr};
}

// Run folder names carry a crawl's start time to the second: resolves once
// the clock has passed into the next second, so that a crawl started after
// an earlier one ended gets a name of its own.
async function nextSecond() {
  const second = Math.floor(Date.now() / 1000);
  while (Math.floor(Date.now() / 1000) === second)
    await new Promise((r) => setTimeout(r, 1000 - (Date.now() % 1000)));
}

module.exports = {
  ROOT,
  BUILD,
  BRIDGE,
  NEWS_CLOSED,
  engineFolders,
  removeFolder,
  runEngine,
  runEngineNow,
  nextSecond
};
