// The pet in the window, in Debian's Chromium over the real engine host:
// the demo site crawled into a temporary data folder. The page keeps the
// column under the pet clear, so that New Crawl's Continue button and All
// Flags' last column stay within reach, 1,440 px wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const suite = sharedSuite(test, skip, 'demo');

const WINDOWS = [
  {tag: 'wide', width: 1440, height: 920},
  {tag: '960', width: 960, height: 860},
];

// What of the element `sel` (every match, or the first) a person sees that
// the pet's body stands over: the part each shows, cut by every ancestor
// that clips it and by the window, against the pet's box.
function underThePet(sel) {
  const pet = document.querySelector('#npet .npbody').getBoundingClientRect();
  const seen = (el) => {
    const r = el.getBoundingClientRect();
    let box = {l: r.left, t: r.top, r: r.right, b: r.bottom};
    const cut = (c) => {
      box = {
        l: Math.max(box.l, c.left),
        t: Math.max(box.t, c.top),
        r: Math.min(box.r, c.right),
        b: Math.min(box.b, c.bottom)
      };
    };
    for (let p = el.parentElement; p; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (/auto|hidden|scroll|clip/.test(s.overflowX + s.overflowY)) cut(p.getBoundingClientRect());
    }
    cut({left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight});
    return box.r - box.l >= 1 && box.b - box.t >= 1 ? box : null;
  };
  const parts = [...document.querySelectorAll(sel)].map(seen).filter(Boolean);
  const under =
      parts.filter((b) => b.l < pet.right && pet.left < b.r && b.t < pet.bottom && pet.top < b.b);
  return {seen: parts.length, under: under.map((b) => [b.l, b.t, b.r, b.b].map(Math.round))};
}

test(
    'the pet in the window leaves New Crawl\'s Continue and All Flags\' last column in reach',
    {skip}, async () => {
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, suite.host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate(() => {
        localStorage.setItem('zelto-pet-where', 'window');
        window.ZeltoPets.set('zelto-pet', 'zeviruv');
      });
      await page.waitForSelector('#npet .npbody svg');
      for (const w of WINDOWS) {
        await page.setViewportSize({width: w.width, height: w.height});
        // The pet is placed again as the window's size changes, a frame on.
        await page.waitForFunction((width) => window.innerWidth === width, w.width);
        await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));

        await page.evaluate(() => window.ZeltoWizard.open());
        await page.waitForSelector('#wz-main');
        const reached = await page.evaluate(() => {
          const r = document.getElementById('wz-main').getBoundingClientRect();
          const at = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          return !!at && !!at.closest('#wz-main');
        });
        // The pet in the window stands below the page's dialogs.
        assert.ok(reached, `${w.tag}: a click on Continue reaches Continue`);
        await page.evaluate(() => window.ZeltoWizard.close());

        await page.evaluate(async (run) => {
          await window.loadCrawl(run);
          window.ZeltoShell.go('issues');
        }, suite.host.runs[0]);
        await page.waitForSelector('#grid table tbody tr td:last-child');
        const header = await page.evaluate(underThePet, '#grid table thead th:last-child');
        assert.deepEqual(header, {seen: 1, under: []}, `${w.tag}: All Flags' last header`);
        const cells = await page.evaluate(underThePet, '#grid table tbody tr td:last-child');
        assert.ok(cells.seen > 4, `${w.tag}: ${cells.seen} cells of the last column shown`);
        assert.deepEqual(cells.under, [], `${w.tag}: All Flags' last cells under the pet`);
      }
      // With no pet the page takes the whole window again.
      await page.evaluate(() => window.ZeltoPets.set('zelto-pet', null));
      assert.equal(
          await page.evaluate(() => document.documentElement.hasAttribute('data-pet-clear')),
          false);
      assert.deepEqual(problems, []);
      await page.close();
    });
