// The property view's Files and Messages and Exports cards in Debian's
// Chromium over the demo crawl, with "files", "exportroute", "chat" and the
// export list asked of the real engine host in a scratch home: the files
// the outputs left in the downloads folder and the property's documents
// folder listed (and another site's left out), the inherited export choice of a
// property in no portfolio, a folder chosen with the folder picker kept by
// the engine and shown selected, inheriting again, and the route the
// export sheet reads for the host.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders, runEngineNow} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const STORE = ['files', 'exportroute', 'chat', 'drives'];

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;
const browser = browserForTests(test, skip);

// Files an output left for the host, and one for another site, in the
// scratch home's downloads folder and the host's documents folder.
function madeFiles(home, host, run) {
  const downloads = path.join(home.dir, 'Downloads');
  home.env.ZELTO_DOWNLOADS = downloads;
  const made = {
    pdf: `SEO audit ${host} 2026-12-19.pdf`,
    folder: `${run} Markdown`,
    doc: 'Action plan.md',
    other: 'SEO audit other.example 2026-12-19.pdf',
  };
  fs.mkdirSync(path.join(downloads, made.folder), {recursive: true});
  fs.writeFileSync(path.join(downloads, made.pdf), 'x'.repeat(48000));
  fs.writeFileSync(path.join(downloads, made.folder, '_index.md'), '# Pages\n');
  fs.writeFileSync(path.join(downloads, made.other), 'x');
  const docs = path.join(home.env.ZELTO_DATA, 'documents', host.toLowerCase());
  fs.mkdirSync(docs, {recursive: true});
  fs.writeFileSync(path.join(docs, made.doc), '# Plan\n');
  return made;
}

