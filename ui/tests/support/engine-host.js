// The real engine host behind the page: crawls the demo site (served by
// zelto-serve on 127.0.0.1) into a temporary data folder with the built
// engine host, and answers the page's shell commands by running that host
// with the same words the desktop shell sends. A page opened with
// `answerWith(page, host)` asks it for every command its fixture lacks.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {ROOT, BUILD, BRIDGE, engineFolders, runEngine, nextSecond} = require('./engine-run');
const {wordsOf} = require('./shell-words');
const {portFrom} = require('./port-file');

const SERVE = path.join(BUILD, 'tools', 'zelto-serve');
const REQUEST_MS = 120000;
// A demo crawl that renders in Chrome and makes the extra requests takes
// minutes on a loaded machine.
const CRAWL_MS = 600000;

// Why the real engine cannot be used here, or false when it can.
function missing() {
  for (const f of [BRIDGE, SERVE])
    if (!fs.existsSync(f)) return `${f} is missing: build the tree first (or set ZELTO_BUILD)`;
  return false;
}

// Runs the engine host with the words (and stdin text): {status, out, err},
// err trimmed.
async function runHost(env, words, input, killAfter = REQUEST_MS) {
  const done = await runEngine(env, words, input, {killAfter});
  return {...done, err: done.err.trim()};
}

// The answer text of a shell command, or {error} with the engine's text as
// the shell rejects with it.
async function answer(env, command, args) {
  const call = wordsOf(command, args);
  if (!call) return {error: `unknown command: ${command}`};
  const done = await runHost(env, call.words, call.input);
  if (done.status !== 0)
    return {error: done.err || `The engine host ended with status ${done.status}.`};
  return {text: done.out};
}

// One job run to its end as the shell runs it (the kind, then its
// words): its output lines, and its end record {ok, result, error} with
// the RESULT line's record and the last lines of its error stream.
async function job(env, kind, args) {
  const done = await runHost(env, [kind, ...(args || [])]);
  const lines = done.out.split('\n').filter((l) => l !== '');
  const said = lines.find((l) => l.startsWith('RESULT '));
  let result = null;
  try {
    result = said ? JSON.parse(said.slice(7)) : null;
  } catch (e) {
    result = null;
  }
  const ok = done.status === 0;
  return {
    lines: lines.filter((l) => !l.startsWith('RESULT ')),
    ok,
    result,
    error: ok ? null : done.err || `The engine host ended with status ${done.status}.`
  };
}

// Serves the folder `root` on 127.0.0.1 with zelto-serve, its port file
// in `dir` (named after `name`, so several can share a folder): {child,
// port} once it listens.
async function serveFolder(root, dir, name = 'port', more = []) {
  const portFile = path.join(dir, name);
  const child = spawn(
      SERVE, ['--root', root, '--host', '127.0.0.1', '--port-file', portFile, ...more],
      {stdio: 'ignore'});
  const port = await portFrom(child, portFile, `zelto-serve, serving ${root},`);
  return {child, port};
}

// The demo site on 127.0.0.1: {child, port, other}. With `other`, the
// second server its links to another site name (demo/other/, as
// http://localhost:<its port>) serves as well, its child as `other`.
async function serveDemo(dir, other) {
  const site = path.join(ROOT, 'demo', 'site');
  if (!other) return serveFolder(site, dir);
  const second = await serveFolder(path.join(ROOT, 'demo', 'other'), dir, 'other-port');
  try {
    const first = await serveFolder(site, dir, 'port', ['--other-port', String(second.port)]);
    return Object.assign(first, {other: second.child});
  } catch (e) {
    second.child.kill('SIGTERM');
    throw e;
  }
}

// A fresh home for an engine host that crawls the demo site: {dir, env,
// done}, as engineFolders, with the folders the demo's crawls write to.
function demoFolders() {
  const folders = engineFolders('zelto-host-');
  const {dir, env} = folders;
  env.XDG_DATA_HOME = path.join(dir, 'share');
  fs.mkdirSync(env.XDG_DATA_HOME);
  // Reports, workbooks and exports land in the test's own folder.
  env.ZELTO_DOWNLOADS = path.join(dir, 'downloads');
  fs.mkdirSync(env.ZELTO_DOWNLOADS);
  // The demo's failing pages are asked again after a hundredth of the wait.
  env.ZELTO_BACKOFF_PERCENT = '1';
  return folders;
}

// The folders of a demo host that crawls keep: a copy of them holds its
// crawls.
const KEPT = ['data', 'runs', 'share'];

