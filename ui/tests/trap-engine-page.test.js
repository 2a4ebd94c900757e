// A crawl trap left out of a running crawl from its live screen, in
// Debian's Chromium over the real engine host: a loopback site whose
// calendar links the months ahead without end is crawled; the Discovery box
// flags the calendar and recommends excluding it; "Exclude Them" in its
// choice dialog reaches the crawl, which sets the calendar URLs still queued
// aside, keeps the ones it fetched, and ends on its own with the rest of
// the site crawled.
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
const {spawnSync} = require('node:child_process');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./support/browser');
const {guard} = require('./support/guard');
const {removeFolder} = require('./support/engine-run');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');
const {shootSizes} = require('./support/shots');

// CTest runs this file (ui_trap_engine_page, which names the build and sets
// ZELTO_UI_CTEST); the page suite skips it, so its crawl runs once per run.
const BUILD = process.env.ZELTO_BUILD || '';
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
const SQLITE = '/usr/bin/sqlite3';
const skip = !process.env.ZELTO_UI_CTEST ? 'run by CTest as ui_trap_engine_page' :
    !BUILD                               ? 'ZELTO_BUILD names no build' :
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` :
                             false;

// The real pages: the home page, two it links, and a chain of posts each
// linking the next, so the crawl still runs once the trap is excluded.
const POSTS = Array.from({length: 20}, (_, i) => `/blog/${i + 1}/`);
const PAGES = ['/', '/about/', '/contact/', ...POSTS];
const MONTHS_AHEAD = 12;
const PAGE_DELAY_MS = 60;
const CRAWL_RPS = 8;
const CALENDAR = /\/calendar\/(\d{4})\/(\d\d)\/$/;

// The calendar's month pages from a month on.
function monthsFrom(year, month, n) {
  const out = [];
  for (let i = 1; i <= n; i++) {
    const t = (year * 12 + (month - 1)) + i;
    out.push(`/calendar/${Math.floor(t / 12)}/${String((t % 12) + 1).padStart(2, '0')}/`);
  }
  return out;
}

// The site: a few real pages, and a calendar whose every month links the
// twelve months after it.
function startSite() {
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    if (url === '/robots.txt' || url.endsWith('.xml')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    const month = CALENDAR.exec(url);
    let links;
    if (month)
      links = monthsFrom(Number(month[1]), Number(month[2]), MONTHS_AHEAD);
    else if (url === '/')
      links = ['/about/', '/contact/', POSTS[0], '/calendar/2027/01/'];
    else if (POSTS.includes(url))
      links = ['/', POSTS[POSTS.indexOf(url) + 1]].filter(Boolean);
    else if (PAGES.includes(url))
      links = ['/'];
    else {
      res.writeHead(404, {'Content-Type': 'text/html'});
      return res.end('<!doctype html><title>Not found</title>');
    }
    const body = `<!doctype html><html lang="en"><head><title>Trap site ${url}</title>` +
        `<meta name="description" content="The page ${url} of the trap site."></head><body>` +
        `<h1>${url}</h1>${links.map((l) => `<a href="${l}">${l}</a>`).join(' ')}</body></html>`;
    setTimeout(() => {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    }, PAGE_DELAY_MS);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    resolve({url, close: () => new Promise((r) => server.close(r))});
  }));
}

// The window as the person sees it, wide and at 960 px (ZELTO_UI_SHOTS).
const LOOKS = [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]];
const shoot = (page, name) => shootSizes(page, name, LOOKS);

let folder;
let env;
let pageServer;
let context;
let site;

test.before(async () => {
  if (skip) return;
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-trap-'));
  guard.removeAtEnd(folder);
  env = Object.assign(homeEnv(folder), {
    ZELTO_HOME: path.join(BUILD, 'engine'),
    ZELTO_DATA: path.join(folder, 'data'),
    ZELTO_RUNS: path.join(folder, 'runs'),
    HOME: folder,
    XDG_DATA_HOME: path.join(folder, 'xdg'),
    // The growth report every second, not every minute.
    ZELTO_GROW_SECS: '1',
  });
  fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
  fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
  site = await startSite();
  pageServer = await startServer();
  context = await launchProfile(path.join(folder, 'profile'), {
    env: homeEnv(path.join(folder, 'browser-home')),
  });
});

test.after(async () => {
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (site) await site.close();
  if (folder) removeFolder(folder);
});

// The crawl's URLs of the calendar, counted by state and reason.
function calendarStates(run) {
  const db = path.join(env.ZELTO_RUNS, run, 'crawl.sqlite');
  const r = spawnSync(
      SQLITE,
      [
        '-readonly', db,
        'SELECT state, coalesce(reason, \'\'), count(*) FROM urls WHERE url LIKE \'%/calendar/%\' ' +
            'GROUP BY 1, 2 ORDER BY 1, 2'
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  const out = {};
  for (const line of r.stdout.trim().split('\n').filter(Boolean)) {
    const [state, reason, n] = line.split('|');
    // A fetched URL's reason is its status code; a skipped one's, why.
    const key = state === 'skipped' ? `${state} ${reason}` : state;
    out[key] = (out[key] || 0) + Number(n);
  }
  return out;
}

function pageStates(run) {
  const db = path.join(env.ZELTO_RUNS, run, 'crawl.sqlite');
  const r = spawnSync(
      SQLITE,
      [
        '-readonly', db,
        'SELECT url, state FROM urls WHERE kind=\'html\' AND url NOT LIKE \'%/calendar/%\' ORDER BY 1'
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n').map((l) => l.split('|'));
}

// The window over this build's engine host, a crawl of `url` started from
// its queue and its live screen shown on the Overview: {page, problems,
// run}. The page counts each time the live screen is brought up to date
// (`__liveDrawn`).
async function crawlLive(url) {
  const shell = new EngineShell(BRIDGE, env);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.setViewportSize({width: 1440, height: 1000});
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoQueue);
  await page.evaluate(() => {
    const draw = window.refreshLiveScreen;
    window.__liveDrawn = 0;
    window.refreshLiveScreen = (...args) => {
      window.__liveDrawn += 1;
      return draw(...args);
    };
  });
  await page.evaluate(([at, rps]) => {
    window.ZeltoQueue.add(window.ZeltoQueue.fromForm({url: at, kind: 'all', rps, render: 'off'}));
    window.ZeltoQueue.startQueue();
  }, [url, CRAWL_RPS]);
  await page.waitForFunction(
      () => window.App.live && window.App.live.run, null, {timeout: WAIT_MS});
  const run = await page.evaluate(() => window.App.live.run);
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  return {page, problems, run};
}

test(
    'a calendar trap is excluded from the live screen: its queued URLs set aside, its fetched ones kept',
    {skip, timeout: 280000}, async () => {
      const {page, problems, run} = await crawlLive(site.url);
      // The Discovery box flags the calendar and advises excluding it.
      const row = '#vl-grow .gdrow:has(.ktag:text-is("Calendar"))';
      await page.waitForSelector(row, {timeout: WAIT_MS});
      const said = await page.textContent(row);
      assert.match(said, /Recommended: Exclude\./, said);
      await page.waitForFunction(
          () => /About crawl traps, from Google:|From Google:/.test(
              document.getElementById('vl-grow').textContent));
      await shoot(page, 'trap-live');
      await page.click(`${row} [data-gchoose]`);
      await page.waitForSelector('dialog.gchoose[open]');
      const dialog = await page.evaluate(() => {
        const d = document.querySelector('dialog.gchoose[open]');
        return {
          titles: [...d.querySelectorAll('.gctitle')].map((b) => b.textContent),
          checked: d.querySelector('input[name="gc-choice"]:checked').value,
          text: d.textContent,
          // Each option's radio button stands apart from its title.
          gaps: [...d.querySelectorAll('.gcopt')].map(
              (o) => Math.round(
                  o.querySelector('.gctitle').getBoundingClientRect().left -
                  o.querySelector('input').getBoundingClientRect().right)),
        };
      });
      assert.deepEqual(dialog.titles, ['Exclude Them', 'Keep Crawling Them']);
      assert.equal(dialog.checked, 'exclude');
      assert.ok(
          dialog.gaps.every((g) => g >= 6), `the radio buttons touch their titles: ${dialog.gaps}`);
      assert.match(dialog.text, /The trap URLs already fetched stay in this crawl/);
      assert.match(
          dialog.text, /trap URLs still queued, and the ones the trap would keep making\./);
      await shoot(page, 'trap-choice');
      await page.click('dialog.gchoose .btn.go');
      // The crawl answers the exclusion with the URLs it left out.
      await page.waitForFunction(
          () => (window.App.live &&
                 (window.App.live.changes || []).some((c) => c.do === 'exclude')) ||
              !window.App.lives.length,
          null, {timeout: WAIT_MS});
      const change = await page.evaluate(
          (at) => (window.App.lives.find((l) => l.run === at) || window.App.live || {
                    changes: []
                  }).changes.find((c) => c.do === 'exclude'),
          run);
      assert.ok(
          change && change.n > 0, `the exclusion left queued URLs out: ${JSON.stringify(change)}`);
      await page.waitForSelector('#vl-grow .gdchanges li', {timeout: WAIT_MS});
      // At once: the crawl soon ends without its trap.
      if (process.env.ZELTO_UI_SHOTS)
        await page.screenshot(
            {path: path.join(process.env.ZELTO_UI_SHOTS, 'trap-excluded-wide.png')});
      // Without its trap the crawl ends by itself.
      await page.waitForFunction(
          () => !window.App.lives.length, null, {timeout: 200000, polling: 500});
      const states = calendarStates(run);
      assert.equal(states.queued || 0, 0, JSON.stringify(states));
      assert.ok((states['skipped excluded'] || 0) >= change.n, JSON.stringify(states));
      assert.ok(
          (states.fetched || 0) > 0, `the calendar pages fetched stay: ${JSON.stringify(states)}`);
      const pages = pageStates(run);
      assert.deepEqual(
          pages.map(([, state]) => state), PAGES.map(() => 'fetched'), JSON.stringify(pages));
      assert.deepEqual(pages.map(([url]) => new URL(url).pathname).sort(), PAGES.slice().sort());
      assert.deepEqual(problems, []);
      await page.close();
    });

// Marks the focused element with the number of the Tab that reached it and
// answers where it is: {moved (no Tab reached it before), inLive, name}.
function markFocus(page, n) {
  return page.evaluate((i) => {
    const a = document.activeElement;
    const before = a ? a.__tabMark : undefined;
    if (a && a !== document.body) a.__tabMark = i;
    return {
      moved: before === undefined,
      inLive: Boolean(a && a.closest('#studio .livescreen')),
      name: a ? `${a.tagName} ${(a.textContent || a.getAttribute('aria-label') || '').trim()}` : '',
    };
  }, n);
}

// Waits until the live screen has been brought up to date `n` more times,
// then answers the mark of the element focused now (null when the focus
// left what the Tab reached).
async function afterUpdates(page, n) {
  const from = await page.evaluate(() => window.__liveDrawn);
  await page.waitForFunction((k) => window.__liveDrawn >= k, from + n, {timeout: WAIT_MS});
  return page.evaluate(() => {
    const a = document.activeElement;
    return a && a.isConnected && a.__tabMark !== undefined ? a.__tabMark : null;
  });
}

// The keyboard on the live screen while its crawl runs: each Tab's stop
// keeps the focus through the updates that arrive after it (the boxes are
// brought up to date in place, not drawn anew), Choose… opens by Enter, and
// the pattern typed in the dialog is the one the crawl leaves out.
const TABS = 8;
const TYPED = '/calendar/20[3-9]\\d/';

test(
    'the live screen keeps the keyboard while updates arrive, and a typed pattern is the one excluded',
    {skip, timeout: 280000}, async () => {
      const own = await startSite();
      const {page, problems} = await crawlLive(own.url);
      const row = '#vl-grow .gdrow:has(.ktag:text-is("Calendar"))';
      await page.waitForSelector(row, {timeout: WAIT_MS});
      // From the screen's heading, Tab by Tab through the live screen, two
      // updates arriving after each press.
      await page.evaluate(() => window.K.focusPage());
      const stops = [];
      for (let i = 0; i < TABS; i++) {
        await page.keyboard.press('Tab');
        const at = await markFocus(page, i);
        stops.push(at.name);
        assert.ok(
            at.inLive, `Tab ${i + 1} left the live screen for ${at.name}: ${stops.join(' › ')}`);
        assert.ok(at.moved, `Tab ${i + 1} came back to ${at.name}: ${stops.join(' › ')}`);
        assert.equal(
            await afterUpdates(page, 2), i,
            `the focus left ${at.name} as the screen updated: ${stops.join(' › ')}`);
      }
      await shoot(page, 'live-keys');
      // Choose… by the keyboard, the pattern typed over the recommended one.
      await page.focus(`${row} [data-gchoose]`);
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog.gchoose[open]');
      await page.fill('dialog.gchoose #gc-pat', TYPED);
      await page.focus('dialog.gchoose .btn.go');
      await afterUpdates(page, 1);
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () =>
              (window.App.live && (window.App.live.changes || []).some((c) => c.do === 'exclude')),
          null, {timeout: WAIT_MS});
      const change =
          await page.evaluate(() => window.App.live.changes.find((c) => c.do === 'exclude'));
      assert.equal(change.value, TYPED, JSON.stringify(change));
      // Left alone, the months still allowed run on: the crawl is stopped.
      await page.evaluate(() => window.engine.stop(window.App.live.job));
      await page.waitForFunction(
          () => !window.App.lives.length, null, {timeout: 200000, polling: 500});
      assert.deepEqual(problems, []);
      await page.close();
      await own.close();
    });
