// The Dashboard section in Debian's Chromium over the demo crawl, with the
// user's own dashboards, the connections and the property's stored data
// asked of the real engine host in a scratch home (support/dash-kit.js):
// every ready-made dashboard draws without an uncaught error, a block
// without its data says what it needs, a dashboard is made, saved, reloaded
// and deleted, and no serious accessibility fault. Dragging and sizing
// blocks and the limit of ten dashboards are dash-edit-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {engineFolders, runEngineNow} = require('./support/engine-run');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {skip, dashKit} = require('./support/dash-kit');

const {openDash} = dashKit(test);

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
