// Home's flags cell of a property crawled twice, in Debian's Chromium over
// the real engine host on the demo crawls, in French, whose thousands are
// grouped by spaces: the change mark ("▲ 3") stands apart from the number
// after it, so the two never read as one number (before, "▲ 3 164").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const suite = sharedSuite(test, skip, 'twice');

// The smallest gap between the mark and the number, in px, that reads as
// two figures at the table's type size.
const GAP_PX = 6;

for (const view of ['list', 'cards']) {
  test(`Home's ${view} sets the change mark apart from its number`, {skip}, async () => {
    const {page, problems} = await suite.browser.page(
        {answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, suite.host));
    try {
      await page.evaluate((v) => {
        localStorage.setItem('zelto-lang', 'fr');
        localStorage.setItem('zelto-home-view', JSON.stringify(v));
      }, view);
      await page.reload();
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate((v) => {
        window.K.set('zelto-home-view', v);
        window.ZeltoShell.go('home');
      }, view);
      await page.waitForSelector('#studio .kflags .kchg');
      await settled(page);
      const cell = await page.$eval('#studio .kflags .kchg', (mark) => {
        const flags = mark.closest('.kflags');
        let slot = mark;
        while (slot.parentElement !== flags) slot = slot.parentElement;
        const figure = slot.nextElementSibling;
        return {
          mark: mark.textContent,
          figure: figure.textContent,
          gap: figure.getBoundingClientRect().left - mark.getBoundingClientRect().right,
        };
      });
      assert.match(cell.mark, /^[▲▼] \d|^(Same|Identique)/, JSON.stringify(cell));
      assert.ok(cell.gap >= GAP_PX, JSON.stringify(cell));
      await shootSizes(page, `home-flag-change-${view}`, AT_960);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}
