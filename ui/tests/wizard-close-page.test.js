// The New Crawl wizard in Debian's Chromium: closing after a change asks
// with "Keep Editing" beside "Discard" and keeps the wizard open when the
// user keeps editing; Use Draft on a site robots.txt tester holds no draft
// for says the crawl respects the live file.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';

const browser = browserForTests(test);
const {skip} = browser;

function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE, {});
  fx.answers.subdomains = {$error: 'Not available yet.'};
  return fx;
}

async function toScope(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', '127.0.0.1:8000');
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.ZeltoWizard.state().step === 'scope');
  return opened;
}

const ASKS = [
  {why: 'keeping on editing leaves the wizard open', answer: 'Keep Editing', open: true},
  {why: 'discarding closes it', answer: 'Discard', open: false},
];

for (const c of ASKS) {
  test(`closing after a change asks first: ${c.why}`, {skip}, async () => {
    const fx = fixture();
    fx.dialogAnswer = c.answer;
    const {page, problems} = await toScope(fx);
    await page.fill('#wz-max', '40');
    await page.keyboard.press('Escape');
    await page.waitForFunction(
        () => window.__ZELTO__.calls.some((x) => x.command === 'dialog.message'));
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.find((x) => x.command === 'dialog.message').args);
    assert.equal(
        asked.text, 'Discard This Crawl\'s Settings? What you changed in New Crawl is not kept.');
    assert.deepEqual(asked.opts.buttons, {ok: 'Discard', cancel: 'Keep Editing'});
    await page.waitForFunction((open) => !document.getElementById('wz').hidden === open, c.open);
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('Use Draft on a site never crawled says no draft is saved', {skip}, async () => {
  const {page, problems} = await toScope(fixture());
  await page.click('#wz-allset');
  await page.click('[aria-label="robots.txt"] button:has-text("Use Draft")');
  await page.waitForFunction(
      () =>
          /No draft saved for this property: the crawl respects the live file\. Write one in robots\.txt tester\./
              .test(document.getElementById('wz').textContent));
  assert.deepEqual(problems, []);
  await page.close();
});
