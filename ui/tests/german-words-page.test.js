// German as a German reader meets it, in Debian's Chromium with the shipped
// tables over the recorded demo answers: the Export sheet's counts are
// German with their numbers, Settings says the date format is for every
// date in the window (not a time span), and the shortcuts name the keys
// the German way on every line ("Strg+,", never "Ctrl+,"). The real engine
// host answers what the recorded answers lack.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {engineBehind} = require('./support/screens');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
// The real engine host answers what the recorded answers lack (the export
// destinations), as on a computer with nothing connected.
const engine = engineBehind(test, browser.skip);
const {skip} = engine;

async function inGerman(lang = 'de') {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(...engine.page(fx));
  const {page} = opened;
  await page.evaluate((code) => {
    localStorage.clear();
    localStorage.setItem('zelto-lang', code);
  }, lang);
  await page.reload();
  await page.waitForFunction(
      (code) => window.App && window.App.loaded && window.ZeltoLang &&
          window.ZeltoLang.get() === code && document.body.hasAttribute('data-translated'),
      lang);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  return opened;
}

test('the Export sheet counts in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => window.exportPanel());
  await page.waitForSelector('#panel .xsheet');
  await settled(page);
  const numbers = await page.evaluate(
      () => [...document.querySelectorAll('#panel .xsheet b')]
                .map((b) => b.textContent.trim())
                .filter((t) => /^\d/.test(t)));
  assert.ok(numbers.length >= 6, JSON.stringify(numbers));
  const english =
      /\b(tickets?|flagged|sheets?|checks?|flags?|URLs in the|HTML pages?|with status code|one Markdown file|trackers?)\b/;
  for (const n of numbers) assert.doesNotMatch(n, english, n);
  assert.ok(numbers.some((n) => /^\d[\d.]* Tickets$/.test(n)), JSON.stringify(numbers));
  assert.ok(
      numbers.some((n) => /Tabellenbl[aä]tt(er)? mit gemeldeten URLs$/.test(n)),
      JSON.stringify(numbers));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'Settings words the date format for the window and the shortcuts with Strg', {skip},
    async () => {
      const {page, problems} = await inGerman();
      await page.evaluate(() => window.ZeltoSettings.open({section: 'General'}));
      await page.waitForSelector('#ssheet');
      const general = await page.textContent('#ssheet');
      assert.match(general, /Für jedes Datum im Fenster\./);
      assert.doesNotMatch(general, /Zeitraum\. „Automatisch“/);
      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate(() => window.ZeltoHelp.act('shortcuts'));
      await page.waitForSelector('.kdlg .hkeys');
      const keys = await page.evaluate(
          () => [...document.querySelectorAll('.kdlg .hkeys kbd')].map((k) => k.textContent));
      assert.ok(keys.includes('Strg+,'), JSON.stringify(keys));
      for (const k of keys) assert.doesNotMatch(k, /Ctrl/, k);
      const side = await page.evaluate(() => document.querySelector('aside, nav').textContent);
      assert.doesNotMatch(side, /Ctrl\+/, side);
      assert.deepEqual(problems, []);
      await page.close();
    });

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

// A card's description is one text, so it is drawn whole in the window's
// language.
test('the AI cards of Connections read in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
  await settled(page);
  for (const k of ['gemini', 'anthropic', 'openai']) {
    const text = await page.textContent(`#csheet [data-svc="${k}"] .cn-main`);
    assert.match(text, /Seitentext wird gesendet an/, k);
    assert.doesNotMatch(text, /Page text is sent/, k);
  }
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
