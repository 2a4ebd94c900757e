// The property tree and the Portfolios section in Debian's Chromium, with
// the projects record (and the property deletes and settings the demo's
// removal sends) kept by the real engine host (build/engine/app/bridge on a
// folder of the test's own): the tree's blocks and counts, the search,
// collapsed nodes across a reload, moving a property, presenting, the
// portfolio table's "No Portfolio" row staying last, deleting a portfolio
// with a sub-portfolio, the competitor proposal, the edit dialog's logo,
// removing the demo, and axe over the switcher and the portfolio view.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {settled, testClock} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is not built; build the engine first` :
                             false;

const SITES = ['acme.test', 'rival.test', 'shop.test', 'loose.test'].map(
    (host, i) => ({
      host,
      crawls: [{
        run: `2026-10-2${i}_${host}`,
        kind: 'crawl',
        state: host === 'loose.test' ? 'blocked' : 'done',
        urls: 10 + i,
        findings: 1,
        checks: 90,
        started_at: 1793107980 + i * 86400
      }]
    }));

// Past two looks of the switcher's watch (every 400 ms).
const WATCH_TWICE_MS = 900;
// Past the wait before competitors are proposed (1.2 s after the start).
const PROPOSE_AFTER_MS = 1800;

// Store commands the real engine answers in these tests.
const ENGINE_STORE = ['crawldelete', 'crawlsettings', 'plan'];

const RECORD = {
  folders: [
    {id: 'acme', name: 'Acme', color: '#9C90FF', sites: ['acme.test']},
    {
      id: 'acmec',
      name: 'Acme | Competitors',
      color: '#2BB5B5',
      parent: 'acme',
      sites: ['rival.test']
    },
    {id: 'shops', name: 'Shops', color: '#4C8DFF', sites: ['shop.test']},
  ],
  pinned: ['shop.test', 'gone.test'],
  competitors: {'acme.test': ['rival.test']},
};

// Removed when the file's tests are done.
const madeFolders = [];
process.on('exit', () => madeFolders.forEach((done) => done()));

// One engine data folder per test; the page's projects requests run the
// real engine on it, as the shell does.
function engineFolder() {
  const {dir: root, env, done} = engineFolders('zelto-tree-');
  madeFolders.push(done);
  const engineRun = (words, input) => {
    const r = spawnSync(BRIDGE, words, {input: input || '', env, encoding: 'utf8'});
    if (r.status !== 0) throw new Error(String(r.stderr).trim());
    return r.stdout;
  };
  const run = (action, input) => engineRun(['projects', action], input);
  return {root, run, engineRun, record: () => JSON.parse(run('get'))};
}

const browser = browserForTests(test, skip);

async function open(engine, noFolders, clock) {
  const fx = loadFixture(path.join(__dirname, 'fixtures', 'bridge.json'));
  fx.answers.sites = SITES;
  const opened = await browser.page(fx, async (page) => {
    await page.exposeFunction('__zeltoEngine', (words, input) => {
      try {
        return {ok: engine.engineRun(words, input)};
      } catch (e) {
        return {error: e.message};
      }
    });
    await page.addInitScript((cmds) => {
      const invoke = window.__ZELTO__.invoke;
      const words = (command, a) => command === 'icon' ? ['icon', a.host] :
          command === 'projects'                       ? ['projects', a.action] :
          command === 'store' && cmds.includes(a.cmd)  ? [a.cmd, a.action, a.arg].filter(Boolean) :
                                                         null;
      window.__ZELTO__.invoke = async (command, args) => {
        const w = words(command, args);
        if (!w) return invoke(command, args);
        // Counted while asked, so that a settled page has kept what it sent.
        window.__zeltoRouted = (window.__zeltoRouted || 0) + 1;
        let r;
        try {
          r = await window.__zeltoEngine(w, args.input || '');
        } finally {
          window.__zeltoRouted--;
        }
        if (r.error) throw r.error;
        return r.ok;
      };
    }, ENGINE_STORE);
    // The page's timers run on a clock the test moves on.
    if (clock) await testClock(page);
  });
  await opened.page.waitForFunction(
      (empty) => window.App && window.App.loaded &&
          (empty || window.ZeltoSites.projects().folders.length > 0),
      noFolders);
  // The browser's profile is shared by the tests: each starts with every
  // node open and without presenting.
  await opened.page.evaluate(() => {
    localStorage.removeItem('zelto-tree-closed');
    window.ZeltoTree.present(false);
  });
  return opened;
}

async function openSwitcher(page) {
  await page.click('#sw');
  await page.waitForSelector('#tree .tbody');
}

// The tree as lines: kind, text and marks of every row and head.
function treeLines(page) {
  return page.evaluate(
      () => [...document.querySelectorAll('#tree .thead, #tree .trow, #tree .tnone')].map((el) => {
        if (el.classList.contains('thead')) return `# ${el.querySelector('span').textContent}`;
        if (el.classList.contains('tnone')) return `- ${el.textContent}`;
        const name = el.querySelector('.tname');
        const count = el.querySelector('.tcount');
        const kind = el.classList.contains('torg') ?
            (el.classList.contains('tsub') ? 'sub' : 'org') :
            el.classList.contains('tcomp') ? 'comp' :
                                             'prop';
        return `${kind} ${name.textContent}${count ? ' ' + count.textContent : ''}`;
      }));
}

async function search(page, text) {
  await page.fill('#t-q', text);
  return treeLines(page);
}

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
