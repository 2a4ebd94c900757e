// Every screen and every view of the window, in Debian's Chromium over the
// real engine host with nothing connected, on the demo crawl and on a crawl
// of a small site of local businesses (tests/fixtures/local-site), each
// served on a port of its own: no screen says "Could Not Be Read", the
// engine refuses nothing the page asks, and every engine call that names a
// site names the open crawl's by its key ("127.0.0.1_40523"), never its
// address, its host without the port, or nothing. Local SEO's Listings
// Check and Local Rank Grid used to ask for the site "" ("… Could Not Be
// Read · The host "" names no site"), the server log's Cloudflare status
// for the host without its port. On the local businesses' site, of seven
// business types, the Local SEO screen counts the location pages its own
// checks judge: it used to know 16 types where the checks know 150, and
// left out every Dentist and AutoRepair page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing, serveFolder} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {SCREENS, showScreen} = require('./support/screens');
const {settled} = require('./support/settle');
const {wordsOf} = require('./support/shell-words');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

// The store words whose argument is a site, as the engine host reads them,
// with the actions of theirs that take none ("market pending" lists every
// site's audits, "market moved" takes its hosts in the input).
const SITE_WORDS = new Set([
  'analysis', 'clarity', 'cloudflare', 'cwv', 'dataforseo', 'files', 'localseo', 'market', 'plan',
  'tracked'
]);
const SITELESS = new Set(['market pending', 'market moved']);

const LOCAL_SITE = path.join(__dirname, 'fixtures', 'local-site');

// The local businesses' site crawled into the demo host's folders, beside
// the demo crawl: {run, port}.
async function crawlLocalSite(host) {
  const served = await serveFolder(LOCAL_SITE, host.dir, 'local-site-port');
  try {
    const done = await host.words(['crawl', `http://127.0.0.1:${served.port}/`, '--rps=50'], '');
    const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
    assert.ok(line, `the local site's crawl printed no RESULT line: ${done.err}`);
    return {run: JSON.parse(line.slice(7)).run, port: served.port};
  } finally {
    served.child.kill('SIGTERM');
  }
}

const crawls = {};
const suite = sharedSuite(test, skip, 'demo', async (host) => {
  crawls.demo = {run: host.runs[0], port: host.port};
  crawls.local = await crawlLocalSite(host);
});

// The engine host behind the page, every call it is asked and what it
// answered kept: {command, args, error}. The desktop shell's own commands
// (the menu bar's lines, the browser's place, an update's check) are no
// engine calls.
function recorder(host) {
  const calls = [];
  return {
    calls,
    answer: async (command, args) => {
      const got = await host.answer(command, args);
      if (wordsOf(command, args)) calls.push({command, args, error: got.error || ''});
      return got;
    },
    job: async (kind, args) => {
      const got = await host.job(kind, args);
      calls.push({command: `job ${kind}`, args, error: got.ok ? '' : got.error || ''});
      return got;
    },
  };
}