// The demo host over its folders and the crawls made there ({runs, start,
// port, lines}, as demoHost gives them).
function demoHostOver({dir, env, done}, {runs, start, port, lines = []}) {
  return {
    dir,
    env,
    runs,
    start,
    port,
    lines,
    answer: (command, args) => answer(env, command, args),
    job: (kind, args) => job(env, kind, args),
    words: (words, input) => runHost(env, words, input),
    close: done,
  };
}

// A data folder with the demo site crawled once per entry of `crawls`,
// oldest first: each the extra crawl options (e.g. ['--max=20']), or
// {host, options} to crawl it under another name of the loopback address
// ("localhost"), which the engine keeps as another property. With
// {other: true} the other site the demo links to is served too, so that a
// crawl that checks its links to other sites reaches it. Each crawl's
// output lines, as its job printed them to the window, are kept in
// `lines`, by crawl.
async function demoHost(crawls, {other = false} = {}) {
  const folders = demoFolders();
  const {dir, env} = folders;
  const served = await serveDemo(dir, other);
  const start = `http://127.0.0.1:${served.port}/`;
  const runs = [];
  const lines = [];
  try {
    for (const [i, entry] of (crawls || [[]]).entries()) {
      if (i > 0) await nextSecond();
      const one = Array.isArray(entry) ? {options: entry} : entry;
      const from = one.host ? `http://${one.host}:${served.port}/` : start;
      const done =
          await runHost(env, ['crawl', from, '--rps=50', ...(one.options || [])], '', CRAWL_MS);
      const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
      if (!line)
        throw new Error(`The demo crawl printed no RESULT line: ${done.err.split('\n').pop()}`);
      runs.push(JSON.parse(line.slice(7)).run);
      lines.push(done.out.split('\n').filter((l) => l !== '' && !l.startsWith('RESULT ')));
    }
  } finally {
    served.child.kill('SIGTERM');
    if (served.other) served.other.kill('SIGTERM');
  }
  return demoHostOver(folders, {runs, start, port: served.port, lines});
}

// The engine host over a data folder a test made itself (engineFolders):
// the same answers and jobs as a demo host's.
function hostFor(env) {
  return {
    env,
    answer: (command, args) => answer(env, command, args),
    job: (kind, args) => job(env, kind, args),
    words: (words, input) => runHost(env, words, input),
  };
}

// Makes the page's stand-in ask the engine host for every command its
// fixture has no answer for. Call before the page loads.
async function answerWith(page, host) {
  await page.exposeFunction('__zeltoEngine', (command, args) => host.answer(command, args));
  await page.exposeFunction('__zeltoEngineJob', (kind, args) => host.job(kind, args));
}

// A test file over the real engine host with no crawl yet and the demo site
// served on loopback, in one browser: registers the file's before and after
// (nothing when skip says why not) and gives what they opened, as `browser`,
// `host` and `served` once the before has run.
function demoSiteSuite(test, skip) {
  const opened = {browser: null, host: null, served: null};
  test.before(async () => {
    if (skip) return;
    const {openBrowser} = require('./browser');
    opened.host = await demoHost([]);
    opened.served =
        await serveFolder(path.join(ROOT, 'demo', 'site'), opened.host.dir, 'site-port');
    opened.browser = await openBrowser();
  });
  test.after(async () => {
    if (opened.browser) await opened.browser.close();
    if (opened.served) opened.served.child.kill('SIGTERM');
    if (opened.host) opened.host.close();
  });
  return opened;
}

// A test file over the real engine host with folders of its own (no crawl
// yet, named from `prefix`) and the site `startSite()` serves on loopback,
// in one browser: registers the file's before and after (nothing when skip
// says why not) and gives what they opened, as `browser`, `host`, `folders`
// and `site` once the before has run.
function ownSiteSuite(test, skip, prefix, startSite) {
  const opened = {browser: null, host: null, folders: null, site: null};
  test.before(async () => {
    if (skip) return;
    const {openBrowser} = require('./browser');
    opened.site = await startSite();
    opened.folders = engineFolders(prefix);
    opened.host = hostFor(opened.folders.env);
    opened.browser = await openBrowser();
  });
  test.after(async () => {
    if (opened.browser) await opened.browser.close();
    if (opened.site) opened.site.close();
    if (opened.folders) opened.folders.done();
  });
  return opened;
}

module.exports = {
  missing,
  demoSiteSuite,
  ownSiteSuite,
  demoHost,
  demoFolders,
  demoHostOver,
  KEPT,
  hostFor,
  serveFolder,
  answerWith
};
