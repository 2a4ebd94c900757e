// Home and the property view in Debian's Chromium over the real engine
// host, with one crawl of the demo site and a competitor not crawled (the
// state Home is in once home-crawls-page has deleted the older crawl and
// the competitor's property): the property code and colour chosen from
// Property Settings and kept by the engine, Ctrl+Backspace on a property
// or crawl row, a live crawl's card and the portfolio heads of the list.
// In a file of its own, beside home-page, so that each stays well inside
// the per-file time limit on a loaded machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {homeCrawls} = require('./support/home-host');

let browser;
let host;
let main;
let rival;
const home = homeCrawls(
    test, [[]], (m, r) => ({competitors: {[m]: [r, 'never-crawled.test']}, pinned: [], recent: []}),
    (h) => ({browser, host, main, rival} = h));
const {skip, prepare, axe, openProperty, openLater, axeOf, ownSettings} = home;
// The property as people write its address ("127.0.0.1:8000" for the folder
// key "127.0.0.1_8000").
const address = () => main.replace(/_(\d{1,5})$/, ':$1');

// Every text a person reads in the open view, menu or dialog: its words,
// tips and labels.
function readTexts(page) {
  return page.evaluate(() => {
    const roots = ['#studio', '#kmenu:not([hidden])', '.kdlg']
                      .map((s) => document.querySelector(s))
                      .filter(Boolean);
    const out = [];
    for (const root of roots) {
      out.push(root.innerText);
      for (const e of [root, ...root.querySelectorAll('[title], [aria-label]')]) {
        for (const a of ['title', 'aria-label'])
          if (e.getAttribute(a)) out.push(e.getAttribute(a));
      }
    }
    return out;
  });
}

