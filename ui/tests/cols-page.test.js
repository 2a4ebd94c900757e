// The grid tools in Debian's Chromium over the answers recorded from the
// engine crawling the demo site: a filter condition narrows All URLs and
// survives a reload, the Columns popover adds, moves and resets a column,
// a search keeps its focus, and the popover passes axe.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const GRID = '#grid [data-ktable="urls:internal:url"]';

async function openUrls(fx, page) {
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.waitForSelector(`${GRID} tbody tr[data-url]`);
}

const headers = (page) => page.evaluate(
    (sel) => [...document.querySelectorAll(`${sel} th`)].map((th) => th.dataset.k), GRID);
const countText = (page) => page.textContent(`${GRID} .ktcount`);

test('a filter condition narrows All URLs, counts on the button and is kept', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const pages = Object.values(fx.answers.crawl_data.$of || {crawl: fx.answers.crawl_data})[0].pages;
  const want = pages.filter((p) => Number(p.depth) >= 3).length;
  assert.ok(want > 0 && want < pages.length, 'the demo crawl has pages on both sides');
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  assert.equal(await countText(page), `${pages.length} URLs`);

  await page.click(`${GRID} [data-gfilter]`);
  await page.waitForSelector('#gpop:not([hidden])');
  await page.click('#gpop .gfoot button:text("Add Condition")');
  // A new condition starts on the title with "contains"; choose the depth.
  await page.selectOption('#gpop .gcond select[aria-label="Column"]', 'depth');
  assert.equal(await page.inputValue('#gpop .gcond select[aria-label="Operator"]'), '>=');
  await page.fill('#gpop .gcond input[aria-label="Value"]', '3');
  await page.press('#gpop .gcond input[aria-label="Value"]', 'Enter');
  await page.waitForFunction(() => document.getElementById('gpop').hidden);
  await page.waitForFunction(
      (n) => document.querySelector('[data-ktable="urls:internal:url"] .ktcount').textContent ===
          `${n} URLs`,
      want);
  assert.equal(await page.textContent(`${GRID} [data-gfilter]`), 'Filter 1');

  // Kept for the next run of the page.
  await page.reload();
  await openUrls(fx, page);
  assert.equal(await countText(page), `${want} URLs`);

  // Clear Filter brings every row back.
  await page.click(`${GRID} [data-gfilter]`);
  await page.click('#gpop .gfoot button:text("Clear Filter")');
  await page.waitForFunction(
      (n) => document.querySelector('[data-ktable="urls:internal:url"] .ktcount').textContent ===
          `${n} URLs`,
      pages.length);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the Columns popover adds, moves and resets columns; the URL stays first', {skip}, async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await openUrls(fx, page);
      const before = await headers(page);
      assert.equal(before[0], 'url');
      assert.ok(!before.includes('unique_inlinks'));

      await page.click(`${GRID} [data-gcols]`);
      await page.waitForSelector('#gpop:not([hidden]) .gcolist');
      const url = await page.evaluate(() => {
        const box = document.querySelector('#gpop .gcol input');
        return {checked: box.checked, disabled: box.disabled};
      });
      assert.deepEqual(url, {checked: true, disabled: true});
      await page.fill('#gpop .gcsearch', 'unique in');
      const listed = await page.evaluate(
          () => [...document.querySelectorAll('#gpop .gcol:not([hidden]) label')].map(
              (l) => l.textContent.trim()));
      assert.deepEqual(listed, ['Unique Inlinks']);
      await page.check('#gpop .gcol:not([hidden]) input');
      await page.waitForFunction(
          () => [...document.querySelectorAll('[data-ktable="urls:internal:url"] th')].some(
              (th) => th.dataset.k === 'unique_inlinks'));
      const added = await headers(page);
      assert.equal(added[added.length - 1], 'unique_inlinks');

      // Move it one place left; the second column cannot move left.
      await page.click('#gpop button[aria-label="Move Unique Inlinks left"]');
      await page.waitForFunction(() => {
        const ks = [...document.querySelectorAll('[data-ktable="urls:internal:url"] th')].map(
            (th) => th.dataset.k);
        return ks[ks.length - 2] === 'unique_inlinks';
      });
      const firstMove = await page.evaluate(
          () => document.querySelector('#gpop .gcol:nth-child(2) button.gmove').disabled);
      assert.equal(firstMove, true, 'the second column cannot move before the URL');

      await page.click('#gpop .gfoot button:text("Reset to Defaults")');
      await page.waitForFunction(
          () => ![...document.querySelectorAll('[data-ktable="urls:internal:url"] th')].some(
              (th) => th.dataset.k === 'unique_inlinks'));
      assert.deepEqual(await headers(page), before);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.getElementById('gpop').hidden);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the filter popover passes axe without critical or serious violations', {skip}, async () => {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  await page.click(`${GRID} [data-gfilter]`);
  await page.click('#gpop .gfoot button:text("Add Condition")');
  await page.click('#gpop .gfoot button:text("Add Condition")');
  const serious = async (where) => {
    const result = await new AxeBuilder({page}).include(where).analyze();
    return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  };
  assert.deepEqual(await serious('#gpop'), [], 'the filter popover');
  await page.click(`${GRID} [data-gcols]`);
  await page.waitForSelector('#gpop .gcolist');
  assert.deepEqual(await serious('#gpop'), [], 'the columns popover');
  assert.deepEqual(await serious('#grid .gbar'), [], 'the toolbar');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a saved view brings back its conditions and search', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  const all = await countText(page);
  await page.evaluate(() => {
    const s = window.ZeltoGrid.state('urls:internal:url');
    s.list = [{k: 'status', op: '>=', v: '300'}];
    window.ZeltoGrid.save();
    window.App.q = '127.0.0.1';
    window.drawAll();
  });
  const narrowed = await countText(page);
  assert.notEqual(narrowed, all);
  await page.click(`${GRID} [data-gfilter]`);
  await page.click('#gpop .gviews button:text("Save View")');
  assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'View name');
  await page.fill('#gpop .gviews input', 'Not 2xx');
  await page.click('#gpop .gviews button:text("Save View")');
  await page.waitForSelector('#gpop .gsaved');
  await page.click('#gpop .gfoot button:text("Clear Filter")');
  await page.waitForFunction(
      (n) => document.querySelector('[data-ktable="urls:internal:url"] .ktcount').textContent === n,
      all);
  await page.click(`${GRID} [data-gfilter]`);
  await page.click('#gpop .gsaved .klink');
  await page.waitForFunction(
      (n) => document.querySelector('[data-ktable="urls:internal:url"] .ktcount').textContent === n,
      narrowed);
  assert.equal(await page.evaluate(() => window.App.q), '127.0.0.1');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-views')));
  assert.deepEqual(
      kept.map((v) => [v.name, v.urlset, v.q, v.conds.list.length]),
      [['Not 2xx', 'internal', '127.0.0.1', 1]]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a right click on a URL row copies it, its row, or opens its inlinks', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  const url = await page.evaluate(() => document.querySelector('#grid tr[data-url]').dataset.url);
  await page.evaluate(() => {
    window.__copied = [];
    window.K.copy = async (text) => window.__copied.push(text);
  });
  await page.click(`#grid tr[data-url="${url}"] td:nth-child(3)`, {button: 'right'});
  await page.waitForSelector('#kmenu:not([hidden])');
  const items = await page.evaluate(
      () => [...document.querySelectorAll('#kmenu button span')].map((s) => s.textContent));
  assert.deepEqual(
      items, ['Copy URL', 'Open in Browser', 'View Inlinks', 'View Outlinks', 'Copy Row']);
  await page.click('#kmenu button:has-text("Copy Row")');
  const copied = await page.evaluate(() => window.__copied);
  const headers = await page.evaluate(
      () => [...document.querySelectorAll('[data-ktable="urls:internal:url"] th')].length);
  assert.equal(copied[0].split('\t').length, headers);
  assert.equal(copied[0].split('\t')[0], url);
  await page.click(`#grid tr[data-url="${url}"] td:nth-child(3)`, {button: 'right'});
  await page.click('#kmenu button:has-text("View Inlinks")');
  await page.waitForSelector('#detail:not([hidden]) .dtabrow');
  assert.equal(await page.evaluate(() => window.App.dtab), 'inlinks');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'arrow keys move the open row; marked rows copy as a list of URLs, also from the row menu',
    {skip}, async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await openUrls(fx, page);
      await page.evaluate(() => {
        window.__copied = [];
        window.K.copy = async (text) => window.__copied.push(text);
      });
      const urls = await page.evaluate(
          () => [...document.querySelectorAll(
                     '#grid [data-ktable="urls:internal:url"] tbody tr[data-url]')]
                    .map((tr) => tr.dataset.url));
      // From no selection, Arrow Down opens the first row.
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction((u) => window.App.sel && window.App.sel.key === u, urls[0]);
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction((u) => window.App.sel && window.App.sel.key === u, urls[1]);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowUp');
      await page.waitForFunction((u) => window.App.sel && window.App.sel.key === u, urls[0]);
      // Shift-click marks the rows from the open one to the clicked one, and
      // does not open it.
      await page.click(`#grid tr[data-url="${urls[2]}"] td:nth-child(3)`, {modifiers: ['Shift']});
      assert.equal(await page.evaluate(() => window.App.sel.key), urls[0]);
      assert.equal(await page.evaluate(() => document.querySelectorAll('#grid tr.msel').length), 3);
      await page.keyboard.press('Control+c');
      await page.waitForFunction(() => window.__copied.length === 1);
      assert.deepEqual(
          (await page.evaluate(() => window.__copied[0])).split('\n'), urls.slice(0, 3));
      // The row menu of a marked row offers the marked rows together; an
      // unmarked row's menu does not.
      await page.click(`#grid tr[data-url="${urls[1]}"] td:nth-child(3)`, {button: 'right'});
      await page.waitForSelector('#kmenu:not([hidden])');
      await page.click('#kmenu button:has-text("Copy 3 URLs")');
      await page.waitForFunction(() => window.__copied.length === 2);
      assert.deepEqual(
          (await page.evaluate(() => window.__copied[1])).split('\n'), urls.slice(0, 3));
      await page.click(`#grid tr[data-url="${urls[5]}"] td:nth-child(3)`, {button: 'right'});
      await page.waitForSelector('#kmenu:not([hidden])');
      assert.equal(await page.locator('#kmenu button:has-text("URLs")').count(), 0);
      await page.keyboard.press('Escape');
      // A plain click clears the marks.
      await page.click(`#grid tr[data-url="${urls[4]}"] td:nth-child(3)`);
      assert.equal(await page.evaluate(() => document.querySelectorAll('#grid tr.msel').length), 0);
      assert.deepEqual(problems, []);
      await page.close();
    });

