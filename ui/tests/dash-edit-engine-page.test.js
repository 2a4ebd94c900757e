// The Dashboard section's editing in Debian's Chromium over the demo crawl,
// with the user's own dashboards kept by the real engine host in a scratch
// home (support/dash-kit.js): blocks dragged in from the library, moved and
// sized, and the eleventh dashboard refused by the engine with the page
// showing its limit message. The ready-made dashboards and making one are
// dash-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {engineFolders, runEngineNow} = require('./support/engine-run');
const {seriousViolations} = require('./support/axe');
const {settled, settledBox} = require('./support/settle');
const {skip, LIMIT, dashKit, mine, said} = require('./support/dash-kit');
const {hold, typeThrough} = require('./support/held-answer');

const {openDash} = dashKit(test);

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
    // Drawn once the page has read the ten back from the engine.
    await page.evaluate(() => {
      window.SIP.state.mine = null;
      return window.drawDash(document.getElementById('studio'));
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

// Property data read for an earlier drawing lands while the user's own
// dashboards are being read again: the section keeps saying it is reading
// them rather than offering Make Your Own as if there were none, then the
// ten read back hold the limit. Both reads are held in the page until the
// test lets each go, so the order is the test's, not the machine's.
test(
    'property data landing while the dashboards are read leaves the reading shown', {skip},
    async () => {
      const home = engineFolders('zelto-dash-');
      assert.equal(
          runEngineNow(home.env, ['dashboards', 'put'], JSON.stringify(mine(10))).status, 0);
      const {page, problems} = await openDash(home.env);
      try {
        await page.evaluate(() => {
          const e = window.engine;
          // Each call is asked of the engine at once; its answer waits for go().
          let asking = 0;
          const counted = (p) => {
            asking++;
            return p.finally(() => asking--);
          };
          const held = (real) => {
            const h = {};
            h.gate = new Promise((r) => {
              h.go = r;
            });
            h.call = (...a) => {
              const answer = counted(real(...a));
              return h.gate.then(() => answer);
            };
            return h;
          };
          const conn = held(e.connections);
          const dash = held(e.dashboards);
          const store = e.store;
          e.store = (...a) => counted(store(...a));
          e.connections = conn.call;
          e.dashboards = dash.call;
          window.__held = {conn, dash, asking: () => asking};
          const host = K.siteKey(window.crawlMeta().host);
          window.SIP.forget(host);
          window.drawDash(document.getElementById('studio'));
          window.SIP.state.mine = null;
          window.__reading = window.drawDash(document.getElementById('studio'));
        });
        await page.waitForFunction(() => window.__held.asking() === 0);
        await page.evaluate(async () => {
          window.__held.conn.go();
          await new Promise((r) => setTimeout(r, 0));
        });
        assert.equal(
            await page.$('#d-new'), null, 'nothing is offered while the dashboards are read');
        assert.match(await page.textContent('#studio'), /Reading your dashboards/);
        await page.evaluate(() => {
          window.__held.dash.go();
          return window.__reading;
        });
        await page.waitForSelector('#d-copy');
        await page.click('#d-new');
        assert.equal(await said(page), LIMIT);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

// Property data that lands while someone types in the library's search or
// the dashboard's name draws the section again: the field keeps the focus
// and what was typed, so the next keys go on where they were. The read is
// held in the page until the test lets it go, after the first keys.
const TYPED_THROUGH_A_REDRAW = [
  {field: '#d-find', first: 'sta', then: 'tus'},
  {field: '#d-name', first: '', then: 'Teas'},
];

test('a redraw landing while someone types keeps the field and its text', {skip}, async () => {
  const home = engineFolders('zelto-dash-');
  const {page, problems} = await openDash(home.env);
  try {
    await page.click('#d-new');
    await page.waitForSelector('#studio .db-lib');
    for (const row of TYPED_THROUGH_A_REDRAW) {
      await hold(page, 'connections', []);
      await page.evaluate(() => {
        window.SIP.forget(K.siteKey(window.crawlMeta().host));
        window.drawDash(document.getElementById('studio'));
      });
      await typeThrough(page, row.field, '#studio .dashv', row.first, row.then);
    }
    const found =
        await page.$$eval('#studio [data-dadd]', (b) => b.map((x) => x.getAttribute('data-dadd')));
    assert.ok(found.includes('status-mix') && !found.includes('k-pages'), found.join(' '));
    await page.click('#d-save');
    await page.waitForSelector('#d-edit');
    const kept = JSON.parse(runEngineNow(home.env, ['dashboards', 'get']).out);
    assert.equal(kept[0].name, 'Teas');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'a redraw landing between the press and the release of a click keeps the click', {skip},
    async () => {
      const home = engineFolders('zelto-dash-');
      const {page, problems} = await openDash(home.env);
      try {
        await page.click('#d-new');
        await page.waitForSelector('#studio .db-lib');
        await hold(page, 'connections', []);
        await page.evaluate(() => {
          window.SIP.forget(K.siteKey(window.crawlMeta().host));
          window.drawDash(document.getElementById('studio'));
        });
        await page.waitForFunction(() => window.__held.asked > 0);
        const box = await settledBox(page, '#studio [data-dadd="k-errors"]');
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down();
        // The property's late data lands while the button is held down.
        await page.evaluate(() => window.__held.go());
        await settled(page);
        await page.mouse.up();
        await settled(page);
        assert.deepEqual(
            await page.evaluate(() => window.SIP.state.edit.blocks.map((p) => p.b)), ['k-errors'],
            'the click that began before the redraw adds its block');
        assert.equal(
            await page.$$eval('#studio .db-grid .blk .kspin', (s) => s.length), 0,
            'the held redraw is drawn once the click has landed');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });
