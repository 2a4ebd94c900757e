// Text that must fit where it is drawn, measured in Debian's Chromium over
// the recorded demo answers (support/text-fit.js): check titles in All
// Flags, and in its list of checks beside an open check, break between
// words only, the Crawl menu's items hold their sub-lines and stay inside
// the menu and the window, and the inspector's Flags evidence is never
// clipped, in every look; Home's
// card fields show whole figures; By Category's top checks show whole. The
// status bar and the title line are text-fit-status-page; New Crawl's cards
// and steps, the toast and pressed answers are text-fit-wizard-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {fixture, brokenWords, spills, outside, overlaps, reloadIn, textFitKit} =
    require('./support/text-fit');

const {browser, skip, inEveryLook} = textFitKit(test);

test('All Flags titles, the Crawl menu and the inspector fit in every look', {skip}, async () => {
  await inEveryLook(async (page, where, faults) => {
    await page.evaluate(() => window.ZeltoShell.go('issues'));
    await page.waitForSelector('#grid tbody tr[data-check]');
    for (const w of await page.evaluate(brokenWords, '#grid tbody td:first-child'))
      faults.push(`${where}: All Flags title breaks inside "${w}"`);
    // A check opened: the list of checks beside the check's page. The
    // cell's top left corner: its middle may be the check library's link,
    // which opens the library instead.
    await page.click('#grid tbody tr[data-check] td:first-child', {position: {x: 3, y: 3}});
    await page.waitForSelector('#grid .cpage[data-open-check]');
    for (const w of await page.evaluate(brokenWords, '#grid .tlist .ccheck .cname'))
      faults.push(`${where}: All Flags check list title breaks inside "${w}"`);

    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu:not([hidden])');
    for (const t of await page.evaluate(spills, '#rcmenu button[role="menuitem"], #rcmenu p'))
      faults.push(`${where}: Crawl menu item spills: ${t}`);
    for (const t of await page.evaluate(overlaps, '#rcmenu > *'))
      faults.push(`${where}: Crawl menu item runs over the next: ${t}`);
    // A window too low for all its items scrolls them inside the menu,
    // which itself stays inside the window.
    for (const t of await page.evaluate(outside, '#rcmenu'))
      faults.push(`${where}: the Crawl menu leaves the window: ${t}`);
    await page.evaluate(() => (document.getElementById('rcmenu').hidden = true));

    await page.evaluate(() => window.ZeltoShell.go('urls'));
    await page.waitForSelector('#grid tr[data-url]');
    // A URL shown in the grid whose flags have the longest evidence.
    const url = await page.evaluate(() => {
      const shown =
          new Set([...document.querySelectorAll('#grid tr[data-url]')].map((tr) => tr.dataset.url));
      const longest = {};
      for (const f of window.App.data.findings) {
        if (shown.has(f.url))
          longest[f.url] = Math.max(longest[f.url] || 0, String(f.evidence || '').length);
      }
      return Object.entries(longest).sort((a, b) => b[1] - a[1])[0][0];
    });
    await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
    await page.click('#dtabs [data-dtab="findings"]');
    await page.waitForSelector('#dview tbody tr[data-i]');
    for (const t of await page.evaluate(spills, '#dview tbody td'))
      faults.push(`${where}: inspector flag cell clipped: ${t}`);
    for (const t of await page.evaluate(spills, ['#dview .ktscroll table', '#dview .ktscroll']))
      faults.push(`${where}: the inspector's flags reach past the pane: ${t.slice(0, 20)}`);
  });
});

test('Home card fields show their whole figures at full width', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.setViewportSize({width: 1440, height: 920});
  const faults = [];
  for (const lang of ['en', 'de']) {
    await reloadIn(page, lang);
    await page.evaluate(() => window.ZeltoShell.go('home'));
    await page.waitForSelector('.hmfam .hmf-v .kflags-u');
    // "157 checks with flags · 433 flags" under the Flags figure, or
    // "Crawl der ganzen Website", is longer than a seventh of the card: it
    // wraps, never ends as "433 f".
    for (const t of await page.evaluate(spills, '.hmfam .hmf-v')) faults.push(`${lang}: ${t}`);
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
});

test('By Category shows each top check whole, wide and at 800 px', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
  }, fixture().answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio .ovcats tbody td .kdot');
  const faults = [];
  for (const width of [1440, 800]) {
    await page.setViewportSize({width, height: 900});
    // "Canonical Points to a Different Internal URL" ends as "Canoni…" in a
    // cell cut to one line; it wraps between words instead.
    for (const t of await page.evaluate(spills, '#studio .ovcats tbody td:nth-child(2)'))
      faults.push(`${width} px: ${t}`);
    for (const w of await page.evaluate(brokenWords, '#studio .ovcats tbody td:nth-child(2)'))
      faults.push(`${width} px: the top check breaks inside "${w}"`);
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
});