// What the person sees as Filter controls and counts over the grid.
function visibleControls(page) {
  return page.evaluate(() => {
    const seen = (e) => !!(e.offsetWidth || e.offsetHeight || e.getClientRects().length);
    const main = document.querySelector('main.content');
    const filters = [...main.querySelectorAll('button, label, select')].filter(
        (e) => seen(e) && /^Filter\b/.test(e.textContent.trim()) && !e.closest('#tabs'));
    const counts = [...main.querySelectorAll('#count, .ktcount, .gcount')].filter(seen);
    return {filters: filters.map((e) => e.tagName), counts: counts.map((e) => e.textContent)};
  });
}

// All URLs and All Flags each show one Filter control and one count; the
// list's own choices (Must Fix, Review…) sit in that Filter's popover.
// The grid runs to the frame's edge: its count and its pager start where
// the table's text does, wide and at 960 px, not against the edge.
test('All URLs\' count and pager keep the table\'s inset', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  for (const width of [1440, 960]) {
    await page.setViewportSize({width, height: 900});
    const at = await page.evaluate((sel) => {
      const left = (q) => document.querySelector(q).getBoundingClientRect().left;
      const text = document.createRange();
      text.selectNodeContents(document.querySelector(`${sel} tbody td`));
      return {
        grid: left('#grid'),
        count: left(`${sel} .ktcount`),
        pager: left(`${sel} .kpager > *`),
        cell: text.getBoundingClientRect().left
      };
    }, GRID);
    assert.ok(at.cell - at.grid >= 8, `${width}: ${JSON.stringify(at)}`);
    for (const part of ['count', 'pager'])
      assert.ok(Math.abs(at[part] - at.cell) <= 2, `${width} ${part}: ${JSON.stringify(at)}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('each grid shows one Filter control and one count', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await openUrls(fx, page);
  const urls = await visibleControls(page);
  assert.deepEqual(urls.filters, ['BUTTON'], JSON.stringify(urls));
  assert.equal(urls.counts.length, 1, JSON.stringify(urls));

  await page.evaluate(() => window.ZeltoShell.go('issues'));
  await page.waitForSelector('#grid tbody tr[data-check]');
  const flags = await visibleControls(page);
  assert.deepEqual(flags.filters, ['BUTTON'], JSON.stringify(flags));
  assert.equal(flags.counts.length, 1, JSON.stringify(flags));
  const rowsText = () => page.evaluate(
      () => [...document.querySelectorAll('#grid tbody tr[data-check]')].map(
          (tr) => tr.textContent));
  assert.ok((await rowsText()).some((t) => t.includes('Review')), 'All Flags lists Review checks');
  await page.click('#grid [data-gfilter]');
  await page.click('#gpop input[type="radio"][value="fix"]');
  await page.waitForFunction(() => window.App.filter === 'fix');
  const fix = await rowsText();
  assert.ok(fix.length > 0);
  assert.ok(fix.every((t) => t.includes('Must Fix')), fix.join('\n'));
  assert.match(await page.textContent('#grid [data-gfilter]'), /^Filter 1$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the Rendering column shows each page\'s rendering as a tag, and says when it was not read',
    {skip}, async () => {
      const fx = loadFixture(DEMO);
      const data = Object.values(fx.answers.crawl_data.$of)[0];
      assert.ok(data.pages.length > 1);
      const {page, problems} = await browser.page(fx);
      await openUrls(fx, page);
      await page.click(`${GRID} [data-gcols]`);
      await page.waitForSelector('#gpop:not([hidden]) .gcolist');
      await page.fill('#gpop .gcsearch', 'Rendering');
      await page.check('#gpop .gcol:not([hidden]) input');
      await page.waitForSelector(`${GRID} th[data-k="render_need"]`);
      const cell = (url) => page.evaluate(([sel, u]) => {
        const at = [...document.querySelectorAll(`${sel} th`)].findIndex(
            (th) => th.dataset.k === 'render_need');
        const tr = [...document.querySelectorAll(`${sel} tbody tr[data-url]`)].find(
            (t) => t.dataset.url === u);
        const td = tr ? tr.children[at] : null;
        const box = td && td.querySelector('[title]');
        return td ? [td.textContent, box ? box.title : ''] : null;
      }, [GRID, url]);
      // The first row drawn needs JavaScript; the last one's rendering was not read.
      const [first, last] = await page.evaluate((sel) => {
        const rows = [...document.querySelectorAll(`${sel} tbody tr[data-url]`)];
        const [a, b] = [rows[0].dataset.url, rows[rows.length - 1].dataset.url];
        for (const p of window.App.data.pages) {
          if (p.url === a) {
            p.render_need = 'javascript';
            p.render_why = 'The main text appears only once JavaScript runs.';
          }
          if (p.url === b) p.render_need = '';
        }
        window.drawAll();
        return [a, b];
      }, GRID);
      assert.deepEqual(
          await cell(first),
          ['Needs JavaScript', 'The main text appears only once JavaScript runs.']);
      assert.deepEqual(await cell(last), ['–', 'Not read from this response']);
      assert.deepEqual(problems, []);
      await page.close();
    });
