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
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser} = require('./browser');
const {hostFor, answerWith} = require('./engine-host');
const {settled} = require('./settle');

const SIZES = [['wide', {width: 1440, height: 920}], ['960', {width: 960, height: 920}]];
const GRID = 'urls:internal:url';
const COLUMNS = [
  'url', 'status', 'clicks', 'impressions', 'g_pos', 'g_query', 'g_queries', 'ga_sessions',
  'cl_sessions'
];

async function shoot(page, name) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [look, size] of SIZES) {
    await page.setViewportSize(size);
    await settled(page);
    await page.screenshot({path: path.join(folder, `copies-${name}-${look}.png`), fullPage: true});
  }
  await page.setViewportSize(SIZES[0][1]);
}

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

async function main(run, url) {
  const browser = await openBrowser();
  try {
    const host = hostFor(process.env);
    const {page, problems} =
        await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(async (r) => {
      await window.loadSites();
      await window.loadCrawl(r);
    }, run);
    const seen = await allUrls(page);
    await shoot(page, 'all-urls');
    seen.inspector = await inspector(page, url);
    await shoot(page, 'inspector');
    seen.next = await nextActions(page);
    await shoot(page, 'overview');
    seen.problems = problems;
    await page.close();
    return seen;
  } finally {
    await browser.close();
  }
}

main(process.argv[2], process.argv[3])
    .then((seen) => {
      process.stdout.write(`${JSON.stringify(seen)}\n`);
      process.exit(0);
    })
    .catch((e) => {
      process.stderr.write(`${e && e.stack ? e.stack : e}\n`);
      process.exit(1);
    });
