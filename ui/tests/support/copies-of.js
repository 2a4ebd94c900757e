// What the window shows of a crawl's connected figures, for tests written in
// other languages: node copies-of.js RUN URL opens the page in Debian's
// Chromium over the real engine host (the data and runs folders of this
// process's ZELTO_DATA and ZELTO_RUNS), opens the crawl RUN and prints one
// JSON text:
//   - grid: All URLs with its connected columns chosen, as a person picks
//     them under Columns: each row's cells by column ({text, title, mark});
//   - csv: the text its Export CSV writes;
//   - inspector: URL's inspector on its Search and Visits tab: its head,
//     its sources' headings, the lines saying whose figures it shows and
//     its top searches;
//   - next: the Overview's Next Actions lines.
// With ZELTO_UI_SHOTS set to a folder, each screen is photographed there,
// wide and at 960 px.
'use strict';
const {settled} = require('./settle');
const {printWindow, shootWhole} = require('./crawl-window');

const GRID = 'urls:internal:url';
const COLUMNS = [
  'url', 'status', 'clicks', 'impressions', 'g_pos', 'g_query', 'g_queries', 'ga_sessions',
  'cl_sessions'
];

function shoot(page, name) { return shootWhole(page, `copies-${name}`); }

async function allUrls(page) {
  await page.evaluate(({id, cols}) => {
    window.ZeltoShell.go('urls', {urlset: 'internal'});
    window.ZeltoGrid.state(id).cols = cols;
    window.ZeltoGrid.save();
    window.drawAll();
  }, {id: GRID, cols: COLUMNS});
  await page.waitForSelector('#grid th[data-k="cl_sessions"]');
  await settled(page);
  const grid = await page.evaluate(() => {
    const table = document.querySelector('#grid table');
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const out = {};
    for (const tr of table.querySelectorAll('tbody tr[data-url]')) {
      const cells = {};
      heads.forEach((k, i) => {
        const td = tr.children[i];
        const marked = td.querySelector('.kborrowed');
        const empty = td.querySelector('.knone');
        cells[k] = {
          text: td.textContent.trim(),
          title: (marked || empty || td).getAttribute('title') || '',
          mark: !!marked,
        };
      });
      out[tr.dataset.url] = cells;
    }
    return out;
  });
  // The file Export CSV writes, caught where the kit hands it to the engine.
  const csv = await page.evaluate(async () => {
    let text = '';
    const save = window.K.saveCsv;
    window.K.saveCsv = async (file, header, rows) => {
      text = window.K.csvText(header, rows);
    };
    try {
      document.querySelector('#grid [data-kcsv]').click();
      for (let i = 0; i < 100 && !text; i++) await new Promise((r) => setTimeout(r, 20));
    } finally {
      window.K.saveCsv = save;
    }
    return text;
  });
  return {grid, csv};
}

// The inspector of url, with addresses in their full form.
async function inspector(page, url) {
  const full = await page.$('[data-urlform="full"]');
  if (full) await full.click();
  await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
  await page.waitForSelector('#detail:not([hidden]) .dtabrow');
  await page.click('#dtabs [data-dtab="search"]');
  await page.waitForFunction(() => !document.querySelector('#dview .kbusy'));
  await page.waitForSelector('#dview h3');
  await settled(page);
  return page.evaluate(() => {
    const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : '');
    const detail = document.getElementById('detail');
    return {
      head: text(detail.querySelector('.dhead .durl')),
      sources: [...detail.querySelectorAll('#dview h3')].map(text),
      borrowed: [...detail.querySelectorAll('#dview [data-borrowed]')].map(text),
      searches: [...detail.querySelectorAll('.dsearches tbody tr')].map(
          (tr) => [...tr.children].map(text)),
      text: text(detail.querySelector('#dview')),
    };
  });
}

async function nextActions(page) {
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await page.waitForSelector('#studio .ov');
  await settled(page);
  return page.$$eval(
      '#studio .ovnext', (bs) => bs.map((b) => b.textContent.replace(/\s+/g, ' ').trim()));
}

// All URLs, url's inspector and the Overview's Next Actions, each
// photographed.
async function copiesOf(page, url) {
  const seen = await allUrls(page);
  await shoot(page, 'all-urls');
  seen.inspector = await inspector(page, url);
  await shoot(page, 'inspector');
  seen.next = await nextActions(page);
  await shoot(page, 'overview');
  return seen;
}

printWindow(process.argv[2], (page) => copiesOf(page, process.argv[3]));
