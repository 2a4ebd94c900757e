// The navigation shell in Debian's Chromium over the real engine host, on
// crawls of a small HTTPS site on 127.0.0.1 (a self-signed certificate that
// names the site and three subdomains, handed to the engine as its CA
// file; every *.localhost name is the loopback address):
//   - the switcher's subdomain box looks the open property's subdomains up
//     with the engine's `subdomains` word: the ones with HTML pages as rows,
//     "Crawled" for the one crawled too, the JSON-only one counted apart; an
//     address has none; a host with no subdomains says why the lookup failed;
//   - the Back button names where it goes and Ctrl+[ (a real key press)
//     goes there, but not while the focus is in a text field;
//   - the toolbar's line names the property and the crawl every screen shows;
//   - the Schedule row counts the schedules of every property.
//
// With ZELTO_UI_SHOTS set, the switcher and the toolbar are saved there,
// wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const https = require('node:https');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, hostFor, missing} = require('./support/engine-host');
const {engineFolders, runEngine, nextSecond} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SITE = 'site.localhost';
const SUBS = ['shop', 'blog', 'api'].map((s) => `${s}.${SITE}`);
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];
const CRAWL_MS = 240000;

let browser;
let server;
let folders;
let host;
let port;
// Run of each crawled start host.
const runs = {};

// A certificate for the site, its subdomains, localhost and 127.0.0.1.
function certificate(dir) {
  const key = path.join(dir, 'site.key');
  const cert = path.join(dir, 'site.pem');
  const names = [SITE, ...SUBS, 'localhost'].map((n) => `DNS:${n}`).join(',');
  const made = spawnSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days',
    '2', '-subj', `/CN=${SITE}`, '-addext', `subjectAltName=${names},IP:127.0.0.1`, '-keyout', key,
    '-out', cert
  ]);
  assert.equal(made.status, 0, `openssl made no certificate: ${made.stderr}`);
  return {key: fs.readFileSync(key), cert: fs.readFileSync(cert), file: cert};
}

// Every host gets a page linking to the three subdomains; api answers JSON.
function serve(tls) {
  const s = https.createServer({key: tls.key, cert: tls.cert}, (req, res) => {
    const name = String(req.headers.host || '').replace(/:\d+$/, '');
    if (name.startsWith('api.')) {
      res.writeHead(200, {'Content-Type': 'application/json'});
      res.end('{"ok": true}');
      return;
    }
    const links = SUBS.map((h) => `<a href="https://${h}:${s.address().port}/">${h}</a>`);
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(`<!doctype html><html lang="en"><head><title>${name}</title></head><body><h1>${
        name}</h1>${links.join(' ')}</body></html>`);
  });
  return new Promise((resolve) => s.listen(0, '127.0.0.1', () => resolve(s)));
}

async function crawl(name) {
  await nextSecond();
  const done = await runEngine(
      folders.env, ['crawl', `https://${name}:${port}/`, '--rps=50', '--max=5'], '',
      {killAfter: CRAWL_MS});
  const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
  assert.ok(line, `the crawl of ${name} printed no RESULT line: ${done.err}`);
  const result = JSON.parse(line.slice(7));
  assert.ok(result.ok, `the crawl of ${name} failed: ${result.error}`);
  runs[name] = result.run;
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-shell-nav-');
  const tls = certificate(folders.dir);
  folders.env.ZELTO_CA_FILE = tls.file;
  folders.env.XDG_DATA_HOME = path.join(folders.dir, 'share');
  fs.mkdirSync(folders.env.XDG_DATA_HOME);
  server = await serve(tls);
  port = server.address().port;
  for (const name of [SITE, SUBS[1], 'localhost', '127.0.0.1']) await crawl(name);
  // Two schedules, on two properties (the scheduler is the tests' stand-in).
  for (const [name, day] of [[SITE, 2], ['127.0.0.1', 4]]) {
    const url = `https://${name}:${port}/`;
    const put = await runEngine(folders.env, ['schedule', 'put'], JSON.stringify({
      host: name,
      kind: 'crawl',
      every: 'weekly',
      day,
      time: '06:00',
      url,
      args: [url, '--max=5'],
    }));
    assert.equal(put.status, 0, put.err);
  }
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (folders) folders.done();
});

// The window over the engine host with the crawl of `name` open.
async function openCrawl(name) {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (page) => answerWith(page, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
  }, runs[name]);
  await page.waitForFunction((run) => window.App.data && window.App.run === run, runs[name]);
  await settled(page);
  return opened;
}

async function openSwitcher(page) {
  await page.click('#sw');
  await page.waitForSelector('#swpop:not([hidden])');
}

function boxText(page) { return page.textContent('#sw-subs'); }

test('the switcher finds the subdomains of the open property', {skip}, async () => {
  const {page, problems} = await openCrawl(SITE);
  const address = `${SITE}:${port}`;
  await openSwitcher(page);
  assert.equal(await boxText(page), `Find subdomains of ${address}`);
  await page.click('#sw-subs .swfind');
  await page.waitForSelector('#sw-subs .swsubhead');
  const rows = await page.$$eval(
      '#sw-subs .swsub',
      (els) => els.map(
          (b) =>
              [b.dataset.sub, b.querySelector('.swsubs').textContent,
               b.classList.contains('done')]));
  assert.deepEqual(
      rows.sort(), [[`blog.${SITE}`, 'Crawled', true], [`shop.${SITE}`, 'Not crawled', false]],
      'the two subdomains with HTML pages, the crawled one marked');
  assert.equal(await page.textContent('#sw-subs .swsubhead'), `Subdomains of ${address}2`);
  assert.match(await boxText(page), /1 more: APIs, staging, admin or no response$/);
  await shootSizes(page, 'shell-subdomains', SIZES.slice(0, 1));
  // The answer is kept: the box shows it again when the switcher reopens.
  await page.keyboard.press('Escape');
  await page.waitForSelector('#swpop', {state: 'hidden'});
  await openSwitcher(page);
  assert.equal(await page.$$eval('#sw-subs .swsub', (els) => els.length), 2);
  // A subdomain's row opens New Crawl for it, on the site's port.
  await page.click(`#sw-subs .swsub[data-sub="shop.${SITE}"]`);
  await page.waitForSelector('#wz:not([hidden])');
  assert.equal(await page.isHidden('#swpop'), true, 'the switcher closed');
  assert.equal(await page.evaluate(() => window.ZeltoWizard.state().start), `shop.${SITE}:${port}`);
  if (process.env.ZELTO_UI_SHOTS) {
    // At 960 px the sidebar is a drawer: the switcher opens from it.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#wz', {state: 'hidden'});
    await page.setViewportSize(SIZES[1][1]);
    await page.click('#m-menu');
    await openSwitcher(page);
    await shootSizes(page, 'shell-subdomains', SIZES.slice(1));
  }
  assert.deepEqual(problems, []);
  await page.close();
});

const FOUND_NONE = [
  // An address has no subdomains: the engine answers an empty list.
  ['127.0.0.1', /^Subdomains of 127\.0\.0\.1:\d+0None with HTML pages\.$/],
  // A name without a dot is no site with subdomains: the engine refuses,
  // and the box says so with the engine's reason.
  ['localhost', /^Subdomain lookup failed: The text "localhost:\d+" is not a site name/],
];

for (const [name, said] of FOUND_NONE) {
  test(`the subdomain box of ${name} says what the lookup found`, {skip}, async () => {
    const {page, problems} = await openCrawl(name);
    await openSwitcher(page);
    await page.click('#sw-subs .swfind');
    await page.waitForFunction(
        () => !/^Finding/.test(document.getElementById('sw-subs').textContent));
    assert.match(await boxText(page), said);
    assert.deepEqual(problems, []);
    await page.close();
  });
}

// The Back button's label, icon and title, as the window shows them.
function backButton(page) {
  return page.$eval('#b-back', (b) => ({
                                 hidden: b.hidden,
                                 label: (b.querySelector('.blabel') || {}).textContent || '',
                                 home: !!b.querySelector('.tohome svg'),
                                 title: b.getAttribute('title'),
                               }));
}

