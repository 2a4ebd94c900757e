// A stopped crawl's Overview in German: each sentence of its status whole and
// translated. Before, the page joined its sentences from pieces, so the
// window showed "Gestoppt: 33 / 90 URLs fetched." and "Checks ran on the URLs
// fetched. 57 URLs left: Resume continues it; …" in English.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

// English that must not be left in the German Overview.
const ENGLISH = [/URLs fetched/, /Checks ran/, /Resume continues/, /URLs left/];

test(
    'a stopped crawl\'s Overview says its end in German, each sentence whole', {skip}, async () => {
      const fx = loadFixture(DEMO);
      const crawl = fx.answers.sites[0].crawls[0];
      Object.assign(crawl, {state: 'stopped', urls: 33, left: 57});
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => window.ZeltoLang.set('de'));
      await page.waitForFunction(() => document.documentElement.lang === 'de');
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('overview');
      }, crawl.run);
      await page.waitForFunction(
          () => /Gestoppt/.test(document.getElementById('studio').innerText));
      await settled(page);
      const text = await page.evaluate(() => document.getElementById('studio').innerText);
      const lines = text.split('\n').filter((l) => ENGLISH.some((re) => re.test(l)));
      assert.deepEqual(lines, []);
      assert.match(text, /Gestoppt: [\d.]+ \/ [\d.]+ URLs abgerufen\./);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A crawl the app left paused or running (interrupted) with thousands of
// URLs still to fetch, in German and French: its banner's sentences, which
// the page draws one after another in one text, are each the language's,
// the count written its way. Before, "2,245 URLs still to fetch." stayed
// English in the banner.
const LEFT = [
  ['de', /URLs still to fetch|Nothing fetched|Resume continues|Results cover/, /2\.245 /],
  [
    'fr', /URLs still to fetch|Nothing fetched|Resume continues|Results cover/, /2\u202f245 |2 245 /
  ],
];

test(
    'an interrupted crawl\'s banner counts what is left in German and French', {skip}, async () => {
      for (const [code, english, count] of LEFT) {
        const fx = loadFixture(DEMO);
        const crawl = fx.answers.sites[0].crawls[0];
        Object.assign(crawl, {state: 'interrupted', left: 2245});
        const {page, problems} = await browser.page(fx);
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate((c) => window.ZeltoLang.set(c), code);
        await page.waitForFunction((c) => document.documentElement.lang === c, code);
        await page.evaluate(async (run) => {
          await window.loadCrawl(run);
          window.ZeltoShell.go('overview');
        }, crawl.run);
        await page.waitForFunction(() => document.querySelector('#studio .kbanner'));
        await settled(page);
        const banners = await page.$$eval('#studio .kbanner', (bs) => bs.map((b) => b.innerText));
        const text = banners.join('\n');
        assert.doesNotMatch(text, english, `${code}: ${text}`);
        assert.match(text, count, `${code}: ${text}`);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });
