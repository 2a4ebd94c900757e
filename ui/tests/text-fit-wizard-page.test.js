// Text that must fit where it is drawn, measured in Debian's Chromium over
// the recorded demo answers (support/text-fit.js): New Crawl's mode and
// level cards stay in their column in the first half of the looks (at
// full width and in a narrow window), the toast shows its text and a
// wizard question's chosen answer shows pressed; New Crawl's passed steps
// wrap inside their column in German. The same cards in the other looks
// are text-fit-wizard-looks-page; All Flags, the Crawl menu, the
// inspector, Home's card fields, By Category and the status bar are
// text-fit-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {SITE, fixture, spills, wizardCardsFit, textFitKit} = require('./support/text-fit');

const {browser, skip, inEveryLook} = textFitKit(test);

test(
    'New Crawl cards fit, the toast shows its text, answers show pressed, in the first half of the looks',
    {skip}, async () => {
      await inEveryLook(wizardCardsFit, 'first');
    });

test('New Crawl step names stay in their column in German once passed', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.setViewportSize({width: 1440, height: 920});
  await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
  await page.reload();
  await page.waitForFunction(
      () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts');
  const faults = [];
  // Past the speed step its name, "✓ Geschwindigkeit und Rendering", is a
  // link back to it; the longest German step name.
  for (let step = 0; step < 4; step++) {
    await page.click('#wz-main');
    await page.waitForFunction(
        (n) => document.querySelectorAll('.wzsteps li button').length > n, step + 1);
    for (const t of await page.evaluate(spills, ['#wz .wzsteps li > *', '#wz .wzsteps']))
      faults.push(`step ${step + 3}: ${t}`);
  }
  assert.deepEqual([...new Set(faults)], []);
  assert.deepEqual(problems, []);
});
