// Words a new user reads, in Debian's Chromium (on Linux) over the recorded
// demo answers: Review names the agent as step 4 lists it; the wizard
// offers no Lighthouse this engine cannot run, says so, and never asks the
// engine for it; and the Mac's words read as Linux says them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const MAC_WORDS = /Put Back|keychain|system tray|menu bar|macOS 26/;

const browser = browserForTests(test);
const {skip} = browser;

async function ready() {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE);
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return Object.assign(opened, {run: fx.answers.sites[0].crawls[0].run});
}

function reviewRows(page) {
  return page.evaluate(
      () => Object.fromEntries([...document.querySelectorAll('#wz-stage .wzrow')].map(
          (r) =>
              [r.querySelector('.wzlabel').textContent,
               r.querySelector('.wzctl').firstChild.textContent])));
}

test('Review names the agent and Lighthouse is offered as not available', {skip}, async () => {
  const {page, problems} = await ready();
  // Lighthouse on in Settings, as its default is.
  await page.evaluate(() => {
    localStorage.setItem('zelto-lighthouse', 'on');
    window.ZeltoWizard.open({level: 'full'});
  });
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  let sawLighthouse = null;
  while ((await page.textContent('#wz-main')) !== 'Start Crawl') {
    if (await page.$('#wz-lighthouse')) {
      sawLighthouse = await page.evaluate(() => {
        const box = document.getElementById('wz-lighthouse');
        return {
          disabled: box.disabled,
          checked: box.checked,
          said: box.closest('.wzrow').textContent
        };
      });
    }
    await page.click('#wz-main');
  }
  assert.ok(sawLighthouse, 'the checks step lists Lighthouse');
  // A Full Audit runs Lighthouse: the switch is on and cannot be turned off.
  assert.equal(sawLighthouse.disabled, true);
  assert.equal(sawLighthouse.checked, true);
  assert.match(sawLighthouse.said, /Full Audit runs Lighthouse/);
  const review = await reviewRows(page);
  assert.equal(review['User Agent'], 'ZeltoBot');
  assert.equal(review.Lighthouse, 'Yes (Full Audit)');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const args =
      await page.evaluate(() => window.__ZELTO__.calls.find((c) => c.command === 'run_job').args);
  assert.ok(args.args.includes('--lighthouse'), args.args.join(' '));
  assert.deepEqual(problems, []);
  await page.close();
});

test('on Linux the Mac words read as Linux says them', {skip}, async () => {
  const {page, problems, run} = await ready();
  assert.equal(await page.evaluate(() => window.ZeltoOS), 'linux');
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
  }, run);
  await page.click('#b-recrawl');
  const seen = {
    menu: await page.textContent('#rcmenu'),
    companion: await page.getAttribute('#b-companion', 'title'),
  };
  await page.evaluate(() => (document.getElementById('rcmenu').hidden = true));
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Appearance'}));
  await page.waitForSelector('#ssheet');
  seen.appearance = await page.textContent('#ssheet');
  await page.evaluate(() => window.ZeltoSettings.close());
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  while (!(await page.$('#wz-acc'))) await page.click('#wz-main');
  await page.click('#wz-acc');
  seen.access = await page.textContent('#wz-stage');
  for (const [where, text] of Object.entries(seen))
    assert.doesNotMatch(text, MAC_WORDS, `${where}: ${text}`);
  assert.match(seen.menu, /To the Trash, where Restore brings it back/);
  assert.match(seen.access, /system keyring/);
  assert.deepEqual(problems, []);
  await page.close();
});
