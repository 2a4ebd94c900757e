// The Schedule screen of a site with a port, in Debian's Chromium over the
// real engine host with the demo crawl of 127.0.0.1:<port> stored and two
// enabled schedules of it in the engine's store, one named as its address
// ("127.0.0.1:<port>"), one as its run folder ("127.0.0.1_<port>"): its
// default view, This Property, counts both and names the next run, and a
// scheduled run's menu opens the property. It used to say "0 Schedules of
// This Property" and "Next Run: None Enabled", with no Open Property.
//
// With ZELTO_UI_SHOTS set, the screen is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

let browser;
let host;

// Stores a daily schedule of the demo property under the name `as`.
async function putSchedule(as, time) {
  const put = await host.words(['schedule', 'put'], JSON.stringify({
    host: as,
    kind: 'crawl',
    every: 'daily',
    time,
    url: host.start,
    args: [host.start, '--max=5'],
  }));
  assert.equal(put.status, 0, put.err);
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  await putSchedule(`127.0.0.1:${host.port}`, '06:00');
  await putSchedule(`127.0.0.1_${host.port}`, '07:30');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test(
    'the Schedule screen of a site with a port shows its schedules and opens it from a run',
    {skip, timeout: 290000}, async () => {
      const opened =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      const {page, problems} = opened;
      try {
        await page.setViewportSize({width: 1440, height: 900});
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
        await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
        await page.waitForFunction(() => window.App.data);
        await page.evaluate(() => window.ZeltoShell.go('calendar'));
        await page.waitForFunction(
            () => /Schedules? of This Property/.test(
                      (document.querySelector('[data-screen="calendar"] .kstrip') ||
                       {}).textContent) &&
                !/Reading/.test(
                    document.querySelector('[data-screen="calendar"] .kstrip').textContent));
        const said = plain(await page.innerText('[data-screen="calendar"] .kstrip'));
        assert.match(said, /2 Schedules of This Property/, said);
        assert.doesNotMatch(said, /None Enabled/, said);
        assert.match(
            said, new RegExp(`Next Run\\S* 127\\.0\\.0\\.1:${host.port} · Full Site Crawl`), said);

        // Tomorrow's scheduled runs: both, each with a menu that opens the property.
        const tomorrow = await page.evaluate(() => {
          const d = new Date();
          d.setDate(d.getDate() + 1);
          const two = (n) => String(n).padStart(2, '0');
          return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
        });
        if (!(await page.$(`[data-screen="calendar"] [data-day="${tomorrow}"]`)))
          await page.click('[data-screen="calendar"] [data-calmove="1"]');
        await page.click(`[data-screen="calendar"] [data-day="${tomorrow}"]`);
        await page.waitForFunction(
            () =>
                document.querySelectorAll('[data-screen="calendar"] .calday .kmore').length === 2);
        await settled(page);
        await shootSizes(page, 'calendar-port', AT_960);
        await page.click('[data-screen="calendar"] .calday .kmore');
        await page.waitForSelector('#kmenu button[role="menuitem"]');
        const items = await page.$$eval(
            '#kmenu button[role="menuitem"]', (bs) => bs.map((b) => b.textContent.trim()));
        assert.ok(items.includes('Open Property'), items.join(', '));
        await page.click('#kmenu button[role="menuitem"]:has-text("Open Property")');
        await page.waitForFunction(() => window.App.section === 'property');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
