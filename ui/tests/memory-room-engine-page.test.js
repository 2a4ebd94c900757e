// The window's memory refusal against a crawl's own share, in Debian's
// Chromium over the real engine host with the demo crawl stored (131 URLs):
// the window asking already runs, so only what the crawl itself adds and
// the page's working room are set against the memory free
// (ZELTO_WINDOW_ROOM_MB stands for it). A room just under that estimate is
// refused with the page's "This Crawl Could Not Be Read" and the engine's
// reason; a room just over it, or the 450 MB a user had free when a 35-URL
// crawl was refused for "about 500 MB", opens the crawl.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

const suite = sharedSuite(test, skip, 'demo');

// The crawl opened with `room` megabytes free: the refusal's sentence, or
// null when it opened.
async function openWithRoom(room) {
  suite.host.env.ZELTO_WINDOW_ROOM_MB = String(room);
  try {
    const {page, problems} = await suite.browser.page(
        {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate((r) => {
      window.loadCrawl(r);
      window.ZeltoShell.go('overview');
    }, suite.host.runs[0]);
    await page.waitForFunction(
        () => document.querySelector('#studio .kerr h3') ||
            (window.App.data && !window.App.loadError));
    const refused = await page.$('#studio .kerr h3');
    const said = refused ? plain(await page.textContent('#studio .kerr p')) : null;
    if (refused) assert.equal(plain(await refused.textContent()), 'This Crawl Could Not Be Read');
    assert.deepEqual(problems, []);
    await page.close();
    return said;
  } finally {
    delete suite.host.env.ZELTO_WINDOW_ROOM_MB;
  }
}

test(
    'a small crawl opens unless the room free is under its own share and the page\'s working room',
    {skip, timeout: 300000}, async () => {
      // The estimate, as the refusal with no room says it.
      const none = await openWithRoom(1);
      const m =
          /which would take the window about (\d+) MB of memory, and this computer has 1 MB free/
              .exec(none);
      assert.ok(m, none);
      const estimate = Number(m[1]);
      assert.ok(estimate < 450, `a crawl of 131 URLs needs less than 450 MB: ${estimate} MB`);

      for (const [room, opens] of [[estimate, false], [estimate + 1, true], [450, true]]) {
        const said = await openWithRoom(room);
        if (opens) {
          assert.equal(said, null, `${room} MB free: ${said}`);
        } else {
          assert.match(
              said || '',
              new RegExp(`about ${estimate} MB of memory, and this computer has ${room} MB free`),
              `${room} MB free`);
        }
      }
    });
