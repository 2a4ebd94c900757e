// The Overview's rows opened by the keyboard, in Debian's Chromium over the
// recorded demo crawl: Enter on a By Category row, with the Overview
// scrolled down to reach it, opens the category at its top with the focus on
// its heading (not on the page itself), as the sidebar opens a screen; a
// Page Groups row opens All URLs the same way.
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

// Where the focus is and how far every scrolled box of the content is
// scrolled.
function landing(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    const scrolled = [...document.querySelectorAll('main.content, main.content *')]
                         .filter((el) => el.scrollTop > 0)
                         .map((el) => `${el.tagName}.${el.className} ${el.scrollTop}`);
    return {
      focus: !a || a === document.body ? 'the page itself' : `${a.tagName} ${a.textContent.trim()}`,
      // The screen's heading; a screen without one (All URLs) gives it to
      // the content itself, as the sidebar does.
      heading: Boolean(
          a &&
          (a.matches('main.content h1') ||
           (a.matches('main.content') &&
            ![...a.querySelectorAll('h1')].some((h) => h.getClientRects().length)))),
      scrolled,
      section: window.App.section,
    };
  });
}

// [the row, the section it opens].
const ROWS = [
  ['#studio tr.ovcat[data-topic]', null],
  ['#studio [data-famgo]', 'urls'],
];

for (const [row, section] of ROWS) {
  test(
      `Enter on ${row} opens its screen at the top, the focus on its heading`, {skip}, async () => {
        const fx = loadFixture(DEMO);
        const {page, problems} = await browser.page(fx);
        await page.setViewportSize({width: 1200, height: 700});
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate(async (run) => {
          window.ZeltoShell.go('overview');
          await window.loadCrawl(run);
        }, fx.answers.sites[0].crawls[0].run);
        await page.waitForSelector(row);
        const topic = await page.getAttribute(row, 'data-topic');
        // The row reached as the keyboard reaches it: focused, the Overview
        // scrolled to show it.
        await page.focus(row);
        await page.evaluate(
            (sel) => document.querySelector(sel).scrollIntoView({block: 'end'}), row);
        await page.keyboard.press('Enter');
        await settled(page);
        const at = await landing(page);
        assert.equal(at.section, section || topic);
        assert.ok(at.heading, `the focus is on ${at.focus}`);
        assert.deepEqual(at.scrolled, [], 'the screen opens at its top');
        assert.deepEqual(problems, []);
        await page.close();
      });
}