// Every text an engine call carries: its arguments' values and the JSON of
// its input.
function textsOf(value) {
  if (typeof value === 'string') {
    let parsed = null;
    try {
      parsed = /^[[{]/.test(value) ? JSON.parse(value) : null;
    } catch (e) {
      parsed = null;
    }
    return parsed ? [value, ...textsOf(parsed)] : [value];
  }
  if (Array.isArray(value)) return value.flatMap(textsOf);
  if (value && typeof value === 'object')
    return Object.entries(value).flatMap(([k, v]) => [k, ...textsOf(v)]);
  return [];
}

// What is wrong with one call on the crawl of 127.0.0.1:<port>: a site
// named otherwise than by its key, or a site word's call naming none.
function namingFault({command, args}, port) {
  const a = args || {};
  if (command === 'store' && SITE_WORDS.has(a.cmd) && !SITELESS.has(`${a.cmd} ${a.action}`) &&
      !a.arg)
    return `store ${a.cmd} ${a.action} names no site`;
  const other = textsOf(a).find((t) => /^(?:www\.)?127\.0\.0\.1(?::\d+)?$/.test(t));
  if (other !== undefined)
    return `${command} ${a.cmd || ''} ${a.action || ''} names the site as "${other}", not ` +
        `"127.0.0.1_${port}"`;
  return '';
}

// The screens' keys: the navigation's, the Portfolios entry's and Settings'
// sections, the rarer settings shown too.
const WALK = Object.keys(SCREENS);

// The views the screen shown offers in its table's View menu: {grid, views}
// with the grid the menu belongs to, or null.
const viewsShown = (page) => page.evaluate(() => {
  const pick = document.querySelector('select[data-gview]');
  if (!pick) return null;
  return {
    grid: pick.closest('[data-grid]').dataset.grid,
    views: [...pick.options].map((o) => o.value)
  };
});

// Chooses the view `value` of the screen shown, as its View menu does: a
// view drawn without the menu is left through the grid that had it.
async function chooseView(page, grid, value) {
  await page.evaluate(([id, v]) => {
    window.ZeltoGrid.registered(id).setView(v);
    window.drawAll();
  }, [grid, value]);
  await settled(page);
}

// The faults of the screen shown: a "Could Not Be Read" it says.
async function screenFaults(page, where) {
  const said = plain(await page.evaluate(() => document.body.innerText));
  const unread = said.match(/[^.·]{0,80}Could Not Be Read[^.]{0,120}/g) || [];
  return unread.map((s) => `${where}: ${s.trim()}`);
}

// Opens the crawl `name`, then every screen and each of its views: the
// faults seen, and the engine calls' faults.
async function walkCrawl(name) {
  const {run, port} = crawls[name];
  const host = recorder(suite.host);
  const {page, problems} =
      await suite.browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  const faults = [];
  try {
    await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
    await page.evaluate((r) => window.loadCrawl(r), run);
    await page.waitForFunction(() => window.App.data && !window.App.loadError);
    for (const key of WALK) {
      await showScreen(page, SCREENS[key]);
      faults.push(...await screenFaults(page, key));
      const menu = await viewsShown(page);
      if (!menu) continue;
      for (const view of menu.views.slice(1)) {
        await chooseView(page, menu.grid, view);
        faults.push(...await screenFaults(page, `${key} › ${view}`));
      }
      await chooseView(page, menu.grid, menu.views[0]);
    }
    await page.evaluate(() => window.ZeltoShell.go('urls'));
    await settled(page);
  } finally {
    await page.close();
  }
  for (const call of host.calls) {
    if (call.error)
      faults.push(`${call.command} ${JSON.stringify(call.args)} was refused: ${call.error}`);
    const naming = namingFault(call, port);
    if (naming) faults.push(naming);
  }
  return {faults: [...new Set(faults)], problems, calls: host.calls};
}

for (const name of ['demo', 'local']) {
  test(
      `every screen and view of the ${name} crawl reads, and names its site by its key`,
      {skip, timeout: 300000}, async () => {
        const {faults, problems, calls} = await walkCrawl(name);
        assert.ok(
            calls.some((c) => c.command === 'store' && c.args.cmd === 'localseo'),
            'Local SEO asked the engine for its state');
        assert.deepEqual(faults, []);
        assert.deepEqual(problems, []);
      });
}

// What the tour shows of the demo crawl in words of its own: the Overview's
// summary counts the XML sitemaps' URLs fetched, and Presentation Mode,
// turned on by its keys, names the site by its address with its port,
// never by its folder's name ("127.0.0.1_PORT").
test(
    'the demo crawl\'s Overview counts its sitemaps\' URLs and Presenting names it by its address',
    {skip, timeout: 300000}, async () => {
      const {run, port} = crawls.demo;
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, suite.host));
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
        await page.evaluate((r) => window.loadCrawl(r), run);
        await page.waitForFunction(() => window.App.data && !window.App.loadError);
        await showScreen(page, SCREENS.overview);
        const cover = await page.evaluate(() => window.App.data.ledger.sitemap_cover);
        assert.ok(cover && cover.listed > 0, 'the demo lists URLs in its XML sitemaps');
        const summary = plain(await page.innerText('#studio [data-card="ov-sum"]'));
        assert.match(
            summary,
            new RegExp(`XML Sitemap URLs Fetched (i )?${cover.fetched} / ${cover.listed} `),
            summary);
        await page.keyboard.press('Control+Shift+KeyP');
        await page.waitForSelector('#presenting:not([hidden])');
        const banner = plain(await page.textContent('#presenting'));
        assert.match(
            banner, new RegExp(`^Presenting: only 127\\.0\\.0\\.1:${port} is shown · `), banner);
        await page.keyboard.press('Control+Shift+KeyP');
        await page.waitForSelector('#presenting[hidden]', {state: 'attached'});
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// The location pages of the local businesses' site: a Dentist, an
// AutoRepair, a Store, a Restaurant, a Hotel, a Plumber and a Dentist given
// inside an @graph.
const LOCATIONS =
    ['/auto-repair/', '/bistro/', '/clinic/', '/dentist/', '/inn/', '/plumber/', '/tea-shop/'];

test(
    'the Local SEO screen counts the location pages its checks judge, of every business type',
    {skip, timeout: 300000}, async () => {
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, suite.host));
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
        await page.evaluate((r) => {
          window.localStorage.removeItem('zelto-view-local');
          return window.loadCrawl(r);
        }, crawls.local.run);
        await page.waitForFunction(() => window.App.data && !window.App.loadError);
        await showScreen(page, 'local');
        const seen = await page.evaluate(() => {
          const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
          const figures = {};
          for (const k of document.querySelectorAll('.lolocs .kstrip .k'))
            figures[k.querySelector('span').firstChild.textContent.trim()] =
                text(k.querySelector('b'));
          return {
            figures,
            checked:
                [...document.querySelectorAll('section.cgroup:has(> h3.cgroup-h) .clist > *')].map(
                    (row) => (/\d+ \/ (\d+)/.exec(text(row)) || [])[1]),
            rows: [...document.querySelectorAll('.lolocs tbody tr[data-url]')].map(
                (tr) => new URL(tr.dataset.url).pathname),
            judged: window.App.data.checks.find((c) => c.check_id === 'LO-902').pages_judged,
          };
        });
        assert.deepEqual(seen.rows.sort(), LOCATIONS);
        assert.equal(seen.figures['Location Pages'], '7', JSON.stringify(seen.figures));
        assert.equal(seen.figures['With LocalBusiness Markup'], '7', JSON.stringify(seen.figures));
        assert.equal(seen.figures['Without Markup'], '0', JSON.stringify(seen.figures));
        // The checks flagged judged the same seven pages.
        assert.ok(seen.checked.length > 0, 'the screen lists its flagged checks');
        assert.deepEqual([...new Set(seen.checked)], ['7']);
        assert.equal(seen.judged, 7);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
