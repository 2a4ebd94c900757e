// All URLs of a crawl in a page over the real engine host, and what its
// grid's cells say: the tests of the connected columns' cells share them.
'use strict';

// Opens the crawl `run` in the page and shows All URLs, once its rows are
// drawn.
async function openAllUrls(page, run) {
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('urls', {urlset: 'internal'});
  }, run);
  await page.waitForSelector('#grid tbody tr[data-url]');
}

// The grid's cells of the columns `keys`: path -> {key: the shown text, or
// the empty cell's sentence}; a column the grid does not show says so.
function gridCells(page, keys) {
  return page.evaluate((wanted) => {
    const table = document.querySelector('#grid table');
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const out = {};
    for (const tr of table.querySelectorAll('tbody tr[data-url]')) {
      const row = {};
      for (const k of wanted) {
        const td = tr.children[heads.indexOf(k)];
        const none = td && td.querySelector('.knone');
        row[k] = !td ? `no ${k} column` : none ? none.title : td.textContent;
      }
      out[new URL(tr.dataset.url).pathname] = row;
    }
    return out;
  }, keys);
}

// A page over the real engine host `host` whose All URLs shows the
// columns `keys` after the address, chosen as a person picks them under
// Columns: {page, problems}.
function pageWithColumns(browser, host, answerWith, keys) {
  return browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
    await p.addInitScript((cols) => {
      localStorage.setItem('zelto-grid', JSON.stringify({'urls:internal:url': {cols}}));
    }, ['url', ...keys]);
  });
}

module.exports = {
  openAllUrls,
  gridCells,
  pageWithColumns
};
