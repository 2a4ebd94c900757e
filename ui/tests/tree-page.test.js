// The property tree in Debian's Chromium, with the projects record kept by
// the real engine host on a folder of the test's own (support/tree-kit.js):
// the tree's blocks and counts, the search, collapsed nodes across a
// reload, moving a property, presenting, and axe over the tree and the
// portfolio view. The portfolios table and the competitor proposal are
// tree-propose-page; the Portfolios section is tree-portfolio-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {skip, WATCH_TWICE_MS, RECORD, engineFolder, treeKit} = require('./support/tree-kit');

const {open, openSwitcher, treeLines, search} = treeKit(test);

test(
    'the tree shows pins, portfolios with competitors under their owner, and the rest', {skip},
    async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page, problems} = await open(engine);
      await openSwitcher(page);
      assert.deepEqual(await treeLines(page), [
        '# Pinned', 'prop shop.test', '# Portfolios', 'org Acme 2', 'prop acme.test',
        'comp rival.test', 'org Shops 1', 'prop shop.test', 'org No Portfolio 1', 'prop loose.test'
      ]);
      assert.equal(
          await page.getAttribute('#tree .tcomp .tname', 'title'),
          'Open rival.test, a competitor of acme.test');

      // A portfolio whose name matches shows all of its properties; the
      // pinned block hides while searching.
      assert.deepEqual(
          await search(page, 'ACME'),
          ['# Portfolios', 'org Acme 2', 'prop acme.test', 'comp rival.test']);
      assert.deepEqual(
          await search(page, 'shop'), ['# Portfolios', 'org Shops 1', 'prop shop.test']);
      assert.deepEqual(
          await search(page, 'loose'), ['# Portfolios', 'org No Portfolio 1', 'prop loose.test']);
      await search(page, '');
      assert.deepEqual(problems, []);
    });

test(
    'a competitor whose owner is elsewhere stays in its competitor sub-portfolio', {skip},
    async () => {
      const engine = engineFolder();
      const record = JSON.parse(JSON.stringify(RECORD));
      record.competitors = {'shop.test': ['rival.test']};
      record.pinned = ['gone.test'];
      engine.run('put', JSON.stringify(record));
      const {page} = await open(engine);
      await openSwitcher(page);
      const lines = await treeLines(page);
      assert.equal(lines[0], '# Portfolios', 'no pinned property, no Pinned head');
      assert.deepEqual(
          lines.slice(lines.indexOf('org Acme 2'), lines.indexOf('org Shops 1')),
          ['org Acme 2', 'prop acme.test', 'sub Acme | Competitors 1', 'prop rival.test']);
    });

test(
    'collapsed portfolios stay collapsed after a reload; a search opens them without forgetting',
    {skip}, async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page} = await open(engine);
      await openSwitcher(page);
      await page.click('#tree .torg[data-org="acme"] .ttoggle');
      await page.reload();
      await page.waitForFunction(
          () => window.App && window.App.loaded && window.ZeltoSites.projects().folders.length > 0);
      await openSwitcher(page);
      const lines = await treeLines(page);
      assert.ok(lines.includes('org Acme 2') && !lines.includes('prop acme.test'), lines.join('|'));
      assert.equal(
          await page.getAttribute('#tree .torg[data-org="acme"] .ttoggle', 'aria-label'),
          'Expand Acme');
      assert.ok((await search(page, 'acme')).includes('prop acme.test'));
      assert.deepEqual(
          await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-tree-closed'))),
          ['c:acme']);
    });

test(
    'a portfolio made in the tree and a property moved by its menu reach the engine', {skip},
    async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page, problems} = await open(engine);
      await openSwitcher(page);
      await page.click('#t-add');
      await page.fill('#t-newname', '  Clients  ');
      await page.press('#t-newname', 'Enter');
      await page.waitForSelector('#tree .torg .tname >> text=Clients');
      let stored = engine.record();
      const clients = stored.folders.find((f) => f.name === 'Clients');
      assert.ok(clients, JSON.stringify(stored.folders));
      assert.equal(clients.color, '#C38BF0', 'the first colour no portfolio uses');

      await page.click('#tree .trow[data-host="loose.test"] .tmore');
      const items =
          await page.$$eval('#tpop [role="menuitem"]', (b) => b.map((x) => x.textContent));
      assert.deepEqual(items, [
        'Open Property', 'Re-Crawl loose.test…', 'Pin', 'No Portfolio', 'Acme',
        '↳ Acme | Competitors', 'Shops', 'Clients', 'New Portfolio…', 'Delete Property…'
      ]);
      await page.click('#tpop [role="menuitem"]:text-is("Clients")');
      await page.waitForFunction(() => window.ZeltoSites.orgOf('loose.test'));
      await page.waitForFunction(
          () => !window.ZeltoSites.projects().folders.some(
              (f) => f.name === 'Clients' && !f.sites.length));
      stored = engine.record();
      assert.deepEqual(
          stored.folders.filter((f) => f.sites.includes('loose.test')).map((f) => f.name),
          ['Clients']);
      assert.equal(await page.isVisible('#swpop'), true, 'the switcher stays open');

      // Pin from the menu: first in the pinned list, on disk too.
      await page.click('#tree .trow.tprop[data-host="acme.test"] .tmore');
      await page.click('#tpop [role="menuitem"]:text-is("Pin")');
      await page.waitForFunction(() => window.ZeltoSites.projects().pinned[0] === 'acme.test');
      await settled(page);
      assert.deepEqual(engine.record().pinned, ['acme.test', 'shop.test', 'gone.test']);
      assert.deepEqual(problems, []);
    });

