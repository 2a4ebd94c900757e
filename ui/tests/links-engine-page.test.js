// The Share a Link dialog in Debian's Chromium over the real engine host, on
// a crawl of the demo site, publishing onto the loopback share service
// stand-in: the plan drawn, the link made with its progress and address,
// listed among the links shared, updated under the same address and turned
// off. With ZELTO_UI_SHOTS set to a folder, the dialog is photographed there
// wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {startShare} = require('./support/share-standin');
const {answerQuestions, questionsAsked} = require('./support/questions');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';

let browser;
let host;
let share;
// The demo site as the link names it: its address, with its port.
const demoAddress = () => `127.0.0.1:${host.port}`;

test.before(async () => {
  if (skip) return;
  host = await demoHost([['--max=8'], ['--max=8']]);
  share = await startShare(path.join(host.dir, 'share'));
  share.engineFor(host.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (share) share.close();
  if (host) host.close();
});

test('a link is made, listed, updated under its address and turned off', {skip}, async () => {
  const {page, problems} = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
  });
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoLinks);
  await page.evaluate((a) => window.ZeltoLinks.open({hosts: [a]}), demoAddress());
  await page.waitForSelector(`.lk-site[data-host="${demoAddress()}"]`);
  const crawls = await page.$$eval('.lk-site input[type=checkbox]', (b) => b.map((x) => x.checked));
  assert.deepEqual(crawls, [true, true, false], 'the property and its newest crawl are ticked');
  assert.equal(await page.inputValue('.lk-title'), demoAddress());
  await shoot(page, 'links-dialog');

  // Unticking the only ticked crawl leaves nothing to make.
  await page.click('.lk-site .lk-check:nth-of-type(2) input');
  assert.ok(await page.$eval('.kdlg-f .btn.go', (b) => b.disabled));
  await page.click('.lk-site .lk-check:nth-of-type(2) input');
  await page.click('.lk-site .lk-check:nth-of-type(3) input');
  await page.fill('.lk-title', 'Harbor Tea for Ann');
  await page.click('.kdlg-f .btn.go');
  await page.waitForSelector('.lk-address');
  const address = await page.inputValue('.lk-address');
  assert.match(
      address,
      new RegExp(`^${share.base.replace(/[.]/g, '\\.')}/v/[0-9a-f]{20}#[A-Za-z0-9_-]{43}$`));
  assert.equal(await page.textContent('.kdlg-b p b'), 'Link made.');
  assert.match(
      await page.textContent('.kdlg-b'),
      /1 property, 2 crawls, 0 files\. Read-only; anyone with the link can open it\./);
  await shoot(page, 'links-made');

  // The two crawls open in the viewer side by side.
  const viewer = await page.context().newPage();
  await viewer.goto(address);
  await viewer.waitForSelector('body[data-ready="1"]');
  const tabs = await viewer.$$eval('#tabs button', (b) => b.map((x) => x.textContent));
  assert.equal(tabs[0], 'All Crawls');
  assert.match(tabs[1], /^HTML Pages · Crawl of /);
  assert.equal(await viewer.$$eval('#cards button', (b) => b.length), 2);
  assert.match(await viewer.textContent('#view'), /Checks on Every Crawl/);
  if (SHOTS)
    await viewer.screenshot({path: path.join(SHOTS, 'viewer-all-crawls.png'), fullPage: true});
  await viewer.close();

  // Listed among the links shared; Update… keeps the address.
  await page.click('.kdlg-f .btn:not(.go)');  // Open It: the browser is asked
  await page.keyboard.press('Escape');
  await page.evaluate((a) => window.ZeltoLinks.open({hosts: [a]}), demoAddress());
  await page.waitForSelector('.lk-row');
  assert.match(
      await page.textContent('.lk-row .lk-what'), /^Harbor Tea for Ann 127\.0\.0\.1:\d+ · /);
  await page.click('.lk-row button:has-text("Update…")');
  await page.waitForSelector('.kdlg-f .btn.go:has-text("Update the Link")');
  assert.equal(await page.inputValue('.lk-title'), 'Harbor Tea for Ann');
  const ticked = await page.$$eval('.lk-site input[type=checkbox]', (b) => b.map((x) => x.checked));
  assert.deepEqual(ticked, [true, true, true], 'the stored spec ticks both crawls');
  await page.click('.kdlg-f .btn.go');
  await page.waitForSelector('.lk-address');
  assert.equal(await page.inputValue('.lk-address'), address);
  assert.equal(
      await page.textContent('.kdlg-b p b'), 'Link updated: the same address shows the new copy.');
  await page.keyboard.press('Escape');

  // Turn Off asks first, opening on Cancel: Cancel keeps the link.
  await answerQuestions(page, 'cancel');
  await page.evaluate((a) => window.ZeltoLinks.open({hosts: [a]}), demoAddress());
  await page.waitForSelector('.lk-row');
  await page.click('.lk-row button:has-text("Turn Off…")');
  await page.waitForFunction(() => (window.__asked || []).length > 0, null, {timeout: 30000});
  const asked = await questionsAsked(page);
  assert.equal(asked.length, 1);
  assert.equal(asked[0].cancelFirst, true, asked[0].text);
  // What the answer set going has run its course (a turn-off sent and the
  // list read again would have by now): the link stays.
  await settled(page);
  assert.doesNotMatch(await page.textContent('body'), /Link turned off/);
  assert.ok(await page.$('.lk-row'), 'Cancel keeps the link');
  // Turned off: confirmed, the toast, and the list empties.
  await answerQuestions(page, 'ok');
  await page.click('.lk-row button:has-text("Turn Off…")');
  await page.waitForFunction(() => /Link turned off/.test(document.body.textContent));
  await page.waitForFunction(() => !document.querySelector('.lk-row'));
  assert.ok(!share.requests().some((r) => r.method === 'PUT' && !r.bearer));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a plan that cannot be made says why in the dialog', {skip}, async () => {
  const {page, problems} = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
  });
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoLinks);
  for (const [request, said] of [
           [{}, 'Choose a property to share.'],
           [{portfolio: 'nope'}, 'There is no such portfolio on this computer.']]) {
    await page.evaluate((r) => window.ZeltoLinks.open(r), request);
    await page.waitForSelector('.kdlg .kdanger');
    assert.equal(await page.textContent('.kdlg .kdanger'), said);
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(problems, []);
  await page.close();
});
