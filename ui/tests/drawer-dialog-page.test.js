// The sidebar as a drawer in an 800 px window, in Debian's Chromium over the
// recorded demo answers: a dialog opened while the drawer is out (New Crawl
// and Settings by their shortcuts) closes the drawer,
// so no part of the sidebar is drawn over the dialog's dimming.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

// The sidebar's items that are the topmost thing drawn where they stand.
const sideOnTop = (page) => page.evaluate(() => {
  const out = [];
  for (const el of document.querySelectorAll('aside.side .sfoot > *, aside.side #nav button')) {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    if (!r.width || x < 0 || y < 0 || x > innerWidth || y > innerHeight) continue;
    const hit = document.elementFromPoint(x, y);
    if (hit && hit.closest('aside.side')) out.push(el.textContent.trim().slice(0, 30));
  }
  return out;
});

// [what opens the dialog, what the open dialog is]
const OPENERS = [
  ['New Crawl by Ctrl+N', (page) => page.keyboard.press('Control+n'), '#wz:not([hidden])'],
  ['Settings by Ctrl+,', (page) => page.keyboard.press('Control+Comma'), '.modal.on'],
];

test('a dialog opened over the drawer closes it at 800 px', {skip}, async () => {
  const {page, problems} = await browser.page(loadFixture(DEMO));
  await page.setViewportSize({width: 800, height: 900});
  await page.waitForFunction(() => window.App && window.App.loaded);
  for (const [what, open, dialog] of OPENERS) {
    await page.click('#m-menu');
    await page.waitForFunction(() => document.body.classList.contains('side-open'));
    await settled(page);
    await open(page);
    await page.waitForSelector(dialog);
    await settled(page);
    assert.equal(
        await page.evaluate(() => document.body.classList.contains('side-open')), false,
        `${what}: the drawer stays out`);
    assert.deepEqual(await sideOnTop(page), [], `${what}: the sidebar is over the dialog`);
    await page.keyboard.press('Escape');
    await page.waitForFunction((sel) => !document.querySelector(sel), dialog);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
