// One Lighthouse run on one page, on a Chromium of its own: started here
// by the browser layer's rules (the executable the engine found, a fresh
// profile, background networking off, --no-sandbox only as root) as the
// leader of a process group, so that the whole group can be ended at once
// when the run is over, passes its hard limit, or the engine goes away.
//
// Before Lighthouse is loaded its installed copy is checked against this
// program's lockfile: the version and the download's integrity digest that
// npm recorded must be the pinned ones.
'use strict';

const fs = require('fs');
const path = require('path');
const {spawn} = require('child_process');

// The packages whose installed copies must match the lockfile before
// Lighthouse runs: Lighthouse and the two it takes at pinned versions.
const CHECKED = ['lighthouse', 'third-party-web', 'legacy-javascript'];
const DEVTOOLS_LINE = /DevTools listening on ws:\/\/[^\s/]+:(\d+)\//;
const BROWSER_START_MS = 30000;

class LighthouseError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    return null;
  }
}

// The pinned version of Lighthouse when its installed copy is the one the
// lockfile names; a LighthouseError of kind "missing" with the reason else.
function checkInstalled(here = __dirname) {
  const lock = readJson(path.join(here, 'package-lock.json'));
  const installed = readJson(path.join(here, 'node_modules', '.package-lock.json'));
  const pinned = lock && lock.packages && lock.packages['node_modules/lighthouse'];
  if (!pinned) throw new LighthouseError('missing', 'this engine pins no Lighthouse version');
  if (!installed || !installed.packages || !installed.packages['node_modules/lighthouse'])
    throw new LighthouseError('missing', 'Lighthouse is not installed');
  for (const name of CHECKED) {
    const want = lock.packages['node_modules/' + name];
    const have = installed.packages['node_modules/' + name];
    const own = readJson(path.join(here, 'node_modules', name, 'package.json'));
    if (!want) continue;
    if (!have || !own || own.version !== want.version || have.version !== want.version ||
        have.integrity !== want.integrity) {
      throw new LighthouseError(
          'missing',
          `the installed ${name} is not the pinned ${want.version} (found ${
              own ? own.version : 'none'}); install the engine's packages again`);
    }
  }
  return pinned.version;
}

function endGroup(pid) {
  try {
    process.kill(-pid, 'SIGKILL');
  } catch (e) {
    // The group is gone already.
  }
}

// Starts the browser and answers {child, port} once it listens for DevTools.
function startBrowser(args, quietArgs) {
  const flags = quietArgs.concat([
    '--headless=new',
    '--remote-debugging-port=0',
    '--user-data-dir=' + path.join(args.workdir, 'profile'),
    '--no-default-browser-check',
    '--no-first-run',
    // The profile is thrown away after the run: its cookies need no key
    // from the desktop's keyring. Without these, a desktop whose keyring
    // is locked or not made yet asks for its password over the window at
    // every page Lighthouse measures.
    '--password-store=basic',
    '--use-mock-keychain',
    'about:blank',
  ]);
  if (typeof process.getuid === 'function' && process.getuid() === 0) flags.push('--no-sandbox');
  // The browser's own temporary files go into the run's folder too, so
  // that removing it leaves nothing behind, a killed browser's included.
  // The folder is named relative to the run's folder, the browser's working
  // folder: the browser's singleton socket is made in it, and a socket's
  // path must fit in 107 bytes, which a long TMPDIR would pass.
  fs.mkdirSync(path.join(args.workdir, 'tmp'), {recursive: true});
  const env = Object.assign({}, process.env, {TMPDIR: 'tmp'});
  const child = spawn(args.executable_path, flags, {
    cwd: args.workdir,
    detached: true,
    stdio: ['ignore', 'ignore', 'pipe'],
    env,
  });
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => {
      endGroup(child.pid);
      reject(new LighthouseError('launch', 'the browser did not open its DevTools port in time'));
    }, BROWSER_START_MS);
    child.on('error', (e) => {
      clearTimeout(timer);
      reject(new LighthouseError('launch', 'the browser could not be started: ' + e.message));
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new LighthouseError('launch', `the browser ended at once (exit status ${code})`));
    });
    child.stderr.on('data', (chunk) => {
      seen = (seen + chunk.toString('latin1')).slice(-4096);
      const m = DEVTOOLS_LINE.exec(seen);
      if (m) {
        clearTimeout(timer);
        child.removeAllListeners('exit');
        child.stderr.removeAllListeners('data');
        child.stderr.resume();
        resolve({child, port: Number(m[1])});
      }
    });
  });
}

// Runs Lighthouse on args.url and writes its JSON report to r.json in
// args.workdir, beside the browser's fresh profile there.
// args: url, executable_path, workdir, max_wait_ms, limit_ms.
async function runLighthouse(args, quietArgs, onBrowser) {
  checkInstalled();
  const {child, port} = await startBrowser(args, quietArgs);
  onBrowser(child.pid);
  let timer;
  try {
    const {default: lighthouse} = await import('lighthouse');
    const run = lighthouse(args.url, {
      port,
      output: 'json',
      logLevel: 'silent',
      maxWaitForLoad: args.max_wait_ms,
    });
    const limit = new Promise((_, reject) => {
      timer = setTimeout(
          () => reject(new LighthouseError(
              'timeout', `Lighthouse did not finish within ${args.limit_ms} ms`)),
          args.limit_ms);
    });
    run.catch(() => {});
    const result = await Promise.race([run, limit]);
    if (result && typeof result.report === 'string')
      fs.writeFileSync(path.join(args.workdir, 'r.json'), result.report);
    return {written: !!(result && typeof result.report === 'string')};
  } finally {
    clearTimeout(timer);
    endGroup(child.pid);
    onBrowser(0);
  }
}

module.exports = {
  runLighthouse,
  checkInstalled,
  LighthouseError
};
