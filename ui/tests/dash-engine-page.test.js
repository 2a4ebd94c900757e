// The Dashboard section in Debian's Chromium over the demo crawl, with the
// user's own dashboards, the connections and the property's stored data
// asked of the real engine host in a scratch home: every ready-made
// dashboard draws without an uncaught error, a block without its data says
// what it needs, a dashboard is made, saved, reloaded and deleted, the
// eleventh is refused by the engine and the page shows its limit message,
// and no serious accessibility fault.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders, runEngineNow} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openFirstCrawl, openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {settled, settledBox} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const STORE = [
  'clarity', 'cwv', 'gscarchive', 'tracked', 'market', 'plan', 'ga4archive', 'news', 'crawlsettings'
];
const LIMIT = '10 dashboards is the limit: delete one to make another.';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;
const browser = browserForTests(test, skip);

function mine(n) {
  return Array.from(
      {length: n}, (_, i) => ({id: `d${i}`, name: `Mine ${i}`, blocks: [{b: 'k-pages', size: 1}]}));
}

async function openDash(env) {
  const opened = await openRouted(browser, loadFixture(DEMO), env, STORE);
  const {page} = opened;
  await openFirstCrawl(page);
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('#studio .dashv .db-grid');
  return opened;
}

const said = (page) => page.textContent('#d-said');

