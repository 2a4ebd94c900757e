// Two crawls of the demo by the real engine host, the newer one stopped
// after its fetching: when the same checks flag URLs in both, the
// Overview's changes card says so in one sentence, with both flag counts
// when they differ, in English and in German. Both counts are the flags as
// the crawl's counts count them: two crawls of the same site once read
// "on 407 URLs now against 402" (flags, not URLs), the newer count taking in the findings of
// guess and retired checks and an alias's repeats, which the earlier one
// left out.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const SQLITE = '/usr/bin/sqlite3';
// How long a write waits for a reader to let the crawl's database go.
const BUSY_MS = 240000;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();

// What the card says in each language: the counts equal, then the earlier
// crawl's one flag fewer.
const SAID = {
  en: [
    /^The same checks have flags as in the previous crawl\.$/,
    (now, was) => `The same checks have flags as in the previous crawl, with ${
        now} flags now against ${was}.`,
  ],
  de: [
    /^Dieselben Prüfungen haben Befunde wie im vorherigen Crawl\.$/,
    (now, was) => `Dieselben Prüfungen haben Befunde wie im vorherigen Crawl, jetzt ${
        now} Befunde gegenüber ${was}.`,
  ],
};
const ENGLISH = /\b(The same|checks|flags|previous crawl|now against)\b/;

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('twice');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

// Runs SQL on one of the two crawls' databases (0 the earlier), waiting for
// a reader of the window to let it go.
function runSql(which, sql) {
  const db = path.join(host.env.ZELTO_RUNS, host.runs[which], 'crawl.sqlite');
  const done = spawnSync(SQLITE, ['-cmd', `.timeout ${BUSY_MS}`, db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
  return String(done.stdout).trim();
}

// The newer crawl's Overview, opened afresh, in `lang`; the changes card's
// sentence once the comparison has come.
async function sentence(page, lang) {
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
  }, host.runs[1]);
  await page.waitForFunction(() => window.App.diff && window.App.diff.known);
  const line = '#studio [data-card="ov-chg"] p.knone';
  await page.waitForFunction(([sel, code]) => {
    const p = document.querySelector(sel);
    return p && (code === 'en' || !/The same checks/.test(p.textContent));
  }, [line, lang]);
  return (await page.textContent(line)).replace(/\s+/g, ' ').trim();
}

test(
    'the changes card says the same checks flag, with both counts, in English and German',
    {skip, timeout: 300000}, async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      // The newer crawl stopped in a step after its fetching: it holds every
      // page, so it is compared with the earlier one over all of them.
      runSql(1, 'INSERT OR REPLACE INTO settings VALUES(\'stopped_stage\', \'data sources\')');
      for (const lang of ['en', 'de']) assert.match(await sentence(page, lang), SAID[lang][0]);

      // The earlier crawl flagged one page fewer, a page that answered 200
      // (a page answering an error is read only by the checks that flag it,
      // so a flag taken off there would be a page that check did not read):
      // the same checks flag, on more URLs now, each count the crawl's own
      // count of flags.
      runSql(
          0,
          'DELETE FROM findings WHERE rowid = (SELECT f.rowid FROM findings f ' +
              'JOIN responses r ON r.url = f.url WHERE r.status = 200 AND f.check_id IN ' +
              '(SELECT check_id FROM findings GROUP BY check_id HAVING count(DISTINCT url) > 1) ' +
              'AND f.check_id NOT IN (SELECT check_id FROM findings_basis) ' +
              'ORDER BY f.check_id, f.url LIMIT 1)');
      const en = await sentence(page, 'en');
      const now = await page.evaluate(() => Number(window.App.data.summary.flags));
      assert.ok(now > 1, `${now}`);
      const was = now - 1;
      const n = (x, locale) => x.toLocaleString(locale);
      assert.equal(en, SAID.en[1](n(now, 'en-US'), n(was, 'en-US')));
      const german = await sentence(page, 'de');
      assert.equal(german, SAID.de[1](n(now, 'de'), n(was, 'de')));
      assert.doesNotMatch(german, ENGLISH, german);
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      assert.deepEqual(problems, []);
      await page.close();
    });
