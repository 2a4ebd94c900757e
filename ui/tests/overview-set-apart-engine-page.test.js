// Two whole crawls of a small loopback shop by the real engine host: in the
// first one leaf page gets no answer before the fetch timeout; in the
// second it answers, and two pages both crawls read share a title and a
// description. The second's Overview lists the duplicate pair New, and its
// changes card says how many flags were neither new nor resolved because
// one crawl could not read a page they stand on, and a check flagging
// that page and the same other pages as before shows no change, and
// Historical Data's mark says how many it set apart; before, neither said
// anything of them and the check's pill read "+1".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders, nextSecond} = require('./support/engine-run');
const {heldAnswers} = require('./support/held-stop');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {AT_960, shootSizes} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();
// The shop's leaves, named (a path such as /p2 reads as page 2 of a series).
const LEAVES = ['/mugs', '/plates', '/cups', '/jugs', '/trays'];
// The leaf held past the fetch timeout in the first crawl.
const LATE = '/trays';

let browser;
let folders;
let host;
let shop;
const held = heldAnswers();
// The leaf whose title and description /plates takes in the second crawl.
let twinOf = null;

const PAGE = (title, about, body) =>
    `<!doctype html><html lang="en"><head><title>${
        title}</title><meta name="description" content="${about}"></head><body><h1>${title}</h1>` +
    `<p>Bowls, plates and cups for every table, made by hand and shipped the next day.</p>${
        body}</body></html>`;

function leafPage(leaf) {
  const own = leaf === '/plates' && twinOf ? twinOf : leaf;
  return PAGE(
      `Hand made things for the page ${own}`, `Things of every size on the page ${own}.`,
      '<a href="/">Home</a>');
}

function startShop() {
  const server = http.createServer((req, res) => {
    const answer = () => {
      if (res.destroyed) return;
      let body = null;
      if (req.url === '/') {
        body = PAGE(
            'The bowl shop', 'Every bowl we make.',
            LEAVES.map((l) => `<a href="${l}">${l.slice(1)}</a>`).join(' '));
      } else if (LEAVES.includes(req.url)) {
        body = leafPage(req.url);
      }
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body || 'not here');
    };
    if (held.on && req.url === LATE) return held.hold(answer);
    return answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-set-apart-');
  Object.assign(folders.env, {ZELTO_FETCH_TIMEOUT: '1', ZELTO_BACKOFF_PERCENT: '1'});
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  held.release();
  if (browser) await browser.close();
  if (shop) {
    shop.closeAllConnections();
    shop.close();
  }
  if (folders) folders.done();
});

// Opens `run` in the window at `section`, the sites read afresh.
function openCrawl(page, run, section) {
  return page.evaluate(async ([r, where]) => {
    await window.loadSites();
    await window.loadCrawl(r);
    window.ZeltoShell.go(where);
  }, [run, section]);
}