test('every ready-made dashboard draws, with what a block lacks said', {skip}, async () => {
  const home = engineFolders('zelto-dash-');
  const {page, problems} = await openDash(home.env);
  try {
    const ids =
        await page.evaluate(() => window.SIP.GROUPS.flatMap((g) => g.dashboards.map((d) => d.id)));
    assert.equal(ids.length, 13);
    assert.equal(await page.evaluate(() => Object.keys(window.SIP.B).length), 44);
    for (const id of ids) {
      await page.evaluate((d) => {
        window.SIP.state.tab = d;
        window.drawDash(document.getElementById('studio'));
      }, id);
      await page.waitForFunction((d) => {
        const want = window.SIP.PRESETS[d].blocks.length;
        return document.querySelectorAll('#studio .blk').length === want;
      }, id);
      // The property's data is read once; its blocks then say what they need.
      await page.waitForFunction(() => !document.querySelector('#studio .blk .kspin'));
      const failed =
          await page.$$eval('#studio .blk .cn-line.bad', (b) => b.map((x) => x.textContent));
      assert.deepEqual(failed, [], `${id}: no block fails to draw`);
    }
    await page.evaluate(() => {
      window.SIP.state.tab = 'cwv';
      window.drawDash(document.getElementById('studio'));
    });
    await page.waitForSelector('#studio .blk[data-b="cwv"].frost');
    // The budget block keeps the pages per page group in the crawl settings.
    const host = await page.evaluate(() => window.SIP.state && window.crawlMeta().host);
    const cases = [['3', 3], ['2', null], ['0', 0]];
    for (const [value, stored] of cases) {
      await page.selectOption('#d-pergroup', value);
      await page.waitForFunction(
          (v) =>
              document.querySelector('#d-said').textContent.includes(`: ${v} pages per page group`),
          value);
      const kept = JSON.parse(runEngineNow(home.env, ['crawlsettings', 'get']).out);
      // The engine keeps the property under its address ("127.0.0.1:8000").
      const own = (kept.properties || {})[host.replace(/_(\d{1,5})$/, ':$1')] || {};
      assert.equal(own.cwv_per_group === undefined ? null : own.cwv_per_group, stored, value);
      await page.waitForFunction(
          (v) => document.querySelector('#d-pergroup') &&
              document.querySelector('#d-pergroup').value === v,
          value);
    }
    assert.match(
        await page.textContent('#studio .blk[data-b="cwv"]'),
        /Core Web Vitals of real Chrome users.*Add a Chrome UX Report key in/);
    await page.evaluate(() => {
      window.SIP.state.tab = 'exec';
      window.drawDash(document.getElementById('studio'));
    });
    await page.waitForSelector('#studio .blk[data-b="k-pages"]');
    assert.match(
        await page.textContent('#studio .blk[data-b="k-pages"]'),
        /HTML Pages.*of 1?\d+ URLs fetched/);
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'dashboard-summary');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('a dashboard of your own is made, kept by the engine and deleted', {skip}, async () => {
  const home = engineFolders('zelto-dash-');
  const {page, problems} = await openDash(home.env);
  try {
    await page.click('#d-new');
    await page.waitForSelector('#studio .db-lib');
    assert.equal(await page.inputValue('#d-name'), 'My Dashboard 1');
    await page.fill('#d-find', 'status');
    const found =
        await page.$$eval('#studio [data-dadd]', (b) => b.map((x) => x.getAttribute('data-dadd')));
    assert.ok(found.includes('status-mix'), found.join(' '));
    await page.click('#studio [data-dadd="status-mix"]');
    await page.fill('#d-find', '');
    await page.click('#studio [data-dadd="k-errors"]');
    await page.selectOption('#d-w0', '6');
    await page.click('#studio [data-kmenu="dash-1"]');
    await page.click('#kmenu button:has-text("Move Earlier")');
    assert.deepEqual(
        await page.evaluate(() => window.SIP.state.edit.blocks),
        [{b: 'k-errors', size: 1}, {b: 'status-mix', size: 6}]);
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'dashboard-edit');
    await page.fill('#d-name', '  ');
    await page.click('#d-save');
    await page.waitForSelector('#d-edit');
    const kept = JSON.parse(runEngineNow(home.env, ['dashboards', 'get']).out);
    assert.equal(kept.length, 1);
    assert.equal(kept[0].name, 'My Dashboard 1', 'an empty name keeps the old one');
    assert.deepEqual(kept[0].blocks, [{b: 'k-errors', size: 1}, {b: 'status-mix', size: 6}]);

    await page.click('#d-edit');
    await page.click('#d-del');
    await page.waitForSelector('#d-copy');
    assert.deepEqual(JSON.parse(runEngineNow(home.env, ['dashboards', 'get']).out), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

// The centre of what a selector names, once the page has settled and the
// point is on screen and lands on it: the library drawn again as its
// answers come scrolls back what was scrolled into view.
async function pressPoint(page, selector) {
  for (let tries = 0; tries < 50; tries++) {
    await settled(page);
    await page.locator(selector).scrollIntoViewIfNeeded();
    const box = await settledBox(page, selector);
    const at = {x: box.x + box.width / 2, y: box.y + box.height / 2};
    const lands = await page.evaluate(([sel, x, y]) => {
      const hit = document.elementFromPoint(x, y);
      const target = document.querySelector(sel);
      return Boolean(hit && target && target.contains(hit));
    }, [selector, at.x, at.y]);
    if (lands) return at;
  }
  throw new Error(`${selector} could not be pressed: something else stays on its place.`);
}

// Drags from the centre of one element to a point beside another. The
// target is measured once the drag has begun and the page has settled:
// starting a drag closes the library, which moves the grid.
async function dragTo(page, from, to, side) {
  const a = await pressPoint(page, from);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(a.x + 10, a.y + 10, {steps: 3});
  await settled(page);
  const b = await settledBox(page, to);
  const x = side === 'before' ? b.x + 4 : b.x + b.width - 4;
  await page.mouse.move(x, b.y + b.height / 2, {steps: 8});
  await page.mouse.up();
}

test('blocks are dragged in from the library, moved and sized', {skip}, async () => {
  const home = engineFolders('zelto-dash-');
  const {page, problems} = await openDash(home.env);
  const order = () =>
      page.evaluate(() => window.SIP.state.edit.blocks.map((b) => `${b.b}:${b.size}`));
  try {
    await page.click('#d-new');
    await page.click('#studio [data-dadd="k-pages"]');
    await page.click('#studio [data-dadd="k-fix"]');
    assert.deepEqual(await order(), ['k-pages:1', 'k-fix:1']);
    const cases = [
      [
        'a library block before the first', '#studio [data-dadd="h1"]', '#studio .blk[data-i="0"]',
        'before', ['h1:2', 'k-pages:1', 'k-fix:1']
      ],
      [
        'the last block before the first', '#studio .blk[data-i="2"] h3',
        '#studio .blk[data-i="0"]', 'before', ['k-fix:1', 'h1:2', 'k-pages:1']
      ],
      [
        'a block just after itself stays', '#studio .blk[data-i="0"] h3',
        '#studio .blk[data-i="0"]', 'after', ['k-fix:1', 'h1:2', 'k-pages:1']
      ],
    ];
    for (const [what, from, to, side, want] of cases) {
      if (!(await page.$('#studio .db-lib')) && from.includes('dadd'))
        await page.click('#d-libtog');
      await dragTo(page, from, to, side);
      assert.deepEqual(await order(), want, what);
    }
    const grid = await page.locator('#studio .db-grid').boundingBox();
    const handle = await page.locator('#studio .blk[data-i="0"] .blk-rs').boundingBox();
    await page.mouse.move(handle.x + 4, handle.y + 4);
    await page.mouse.down();
    await page.mouse.move(grid.x + grid.width / 2, handle.y + 4, {steps: 6});
    await page.mouse.up();
    assert.equal((await order())[0], 'k-fix:3', 'half the grid is a width of 3');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('past ten dashboards the engine refuses and the page says its limit', {skip}, async () => {
  const home = engineFolders('zelto-dash-');
  const eleven = runEngineNow(home.env, ['dashboards', 'put'], JSON.stringify(mine(11)));
  assert.equal(eleven.status, 1);
  assert.match(eleven.err, /at most 10/);
  assert.equal(runEngineNow(home.env, ['dashboards', 'put'], JSON.stringify(mine(9))).status, 0);
  const {page, problems} = await openDash(home.env);
  try {
    // The page holds ten (one landed from elsewhere after it read nine):
    // its save sends eleven, which the engine refuses.
    await page.click('#d-copy');
    await page.evaluate((ten) => {
      window.SIP.state.mine = ten;
    }, mine(10));
    await page.click('#d-save');
    await page.waitForFunction((t) => document.querySelector('#d-said').textContent === t, LIMIT);
    assert.ok(await page.$('#d-save'), 'the edit stays open after a refused save');
    assert.equal(JSON.parse(runEngineNow(home.env, ['dashboards', 'get']).out).length, 9);
    assert.equal(runEngineNow(home.env, ['dashboards', 'put'], JSON.stringify(mine(10))).status, 0);

    await page.click('#d-cancel');
    await page.evaluate(() => {
      window.SIP.state.mine = null;
      window.drawDash(document.getElementById('studio'));
    });
    await page.waitForSelector('#d-copy');
    await page.click('#d-new');
    assert.equal(await said(page), LIMIT);
    assert.equal(await page.$('#studio .db-lib'), null, 'nothing opens at the limit');
    await page.click('#d-copy');
    assert.equal(await said(page), LIMIT);
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
