// Check switches chosen in the window, in Debian's Chromium over the real
// engine host, for a small site on the loopback address: Missing Title
// (ON-036) turned off and Noindex Directive on a Page (IN-097) held at Must
// Fix. The menu names the site by its address with its port. A recheck
// from the switch menu, a crawl from the window and one from `zelto crawl`
// each run without Missing Title (the accessibility title test that folds
// into it does not bring it back) and store the noindex page at Must Fix,
// which the window then shows. With ZELTO_UI_SHOTS set to a folder, the
// open switch menu is photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {shoot} = require('./support/shots');
const {runFolders: foldersIn, newRun: newRunIn, runProgram: run} = require('./support/new-runs');
const {engineFolders, BUILD, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
                            missing();

const OFF = 'ON-036';
const HELD = 'IN-097';

let browser;
let site;
let folders;
let host;
let first;

// Three pages: the home page, one without a title element (Missing Title,
// and the accessibility review's title test) and one marked noindex.
function serveSite() {
  const page = (head, body) => `<!doctype html><html lang="en"><head>${head}</head><body>${
      body}<a href="/">Home</a> <a href="/untitled/">Untitled</a> <a href="/hidden/">Hidden</a></body></html>`;
  const routes = {
    '/': page('<title>Tea at home</title>', '<h1>Tea at home</h1>'),
    '/untitled/': page('<meta charset="utf-8">', '<h1>A page without a title</h1>'),
    '/hidden/': page(
        '<title>Hidden tea</title><meta name="robots" content="noindex">', '<h1>Hidden tea</h1>'),
  };
  const server = http.createServer((req, res) => {
    const body = routes[req.url.split('?')[0]];
    res.writeHead(
        body ? 200 : 404, {'Content-Type': body ? 'text/html; charset=utf-8' : 'text/plain'});
    res.end(body || 'none');
  });
  return new Promise(
      (resolve) => server.listen(
          0, '127.0.0.1',
          () => resolve({server, origin: `http://127.0.0.1:${server.address().port}`})));
}

// The run folders of the engine host, oldest first, and a new one once its
// job has ended.
function runFolders() { return foldersIn(host.env.ZELTO_RUNS); }
function newRun(before) { return newRunIn(host.env.ZELTO_RUNS, before); }

// What the crawl's readers hold of the two checks: the checks the window's
// answer lists, the levels of their findings there, and the checks' summary.
async function readers(runName) {
  const got = await host.answer('crawl_data', {run: runName});
  assert.ok(got.text, got.error);
  const data = JSON.parse(got.text);
  const ids = new Set((data.checks || []).map((c) => c.check_id));
  const levels = {};
  for (const f of data.findings || []) {
    if (f.check_id !== OFF && f.check_id !== HELD) continue;
    (levels[f.check_id] = levels[f.check_id] || new Set()).add(f.severity);
  }
  const summary = JSON.parse(
      fs.readFileSync(path.join(host.env.ZELTO_RUNS, runName, 'checks_summary.json'), 'utf8'));
  const said = Object.fromEntries(summary.map((e) => [e.check, e.severity]));
  return {ids, levels, said};
}

// The switches applied: Missing Title did not run and flags nothing, the
// noindex page is flagged at Must Fix only.
async function assertApplied(runName, who) {
  const {ids, levels, said} = await readers(runName);
  assert.equal(ids.has(OFF), false, `${who}: ${OFF} is off`);
  assert.equal(levels[OFF], undefined, `${who}: ${OFF} flags nothing`);
  assert.equal(said[OFF], undefined, `${who}: ${OFF} is not in the summary`);
  assert.deepEqual([...(levels[HELD] || [])], ['fail'], `${who}: ${HELD} is held at Must Fix`);
  assert.equal(said[HELD], 'fail', `${who}: the summary's level of ${HELD}`);
}

async function openCrawl(runName) {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    await window.loadSites();
    await window.loadCrawl(r);
  }, runName);
  await page.waitForFunction((r) => window.App.run === r && window.App.data, runName);
  await page.evaluate(() => window.ZeltoShell.go('issues'));
  return {page, problems};
}

// Opens a check of All Flags and chooses `choice` in its switch menu.
async function choose(page, id, choice) {
  // Back to the list from a check opened before.
  if (await page.$('[data-close-check]')) await page.click('[data-close-check]');
  await page.waitForSelector(`#grid tr[data-check="${id}"]`);
  await page.click(`#grid tr[data-check="${id}"] td:nth-child(2)`);
  await page.waitForSelector(`#t-switch[data-id="${id}"]`);
  await page.click('#t-switch');
  await page.waitForSelector('#swmenu:not([hidden])');
  await page.evaluate(() => {
    document.getElementById('toast').textContent = '';
  });
  await page.click(`#swmenu button:has-text("${choice}")`);
  await page.waitForFunction(
      () => document.getElementById('toast').textContent.includes('Every crawl'));
  return page.textContent('#toast .ktoast-t');
}

