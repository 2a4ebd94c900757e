// Home's property menu, the queue's busy-job dialog and the Full Audit
// screen's connections row, in Debian's Chromium over the real engine host
// with the demo site crawled once. The menu takes the property out of its
// portfolio and pins it in the real projects record; Start Now while the
// window still counts a job as running asks in a dialog of the window's own;
// Home's queue card wires its rows and asks before Clear Queue… empties it;
// the audit screen reads the property's connections from the engine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let main;
let address;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  main = `127.0.0.1_${host.port}`;
  address = `127.0.0.1:${host.port}`;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function putRecord(value) {
  const put = await host.words(['projects', 'put'], JSON.stringify(value));
  assert.equal(put.status, 0, put.err);
}

async function getRecord() {
  return JSON.parse((await host.answer('projects', {action: 'get'})).text);
}

// The engine's record once it holds what the window wrote: read again after
// each answer until it does.
async function recordWhen(holds) {
  for (;;) {
    const record = await getRecord();
    if (holds(record)) return record;
    await new Promise((resolve) => setImmediate(resolve));
  }
}

async function openHome(init, arg) {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
    if (init) await page.addInitScript(init, arg);
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.waitForSelector('#studio .hmfam');
  await opened.page.waitForFunction(() => window.ZeltoHome.schedulesAnswer());
  return opened;
}

// The items of the menu open now: label and note.
const menuItems = (page) => page.$$eval(
    '#kmenu:not([hidden]) button[role="menuitem"]',
    (els) => els.map(
        (b) =>
            [b.querySelector('span').textContent,
             (b.querySelector('small') || {}).textContent || '']));

async function openMenu(page) {
  await page.click(`#studio .hmfam[data-host="${main}"] .kmore >> nth=0`);
  await page.waitForSelector('#kmenu:not([hidden]) button[role="menuitem"]');
  return menuItems(page);
}

async function pick(page, label) {
  await page.click(`#kmenu:not([hidden]) button[role="menuitem"]:has(span:text-is("${label}"))`);
}

test(
    'the property menu takes the property out of its portfolio, then pins it', {skip}, async () => {
      await putRecord({folders: [{id: 'f1', name: 'Clients', sites: [main]}]});
      const {page, problems} = await openHome();
      const items = await openMenu(page);
      const byLabel = new Map(items);
      assert.equal(byLabel.get('Remove From Portfolio'), 'Clients', 'noted with the portfolio');
      assert.equal(
          byLabel.get('Share as a Zelto File…'), 'Its crawls, settings and data, in one file');
      assert.equal(byLabel.get('Share a Link…'), 'Read-only, for your people');
      assert.ok(byLabel.has('Pin'), items.join(' | '));
      await pick(page, 'Remove From Portfolio');
      await page.waitForFunction(
          (t) => (document.getElementById('toast') || {}).textContent === t,
          `${address} is out of Clients. Its crawls stay.`);
      let record = await getRecord();
      assert.deepEqual(record.folders.find((f) => f.id === 'f1').sites, [], 'out of the portfolio');
      const after = new Map(await openMenu(page));
      assert.equal(after.has('Remove From Portfolio'), false, 'in no portfolio, nothing to leave');
      await pick(page, 'Pin');
      // The pin shows at once; the engine's record holds it once the
      // window's write has been answered.
      record = await recordWhen((r) => (r.pinned || []).length > 0);
      assert.deepEqual(record.pinned, [main]);
      assert.ok(new Map(await openMenu(page)).has('Unpin'));
      assert.deepEqual(problems, []);
      await page.close();
    });