function runSql(run, sql) {
  const db = path.join(folders.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(SQLITE, [db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
  return String(done.stdout).trim();
}

// A crawl of the shop whose late leaf got no answer before the fetch
// timeout: the crawl job, and the late leaf's address.
async function crawlLate(url) {
  held.on = true;
  const first = await host.job('crawl', [url, '--rps=100']);
  assert.ok(first.ok, first.error);
  held.release();
  const late = `${url}${LATE.slice(1)}`;
  assert.equal(runSql(first.result.run, `SELECT state FROM urls WHERE url = '${late}'`), 'failed');
  return {first, late};
}

// What the Overview's changes card says of the flags it set apart.
function apartSaid(page) {
  return page.$$eval(
      '#studio [data-card="ov-chg"] [data-figure="apart"]',
      (els) => els.map((el) => el.textContent.replace(/\s+/g, ' ').trim()));
}

// The checks of `run` that flag the late page and as many other pages as
// `before` did: on the pages both crawls read nothing changed, so the
// Overview's pills say Same, not +1.
async function assertSameOnLate(page, run, before, late) {
  const others = (r, id) => Number(runSql(
      r, `SELECT count(DISTINCT url) FROM findings WHERE check_id = '${id}' AND url <> '${late}'`));
  const same =
      runSql(run, `SELECT DISTINCT check_id FROM findings WHERE url = '${late}'`)
          .split('\n')
          .filter((id) => id && others(run, id) > 0 && others(run, id) === others(before, id));
  const pills = Object.fromEntries(
      await page.$$eval('#studio .ovlist .ovrow[data-check]', (rows) => rows.map((r) => {
        const pill = r.querySelector('.kpill');
        return [r.dataset.check, pill ? pill.textContent.trim() : null];
      })));
  const shown = same.filter((id) => id in pills);
  assert.ok(shown.length > 0, `none of ${same.join(', ')} is listed`);
  for (const id of shown) assert.equal(pills[id], 'Same', id);
}

test(
    'the Overview names a new duplicate pair and says how many flags it set apart and why',
    {skip, timeout: 300000}, async () => {
      const url = `http://127.0.0.1:${shop.address().port}/`;
      const {first, late} = await crawlLate(url);
      await nextSecond();
      twinOf = '/mugs';
      const second = await host.job('crawl', [url, '--rps=100']);
      assert.ok(second.ok, second.error);
      const run = second.result.run;
      // The flags on the page the first crawl could not read.
      const onLate = Number(runSql(run, `SELECT count(*) FROM findings WHERE url = '${late}'`));
      assert.ok(onLate > 0, 'the late page has flags of its own');

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await openCrawl(page, run, 'overview');
      await page.waitForSelector('#studio [data-card="ov-chg"] .ovrow[data-check="DU-007"]');
      await settled(page);
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.compared_with, first.result.run);
      const unread = (diff.set_apart || []).filter((row) => row[3] === 'unread');
      const flags = unread.reduce((n, row) => n + Number(row[2]), 0);
      assert.ok(flags >= onLate, JSON.stringify(diff.set_apart));
      const checks = unread.length;
      assert.deepEqual(await apartSaid(page), [
        `${flags} flags of ${
            checks} checks are neither new nor resolved: one crawl could not read a page they stand on.`
      ]);
      await assertSameOnLate(page, run, first.result.run, late);
      await shootSizes(page, 'set-apart', AT_960, '#studio');

      // Historical Data: the mark's tip says how many flags it set apart
      // and why, besides the two counts it sets against each other.
      const apartAll = (diff.set_apart || []).reduce((n, row) => n + Number(row[2]), 0);
      await openCrawl(page, run, 'history');
      await page.waitForFunction((r) => {
        const box = document.querySelector(`[data-pick="${r}"]`);
        return box && box.closest('tr').querySelector('.pchg');
      }, run);
      const tip = await page.$eval(
          `[data-pick="${run}"]`, (box) => box.closest('tr').querySelector('.pchg').title);
      assert.match(
          tip,
          new RegExp(`^${diff.was_flags} flags in the crawl of .+, ${
              diff.flags} now, over the checks both crawls judged; ${
              apartAll} more set apart, standing on pages one crawl did not read$`),
          tip);
      await openCrawl(page, run, 'overview');

      // In German, whole, its counts kept.
      await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
      await page.reload();
      await page.waitForFunction(
          () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
      await openCrawl(page, run, 'overview');
      const apart = '#studio [data-card="ov-chg"] [data-figure="apart"]';
      await page.waitForFunction(
          (sel) => document.querySelector(sel) &&
              !/neither new/.test(document.querySelector(sel).textContent),
          apart);
      assert.equal(
          (await page.textContent(apart)).replace(/\s+/g, ' ').trim(),
          `${flags} Meldungen von ${
              checks} Prüfungen sind weder neu noch behoben: Ein Crawl konnte eine Seite nicht lesen, auf der sie beruhen.`);
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'after a crawl an older version stored, whose audit kept no record of what its checks read, the Overview reads its failed fetch as a page not read',
    {skip, timeout: 300000}, async () => {
      const url = `http://127.0.0.1:${shop.address().port}/`;
      twinOf = null;
      await nextSecond();
      const {first: older, late} = await crawlLate(url);
      // The store as a version that kept no such record wrote it.
      runSql(older.result.run, 'DROP TABLE checks_unread; DROP TABLE findings_basis;');
      await nextSecond();
      const whole = await host.job('crawl', [url, '--rps=100']);
      assert.ok(whole.ok, whole.error);
      const run = whole.result.run;

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await openCrawl(page, run, 'overview');
      await page.waitForSelector('#studio [data-card="ov-chg"]');
      await page.waitForSelector('#studio .ovlist .ovrow[data-check]');
      await settled(page);
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.compared_with, older.result.run);
      // Nothing new; fixed only the check that judges the answer itself,
      // the failed fetch.
      assert.deepEqual(
          [diff.new, diff.fixed.map((row) => row[0])], [[], ['IN-001B']], JSON.stringify(diff));
      const unread = (diff.set_apart || []).filter((row) => row[3] === 'unread');
      const flags = unread.reduce((n, row) => n + Number(row[2]), 0);
      const onLate = Number(runSql(run, `SELECT count(*) FROM findings WHERE url = '${late}'`));
      assert.ok(flags >= onLate && onLate > 0, JSON.stringify(diff.set_apart));
      assert.deepEqual(await apartSaid(page), [
        `${flags} flags of ${
            unread
                .length} checks are neither new nor resolved: one crawl could not read a page they stand on.`
      ]);
      await assertSameOnLate(page, run, older.result.run, late);
      await shootSizes(page, 'set-apart-older', AT_960, '#studio');
      assert.deepEqual(problems, []);
      await page.close();
    });