test.before(async () => {
  if (skip) return;
  site = await serveSite();
  folders = engineFolders('zelto-switches-');
  host = hostFor(folders.env);
  fs.writeFileSync(path.join(folders.env.ZELTO_DATA, 'crawl-settings.json'), JSON.stringify({
    version: 1,
    exclude: [],
    defaults: {lighthouse: false, external: false, render: 'off', from_sitemaps: false, rps: 3},
    properties: {},
  }));
  const done = await host.words(['crawl', `${site.origin}/`]);
  const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
  assert.ok(line, done.err);
  first = JSON.parse(line.slice(7)).run;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) await new Promise((r) => site.server.close(r));
  if (folders) folders.done();
});

test('switches chosen in the window apply to a recheck of the crawl', {skip}, async () => {
  const before = await readers(first);
  assert.ok(before.ids.has(OFF) && before.levels[OFF], `${OFF} flags the untitled page first`);
  assert.deepEqual([...before.levels[HELD]], ['review'], `${HELD} is a review at first`);

  const {page, problems} = await openCrawl(first);
  const address = new URL(site.origin).host;
  assert.equal(
      await choose(page, OFF, 'Turn off'),
      `${OFF} is off for ${address}. Every crawl of ${address} uses it. Recheck applies it to ` +
          'this crawl.');
  assert.equal(await page.textContent('#t-switch'), 'Off for This Property…');
  assert.equal(
      await choose(page, HELD, 'Run as Must Fix'),
      `${HELD} runs as Must Fix for ${address}. Every crawl of ${address} uses it. Recheck ` +
          'applies it to this crawl.');
  assert.equal(await page.textContent('#t-switch'), 'Must Fix for This Property…');
  assert.match(await page.getAttribute('#t-switch', 'title'), new RegExp(`for ${address}$`));
  await page.click('#t-switch');
  await page.waitForSelector('#swmenu:not([hidden])');
  assert.equal(await page.textContent('#swmenu .gmhead'), `For ${address}`);
  await shoot(page, 'check-switch-menu');

  await page.click('#swmenu button:has-text("Recheck this crawl")');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'run_job' && c.args.kind === 'recheck'));
  await page.waitForFunction(() => !window.App.busy);
  await assertApplied(first, 'the recheck');

  // The window, drawn again over the checked crawl, shows the same.
  await page.evaluate((r) => window.loadCrawl(r), first);
  await page.waitForFunction((r) => window.App.run === r && window.App.data, first);
  await page.evaluate(() => window.ZeltoShell.go('issues'));
  await page.waitForSelector(`#grid tr[data-check="${HELD}"]`);
  assert.equal(await page.$(`#grid tr[data-check="${OFF}"]`), null, `${OFF} is not listed`);
  await page.click(`#grid tr[data-check="${HELD}"] td:nth-child(2)`);
  await page.waitForSelector('.chead-f');
  assert.match(await page.textContent('.chead-f'), /^Must Fix/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a crawl from the window and one from zelto crawl apply the switches', {skip}, async () => {
  const url = `${site.origin}/`;
  await nextSecond();
  let before = runFolders();
  const {page, problems} = await openCrawl(first);
  await page.evaluate((u) => window.startCrawl({url: u, max: 0}), url);
  const fromWindow = await newRun(before);
  await page.waitForFunction(() => !window.App.busy);
  assert.deepEqual(problems, []);
  await page.close();
  await assertApplied(fromWindow, 'the window\'s crawl');

  await nextSecond();
  before = runFolders();
  const terminal = await run(ZELTO, ['crawl', url], host.env);
  assert.equal(terminal.status, 0, terminal.err);
  await assertApplied(await newRun(before), 'zelto crawl');
});

test(
    'a recheck while the settings cannot be read keeps the crawl\'s switches', {skip}, async () => {
      const file = path.join(folders.env.ZELTO_DATA, 'crawl-settings.json');
      const kept = fs.readFileSync(file, 'utf8');
      fs.writeFileSync(file, '{"properties": not json');
      try {
        const done = await host.job('recheck', [first]);
        assert.ok(done.ok, done.error);
        const address = new URL(site.origin).host;
        const note = done.lines.find((l) => l.startsWith('@NOTE\tswitches\t'));
        assert.ok(note, done.lines.join('\n'));
        assert.match(
            note,
            new RegExp(
                `^@NOTE\\tswitches\\tThe check switches of ${
                    address.replace(
                        /\./g, '\\.')} could not be read, so the checks run with the switches ` +
                'this crawl had before: .+ Correct crawl-settings\\.json, then run the checks ' +
                'again\\.$'));
        await assertApplied(first, 'a recheck without the settings');
      } finally {
        fs.writeFileSync(file, kept);
      }
    });