test('presenting dims every other portfolio and says which one is shown', {skip}, async () => {
  const engine = engineFolder();
  engine.run('put', JSON.stringify(RECORD));
  const {page} = await open(engine);
  await page.evaluate(() => {
    window.loadCrawl(window.App.sites.find((s) => s.host === 'shop.test').crawls[0].run);
  });
  await page.waitForFunction(() => window.App.run);
  await openSwitcher(page);
  await page.keyboard.press('Control+Shift+P');
  const state = await page.evaluate(
      () => ({
        body: document.body.classList.contains('is-presenting'),
        banner: document.getElementById('presenting').textContent,
        shown: !document.getElementById('presenting').hidden,
        other: [...document.querySelectorAll('#tree .trow.other .tname')].map((b) => b.textContent),
        switchOn: document.getElementById('t-present').getAttribute('aria-checked'),
        stored: localStorage.getItem('zelto-presenting'),
      }));
  // The platform's wording: ⇧⌘P on the Mac, Ctrl+Shift+P elsewhere.
  const keys = state.banner.split(' · ')[1].replace(/ to stop$/, '');
  assert.ok(['⇧⌘P', 'Ctrl+Shift+P'].includes(keys), keys);
  assert.deepEqual(state, {
    body: true,
    banner: `Presenting: only Shops is shown · ${keys} to stop`,
    shown: true,
    other: ['Acme', 'acme.test', 'rival.test', 'No Portfolio', 'loose.test'],
    switchOn: 'true',
    stored: 'true',
  });
  await page.click('#t-present');
  assert.equal(await page.evaluate(() => document.body.classList.contains('is-presenting')), false);
});

test('typing in the search is not interrupted by the tree\'s watch', {skip}, async () => {
  const engine = engineFolder();
  engine.run('put', JSON.stringify(RECORD));
  const {page} = await open(engine, false, true);
  await openSwitcher(page);
  await page.keyboard.press('Control+K');
  await page.keyboard.type('sh');
  await page.evaluate(() => {
    window.App.sites.push({host: 'new.test', crawls: []});
    window.ZeltoSites.projects().pinned.push('loose.test');
  });
  // The watch looks twice while the field has the focus.
  await page.clock.runFor(WATCH_TWICE_MS);
  await settled(page);
  await page.keyboard.type('op');
  assert.deepEqual(
      await page.evaluate(() => {
        const q = document.getElementById('t-q');
        return [q.value, document.activeElement === q, q.selectionStart];
      }),
      ['shop', true, 4]);
});

test(
    'the tree and the portfolio view pass axe without critical or serious violations', {skip},
    async () => {
      const {default: AxeBuilder} = require('@axe-core/playwright');
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page} = await open(engine);
      await openSwitcher(page);
      await page.click('#tree .trow[data-host="acme.test"] .tmore');
      const serious = (r) => r.violations.filter((v) => ['critical', 'serious'].includes(v.impact))
                                 .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
      assert.deepEqual(serious(await new AxeBuilder({page}).include('#swpop').analyze()), []);
      await page.keyboard.press('Escape');
      await page.click('#sw-orgs');
      await page.waitForSelector('[data-ktable="orgs"]');
      assert.deepEqual(serious(await new AxeBuilder({page}).include('#studio').analyze()), []);
      await page.click('[data-ktable="orgs"] [data-org="acme"]');
      await page.waitForSelector('#org-rename');
      assert.deepEqual(serious(await new AxeBuilder({page}).include('#studio').analyze()), []);
      await page.click('#org-rename');
      assert.deepEqual(serious(await new AxeBuilder({page}).include('.kdlg').analyze()), []);
    });
