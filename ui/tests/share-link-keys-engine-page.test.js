// Share a Link from the keyboard alone, in Debian's Chromium over the real
// engine host and a crawl of the demo site: opened with Enter in the
// property switcher, the dialog takes the focus once the link plan is read,
// keeps Tab and Shift+Tab inside, keeps the focus on a box ticked or
// unticked with Space (the dialog is drawn again for each), and on Escape
// closes and gives the focus back to the switcher's button. Opened on Home,
// with no crawl open, it offers every property unticked.
//
// With ZELTO_UI_SHOTS set, the dialog is saved there at 1,440 and 800 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {focusOf, pressUntil, tabAround} = require('./support/keys');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// Enough presses to go round the dialog at least once.
const ROUND = 24;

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

// Space on the focused box, once the dialog has drawn itself again: the box
// is ticked as `ticked` says and still has the focus.
async function spaceKeeps(page, ticked, what) {
  await page.keyboard.press('Space');
  await page.waitForFunction(
      (t) => document.activeElement.checked === t || !document.activeElement.matches('input'),
      ticked);
  await settled(page);
  const f = await page.evaluate(() => {
    const a = document.activeElement;
    return {box: a.matches('.kdlg .lk-site > .lk-check input'), checked: a.checked};
  });
  assert.deepEqual(f, {box: true, checked: ticked}, `${what}: the ticked box keeps the focus`);
}

test('Share a Link is used and left with the keyboard alone', {skip}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  // The link is of the property whose crawl is open.
  await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
  await page.waitForFunction(() => window.App.data);
  await settled(page);
  await page.focus('#sw');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#swpop:not([hidden])');
  await pressUntil(page, 'Tab', '#b-publish', '#swpop');
  await page.keyboard.press('Enter');
  // The plan read, the dialog's first field has the focus.
  await page.waitForSelector('.kdlg .lk-site');
  await settled(page);
  const first = await focusOf(page, '.kdlg');
  assert.ok(first.inside, `the focus is on ${first.name}, outside the dialog`);
  assert.equal(
      await page.evaluate(() => document.activeElement.classList.contains('lk-title')), true,
      `the Title field has the focus, not ${first.name}`);
  // The property's box, unticked and ticked again with Space.
  await pressUntil(page, 'Tab', '.kdlg .lk-site > .lk-check input', '.kdlg');
  await spaceKeeps(page, false, 'the property unticked');
  await spaceKeeps(page, true, 'the property ticked');
  await shootSizes(page, 'kbd-share-link', KEYBOARD_SIZES);
  assert.deepEqual(await tabAround(page, '.kdlg', ROUND, false), [], 'Tab left Share a Link');
  assert.deepEqual(await tabAround(page, '.kdlg', ROUND, true), [], 'Shift+Tab left it');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.kdlg'));
  await settled(page);
  const back = await focusOf(page, null);
  assert.equal(back.name, 'sw', `after Escape the focus is on ${back.name}, not the switcher`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Share a Link on Home offers the properties for the keys to tick', {skip}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await settled(page);
  await page.focus('#sw');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#swpop:not([hidden])');
  await pressUntil(page, 'Tab', '#b-publish', '#swpop');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.kdlg .lk-site, .kdlg .kdanger');
  await settled(page);
  const made = () => page.evaluate(() => !document.querySelector('.kdlg .kdlg-f .btn.go').disabled);
  assert.equal(await page.isVisible('.kdlg .kdanger'), false, await page.textContent('.kdlg'));
  assert.equal(await made(), false, 'nothing is shared until a property is ticked');
  await pressUntil(page, 'Tab', '.kdlg .lk-site > .lk-check input', '.kdlg');
  await spaceKeeps(page, true, 'the property ticked');
  assert.equal(await made(), true, 'Make the Link, once a property is ticked');
  await shootSizes(page, 'kbd-share-link-home', KEYBOARD_SIZES);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.kdlg'));
  assert.deepEqual(problems, []);
  await page.close();
});
