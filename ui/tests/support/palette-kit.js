// The command palette's page tests' shared kit: the page opened with the
// recorded demo crawl on its Overview over fresh storage, and what the open
// list shows. palette-page and palette-actions-page use it.
'use strict';
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

// What the list shows: its head, the items as [kind, text, second], the
// highlighted index and the foot.
const shown = (page) => page.evaluate(() => {
  const list = document.getElementById('palette');
  const items = [...list.querySelectorAll('[role="option"]')];
  const text = (sel) => (list.querySelector(sel) || {}).textContent || '';
  return {
    open: !list.hidden,
    head: text('.palhead'),
    foot: text('.palfoot'),
    items: items.map((o) => [...o.children].map((c) => c.textContent)),
    on: items.findIndex((o) => o.getAttribute('aria-selected') === 'true'),
  };
});

// The page opener of a test file's own browser.
function paletteKit(test) {
  const browser = browserForTests(test);

  // The page with the demo crawl open on its Overview, over fresh storage.
  async function ready(storage) {
    const fx = loadFixture(DEMO);
    const opened = await browser.page(fx);
    const {page} = opened;
    await page.evaluate((s) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
    }, storage);
    await page.reload();
    await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoPalette);
    await page.evaluate(async (run) => {
      await window.loadCrawl(run);
      window.ZeltoShell.go('overview');
    }, fx.answers.sites[0].crawls[0].run);
    await page.waitForFunction(() => window.App.data && window.App.issues.length);
    return Object.assign(opened, {fx});
  }

  return {browser, skip: browser.skip, ready};
}

module.exports = {
  DEMO,
  shown,
  paletteKit
};
