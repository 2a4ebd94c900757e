// Japanese, and German after it, in Debian's Chromium with the shipped
// tables over the recorded demo answers (support/words-kit.js): the queue
// row names its crawl in German and Japanese, the import's result line is
// Japanese, and dates drawn in Japanese are German once German is chosen.
// The real engine host answers what the recorded answers lack. The Export
// sheet, Settings and the AI cards in German are german-words-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {DEMO, wordsKit} = require('./support/words-kit');

const {browser, engine, skip, inGerman} = wordsKit(test);

// A queue row's kind is a name inside a sentence: it is drawn in the
// window's language with the rest of the row.
test('the queue row names its crawl in German and Japanese', {skip}, async () => {
  const cases = [
    ['de', /^Crawl der ganzen Website · hinzugefügt /],
    ['ja', /^サイト全体のクロール · .* に追加$/],
  ];
  for (const [lang, want] of cases) {
    const {page, problems} = await inGerman(lang);
    await page.evaluate(() => {
      localStorage.removeItem('zelto-queue');
      window.App.queue = [];
      window.ZeltoQueue.add(window.ZeltoQueue.fromForm({url: 'https://a.example/', kind: 'all'}));
      window.ZeltoShell.go('progress');
    });
    await page.waitForSelector('#studio [data-qrow] .qsmall');
    // The row's sentence is translated once it is drawn.
    await page.waitForFunction(
        () =>
            !/ · added /.test(document.querySelector('#studio [data-qrow] .qsmall').textContent));
    const row = await page.textContent('#studio [data-qrow] .qsmall');
    assert.match(row, want, lang);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// An import's result line names the crawl as the window does, so the line
// is drawn whole in Japanese, its name too.
test('the import\'s result line is Japanese', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  fx.jobs.import = {lines: ['STEP 1/1 Importing'], early: 0, ok: true, result: {run}, error: null};
  const {page, problems} = await browser.page(...engine.page(fx));
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('zelto-lang', 'ja');
  });
  await page.reload();
  await page.waitForFunction(
      () => window.App && window.App.loaded && window.ZeltoLang &&
          window.ZeltoLang.get() === 'ja' && document.body.hasAttribute('data-translated'));
  await page.evaluate(
      () => window.ZeltoApp.run(
          'import', 'Importing the Sitebulb export',
          (onLine) => window.engine.importCrawl({tool: 'sitebulb', file: '/tmp/x.csv'}, onLine)));
  await page.waitForFunction(
      () => /秒で完了しました/.test(document.querySelector('#job .jstep').textContent));
  const line = await page.textContent('#job .jstep');
  assert.match(line, /^\d+ 秒で完了しました: .+ のクロール、/, line);
  assert.doesNotMatch(line, /Crawl of|HTML pages|Done in/, line);
  assert.deepEqual(problems, []);
  await page.close();
});

test('dates drawn in Japanese are German once German is chosen', {skip}, async () => {
  const {page, problems} = await inGerman('ja');
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  const CJK = /[\u3040-\u30ff\u4e00-\u9fff]/;
  const before = await page.evaluate(() => document.querySelector('main.content').innerText);
  assert.match(before, /\d+月\d+日/, 'the Overview shows a date in Japanese first');
  await page.evaluate(() => window.ZeltoLang.set('de'));
  await settled(page);
  const after = await page.evaluate(() => document.querySelector('main.content').innerText);
  const left = after.split('\n').filter((line) => CJK.test(line));
  assert.deepEqual(left, [], 'no Japanese date or text is left in German');
  assert.deepEqual(problems, []);
  await page.close();
});
