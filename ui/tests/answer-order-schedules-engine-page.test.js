// Home's schedules read twice, the answers landing out of order, in
// Debian's Chromium over the real engine host on the demo crawl: a schedule
// is added at 03:00 from the schedule sheet, and the read of the schedules
// Home asks for then is held back; the schedule is moved to 05:00 at once,
// and once the held read lands Home's Next Crawl still says 05:00. Home
// used to wait for the read asked before the change and keep it: the
// schedule's old time.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {hold} = require('./support/held-answer');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');

// Saves the schedule sheet's form at `time`.
async function saveAt(page, time) {
  await page.waitForSelector('#panel .schsheet #sch-save');
  await page.selectOption('#sch-time', time);
  await page.click('#sch-save');
  await page.waitForSelector('#panel .schsheet [data-schid]');
}

// The Next Crawl field of the property's card on Home.
function nextCrawl(page) {
  return page.evaluate(() => {
    const card = document.querySelector('#studio .hmcard-link');
    return card ? card.innerText.replace(/\s+/g, ' ') : '';
  });
}

test(
    'a read of the schedules asked before one changed that lands last is dropped', {skip},
    async () => {
      const {page, problems} = await suite.page();
      try {
        const key = await page.evaluate(() => window.App.sites[0].host);
        const clock = (t) => page.evaluate((x) => window.K.clock(x), t);
        const [early, late] = [await clock('03:00'), await clock('05:00')];
        await page.evaluate((k) => window.ZeltoSchedule.open(null, k), key);
        await page.waitForSelector('#panel .schsheet #sch-save');
        await settled(page);

        await hold(page, 'store', ['schedule', 'get'], {once: true});
        await saveAt(page, '03:00');
        await page.waitForFunction(() => window.__held.asked > 0);
        await page.click('#panel .schsheet [data-schedit]');
        await saveAt(page, '05:00');
        await settled(page);
        const moved = await nextCrawl(page);

        await page.evaluate(() => window.__held.go());
        await settled(page);
        const shown = await nextCrawl(page);
        assert.ok(
            moved.includes(late),
            `Home's Next Crawl once the schedule moved: ${moved}; then ${shown}`);
        assert.ok(shown.includes(late), `Home's Next Crawl after the older read landed: ${shown}`);
        assert.ok(!shown.includes(early), shown);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
