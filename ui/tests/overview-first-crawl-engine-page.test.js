// Two crawls of the demo by the real engine host, the earlier one ended by
// its URL limit: the whole crawl after it is compared with no crawl (only a
// crawl that ran to its end is), and its Overview's changes card says so,
// never that it is the property's first crawl; the earlier crawl, the first
// there is, says it is the first. In English and in German. Home's change
// cell and Historical Data's crawl rows set it against the same crawl, so
// neither shows a change from the cut crawl's counts.
//
// With ZELTO_UI_SHOTS set, the Overview is saved there at 1,440 and 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const FIRST = {
  en: 'The first crawl of this property: the next one shows what changed.',
  de: 'Der erste Crawl dieser Property: Der nächste zeigt, was sich geändert hat.',
};
const NONE_WHOLE = {
  en: 'No earlier crawl of this property ran to its end, so this one is compared with none: the next crawl shows what changed.',
  de: 'Kein früherer Crawl dieser Property lief bis zum Ende, daher wird dieser mit keinem verglichen: Der nächste Crawl zeigt, was sich geändert hat.',
};

let browser;
let host;

test.before(async () => {
  if (skip) return;
  // Cut near the site's size, so that the cut crawl's HTML pages are more
  // than half the whole one's: by size alone the two would be compared.
  host = await demoHost([['--max=70'], []]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

function shoot(page, name) { return shootSizes(page, `overview-first-${name}`, AT_960); }

// The changes card's sentence of the run's Overview, opened afresh in
// `lang`, once the card is drawn and translated.
async function changesSaid(page, run, lang) {
  await page.evaluate((code) => localStorage.setItem('zelto-lang', code), lang);
  await page.reload();
  await page.waitForFunction(
      (code) => window.App && window.App.loaded && window.ZeltoLang &&
          window.ZeltoLang.get() === code &&
          (code === 'en' || document.body.hasAttribute('data-translated')),
      lang);
  await page.evaluate(async (r) => {
    await window.loadSites();
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  const line = '#studio [data-card="ov-chg"] p.knone';
  await page.waitForFunction(([sel, code]) => {
    const p = document.querySelector(sel);
    return p && (code === 'en' || !/crawl of this property/.test(p.textContent));
  }, [line, lang]);
  await settled(page);
  return (await page.textContent(line)).replace(/\s+/g, ' ').trim();
}

test(
    'the Overview of a whole crawl after one cut short says nothing is compared, not that it is first',
    {skip, timeout: 300000}, async () => {
      const sites = JSON.parse((await host.answer('sites')).text);
      const crawls = sites[0].crawls;
      const [cut, whole] = host.runs.map((r) => crawls.find((c) => c.run === r));
      assert.deepEqual([cut.whole, whole.whole], [false, true], 'the first crawl was cut short');
      const cases = [
        // [language, run, sentence expected, the sentence it must not say]
        ['en', whole.run, NONE_WHOLE.en, FIRST.en],
        ['en', cut.run, FIRST.en, NONE_WHOLE.en],
        ['de', whole.run, NONE_WHOLE.de, FIRST.de],
      ];
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      for (const [lang, run, said, not] of cases) {
        const text = await changesSaid(page, run, lang);
        assert.equal(text, said, `${lang}, ${run === whole.run ? 'the whole crawl' : 'the first'}`);
        assert.notEqual(text, not);
        if (lang === 'en' && run === whole.run) await shoot(page, 'whole');
      }
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      assert.deepEqual(problems, []);
      await page.close();
    });

// The change marks of Home's flags cells and of Historical Data's crawl
// rows, by run, with the rows' flags as shown.
async function changeMarks(page, run) {
  await page.evaluate(async (r) => {
    await window.loadSites();
    await window.loadCrawl(r);
    window.ZeltoShell.go('home');
  }, run);
  await page.waitForSelector('#studio .kflags');
  await settled(page);
  const home = await page.$$eval(
      '#studio .kflags', (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
  await page.evaluate(() => window.ZeltoShell.go('history'));
  const rows = '#studio [data-card="hc-crawls"] tr[data-run]';
  await page.waitForFunction((sel) => document.querySelectorAll(sel).length === 2, rows);
  await settled(page);
  const history = await page.$$eval(
      rows,
      (trs) => trs.map(
          (tr) =>
              [tr.getAttribute('data-run'),
               [...tr.querySelectorAll('.pchg')].map((m) => m.textContent.trim()),
  ]));
  return {home, history: Object.fromEntries(history)};
}

test(
    'Home and Historical Data show no change of the whole crawl against the one cut short',
    {skip, timeout: 300000}, async () => {
      const sites = JSON.parse((await host.answer('sites')).text);
      const [cut, whole] = host.runs.map((r) => sites[0].crawls.find((c) => c.run === r));
      assert.ok(
          Number(whole.flagged) > 0 && Number(cut.flagged) !== Number(whole.flagged),
          `the two crawls' checks with flags differ (${cut.flagged}, ${whole.flagged})`);
      assert.ok(
          2 * Number(cut.html200) >= Number(whole.html200),
          `the cut crawl holds more than half the HTML pages (${cut.html200}, ${whole.html200})`);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const {home, history} = await changeMarks(page, whole.run);
      assert.equal(home.length, 1, 'one property on Home');
      assert.match(
          home[0], new RegExp(`^${whole.flagged} ?checks? with flags`),
          'Home counts the whole crawl, with no change mark');
      assert.deepEqual(
          history, {[cut.run]: [], [whole.run]: []},
          'both crawls are listed, neither with a change mark');
      await shoot(page, 'history');
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await page.waitForSelector('#studio .kflags');
      await shoot(page, 'home');
      assert.deepEqual(problems, []);
      await page.close();
    });
