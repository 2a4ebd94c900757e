// The Overview's "URLs With 4xx or 5xx" over a crawl of the demo by the real
// engine host: it counts every URL that answered 4xx or 5xx, while the check
// of broken internal URLs leaves out those no page links to or loads (a
// sitemap's, a redirect's target, the /favicon.ico a browser asks for by
// itself). The tile says how many it counts beyond the check, and names the
// one when there is one, in the window's language: before, "328 URLs With
// 4xx or 5xx" stood beside the check's "327 / 4,246 URLs" unexplained.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {shootSizes} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
const BUSY_MS = 240000;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 800}]];

// Each case: the language, a change to the crawl's answers first (or none)
// and what the tile's line under its figure says.
const CASES = [
  ['en', null, /^(\d+) that no page links to or loads$/],
  ['de', null, /^(\d+), die keine Seite verlinkt oder lädt$/],
  [
    'en', 'UPDATE responses SET status = 200 WHERE url LIKE \'%/wholesale/price-sheet/\'',
    /^One is \/summer-sale-2025\/, which no page links to or loads$/
  ],
  ['fr', null, /^L’une est \/summer-sale-2025\/, qu’aucune page ne lie ni ne charge$/],
];

const suite = sharedSuite(test, skip, 'demo');

function runSql(sql) {
  const db = path.join(suite.host.env.ZELTO_RUNS, suite.host.runs[0], 'crawl.sqlite');
  const done = spawnSync(SQLITE, ['-cmd', `.timeout ${BUSY_MS}`, db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
  return String(done.stdout).trim();
}

// The URLs with 4xx or 5xx that the check does not flag, as the crawl holds them.
function unflagged() {
  return Number(runSql(
      'SELECT count(*) FROM responses WHERE status BETWEEN 400 AND 599 AND url NOT IN ' +
      '(SELECT url FROM findings WHERE check_id = \'IN-001B\')'));
}

async function tile(page, lang) {
  await page.evaluate((code) => localStorage.setItem('zelto-lang', code), lang);
  await page.reload();
  await page.waitForFunction(
      (code) => window.App && window.App.loaded && window.ZeltoLang &&
          window.ZeltoLang.get() === code &&
          (code === 'en' || document.body.hasAttribute('data-translated')),
      lang);
  await page.evaluate(async (run) => {
    await window.loadSites();
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
  }, suite.host.runs[0]);
  const sel = '[data-figure="errors"]';
  await page.waitForSelector(`${sel} .ksub`);
  await page.waitForFunction(
      ([s, code]) => code === 'en' || !/no page links/.test(document.querySelector(s).textContent),
      [sel, lang]);
  return page.$eval(sel, (el) => ({
                           figure: Number(el.querySelector('b').textContent.replace(/\D/g, '')),
                           sub: el.querySelector('.ksub').textContent.replace(/\s+/g, ' ').trim(),
                         }));
}

test(
    'the 4xx or 5xx figure says how many URLs it counts that the broken-URL check leaves out',
    {skip, timeout: 300000}, async () => {
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      for (const [lang, sql, said] of CASES) {
        if (sql) runSql(sql);
        const left = unflagged();
        const {figure, sub} = await tile(page, lang);
        const m = sub.match(said);
        assert.ok(m, `${lang}: ${sub}`);
        if (m[1])
          assert.equal(Number(m[1]), left, sub);
        else
          assert.equal(left, 1, sub);
        assert.ok(figure > left, 'the figure counts the flagged URLs too');
        await shootSizes(page, `overview-errors-${lang}-${left}`, SIZES);
      }
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      assert.deepEqual(problems, []);
      await page.close();
    });
