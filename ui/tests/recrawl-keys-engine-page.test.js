// A Re-Crawl opened by the keyboard, in Debian's Chromium over the real
// engine host and the demo crawl, with the property's own crawl settings
// (8 URL/s): the wizard opens on its Review with the keyboard on the
// step's heading, so Enter there changes nothing; Reset to Defaults asks
// first, Cancel first; after a reset, Discard and a Re-Crawl opened again
// bring back the property's own settings, which stayed stored. Before, the
// keyboard landed on Reset to Defaults and one Enter replaced the
// property's settings by the defaults for good.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {ringOf} = require('./support/keys');
const {settled} = require('./support/settle');
const {answerQuestions, questionsAsked} = require('./support/questions');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const OWN_SPEED = 8;
const MENU_ITEMS = 30;

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

const active = (page) =>
    page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
const speed = (page) => page.evaluate(() => window.ZeltoWizard.state().speed);

// Crawl › Re-Crawl … chosen by the keyboard, the wizard shown.
async function reCrawlByKeys(page) {
  await page.focus('#b-recrawl');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#rcmenu:not([hidden]) [role="menuitem"]');
  for (let i = 0; i < MENU_ITEMS; i++) {
    const label = await page.evaluate(() => document.activeElement.textContent);
    if (label.startsWith('Re-Crawl ')) break;
    await page.keyboard.press('ArrowDown');
  }
  assert.match(await page.evaluate(() => document.activeElement.textContent), /^Re-Crawl /);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz:not([hidden]) .wzstage');
  await settled(page);
}

test(
    'a Re-Crawl by the keyboard starts on its heading, and a reset asks and can be discarded',
    {skip, timeout: 240000}, async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate((r) => window.loadCrawl(r), host.runs[0]);
      await page.waitForFunction(() => window.App.data && window.App.data.pages);
      const site = `127.0.0.1:${host.port}`;
      await page.evaluate(
          ([s, start, rps]) => window.ZeltoWizard.saveSetup(s, {start, speed: rps}),
          [site, host.start, OWN_SPEED]);
      await answerQuestions(page, 'cancel');

      await reCrawlByKeys(page);
      assert.match(await page.textContent('.wzsteps [aria-current=step]'), /Review/);
      assert.equal(await active(page), 'wz-steph', 'the keyboard is on the step\'s heading');
      const ring = await ringOf(page);
      assert.ok(ring.drawn, `no ring on ${ring.what}`);
      assert.equal(await speed(page), OWN_SPEED);
      // Enter on the heading does nothing.
      await page.keyboard.press('Enter');
      await settled(page);
      assert.deepEqual(await questionsAsked(page), []);
      assert.equal(await speed(page), OWN_SPEED);

      // Reset to Defaults asks, on Cancel; Cancel keeps the settings.
      await page.focus('#wz-reset');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => (window.__asked || []).length > 0);
      const [asked] = await questionsAsked(page);
      assert.match(
          asked.text, new RegExp(`^Reset the crawl settings of ${site} to the defaults\\?`));
      assert.equal(asked.cancelFirst, true);
      assert.equal(await speed(page), OWN_SPEED);

      // Reset: the Review shows the defaults, the stored settings stay.
      await answerQuestions(page, 'ok');
      await page.focus('#wz-reset');
      await page.keyboard.press('Enter');
      await page.waitForFunction((own) => window.ZeltoWizard.state().speed !== own, OWN_SPEED);
      assert.equal((await questionsAsked(page)).length, 1);
      assert.equal(
          await page.evaluate((s) => window.ZeltoWizard.setupOf(s).speed, site), OWN_SPEED);
      assert.equal(await active(page), 'wz-steph');

      // Discarded, then opened again: the property's own settings.
      await page.keyboard.press('Escape');
      await page.waitForSelector('#wz', {state: 'hidden'});
      assert.match((await questionsAsked(page)).map((q) => q.text).join(' '), /^Discard/);
      await answerQuestions(page, 'cancel');
      await reCrawlByKeys(page);
      assert.equal(await speed(page), OWN_SPEED);
      assert.equal(await active(page), 'wz-steph');
      assert.deepEqual(problems, []);
      await page.close();
    });
