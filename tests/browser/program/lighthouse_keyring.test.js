// Lighthouse on a desktop whose keyring is not made yet: the browser it
// starts must never ask the desktop's secret service for a key, for that
// asks the person for a keyring password in a dialog over the window, at
// every page measured. The desktop here is real: a session bus of the
// test's own, gnome-keyring serving the secret service on it with no
// keyring, and a monitor of that bus recording every call made to the
// service while Lighthouse measures a page of a loopback site.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const readline = require('readline');
const {spawn, execFileSync} = require('child_process');

const {runLighthouse} = require(
    path.join(process.env.ZELTO_SOURCE_DIR, 'engine', 'browser', 'program', 'lighthouse_run.js'));

const CHROMIUM = '/usr/bin/chromium';
const SECRETS = 'org.freedesktop.secrets';
const MARKER_PATH = '/zelto/test/marker';
const PAGE = '<!doctype html><html lang="en"><head><title>Keyring</title>' +
    '<meta name="viewport" content="width=device-width"></head>' +
    '<body><h1>A page to measure</h1><p>Nothing more.</p></body></html>';

// A child whose standard output is read line by line: `until(re)` answers
// the first line matching re, whether it came already or comes later.
function watched(cmd, args, env) {
  const child = spawn(cmd, args, {env, stdio: ['ignore', 'pipe', 'ignore']});
  const lines = [];
  const waiting = [];
  readline.createInterface({input: child.stdout}).on('line', (line) => {
    lines.push(line);
    for (const w of waiting.splice(0)) {
      if (w.re.test(line)) w.resolve(line);
      else waiting.push(w);
    }
  });
  child.until = (re) => {
    const seen = lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve) => waiting.push({re, resolve}));
  };
  child.lines = lines;
  return child;
}

function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', resolve);
    child.kill('SIGKILL');
  });
}

test('the Lighthouse browser asks the desktop keyring for nothing', {timeout: 280000}, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lh-keyring-'));
  const children = [];
  const server = http.createServer((req, res) => {
    res.writeHead(200, {'content-type': 'text/html; charset=utf-8'});
    res.end(PAGE);
  });
  const saved = Object.assign({}, process.env);
  t.after(async () => {
    for (const c of children.reverse()) await ended(c);
    await new Promise((resolve) => server.close(resolve));
    for (const k of Object.keys(process.env)) if (!(k in saved)) delete process.env[k];
    Object.assign(process.env, saved);
    fs.rmSync(dir, {recursive: true, force: true});
  });

  // A fresh desktop account: its own home and runtime folder, no keyring.
  const home = path.join(dir, 'home');
  const runtime = path.join(dir, 'run');
  fs.mkdirSync(home);
  fs.mkdirSync(runtime, {mode: 0o700});
  const env = Object.assign({}, process.env, {
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  });

  const bus = watched('dbus-daemon', ['--session', '--nofork', '--print-address=1',
    '--address=unix:path=' + path.join(dir, 'bus')], env);
  children.push(bus);
  env.DBUS_SESSION_BUS_ADDRESS = (await bus.until(/^unix:/)).trim();

  // Line-buffered, so that each call reaches this test as it is made.
  const monitor = watched('stdbuf', ['-oL', 'dbus-monitor', '--address', env.DBUS_SESSION_BUS_ADDRESS,
    `type='method_call',destination='${SECRETS}'`,
    `type='signal',member='NameOwnerChanged',arg0='${SECRETS}'`], env);
  children.push(monitor);
  await monitor.until(/member=NameLost/);

  const keyring = watched('gnome-keyring-daemon', ['--foreground', '--components=secrets'], env);
  children.push(keyring);
  await monitor.until(/NameOwnerChanged/);

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  // The browser inherits this process's environment: the desktop above,
  // and a desktop name that makes Chromium look for its keyring.
  Object.assign(process.env, env, {XDG_CURRENT_DESKTOP: 'GNOME', DESKTOP_SESSION: 'gnome'});
  const workdir = path.join(dir, 'lh');
  fs.mkdirSync(workdir);
  const result = await runLighthouse({
    url: `http://127.0.0.1:${server.address().port}/`,
    executable_path: CHROMIUM,
    workdir,
    max_wait_ms: 60000,
    limit_ms: 240000,
  }, [], () => {});
  assert.strictEqual(result.written, true, 'Lighthouse wrote its report');

  // Every call made before the marker has reached the monitor once the
  // marker has been answered: the bus delivers them in order.
  execFileSync('dbus-send', ['--bus=' + env.DBUS_SESSION_BUS_ADDRESS, '--print-reply', '--dest=' + SECRETS,
    MARKER_PATH, 'org.freedesktop.DBus.Peer.Ping'], {env});
  await monitor.until(new RegExp(MARKER_PATH.replace(/\//g, '\\/')));
  const calls = monitor.lines.filter((l) => /^method call/.test(l) && !l.includes(MARKER_PATH));
  assert.deepStrictEqual(calls, [], 'no call to the secret service');
});
