// Words the German and French window once left in English, in Debian's
// Chromium with the shipped tables over the recorded demo answers (the real
// engine host answering what they lack): Back's tip after a section
// ("Retour à Historical Data"), and the New Crawl review's speed above the
// safe one ("(your site)").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');

const {skip, inGerman} = wordsKit(test);

const CASES = [
  ['de', 'Zurück zu Verlaufsdaten', 'Ihre Website'],
  ['fr', 'Retour à Données historiques', 'votre site'],
];

for (const [code, back, yours] of CASES) {
  test(`${code}: Back's tip and the review's speed are the window's words`, {skip}, async () => {
    const {page, problems} = await inGerman(code);
    await page.evaluate(() => window.ZeltoShell.go('history'));
    await settled(page);
    await page.evaluate(() => window.ZeltoShell.go('overview'));
    await settled(page);
    const tip = await page.getAttribute('#b-back', 'title');
    assert.ok(tip.startsWith(back), tip);
    assert.doesNotMatch(tip, /Historical Data|Back to/, tip);

    await page.evaluate(() => window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'}));
    await page.waitForFunction(() => window.ZeltoWizard.state());
    await page.evaluate(() => {
      window.ZeltoWizard.state().speed = 5;
      window.ZeltoWizard.go('summary');
    });
    await settled(page);
    const review = await page.evaluate(() => document.getElementById('wz').innerText);
    assert.doesNotMatch(review, /your site/, review);
    assert.ok(review.includes(yours), review);
    assert.deepEqual(problems, []);
    await page.close();
  });
}
