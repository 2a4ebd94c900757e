// The crawl queue in Debian's Chromium over the real engine host and small
// loopback sites: with Crawls at Once 2 and three sites queued, two crawl
// and the third starts when one ends; while a terminal crawl of a queued
// site runs, that entry waits with its reason instead of failing, and no
// two crawls of one site ever run at once. The queue's block and In
// Progress have no critical or serious accessibility violation.
//
// The engine host is `<build>/engine/app/bridge`, the build being
// $ZELTO_BUILD; the test is skipped without it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./support/browser');
const {guard} = require('./support/guard');
const {removeFolder} = require('./support/engine-run');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');

// CTest runs this file (ui_queue_engine_page, which names the build and
// sets ZELTO_UI_CTEST); the page suite skips it, so its crawls run once
// per test run.
const BUILD = process.env.ZELTO_BUILD || '';
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
const skip = !process.env.ZELTO_UI_CTEST ? 'run by CTest as ui_queue_engine_page' :
    !BUILD                               ? 'ZELTO_BUILD names no build' :
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` :
                             false;

const PAGES = 8;
const PAGE_DELAY_MS = 250;
const CRAWL_RPS = 2;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A small site: a home page linking to PAGES pages (or as many as
// `pages()` says when asked), each answered late.
function startSite(name, pages) {
  const count = typeof pages === 'function' ? pages : () => pages || PAGES;
  const server = http.createServer((req, res) => {
    const n = count();
    const url = req.url.split('?')[0];
    if (url === '/robots.txt' || url.endsWith('.xml')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const links = Array.from({length: n}, (_, i) => `<a href="/p${i + 1}">Page ${i + 1}</a>`);
    const body = `<!doctype html><html lang="en"><head><title>${name} ${url}</title>` +
        `<meta name="description" content="A page of ${name}."></head><body><h1>${name}</h1>` +
        `<p>${url}</p>${url === '/' ? links.join(' ') : '<a href="/">Home</a>'}</body></html>`;
    setTimeout(() => {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    }, PAGE_DELAY_MS);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    resolve({url, host: url.slice(7, -1), close: () => new Promise((r) => server.close(r))});
  }));
}

let folder;
let env;
let pageServer;
let context;
const sites = [];

test.before(async () => {
  if (skip) return;
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-queue-'));
  guard.removeAtEnd(folder);
  env = Object.assign(homeEnv(folder), {
    ZELTO_HOME: path.join(BUILD, 'engine'),
    ZELTO_DATA: path.join(folder, 'data'),
    ZELTO_RUNS: path.join(folder, 'runs'),
    HOME: folder,
    XDG_DATA_HOME: path.join(folder, 'xdg'),
  });
  fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
  fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
  pageServer = await startServer();
  context = await launchProfile(path.join(folder, 'profile'), {
    env: homeEnv(path.join(folder, 'browser-home')),
  });
});

test.after(async () => {
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  for (const s of sites) await s.close();
  // The engine's children may still be ending: removed again at exit if so.
  if (folder) removeFolder(folder);
});

// Asks the engine for its slots every 100 ms; keeps every snapshot.
function watchSlots(shell) {
  const seen = [];
  let on = true;
  const done = (async () => {
    while (on) {
      const r = await shell.request(['slots', 'get', '2']);
      if (r.status === 0) seen.push(JSON.parse(r.out).running.map((x) => x.run));
      await sleep(100);
    }
  })();
  return {
    seen,
    stop: async () => {
      on = false;
      await done;
    }
  };
}

// The site of a run folder's name, as the engine writes it ("127.0.0.1_8000-…").
function siteOfRun(run) { return run.replace(/-\d{8}-\d{6}.*$/, '').replace(/_(\d+)$/, ':$1'); }

async function openPage() {
  const shell = new EngineShell(BRIDGE, env);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.addInitScript(() => {
    if (!window.localStorage.getItem('zelto-crawls-at-once'))
      window.localStorage.setItem('zelto-crawls-at-once', '2');
  });
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoQueue);
  return {shell, page, problems};
}

// The crawls read the raw HTML only: what these tests watch is the queue's
// slots, and a Chrome started for each crawl's rendering only adds seconds.
function queueSites(page, urls) {
  return page.evaluate(([list, rps]) => {
    for (const url of list) {
      window.ZeltoQueue.add(window.ZeltoQueue.fromForm({url, kind: 'all', rps, render: 'off'}));
    }
    return window.App.queue.map((e) => e.host);
  }, [urls, CRAWL_RPS]);
}

function allEnded(page) {
  return page.waitForFunction(
      () => !window.App.lives.length && !window.App.queue.length, null,
      {timeout: WAIT_MS, polling: 250});
}

async function axeCritical(page, selector) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(selector).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test(
    'with two crawls at once, three queued sites: two crawl and the third starts when one ends',
    {skip, timeout: 150000}, async () => {
      // The third only has to start after a slot frees and end: two pages.
      const three =
          await Promise.all([startSite('Alpha'), startSite('Beta'), startSite('Gamma', 2)]);
      sites.push(...three);
      const {shell, page, problems} = await openPage();
      const hosts = await queueSites(page, three.map((s) => s.url));
      assert.deepEqual(hosts, three.map((s) => s.host));
      // Nothing runs: the queue waits for the user, in the navigation block.
      await page.evaluate(() => window.drawAll());
      assert.deepEqual(
          await page.$$eval('#nav .nqueue [data-qrow]', (rows) => rows.map((r) => r.textContent)),
          three.map((s, i) => `${i + 1}${s.host}⋯`));
      assert.deepEqual(await axeCritical(page, '#nav .nqueue'), []);
      const slots = watchSlots(shell);
      await page.click('#q-start');
      // The third waits for a slot, and In Progress says so on its row.
      await page.waitForFunction(() => window.App.lives.length === 2, null, {timeout: WAIT_MS});
      await page.evaluate(() => window.ZeltoShell.go('progress'));
      const third = three[2].host;
      await page.waitForFunction(
          (host) => [...document.querySelectorAll('#studio [data-qrow]')].some(
              (r) => r.textContent.includes(host) &&
                  r.textContent.includes('Waiting for a free slot')),
          third, {timeout: WAIT_MS});
      assert.match(await page.textContent('#studio .kstrip'), /2 \/ 2\s*Crawl Slots in Use/);
      assert.deepEqual(await axeCritical(page, '#studio'), []);
      await allEnded(page);
      await slots.stop();
      const ends = await page.evaluate(() => window.App.lastJob && window.App.lastJob.ok);
      assert.equal(ends, true);
      // Never more than two at once; the third's crawl began only after
      // one of the first two had ended.
      assert.ok(slots.seen.every((runs) => runs.length <= 2), JSON.stringify(slots.seen));
      const runsOf = (host) => new Set(slots.seen.flat().filter((r) => siteOfRun(r) === host));
      assert.equal(runsOf(third).size, 1, 'the third site crawled once');
      const firstWithThird =
          slots.seen.findIndex((runs) => runs.some((r) => siteOfRun(r) === third));
      const before = slots.seen[firstWithThird - 1] || [];
      assert.ok(
          before.length < 2 || before.some((r) => siteOfRun(r) === third),
          `a slot was free before ${third} started: ${JSON.stringify(before)}`);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a terminal crawl of a queued site holds that entry with its reason; another site goes on',
    {skip, timeout: 150000}, async () => {
      // Twenty pages keep the terminal's crawl running while the page is
      // read; the queued crawl that follows it needs only two.
      let terminalDone = false;
      const busy = await startSite('Delta', () => terminalDone ? 2 : 20);
      const other = await startSite('Epsilon');
      sites.push(busy, other);
      const {shell, page, problems} = await openPage();
      // The crawl from the terminal, as a person would type it.
      const terminal =
          spawn(BRIDGE, ['crawl', busy.url, `--rps=${CRAWL_RPS}`], {env, stdio: 'ignore'});
      const terminalEnded = new Promise((r) => terminal.on('exit', (code) => {
        terminalDone = true;
        r(code);
      }));
      // Its crawl holds a slot before the queue is started, however long a
      // loaded machine takes to start it.
      for (;;) {
        const r = await shell.request(['slots', 'get', '2']);
        assert.equal(r.status, 0, `slots get 2 failed: ${r.err}`);
        if (JSON.parse(r.out).running.some((x) => siteOfRun(x.run) === busy.host)) break;
        assert.equal(terminalDone, false, 'the terminal\'s crawl ended before it held a slot');
        await sleep(100);
      }
      const slots = watchSlots(shell);
      await queueSites(page, [busy.url, other.url]);
      await page.evaluate(() => window.ZeltoQueue.startQueue());
      await page.evaluate(() => window.ZeltoShell.go('progress'));
      // The other site crawls; the busy one waits with the site's reason.
      await page.waitForFunction(
          (host) => [...document.querySelectorAll('#studio [data-qrow]')].some(
              (r) => r.textContent.includes(`Waiting for the crawl of ${host} running now`)),
          busy.host, {timeout: WAIT_MS});
      assert.deepEqual(
          await page.evaluate(() => window.App.lives.map((r) => window.siteKey(r.url))),
          [other.host]);
      // A Background Crawl row stands for the terminal's crawl.
      await page.waitForFunction(
          () => /Background Crawl/.test(document.querySelector('#studio').textContent), null,
          {timeout: WAIT_MS});
      assert.equal(await terminalEnded, 0);
      // Once the terminal's crawl ends, the waiting entry starts and ends well.
      await allEnded(page);
      await slots.stop();
      const count = new Map();
      for (const runs of slots.seen) {
        const perSite = new Map();
        for (const r of runs) perSite.set(siteOfRun(r), (perSite.get(siteOfRun(r)) || 0) + 1);
        for (const [site, n] of perSite) count.set(site, Math.max(count.get(site) || 0, n));
      }
      assert.equal(count.get(busy.host), 1, 'never two crawls of one site at once');
      const ran = new Set(slots.seen.flat().filter((r) => siteOfRun(r) === busy.host));
      assert.equal(ran.size, 2, 'the terminal\'s crawl and then the queued one');
      // The sites are read again once the slots no longer hold the crawl.
      const bothEnded = (host) => {
        const s = window.App.sites.find((x) => window.ZeltoQueue.key(x.host) === host);
        return !!s && s.crawls.length === 2 && s.crawls.every((c) => c.state !== 'running');
      };
      await page.waitForFunction(bothEnded, busy.host);
      assert.deepEqual(problems, []);
      await page.close();
    });
