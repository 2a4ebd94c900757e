// All URLs' pager by the keyboard, in Debian's Chromium over the real engine
// host with a generated site's crawl stored: Enter on Next Page leaves the
// keyboard on the pager (not on the screen around it, some twenty Tabs
// away), and a sort or a search reads from the first page again (never
// "26-40 / 40 · Page 2 / 2" after a search that leaves fewer rows).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {engineFolders} = require('./support/engine-run');
const {GENSITE, crawlGenerated} = require('./support/gensite-crawl');
const {settled} = require('./support/settle');

// Pages enough for a second page of All URLs.
const PAGES = 60;
const CRAWL_MS = 120000;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(GENSITE) ? `${GENSITE} is missing: build the tree first` :
                              missing();
const suite = {};

test.before(async () => {
  if (skip) return;
  const folders = suite.folders = engineFolders('zelto-urls-pager-');
  suite.host = hostFor(folders.env);
  suite.run = await crawlGenerated(folders, PAGES, [], CRAWL_MS);
  suite.browser = await openBrowser();
});

test.after(async () => {
  if (suite.browser) await suite.browser.close();
  if (suite.folders) suite.folders.done();
});

const PAGER = '#grid [data-kpager]';
const pageSaid = (page) => page.textContent(`${PAGER} .kpg`);
const focusIn = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  return a.closest('[data-kpager]') ? `pager: ${a.getAttribute('aria-label')}` :
                                      `${a.tagName}.${a.className}`;
});

// Whether the focused control is drawn whole, under nothing else: its
// middle and the middle of its lower edge are its own.
const focusSeen = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const r = a.getBoundingClientRect();
  const x = r.left + r.width / 2;
  return [r.top + r.height / 2, r.bottom - 2].every((y) => {
    const hit = document.elementFromPoint(x, y);
    return Boolean(hit && (hit === a || a.contains(hit)));
  });
});

// All URLs of the crawl, on its second page by Enter on Next Page (left
// there when a sort kept it on that page).
async function onSecondPage(page) {
  if (/Page 2 \//.test(await pageSaid(page))) return;
  await page.focus(`${PAGER} [data-kpage="1"]`);
  await page.keyboard.press('Enter');
  await page.waitForFunction(
      (sel) => /Page 2 \//.test(document.querySelector(sel).textContent), `${PAGER} .kpg`,
      {timeout: 15000});
  await settled(page);
}

test(
    'All URLs\' pager keeps the keyboard, and a sort or a search starts on page 1', {skip},
    async () => {
      const {browser, host, run} = suite;
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(
          () => window.App && window.App.loaded && window.App.sites.length, null, {timeout: 30000});
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('urls');
      }, run);
      await page.waitForSelector(PAGER, {timeout: 30000});
      await settled(page);

      await onSecondPage(page);
      const afterNext = await focusIn(page);
      const nextSeen = await focusSeen(page);

      // A sort by the URL column's head.
      await page.click('#grid [data-ksort="url"]');
      await settled(page);
      const afterSort = await pageSaid(page);

      // A search that keeps some rows, typed into the toolbar's field (All
      // URLs' grid bar has none of its own).
      await onSecondPage(page);
      await page.fill('#q', '/');
      // The grid reads the search once typing pauses.
      await page.waitForFunction(() => window.App.q === '/', null, {timeout: 15000});
      await settled(page);
      const afterSearch = await page.$(PAGER) ? await pageSaid(page) : 'one page';

      assert.deepEqual(
          {
            afterNext,
            sortPage: /Page 1 \//.test(afterSort),
            searchPage: /Page 1 \/|one page/.test(afterSearch)
          },
          {afterNext: 'pager: Next Page', sortPage: true, searchPage: true},
          `after a sort: ${afterSort}; after a search: ${afterSearch}`);
      // In a window 960 px wide, Next Page pressed stays in view under the
      // table it turned.
      await page.setViewportSize({width: 960, height: 800});
      await page.fill('#q', '');
      await page.waitForFunction(() => window.App.q === '', null, {timeout: 15000});
      await settled(page);
      await onSecondPage(page);
      const narrowSeen = await focusSeen(page);
      assert.deepEqual(
          {nextSeen, narrowSeen, narrowOn: await focusIn(page)},
          {nextSeen: true, narrowSeen: true, narrowOn: 'pager: Next Page'});
      assert.deepEqual(problems, []);
      await page.close();
    });