test(
    'the property view, its menus and its dialogs name the site by its address, never its folder key',
    {skip}, async () => {
      const {page, problems} = await openLater();
      await openProperty(page);
      const seen = [];
      const look = async (where) => {
        for (const t of await readTexts(page)) seen.push([where, t]);
      };
      await look('view');
      assert.equal(await page.getAttribute('.khead-a .kmore', 'title'), `More for ${address()}`);
      assert.match(
          await page.getAttribute('#pp-recrawl', 'title'),
          new RegExp(`^A new crawl of ${address().replace(/\./g, '\\.')} `));
      await page.click('.khead-a .kmore');
      await page.waitForSelector('#kmenu:not([hidden])');
      assert.equal(await page.textContent('#kmenu .kmenu-h'), address());
      await look('More menu');
      await page.click('#pp-set');
      for (const item of ['Color…', 'Property Code…', 'Portfolio:']) {
        await page.waitForSelector('#kmenu:not([hidden]) .kmenu-h:has-text("Property Settings")');
        await page.click(`#kmenu button:has-text("${item}")`);
        await page.waitForSelector('.kdlg');
        await look(item);
        await page.click('.kdlg [data-kclose]');
        await page.waitForFunction(() => !document.querySelector('.kdlg'));
        await page.click('#pp-set');
      }
      assert.deepEqual(seen.filter(([, t]) => t.includes(main)), []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the property code and colour are chosen from Property Settings and kept by the engine', {skip},
    async () => {
      const {page, problems} = await openLater();
      await openProperty(page);
      assert.equal(await page.$('#pp-code'), null, 'no chip before a code is set');
      await page.click('#pp-set');
      await page.click('#kmenu button:has-text("Property Code…")');
      await page.waitForSelector('#pm-code');
      assert.equal(await page.textContent('.kdlg-box h2'), `Property Code of ${address()}`);
      await page.fill('#pm-code', 'a');
      assert.equal(await page.textContent('[data-pmerr]'), '2 to 6 capital letters or digits.');
      await page.fill('#pm-code', 'ab1cd2ef');
      assert.equal(await page.inputValue('#pm-code'), 'AB1CD2', 'six at most');
      await page.fill('#pm-code', 'z-t.9');
      assert.equal(await page.inputValue('#pm-code'), 'ZT9', 'capitals and digits only');
      assert.deepEqual(await axeOf(page, '.kdlg'), []);
      await page.fill('#pm-code', 'zt9');
      await page.press('#pm-code', 'Enter');
      await page.waitForSelector('#pp-code');
      assert.equal(await page.textContent('#pp-code'), 'ZT9');
      assert.equal((await ownSettings(main)).code, 'ZT9');
      const fresh = await openLater();
      await fresh.page.waitForSelector(`.hmcard-link[data-prop="${main}"] .pmcode`);
      assert.deepEqual(fresh.problems, []);
      await fresh.page.close();

      await page.click('#pp-set');
      await page.click('#kmenu button:has-text("Color…")');
      await page.waitForSelector('.pmswatches');
      assert.equal(await page.textContent('.kdlg-box h2'), `Color of ${address()}`);
      assert.deepEqual(await axeOf(page, '.kdlg'), []);
      await page.click('[data-color="#C38BF0"]');
      await page.waitForFunction(() => !document.querySelector('.kdlg'));
      assert.equal((await ownSettings(main)).color, '#C38BF0');
      assert.match(await page.getAttribute('#pp-set .ppdot', 'style'), /195, 139, 240|#C38BF0/i);

      await page.evaluate(() => window.ZeltoShell.go('home'));
      await page.waitForSelector(`.hmcard-link[data-prop="${main}"] .pmcode`);
      assert.equal(await page.textContent(`.hmcard-link[data-prop="${main}"] .pmcode`), 'ZT9');
      await page.click(`.hmcard-link[data-prop="${main}"] .pmcode`);
      await page.click('[data-pmremove]');
      await page.waitForFunction(() => !document.querySelector('.hmcard-link .pmcode'));
      assert.equal((await ownSettings(main)).code, undefined, 'the code is removed');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('Ctrl+Backspace on a focused property or crawl row asks to delete it', {skip}, async () => {
  const {page, problems} = await openLater();
  await page.focus(`.hmcard-link[data-prop="${main}"] .hmhost`);
  await page.keyboard.press('Control+Backspace');
  await page.waitForSelector('[data-delprops]');
  assert.equal(await page.textContent('.kdlg-box h2'), `Delete ${address()}?`);
  await page.click('.kdlg [data-kclose]');
  await openProperty(page);
  await page.focus('[data-card="pc-crawls"] tr[data-run]');
  await page.keyboard.press('Control+Backspace');
  await page.waitForSelector('[data-delprops]');
  assert.equal(
      await page.textContent('.kdlg-box h2'), `Delete ${address()}?`,
      'its only crawl: the property is asked for');
  await page.click('.kdlg [data-kclose]');
  const sites = JSON.parse((await host.answer('sites', {})).text);
  assert.deepEqual(sites.map((s) => s.host), [main], 'nothing deleted without an answer');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a live crawl card shows its fetched / found pair large and refreshes it', {skip}, async () => {
      const {page, problems} = await openLater();
      await page.evaluate(() => {
        const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:9/', job: 9});
        Object.assign(record, {fetched: 7, queued: 13});
        window.App.lives.push(record);
        window.App.browse = true;
        window.ZeltoHome.draw();
      });
      await page.waitForSelector('#hm-num .hmbig');
      const line = () => page.evaluate(() => {
        const p = document.getElementById('hm-num');
        return [p.querySelector('.hmbig').textContent, p.textContent];
      });
      const [big, all] = await line();
      assert.equal(big, '7 / 20');
      assert.match(all, /^7 \/ 20 URLs \(35%\) · /);
      await page.evaluate(() => (window.App.lives[0].fetched = 12));
      await page.waitForFunction(
          () => document.querySelector('#hm-num .hmbig').textContent === '12 / 25');
      assert.deepEqual(await axe(page), []);
      await page.evaluate(() => window.App.lives.splice(0));
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the list groups properties under foldable portfolio heads', {skip}, async () => {
  const before = JSON.parse((await host.answer('projects', {action: 'get'})).text);
  const folders = [{id: 'acme', name: 'Acme', color: '#4C8DFF', sites: [main]}];
  const put =
      await host.words(['projects', 'put'], JSON.stringify(Object.assign({}, before, {folders})));
  assert.equal(put.status, 0, put.err);
  const {page, problems} = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await prepare(p);
    await p.addInitScript(() => localStorage.setItem('zelto-home-view', 'list'));
  });
  await page.waitForSelector('[data-ktable="home"] .hmgrp');
  const rows = () => page.$$eval(
      '[data-ktable="home"] tbody tr',
      (trs) => trs.map(
          (tr) => tr.classList.contains('ktgroup') ?
              `head ${tr.textContent.replace(/\s+/g, ' ').trim()}` :
              tr.getAttribute('data-host')));
  // The competitor, while it is still a property, comes under its owner.
  const listed = JSON.parse((await host.answer('sites', {})).text).map((s) => s.host);
  assert.deepEqual(
      await rows(), ['head Acme1 property', main, ...(listed.includes(rival) ? [rival] : [])]);
  assert.deepEqual(await axe(page), []);
  await page.click('.hmgrp[data-org="acme"] .kfold');
  await page.waitForSelector('.hmgrp.folded');
  assert.deepEqual(await rows(), ['head Acme1 property']);
  assert.deepEqual(
      await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-home-folded-orgs'))),
      ['acme']);
  await page.click('.hmgrp[data-org="acme"] .kfold');
  await page.waitForSelector(`tr[data-prop="${main}"]`);
  const back = await host.words(['projects', 'put'], JSON.stringify(before));
  assert.equal(back.status, 0, back.err);
  assert.deepEqual(problems, []);
  await page.close();
});
