// The sidebar marks the screen shown, in Debian's Chromium over the real
// engine host with the demo crawl stored: All Flags while its checks show,
// and no item on All Flags' own lists, Tickets and Alerts, which it does
// not list (before, "All Flags" stayed lit on Tickets).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demoSiteWindow} = require('./support/demo-site-window');
const {settled} = require('./support/settle');

const site = demoSiteWindow(test, 'sidebar-current');

// [the screen, its options, the sidebar item marked current or null].
const CASES = [
  ['issues', {}, 'issues'],
  ['issues', {tab: 'tickets'}, null],
  ['issues', {tab: 'alerts'}, null],
  ['overview', {}, 'overview'],
];

test('the sidebar marks the screen shown, and none on Tickets', {skip: site.skip}, async () => {
  const {page, problems} = await site.open({
    until: () => window.App && window.App.loaded && window.App.sites.length,
  });
  await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
  await page.waitForFunction(() => window.App.data);
  for (const [section, options, marked] of CASES) {
    await page.evaluate(([s, o]) => window.ZeltoShell.go(s, o), [section, options]);
    await settled(page);
    const current = await page.$$eval(
        '#nav [data-section][aria-current="page"], #nav [data-section].on',
        (els) => [...new Set(els.map((e) => e.dataset.section))]);
    assert.deepEqual(current, marked ? [marked] : [], `${section} ${JSON.stringify(options)}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
