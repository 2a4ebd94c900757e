// The property tree in Debian's Chromium, with the projects record (and the
// property deletes and settings the demo's removal sends) kept by the real
// engine host on a folder of the test's own (support/tree-kit.js): the
// portfolios table with No Portfolio last, deleting a portfolio, and the
// proposal of loose competitors as a sub-portfolio of their owner's. The
// tree itself is tree-page; the Portfolios section is tree-portfolio-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {skip, PROPOSE_AFTER_MS, RECORD, engineFolder, treeKit} = require('./support/tree-kit');

const {open, openSwitcher, treeLines} = treeKit(test);

test(
    'the portfolios table keeps No Portfolio last and deleting a portfolio frees its sub-portfolio',
    {skip}, async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page, problems} = await open(engine);
      await openSwitcher(page);
      await page.click('#sw-orgs');
      await page.waitForSelector('[data-ktable="orgs"]');
      const names = () => page.$$eval(
          '[data-ktable="orgs"] tbody tr',
          (rows) => rows.map((r) => r.cells[0].textContent.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(await names(), ['Acme', '↳ Acme | Competitors', 'Shops', 'No Portfolio']);
      await page.click('[data-ktable="orgs"] [data-ksort="name"]');
      assert.deepEqual(await names(), ['Shops', '↳ Acme | Competitors', 'Acme', 'No Portfolio']);
      assert.equal(await page.textContent('#vt'), 'Portfolios');

      await page.click('[data-ktable="orgs"] [data-org="acme"]');
      await page.waitForSelector('#org-rename');
      assert.equal(await page.textContent('#vt'), 'Acme');
      await page.click('#studio .khead .kmore');
      await page.click('#kmenu [role="menuitem"]:has-text("Delete Portfolio…")');
      const dialog = await page.$$eval('.kdlg p', (ps) => ps.map((p) => p.textContent));
      assert.deepEqual(dialog, [
        'Its property and its crawls stay on this computer, under No portfolio.',
        'Acme | Competitors stays, as a portfolio of its own.'
      ]);
      await page.click('.kdlg [data-ok]');
      await page.waitForSelector('[data-ktable="orgs"]');
      await settled(page);
      const stored = engine.record();
      assert.deepEqual(
          stored.folders.map((f) => [f.name, f.parent || '', f.sites]),
          [['Acme | Competitors', '', ['rival.test']], ['Shops', '', ['shop.test']]]);
      assert.match(
          await page.textContent('#toast'),
          /The portfolio Acme is deleted\. Its property is under No portfolio\./);
      assert.deepEqual(problems, []);
    });

test(
    'loose competitors are proposed once as a sub-portfolio of their owner\'s portfolio', {skip},
    async () => {
      const engine = engineFolder();
      const record = {
        folders: [{id: 'acme', name: 'Acme', color: '#9C90FF', sites: ['acme.test']}],
        competitors: {'acme.test': ['rival.test']},
      };
      engine.run('put', JSON.stringify(record));
      const {page, problems} = await open(engine, false, true);
      await page.clock.runFor(PROPOSE_AFTER_MS);
      await page.waitForSelector('.kdlg [data-owner="acme.test"]');
      const dialog =
          await page.evaluate(() => ({
                                title: document.querySelector('.kdlg h2').textContent,
                                where: document.querySelector('.kdlg .rwhere').textContent.trim(),
                                name: document.querySelector('.kdlg input[type="text"]').value,
                                ok: document.querySelector('.kdlg [data-ok]').textContent,
                              }));
      assert.deepEqual(dialog, {
        title: 'Group the Competitors of acme.test?',
        where: 'Sub-portfolio of Acme',
        name: 'acme.test | Competitors',
        ok: 'Create the Sub-Portfolio',
      });
      await page.click('.kdlg [data-ok]');
      await page.waitForFunction(() => window.ZeltoSites.projects().folders.length === 2);
      await settled(page);
      const made = engine.record().folders[1];
      assert.deepEqual(
          [made.name, made.parent, made.rivals, made.sites],
          ['acme.test | Competitors', 'acme', 'acme.test', ['rival.test']]);
      assert.match(made.id, /^f[0-9a-z]+$/);
      await openSwitcher(page);
      const lines = await treeLines(page);
      assert.deepEqual(
          lines.slice(lines.indexOf('org Acme 2'), lines.indexOf('org Acme 2') + 3),
          ['org Acme 2', 'prop acme.test', 'comp rival.test']);
      assert.deepEqual(problems, []);
    });

test('an owner left unticked is never proposed again', {skip}, async () => {
  const engine = engineFolder();
  engine.run('put', JSON.stringify({competitors: {'shop.test': ['loose.test']}}));
  const {page} = await open(engine, true, true);
  await page.clock.runFor(PROPOSE_AFTER_MS);
  await page.waitForSelector('.kdlg [data-owner="shop.test"]');
  assert.equal(await page.textContent('.kdlg [data-ok]'), 'Create the Portfolio');
  await page.uncheck('.kdlg [data-tick]');
  await page.click('.kdlg [data-ok]');
  assert.deepEqual(
      await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-rivals-declined'))),
      ['shop.test']);
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded);
  // Past the time a proposal is asked after the start.
  await page.clock.runFor(PROPOSE_AFTER_MS);
  await settled(page);
  assert.equal(await page.$('.kdlg'), null);
  assert.deepEqual(engine.record().folders, []);
  await page.evaluate(() => localStorage.removeItem('zelto-rivals-declined'));
});
