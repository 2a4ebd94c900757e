// All URLs over a crawl of more than a thousand URLs, crawled by the real
// engine host from a site zelto-gensite writes: the count and the pager
// name every URL of the crawl, and a sort by any column orders all of them
// (the worst status first when sorted by Status Code), not the first rows
// the crawl stored.
//
// With ZELTO_UI_SHOTS set, All URLs is saved there at 1,440 and 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {engineFolders} = require('./support/engine-run');
const {GENSITE, crawlGenerated} = require('./support/gensite-crawl');
const {settled} = require('./support/settle');

// Articles with broken links and redirects among them, so the crawl holds
// 3xx and 4xx rows well past its thousandth URL.
const PAGES = 1100;
// A crawl of that size and its checks on a loaded machine.
const CRAWL_MS = 600000;
const GRID = '#grid [data-ktable="urls:internal:url"]';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(GENSITE) ? `${GENSITE} is missing: build the tree first` :
                              missing();

const n = (v) => Number(v).toLocaleString('en-US');
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

let browser;
let folders;
let host;
let run;
let pages;

async function shoot(page, name) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const width of [1440, 960]) {
    await page.setViewportSize({width, height: 900});
    await settled(page);
    await page.screenshot({path: path.join(folder, `urls-every-row-${name}-${width}.png`)});
  }
  await page.setViewportSize({width: 1440, height: 900});
  await settled(page);
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-urls-rows-');
  // The crawl stops itself below 3 GB free, a margin for a person's large
  // crawls; this one writes a few megabytes, so a machine with less free
  // still crawls it whole.
  folders.env.ZELTO_DISK_STOP_BYTES = String(200 * 1000 * 1000);
  host = hostFor(folders.env);
  run = await crawlGenerated(folders, PAGES, ['--realistic'], CRAWL_MS);
  pages = JSON.parse((await host.answer('crawl_data', {run})).text).pages;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (folders) folders.done();
});

// The header cells and the rows of the page of the grid shown.
function shown(page) {
  return page.evaluate((sel) => {
    const keys = [...document.querySelectorAll(`${sel} th`)].map((th) => th.dataset.k);
    const rows = [...document.querySelectorAll(`${sel} tbody tr[data-url]`)].map((tr) => {
      const tds = [...tr.querySelectorAll('td')];
      return Object.fromEntries(keys.map((k, i) => [k, tds[i] ? tds[i].textContent.trim() : '']));
    });
    const count = document.querySelector(`${sel} .ktcount`);
    const pager = document.querySelector(`${sel} .kpg`);
    return {
      rows,
      count: count ? count.textContent : '',
      pager: pager ? pager.textContent : '',
      bar: (document.getElementById('count') || {}).textContent || '',
    };
  }, GRID);
}

async function sortBy(page, key, dir) {
  for (let i = 0; i < 2; i++) {
    const now = await page.evaluate((sel) => {
      const th = document.querySelector(`${sel} th[aria-sort]:not([aria-sort="none"])`);
      return th ? [th.dataset.k, th.getAttribute('aria-sort')] : null;
    }, GRID);
    if (now && now[0] === key && now[1] === dir) return;
    await page.click(`${GRID} [data-ksort="${key}"]`);
    await page.waitForSelector(`${GRID} th[data-k="${key}"][aria-sort="${dir}"]`);
  }
}

test(
    'All URLs counts, pages and sorts every URL of a crawl past a thousand',
    {skip, timeout: 900000}, async () => {
      assert.ok(pages.length > 1000, `the crawl holds ${pages.length} URLs`);
      const statuses = pages.map((p) => Number(p.status) || 0);
      const worst = Math.max(...statuses);
      const best = Math.min(...statuses.filter((s) => s >= 100));
      assert.ok(worst >= 400 && best === 200, `statuses from ${best} to ${worst}`);
      const urls = pages.map((p) => p.url).sort();

      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        window.ZeltoShell.go('urls');
        await window.loadCrawl(r);
      }, run);
      await page.waitForSelector(`${GRID} tbody tr[data-url]`);

      const per = 25;
      const cases = [
        // [column, direction, the first row's value expected, what it says]
        ['status', 'descending', String(worst), 'the worst status of the whole crawl first'],
        ['status', 'ascending', String(best), 'status 200 first'],
        ['url', 'ascending', urls[0], 'the first address of the whole crawl'],
        ['url', 'descending', urls[urls.length - 1], 'the last address of the whole crawl'],
      ];
      for (const [key, dir, first, what] of cases) {
        await sortBy(page, key, dir);
        const got = await shown(page);
        assert.equal(plain(got.count), `${n(pages.length)} URLs`, `${key} ${dir}: the count`);
        assert.match(
            plain(got.pager),
            new RegExp(
                `^1-${per} / ${n(pages.length)} · Page 1 / ${Math.ceil(pages.length / per)}$`),
            `${key} ${dir}: the pager`);
        assert.equal(got.rows.length, per);
        // The URL cell shows the address as the URL form does (a path).
        const want = key === 'url' ? await page.evaluate((u) => window.K.short(u), first) : first;
        assert.equal(got.rows[0][key], want, `${key} ${dir}: ${what}`);
        if (key === 'status' && dir === 'descending') await shoot(page, 'status');
      }
      // The filter bar's count says the same total.
      assert.match(plain((await shown(page)).bar), new RegExp(`${n(pages.length)} URLs`));
      assert.deepEqual(problems, []);
      await page.close();
    });
