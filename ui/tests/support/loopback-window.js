// The window over the real engine host and a loopback site of the test's
// own: a node http site on 127.0.0.1 answering with `route(req, res)`, the
// engine host in a temporary data folder, Debian's Chromium on a fresh
// profile and the page served from the loopback page server. A test file
// registers it once; each `open()` is a page connected to a new engine
// shell, its page errors collected. The site may hold an answer until the
// test releases it (`released`, `release()`), so a crawl runs until then.
'use strict';
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./browser');
const {guard} = require('./guard');
const {removeFolder, BRIDGE, NEWS_CLOSED} = require('./engine-run');
const {missing} = require('./engine-host');
const {startServer} = require('./server');
const {EngineShell, connect} = require('./engine-shell');
const {settled} = require('./settle');

const WIDE = {
  width: 1440,
  height: 920
};

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// A 1×1 transparent PNG, for the site's images.
const PNG = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
    'base64');

// A small HTML page with its title, description and heading.
function html(title, body) {
  return `<!doctype html><html lang="en"><head><title>${title}</title>` +
      `<meta name="description" content="${title} of the loopback site."></head>` +
      `<body><h1>${title}</h1>${body}</body></html>`;
}

function startSite(route, release) {
  const server = http.createServer(route);
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    const close = () => new Promise((r) => {
      release();
      for (const s of sockets) s.destroy();
      server.close(r);
    });
    resolve({url, close});
  }));
}

// Registers the site, the browser and the page server around the file's
// tests: {skip, url(), env(), open(), released, release()}. `options.env`
// adds to the engine's environment (ZELTO_FETCH_TIMEOUT, ZELTO_GROW_SECS);
// `options.skip` is a reason of the file's own to skip.
function loopbackWindow(test, name, route, options = {}) {
  const skipped = skip || options.skip;
  let release;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  let folder;
  let env;
  let site;
  let pageServer;
  let context;
  const shells = [];
  test.before(async () => {
    if (skipped) return;
    folder = fs.mkdtempSync(path.join(os.tmpdir(), `zelto-${name}-`));
    guard.removeAtEnd(folder);
    env = Object.assign(
        homeEnv(folder), {
          ZELTO_HOME: path.join(path.dirname(path.dirname(BRIDGE))),
          ZELTO_DATA: path.join(folder, 'data'),
          ZELTO_RUNS: path.join(folder, 'runs'),
          HOME: folder,
          XDG_DATA_HOME: path.join(folder, 'xdg'),
        },
        NEWS_CLOSED, options.env);
    fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
    fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
    site = await startSite(route, release);
    pageServer = await startServer();
    context = await launchProfile(path.join(folder, 'profile'), {
      env: homeEnv(path.join(folder, 'browser-home')),
    });
  });
  test.after(async () => {
    for (const shell of shells) shell.stopAll();
    if (context) await context.close();
    if (pageServer) await pageServer.close();
    if (site) await site.close();
    if (folder) removeFolder(folder);
  });
  // A page of the window, loaded: {page, shell, problems}. `size` is its
  // viewport; `before(page)` runs before it loads (an init script).
  async function open({size = WIDE, before} = {}) {
    const shell = new EngineShell(BRIDGE, env);
    shells.push(shell);
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await connect(page, shell);
    if (before) await before(page);
    await page.setViewportSize(size);
    await page.goto(pageServer.url);
    await page.waitForFunction(() => window.App && window.App.loaded);
    return {page, shell, problems};
  }
  return {skip: skipped, url: () => site.url, env: () => env, open, released, release};
}

// A crawl of `url` at `rps` URLs a second (no rendering) added to the
// queue and started as the queue's Start does, on its live screen's
// Overview: the crawl's run.
async function crawlFromQueue(page, url, rps) {
  await page.evaluate(([u, r]) => {
    window.ZeltoQueue.add(window.ZeltoQueue.fromForm({url: u, kind: 'all', rps: r, render: 'off'}));
    window.ZeltoQueue.startQueue();
  }, [url, rps]);
  await page.waitForFunction(
      () => window.App.live && window.App.live.run, null, {timeout: WAIT_MS});
  const run = await page.evaluate(() => window.App.live.run);
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  return run;
}

// Resolves once the crawl `run` has ended and its Overview shows its data,
// the page settled: a screen chosen before that would be left for it.
async function endedOnOverview(page, run) {
  await page.waitForFunction(
      (r) => !window.App.lives.length && window.App.run === r && window.App.data &&
          window.App.section === 'overview',
      run, {timeout: WAIT_MS});
  await settled(page);
}

// A crawl of `url` from the queue at 50 URLs a second, to its end on its
// Overview: the crawl's run.
async function crawlToEnd(page, url) {
  const run = await crawlFromQueue(page, url, 50);
  await endedOnOverview(page, run);
  return run;
}

module.exports = {
  crawlFromQueue,
  crawlToEnd,
  endedOnOverview,
  loopbackWindow,
  html,
  PNG,
  skip
};
