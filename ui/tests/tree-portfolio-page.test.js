// The Portfolios section of the property tree in Debian's Chromium over the
// real engine host (support/tree-kit.js): the edit dialog's logo, a
// property moved between portfolios, a record the window could not read,
// removing the demo, and axe over the switcher and the portfolio view. The
// tree itself is tree-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {settled} = require('./support/settle');
const {skip, RECORD, engineFolder, treeKit} = require('./support/tree-kit');

const {open, openSwitcher, treeLines} = treeKit(test);

// A PNG's width and height, read from its header.
function pngSize(dataUrl) {
  const png = Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64');
  assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

test(
    'the edit dialog keeps a name, a colour and a logo scaled down to 128 pixels as PNG', {skip},
    async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page, problems} = await open(engine);
      await page.evaluate(() => window.ZeltoShell.go('org', {org: 'shops'}));
      await page.click('#org-rename');
      const err = () => page.textContent('.kdlg #o-err');

      // A colour that marks states is refused.
      await page.$eval('#o-other', (el) => {
        el.value = '#dd2222';
        el.dispatchEvent(new Event('change'));
      });
      assert.match(await err(), /^Red, orange and green mark states in Zelto/);

      const files = [
        [
          {name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(5000001)},
          'This image is over 5 MB: choose a smaller one'
        ],
        [
          {name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not an image')},
          'This file is not an image Zelto can read'
        ],
      ];
      for (const [file, said] of files) {
        await page.setInputFiles('#o-file', file);
        await page.waitForFunction(
            (text) => document.querySelector('.kdlg #o-err').textContent === text, said);
      }
      const wide = await page.evaluate(() => {
        const c = document.createElement('canvas');
        c.width = 300;
        c.height = 150;
        c.getContext('2d').fillRect(0, 0, 300, 150);
        return c.toDataURL('image/jpeg').split(',')[1];
      });
      // A property without a favicon says so.
      await page.click('.kdlg #o-favbtn');
      await page.selectOption('.kdlg #o-fav', 'shop.test');
      await page.waitForFunction(
          () => /has no favicon/.test(document.querySelector('.kdlg #o-err').textContent));
      assert.equal(
          await err(), 'shop.test has no favicon Zelto could read. Upload an image instead.');
      await page.setInputFiles(
          '#o-file',
          {name: 'logo.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(wide, 'base64')});
      await page.waitForSelector('.kdlg #o-preview img');
      await page.click('.kdlg .oswatch[data-color="#E08AD0"]');
      await page.fill('.kdlg #o-name', '  Shops and More  ');
      await page.click('.kdlg [data-ok]');
      await page.waitForFunction(
          () => window.ZeltoSites.projects().folders.some((f) => f.name === 'Shops and More'));
      await settled(page);
      const shops = engine.record().folders.find((f) => f.id === 'shops');
      assert.deepEqual([shops.name, shops.color], ['Shops and More', '#E08AD0']);
      assert.deepEqual(pngSize(shops.logo), [128, 64]);
      assert.equal(await page.textContent('#vt'), 'Shops and More');
      assert.deepEqual(problems, []);
    });

test('a property added to a portfolio leaves its earlier one', {skip}, async () => {
  const engine = engineFolder();
  engine.run('put', JSON.stringify(RECORD));
  const {page, problems} = await open(engine);
  await page.evaluate(() => window.ZeltoShell.go('org', {org: 'shops'}));
  // However often the screen was drawn, one click opens one dialog.
  await page.evaluate(() => [1, 2, 3].forEach(() => window.drawAll()));
  await page.click('#studio [data-assign="shop.test"]');
  assert.equal(await page.$$eval('.kdlg', (d) => d.length), 1);
  await page.click('.kdlg [data-kclose]');
  await page.click('#org-add');
  const options = await page.$$eval('.kdlg #o-prop option', (o) => o.map((x) => x.textContent));
  assert.deepEqual(
      options,
      ['acme.test (now in Acme)', 'rival.test (now in Acme › Acme | Competitors)', 'loose.test']);
  await page.selectOption('.kdlg #o-prop', 'acme.test');
  await page.click('.kdlg [data-ok]');
  await page.waitForFunction(() => window.ZeltoSites.orgOf('acme.test').id === 'shops');
  await settled(page);
  assert.deepEqual(
      engine.record().folders.map((f) => [f.id, f.sites]),
      [['acme', []], ['acmec', ['rival.test']], ['shops', ['shop.test', 'acme.test']]]);
  assert.deepEqual(problems, []);
});

// Creates the portfolio `name` from the Portfolios screen and waits for the
// window's answer to it.
async function createPortfolio(page, name) {
  await page.evaluate(() => window.ZeltoShell.go('org'));
  await page.click('#org-new');
  await page.fill('.kdlg #o-name', name);
  await page.click('.kdlg [data-ok]');
  await settled(page);
}

test(
    'a projects record the window could not read is not written over; once readable it is used',
    {skip}, async () => {
      const engine = engineFolder();
      const file = path.join(engine.root, 'runs', '_projects.json');
      const unreadable = '["not", "a", "record"]\n';
      fs.writeFileSync(file, unreadable);
      const {page, problems} = await open(engine, true);
      const said = () => page.textContent('#toast .ktoast-t');
      await page.waitForFunction(() => document.querySelector('#toast .ktoast-t'));
      assert.match(
          await said(),
          /^The projects record .+ is damaged \(it is not a JSON object\), so it is not read; move it aside and the window starts a new one\. Changes to your portfolios, pins and order are not kept until it can be read\.$/);
      await createPortfolio(page, 'Clients');
      assert.equal(fs.readFileSync(file, 'utf8'), unreadable, 'the stored record is kept');
      assert.match(
          await said(),
          /is damaged \(it is not a JSON object\), so it is not read; .+ Your change was not kept\.$/);

      // Moved aside, the record reads as a new one; the change made before
      // is not kept, the next one is.
      fs.renameSync(file, `${file}.aside`);
      await createPortfolio(page, 'Clients');
      assert.equal(
          await said(),
          'Your portfolios, pins and order are read now; the change you made before was not kept, so make it again.');
      assert.equal(fs.existsSync(file), false);
      await createPortfolio(page, 'Clients');
      assert.deepEqual(engine.record().folders.map((f) => f.name), ['Clients']);
      assert.deepEqual(problems, []);
    });

test('removing the demo takes its portfolios, properties, pins and settings', {skip}, async () => {
  const engine = engineFolder();
  engine.run('put', JSON.stringify({
    folders: [
      {id: 'acme', name: 'Acme', sites: ['acme.test']},
      {id: 'demo', name: 'Demo', sites: ['loose.test']},
      {id: 'democ', name: 'Demo | Competitors', parent: 'demo', sites: ['shop.test']},
    ],
    pinned: ['shop.test', 'acme.test'],
    competitors: {'loose.test': ['shop.test']},
  }));
  engine.engineRun(
      ['crawlsettings', 'put'],
      JSON.stringify({property: 'loose.test', set: {color: '#2BB5B5', code: 'LT'}}));
  assert.equal(
      JSON.parse(engine.engineRun(['crawlsettings', 'get'])).properties['loose.test'].code, 'LT');
  const {page, problems} = await open(engine);
  await page.evaluate(() => window.ZeltoShell.go('org', {org: 'demo'}));
  await page.click('#studio .khead .kmore');
  await page.click('#kmenu [role="menuitem"]:has-text("Remove the Demo…")');
  assert.equal(await page.textContent('.kdlg h2'), 'Remove the Demo?');
  await page.click('.kdlg [data-ok]');
  await page.waitForFunction(() => !document.querySelector('.kdlg'));
  const stored = engine.record();
  assert.deepEqual(stored.folders.map((f) => f.id), ['acme']);
  assert.deepEqual(stored.pinned, ['acme.test']);
  assert.deepEqual(stored.competitors, {});
  const settings = JSON.parse(engine.engineRun(['crawlsettings', 'get']));
  assert.deepEqual((settings.properties || {})['loose.test'] || {}, {});
  assert.equal(await page.textContent('#toast'), 'The Demo is removed.');
  assert.equal(await page.evaluate(() => window.App.section), 'home');
  assert.deepEqual(problems, []);
});

test(
    'a running crawl shows above the portfolios with its counts, and opens its Overview', {skip},
    async () => {
      const engine = engineFolder();
      engine.run('put', JSON.stringify(RECORD));
      const {page} = await open(engine);
      await page.evaluate(() => {
        const record = window.ZeltoControls.newRecord({url: 'https://www.acme.test/', job: 7});
        Object.assign(record, {fetched: 1200, queued: 34});
        window.App.lives.push(record);
        window.App.live = record;
      });
      await openSwitcher(page);
      const live = await page.evaluate(() => {
        const row = document.querySelector('#tree .tlive');
        return {
          head: row.previousElementSibling.textContent,
          host: row.querySelector('.tname').textContent,
          counts: row.querySelector('.tday').textContent,
          bold: row.querySelector('.tday b').textContent,
          current: document.querySelector('#tree .tprop.current .tname').textContent,
        };
      });
      assert.deepEqual(live, {
        head: 'In Progress',
        host: 'acme.test',
        counts: '1,200 / 1,234',
        bold: '1,200',
        current: 'acme.test',
      });
      assert.equal((await treeLines(page)).includes('# Pinned'), true);
    });