test('a property chooses its export folder and inherits again', {skip}, async () => {
  const home = engineFolders('zelto-routes-');
  const fx = loadFixture(DEMO);
  const folder = path.join(home.dir, 'client exports');
  fs.mkdirSync(folder);
  fx.picks = [folder];
  const host = fx.answers.sites[0].host;
  const crawl = fx.answers.sites[0].crawls[0];
  const made = madeFiles(home, host, crawl.run);
  const {page, problems} = await openRouted(browser, fx, home.env, STORE);
  try {
    await page.evaluate((h) => window.ZeltoSites.openProperty(h), host);
    await page.waitForSelector('[data-card="pc-routes"] select[data-rt-exp]');
    await page.waitForSelector('[data-ktable="pc-files-t"]');
    const rows = await page.$$eval(
        '[data-ktable="pc-files-t"] tbody tr', (trs) => trs.map((t) => t.textContent));
    const cases = [
      {name: made.pdf, listed: true, label: 'PDF Report'},
      {name: made.folder, listed: true, label: 'Markdown'},
      {name: made.doc, listed: true, label: 'Markdown'},
      {name: made.other, listed: false},
    ];
    for (const c of cases) {
      const row = rows.find((r) => r.includes(c.name));
      assert.equal(Boolean(row), c.listed, `${c.name}: ${rows.join(' | ')}`);
      if (row) assert.ok(row.includes(c.label), `${c.name} reads ${row}`);
    }
    assert.equal(rows.length, 3);
    // A name that holds the crawl's run names that crawl.
    const folderRow = rows.find((r) => r.includes(made.folder));
    const when = await page.evaluate((t) => window.K.dt(t), crawl.started_at);
    assert.ok(when && folderRow.includes(when), `${folderRow} names the crawl of ${when}`);
    await shoot(page, 'property-files', '[data-card="pc-files"]');
    // The table fits its card: each row's Open and its menu are inside it,
    // wide and narrow.
    for (const width of [1400, 660]) {
      await page.setViewportSize({width, height: 900});
      await settled(page);
      const out = await page.$eval('[data-card="pc-files"]', (card) => {
        const box = card.getBoundingClientRect();
        return [...card.querySelectorAll('tbody tr')].map((tr) => {
          const acts = [...tr.querySelectorAll('button')].map((b) => b.getBoundingClientRect());
          return acts.length &&
              acts.every((r) => r.width > 0 && r.right <= box.right + 0.5 && r.left >= box.left);
        });
      });
      assert.deepEqual(
          out, [true, true, true], `at ${width} px every row's actions show in the card`);
      // No head breaks within a word ("SI / Z / E", "CRAW / L"), and a size
      // stays on one line ("48 KB").
      const broken = await page.$eval('[data-ktable="pc-files-t"]', (table) => {
        const lines = (node) => {
          const range = document.createRange();
          range.selectNodeContents(node);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
        };
        const texts = (cell) => {
          const walk = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
          const out = [];
          while (walk.nextNode())
            if (walk.currentNode.textContent.trim()) out.push(walk.currentNode);
          return out;
        };
        const heads = [...table.querySelectorAll('thead th')];
        const size = heads.findIndex((th) => /size/i.test(th.textContent));
        const cells = [...heads, ...table.querySelectorAll(`tbody tr > :nth-child(${size + 1})`)];
        // A one-word text on two lines was broken within its word.
        return cells.flatMap(texts)
            .filter((t) => !/\s/.test(t.textContent.trim()) || t.parentElement.closest('td'))
            .filter((t) => lines(t) > 1)
            .map((t) => t.textContent);
      });
      assert.deepEqual(broken, [], `at ${width} px a head or a size breaks within its word`);
    }
    await page.setViewportSize({width: 1400, height: 900});
    // A right click on a row opens its actions.
    await page.click(
        `[data-ktable="pc-files-t"] tbody tr:has-text("${made.pdf}")`, {button: 'right'});
    await page.waitForSelector('#kmenu:not([hidden])');
    assert.match(
        await page.textContent('#kmenu'), /Open.*Show in Folder.*Copy the Path.*Open the Crawl/);
    await page.keyboard.press('Escape');
    const routes = await page.textContent('[data-card="pc-routes"]');
    assert.match(routes, /No channel yet: connect Slack or Microsoft Teams in/);
    const first = await page.$eval(
        '[data-card="pc-routes"] select[data-rt-exp] option', (o) => o.textContent);
    assert.equal(first, 'Ask Each Time (in Export)');

    await page.selectOption('[data-card="pc-routes"] select[data-rt-exp]', '*pick');
    await page.waitForFunction((f) => {
      const s = document.querySelector('[data-card="pc-routes"] select[data-rt-exp]');
      return s && s.value === f;
    }, folder);
    // Kept under the site's address, whatever spelling the page had.
    const key = `property:${host.toLowerCase().replace(/^www\./, '').replace(/_(\d+)$/, ':$1')}`;
    const kept = JSON.parse(runEngineNow(home.env, ['exportroute', 'get', host]).out);
    assert.equal(kept.routes[key], folder);
    assert.equal(kept.path, folder, 'the export sheet reads the folder for the host');
    const picked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.open')
                  .map((c) => c.args.title));
    assert.deepEqual(picked, ['Save the exports of this property in']);
    assert.deepEqual(await seriousViolations(page, '[data-card="pc-routes"]'), []);
    await shoot(page, 'property-routes', '[data-card="pc-routes"]');

    await page.focus('[data-card="pc-routes"] select[data-rt-exp]');
    await page.selectOption('[data-card="pc-routes"] select[data-rt-exp]', '');
    // Drawn again once the engine has the change: the folder is no longer
    // offered, and the choice made with the keyboard keeps the focus.
    await page.waitForFunction((f) => {
      const s = document.querySelector('[data-card="pc-routes"] select[data-rt-exp]');
      return s && ![...s.options].some((o) => o.value === f);
    }, folder);
    assert.ok(
        await page.evaluate(() => document.activeElement.matches('[data-card="pc-routes"] select')),
        'the folder choice keeps the focus');
    assert.deepEqual(JSON.parse(runEngineNow(home.env, ['exportroute', 'get']).out), {routes: {}});
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('a property in a portfolio inherits the portfolio\'s folder', {skip}, async () => {
  const home = engineFolders('zelto-routes-');
  const fx = loadFixture(DEMO);
  const host = fx.answers.sites[0].host;
  const record = {folders: [{id: 'f1', name: 'Client', sites: [host.toLowerCase()]}]};
  assert.equal(runEngineNow(home.env, ['projects', 'put'], JSON.stringify(record)).status, 0);
  const {page, problems} = await openRouted(browser, fx, home.env, STORE);
  const first = () =>
      page.$eval('[data-card="pc-routes"] select[data-rt-exp] option', (o) => o.textContent);
  try {
    await page.evaluate((h) => window.ZeltoSites.openProperty(h), host);
    await page.waitForSelector('[data-card="pc-routes"] select[data-rt-exp]');
    assert.equal(await first(), 'Same as Client (Ask Each Time in Export)');
    const put = runEngineNow(
        home.env, ['exportroute', 'put'],
        JSON.stringify({routes: {'portfolio:f1': '/srv/client'}}));
    assert.equal(put.status, 0, put.err);
    await page.evaluate(() => window.ZeltoRoutes.reset());
    await page.evaluate(() => window.ZeltoShell.go('home'));
    await page.evaluate((h) => window.ZeltoSites.openProperty(h), host);
    await page.waitForSelector('[data-card="pc-routes"] select[data-rt-exp]');
    await page.waitForFunction(
        () => /Same as Client \(\/srv\/client\)/.test(
            document.querySelector('[data-card="pc-routes"]').textContent));
    assert.equal(
        JSON.parse(runEngineNow(home.env, ['exportroute', 'get', host]).out).path, '/srv/client');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
