// Three screens in a 1,100 px window, in Debian's Chromium over the answers
// recorded from the engine crawling the demo site: the live crawl's toolbar
// title keeps its state tag, All URLs' tab row keeps its More button inside
// the window, and a check's page shows its URL table's columns with its
// count beside the search box. With ZELTO_UI_SHOTS set to a folder, each
// screen is photographed there in the default and the dark look.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const NARROW = {
  width: 1100,
  height: 900
};

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const dataOf = (fx) => Object.values(fx.answers.crawl_data.$of)[0];

async function openDemo(section) {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.setViewportSize(NARROW);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  if (section) await page.evaluate((s) => window.ZeltoShell.go(s), section);
  return Object.assign(opened, {fx});
}

// How far an element reaches past the right edge of `within` (or the
// window), in pixels; 0 when it fits.
function overRight(page, selector, within) {
  return page.evaluate(([sel, box]) => {
    const el = document.querySelector(sel);
    if (!el) return -1;
    const edge = box ? document.querySelector(box).getBoundingClientRect().right :
                       document.documentElement.clientWidth;
    return Math.max(0, Math.ceil(el.getBoundingClientRect().right - edge));
  }, [selector, within]);
}

test('the live title keeps its state at 1,100 px', {skip}, async () => {
  const {page, problems} = await openDemo('overview');
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:43557/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    for (const line
             of ['@RUN 127.0.0.1_43557-20261228-080000', 'STEP 1/4 Crawling',
                 '@PHASE\tCrawling\tFollowing the links'])
      window.onLine(line, record);
    window.ZeltoShell.go('overview');
  });
  await page.waitForSelector('#vt .ktag');
  const title = await page.evaluate(() => {
    const vt = document.getElementById('vt');
    const tag = vt.querySelector('.ktag');
    const a = vt.getBoundingClientRect();
    const b = tag.getBoundingClientRect();
    return {
      text: vt.textContent,
      tagIn: b.left >= a.left - 0.5 && b.right <= a.right + 0.5,
      tagWidth: b.width,
      tagText: tag.textContent,
      nameWhole: (vt.querySelector('.vthost') || vt).scrollWidth <=
          (vt.querySelector('.vthost') || vt).clientWidth + 1,
      ask: document.getElementById('ask').getBoundingClientRect().width,
    };
  });
  // The state tag whole, and the site's name with it; the Ask field usable.
  assert.ok(title.tagIn && title.tagWidth > 20, JSON.stringify(title));
  assert.ok(title.nameWhole, JSON.stringify(title));
  assert.ok(title.ask >= 90, JSON.stringify(title));
  await shootLooks(page, 'narrow-live', null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('All URLs keeps its tab row\'s More button in the window at 1,100 px', {skip}, async () => {
  const {page, problems} = await openDemo('urls');
  await page.waitForSelector('#tabs .tabmore');
  // Every tab and the More list stand inside the window, none past its edge.
  assert.equal(await overRight(page, '#tabs .tabmore'), 0);
  const cut = await page.evaluate(() => {
    const edge = document.documentElement.clientWidth;
    return [...document.querySelectorAll('#tabs .ttab, #tabs .tabmore')]
        .filter((b) => b.getBoundingClientRect().right > edge)
        .map((b) => b.textContent);
  });
  assert.deepEqual(cut, []);
  await shootLooks(page, 'narrow-urls', null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a check\'s page shows its URL table at 1,100 px', {skip}, async () => {
  const {page, problems, fx} = await openDemo('indexability');
  // The canonical check the guide opens: seven URLs flagged on the demo.
  const id = 'IN-016';
  assert.ok(dataOf(fx).findings.some((f) => f.check_id === id));
  await page.waitForSelector('#grid .tlist');
  await page.click(`#grid .ccheck[data-check="${id}"]`);
  await page.waitForSelector(`#grid .cpage[data-open-check="${id}"]`);
  const table = await page.evaluate(() => {
    const box = document.querySelector('#grid .cpage');
    const scroll = box.querySelector('table').parentElement.getBoundingClientRect();
    const shown = [...box.querySelectorAll('th')].filter((th) => {
      const r = th.getBoundingClientRect();
      return r.right <= scroll.right + 1;
    });
    const top = (sel) => Math.round(box.querySelector(sel).getBoundingClientRect().top);
    return {shown: shown.map((th) => th.dataset.k), count: top('.gcount'), search: top('.gq')};
  });
  // More than the address and its evidence, and the count beside the search box.
  assert.ok(table.shown.length >= 4, JSON.stringify(table));
  assert.ok(Math.abs(table.count - table.search) < 6, JSON.stringify(table));
  await shootLooks(page, 'narrow-check', null);
  assert.deepEqual(problems, []);
  await page.close();
});
