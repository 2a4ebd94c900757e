// Zelto files in Debian's Chromium over the real engine host, on a crawl of
// the demo site in a temporary data folder: the share dialog writes the
// crawl into Downloads, and the install dialog first finds it already here,
// then, once the crawl is gone, installs it. With ZELTO_UI_SHOTS set to a
// folder, the dialogs are photographed there, wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';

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

async function shots(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, {recursive: true});
  for (const [look, size] of [
           ['wide', {width: 1440, height: 920}], ['narrow', {width: 660, height: 900}]]) {
    await page.setViewportSize(size);
    await settled(page);
    await page.screenshot({path: path.join(SHOTS, `${name}-${look}.png`)});
  }
  await page.setViewportSize({width: 1440, height: 920});
}

const bodyText = () => document.querySelector('.kdlg .kdlg-b').textContent;

test('a crawl shared as a Zelto file installs where it is missing', {skip}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, async (p) => {
    await answerWith(p, host);
  });
  await page.waitForFunction(() => window.App && window.App.loaded);
  const run = host.runs[0];
  await page.evaluate((r) => window.ZeltoShare.open({runs: [r]}), run);
  await page.waitForSelector('[data-share="save"]');
  const plan = await page.evaluate(bodyText);
  assert.match(plan, /One crawl/);
  assert.match(plan, /The Stored HTML of Every Page/);
  await shots(page, 'share-dialog');
  await page.click('[data-share="save"]');
  await page.waitForFunction(
      () => /Saved:/.test(document.querySelector('.kdlg .kdlg-b').textContent));
  await shots(page, 'share-done');
  const downloads = host.env.ZELTO_DOWNLOADS;
  const files = fs.readdirSync(downloads).filter((f) => f.endsWith('.zelto'));
  assert.equal(files.length, 1, files.join(', '));
  const file = path.join(downloads, files[0]);
  await page.click('.kdlg [data-kclose]');

  // Here already: nothing new to install.
  await page.evaluate((f) => window.ZeltoShare.install(f), file);
  await page.waitForSelector('[data-share="install"]');
  assert.equal(await page.textContent('[data-share="install"]'), 'Nothing New to Install');
  assert.match(await page.evaluate(bodyText), /Already on This Computer/);
  await page.click('.kdlg [data-kclose]');

  // Gone from this computer: installed.
  fs.rmSync(path.join(host.env.ZELTO_RUNS, run), {recursive: true, force: true});
  await page.evaluate((f) => window.ZeltoShare.install(f), file);
  await page.waitForSelector('[data-share="install"]:not([disabled])');
  assert.match(await page.evaluate(bodyText), /New/);
  await shots(page, 'install-dialog');
  await page.click('[data-share="install"]');
  await page.waitForFunction(
      () => /Installed:/.test(document.querySelector('.kdlg .kdlg-b').textContent));
  assert.match(await page.evaluate(bodyText), /Installed: 1 crawl/);
  await shots(page, 'install-done');
  assert.ok(fs.existsSync(path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite')));
  assert.deepEqual(problems, []);
  await page.close();
});

// A property's menu in the property list shares the whole property: its
// crawls, settings and data, planned by the engine for that host.
test(
    'a property is shared as a Zelto file from its menu in the property list', {skip}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, async (p) => {
        await answerWith(p, host);
      });
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await page.waitForSelector('.hmcard-link .kmore');
      await page.click('.hmcard-link .kmore');
      const item = page.locator('#kmenu button:has-text("Share as a Zelto File…")');
      assert.match(await item.textContent(), /Its crawls, settings and data, in one file/);
      await item.click();
      await page.waitForSelector('[data-share="save"]');
      const plan = await page.evaluate(bodyText);
      assert.match(plan, /1 crawl · With its color and code, competitors and data/);
      assert.match(plan, /The Property's Data/);
      await shots(page, 'share-property');
      await page.click('.kdlg [data-kclose]');
      assert.deepEqual(problems, []);
      await page.close();
    });
