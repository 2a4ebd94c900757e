// New Crawl's robots.txt choice Use Draft, in Debian's Chromium over the
// real engine host with the demo site crawled once: the wizard asks the
// engine for the property's draft, and while the engine keeps no drafts it
// says so in the neutral not-yet state instead of promising one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test('Use Draft asks the engine for the draft and says it keeps none yet', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  // The crawled site, no longer served: the reading ends without facts.
  await page.fill('#wz-host', `http://127.0.0.1:${host.port}/`);
  await page.click('text=Skip Analysis');
  for (let i = 0; i < 4 && !(await page.$('#wz-allset')); i++) await page.click('#wz-main');
  await page.click('#wz-allset');
  await page.click('#wz-stage button:has-text("Use Draft")');
  await page.waitForSelector('#wz-stage .knotyet');
  const said = await page.textContent('#wz-stage .knotyet');
  assert.match(said, /Not Available Yet/);
  assert.match(said, /robots\.txt editor comes with the robots\.txt tools/);
  const asked = await page.evaluate(
      () => window.__ZELTO__.calls.filter(
          (c) => c.command === 'store' && c.args.cmd === 'robots' && c.args.action === 'get'));
  assert.equal(asked.length, 1, 'asked once');
  assert.equal(asked[0].args.arg, host.runs[0], 'for the run of the latest crawl');
  assert.deepEqual(problems, []);
  await page.close();
});