test('Start Now while a job is still counted as running asks in the window', {skip}, async () => {
  const entry =
      {id: 'q1', host: 'queued.test', at: Date.now(), opts: {url: 'https://queued.test/'}};
  const {page, problems} =
      await openHome((e) => localStorage.setItem('zelto-queue', JSON.stringify([e])), entry);
  await page.evaluate(() => {
    Object.assign(window.App, {busy: true, busyKind: 'checks', busyTitle: 'Run the Checks'});
    window.drawAll();
  });
  await page.click('#hm-queue [data-qrow="q1"] [data-qact="start"]');
  await page.waitForSelector('.kdlg-box');
  assert.equal(await page.textContent('.kdlg-box h2'), 'A Job Is Still Counted as Running');
  const said = await page.textContent('.kdlg-b');
  assert.match(said, /Zelto still counts a job as running \(Run the Checks\)\./);
  assert.match(said, /Let it go and start queued\.test now; a job that really runs keeps going\./);
  const asked = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message').length);
  assert.equal(asked, 0, 'no dialog of the system');
  await page.click('.kdlg-f [data-kclose]');
  await page.waitForSelector('.kdlg-box', {state: 'detached'});
  assert.equal(await page.evaluate(() => window.App.busy), true, 'Cancel lets nothing go');
  // Clear Queue… asks before it empties the queue.
  await page.click('#hm-qclear');
  await page.waitForFunction(() => !(window.App.queue || []).length);
  const texts = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                .map((c) => c.args.text));
  assert.deepEqual(
      texts, ['Remove the 1 crawl waiting in the queue? Nothing that was crawled is deleted.']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Full Audit screen reads the connections of the property', {skip}, async () => {
  const {page, problems} = await openHome();
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('audit');
  }, host.runs[0]);
  await page.waitForSelector('[data-auconns] .ktag');
  const tags = await page.$$eval(
      '[data-auconns] .auconn', (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(tags, [
    'Google Search Console Not Connected', 'Google Analytics Not Connected',
    'DataForSEO Not Connected', 'Chrome UX Report Not Connected'
  ]);
  assert.ok(await page.$('[data-auconns] [data-auconn]'), 'the Connections… button');
  assert.ok(await page.$(
      '#au-from [data-augo="overview"], [data-card="au-from"] [data-augo="overview"]'));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a portfolio\'s property rows open the property menu, which takes one out', {skip},
    async () => {
      await putRecord({folders: [{id: 'f2', name: 'Agency', sites: [main]}]});
      const {page, problems} = await openHome();
      // The list of portfolios names its properties by their address.
      await page.evaluate(() => window.ZeltoShell.go('org'));
      await page.waitForSelector('#studio .ochip');
      assert.equal(await page.textContent('#studio .ochip'), address);
      await page.evaluate(() => window.ZeltoSites.openOrg('f2'));
      const more = `#studio [data-prop="${main}"] .kmore`;
      await page.waitForSelector(more);
      await page.click(more);
      await page.waitForSelector('#kmenu:not([hidden]) button[role="menuitem"]');
      assert.equal(new Map(await menuItems(page)).get('Remove From Portfolio'), 'Agency');
      await pick(page, 'Remove From Portfolio');
      await page.waitForFunction(
          (t) => (document.getElementById('toast') || {}).textContent === t,
          `${address} is out of Agency. Its crawls stay.`);
      assert.equal(await page.evaluate(() => window.App.section), 'org', 'the section stays');
      await page.waitForSelector(more, {state: 'detached'});
      const record = await getRecord();
      assert.deepEqual(record.folders.find((f) => f.id === 'f2').sites, []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a resume asked while a job runs waits in the queue for the crawl\'s site', {skip},
    async () => {
      const {page, problems} = await openHome();
      const run = host.runs[0];
      const queued = await page.evaluate((r) => {
        Object.assign(window.App, {busy: true, busyKind: 'checks', busyTitle: 'Run the Checks'});
        const started = window.ZeltoSites.resume(r);
        return {started, queue: window.App.queue.map((e) => [e.host, e.resume])};
      }, run);
      assert.equal(queued.started, false, 'nothing starts while the job runs');
      assert.deepEqual(queued.queue, [[address, run]]);
      await page.waitForFunction(
          () => /^Added to the queue \(1st\): /.test(
              (document.getElementById('toast') || {}).textContent));
      assert.deepEqual(problems, []);
      await page.close();
    });