test('Back names where it goes, and Ctrl+[ goes there', {skip}, async () => {
  const {page, problems} = await openCrawl(SITE);
  await page.evaluate(() => window.ZeltoShell.go('urls'));
  assert.deepEqual(
      await backButton(page),
      {hidden: false, label: 'Overview', home: false, title: 'Back to Overview (Ctrl+[)'});
  // With the focus in a text field, [ is typed there: no going back.
  await page.focus('#ask');
  await page.keyboard.press('Control+BracketLeft');
  await settled(page);
  assert.equal(await page.evaluate(() => window.App.section), 'urls');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Control+BracketLeft');
  await page.waitForFunction(() => window.App.section === 'overview');
  // The window opened on Home: from the Overview, Back goes there, with
  // the home icon and no label.
  assert.deepEqual(
      await backButton(page),
      {hidden: false, label: '', home: true, title: 'Back to Home (Ctrl+[)'});
  // A check open on All Flags: Back says it goes back to the check.
  const id = await page.evaluate(() => window.App.issues.find((c) => c.count > 0).check_id);
  await page.evaluate((check) => {
    window.ZeltoShell.go('issues', {issue: check});
    window.ZeltoShell.go('urls');
  }, id);
  assert.deepEqual(await backButton(page), {
    hidden: false,
    label: 'The Check',
    home: false,
    title: 'Back to the check in All Flags (Ctrl+[)'
  });
  await shootSizes(page, 'shell-back', SIZES, '#toolbar');
  await page.keyboard.press('Control+BracketLeft');
  await page.waitForFunction(
      (check) => window.App.section === 'issues' && window.App.issue === check, id);
  // Back to one portfolio says Portfolio, not the sidebar's Portfolios.
  await page.evaluate(() => {
    window.ZeltoShell.go('org', {org: '*'});
    window.ZeltoShell.go('calendar');
  });
  assert.deepEqual(
      await backButton(page),
      {hidden: false, label: 'Portfolio', home: false, title: 'Back to Portfolio (Ctrl+[)'});
  // Back with nothing left to go back to hides the button.
  await page.evaluate(() => {
    while (!document.getElementById('b-back').hidden) window.ZeltoShell.back();
  });
  assert.equal(await page.evaluate(() => window.App.section), 'home');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the toolbar names the property and the crawl every screen shows', {skip}, async () => {
  const {page, problems} = await openCrawl(SITE);
  const line = () => page.$eval('#vtpath', (el) => ({
                                             hidden: el.hidden,
                                             host: (el.querySelector('.vthostb') || {}).textContent,
                                             crawl: el.querySelector('.vtcrawl').textContent,
                                             title: el.querySelector('.vtcrawl').title,
                                             tag: (el.querySelector('.ktag') || {}).textContent,
                                           }));
  const shown = await line();
  assert.equal(shown.hidden, false);
  assert.equal(shown.host, `${SITE}:${port}`);
  assert.match(shown.crawl, /^Started .+ [A-Z]{2,5}$/, 'the start time with its zone');
  assert.equal(shown.title, 'The crawl every screen of this property is showing');
  assert.ok(shown.tag, 'the crawl\'s state tag');
  // The switch names the property, and under it that no portfolio holds it.
  assert.deepEqual(
      await page.evaluate(
          () =>
              [document.getElementById('sw-host').textContent,
               document.getElementById('sw-prop').textContent]),
      [`${SITE}:${port}`, 'No Portfolio']);
  await shootSizes(page, 'shell-title-line', SIZES);
  // The host goes to the property's screen, where the line leaves it out.
  await page.click('#vtpath .vthostb');
  await page.waitForFunction(() => window.App.section === 'property');
  assert.equal(await page.$('#vtpath .vthostb'), null);
  // A global screen has no property line.
  await page.evaluate(() => window.ZeltoShell.go('calendar'));
  assert.equal(await page.isHidden('#vtpath'), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Schedule row counts the schedules of every property', {skip}, async () => {
  const {page, problems} = await openCrawl(SITE);
  await page.evaluate(() => window.ZeltoShell.go('calendar'));
  await page.waitForSelector('#nav [data-section="calendar"] .nc');
  const count = await page.$eval(
      '#nav [data-section="calendar"] .nc', (n) => ({text: n.textContent, title: n.title}));
  assert.deepEqual(count, {text: '2', title: '2 schedules on all properties'});
  // The count stays on every screen.
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  assert.equal(await page.textContent('#nav [data-section="calendar"] .nc'), '2');
  assert.deepEqual(problems, []);
  await page.close();
});
