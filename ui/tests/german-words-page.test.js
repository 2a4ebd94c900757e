// German as a German reader meets it, in Debian's Chromium with the shipped
// tables over the recorded demo answers (support/words-kit.js): the Export
// sheet's counts are German with their numbers, Settings says the date
// format is for every date in the window (not a time span), the shortcuts
// name the keys the German way on every line ("Strg+,", never "Ctrl+,"),
// and the AI cards of Connections read in German. The real engine host
// answers what the recorded answers lack. The queue row, the import's
// result line and dates across a switch from Japanese are
// japanese-words-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');

const {skip, inGerman} = wordsKit(test);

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
  // The All Flags Workbook's row counts as its line does.
  assert.ok(
      numbers.some((n) => /^\d[\d.]* Prüfungen mit Befunden, \d[\d.]* Befunde$/.test(n)),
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
