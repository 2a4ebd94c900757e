// A crawl the site refuses, started from the window over the real engine
// host, in Debian's Chromium: a loopback site that answers 403 to every
// page and one whose robots.txt shuts ZeltoBot out. Each crawl's end opens
// its blocked screen (the property list read again, not the Home of before),
// and its diagnosis names the site by host and port and offers no re-crawl
// as ZeltoBot to a crawl that already named itself ZeltoBot. With
// ZELTO_UI_SHOTS set to a folder, the screens are photographed there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {shootLooks} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let refusing;
let robots;
let folders;
let host;

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Every page 403, robots.txt absent.
function startRefusing() {
  return listen(http.createServer((req, res) => {
    res.writeHead(req.url === '/robots.txt' ? 404 : 403, {'Content-Type': 'text/html'});
    res.end('<!doctype html><title>Forbidden</title><p>Forbidden</p>');
  }));
}

// robots.txt disallows everything; the pages would answer.
function startRobots() {
  return listen(http.createServer((req, res) => {
    if (req.url === '/robots.txt') {
      res.writeHead(200, {'Content-Type': 'text/plain'});
      return res.end('User-agent: *\nDisallow: /\n');
    }
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end('<!doctype html><title>Home</title><a href="/a">A</a>');
  }));
}

test.before(async () => {
  if (skip) return;
  refusing = await startRefusing();
  robots = await startRobots();
  folders = engineFolders('zelto-refused-');
  Object.assign(folders.env, {ZELTO_REFUSALS: '2'});
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (refusing) refusing.close();
  if (robots) robots.close();
  if (folders) folders.done();
});

const seen = (page) => page.evaluate(() => {
  const text = (sel) => {
    const el = document.querySelector(sel);
    return el ? el.innerText.replace(/\s+/g, ' ').trim() : '';
  };
  return {
    studio: text('#studio'),
    diag: text('#a-diag'),
    banner: text('#endbanner'),
    title: text('#vt'),
    sites: ((window.App && window.App.sites) || []).map((s) => s.host),
    section: window.App.section || '',
  };
});

// Starts a crawl from the window and waits for its blocked screen.
async function crawlRefused(page, start) {
  await page.evaluate((url) => window.startCrawl({url, max: 0}), start);
  await page.waitForSelector('#studio [data-screen="blocked"]');
  // The diagnosis box reads the crawl's lines after the screen is drawn.
  await settled(page);
  return seen(page);
}

test(
    'a refused crawl opens its blocked screen and names the site with its port', {skip},
    async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded);

      const forbidden = `127.0.0.1:${refusing.address().port}`;
      let now = await crawlRefused(page, `http://${forbidden}/`);
      assert.match(now.studio, /status code 403/, now.studio);
      assert.ok(now.studio.includes(forbidden), now.studio);
      assert.doesNotMatch(now.studio + now.diag, /Re-crawl as ZeltoBot/, now.studio + now.diag);
      assert.doesNotMatch(now.studio + now.diag, /127\.0\.0\.1 (refused|stopped)/);
      assert.equal(now.sites.length, 1, JSON.stringify(now.sites));
      // The blocked crawl is the one open: nothing offers to open it.
      assert.match(now.banner, /blocked the crawl/, now.banner);
      assert.doesNotMatch(now.banner, /Open that crawl/, now.banner);
      await shootLooks(page, 'refused-403', null);

      const shut = `127.0.0.1:${robots.address().port}`;
      now = await crawlRefused(page, `http://${shut}/`);
      assert.match(now.studio, /robots\.txt disallows/, now.studio);
      assert.ok(now.studio.includes(shut), now.studio);
      assert.doesNotMatch(now.studio + now.diag, /Re-crawl as ZeltoBot/);
      // The second property is listed at once, without a restart.
      assert.equal(now.sites.length, 2, JSON.stringify(now.sites));
      await shootLooks(page, 'refused-robots', null);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('New Crawl\'s reading of a site that answers 403 names that answer', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  const start = `http://127.0.0.1:${refusing.address().port}/`;
  await page.fill('#wz-host', start);
  await page.waitForFunction(
      () => /Failed/.test(
          (document.querySelector('#wz-stage .wzbox[role="alert"]') || {}).textContent || ''));
  const said =
      (await page.textContent('#wz-stage .wzbox[role="alert"]')).replace(/\s+/g, ' ').trim();
  assert.ok(said.includes(`${start} answered with status code 403.`), said);
  assert.doesNotMatch(said, /https:|SSL|\.\./, said);
  await shootLooks(page, 'refused-reading', null);
  assert.deepEqual(problems, []);
  await page.close();
});

// English the German and French windows once left on a refused crawl: the
// end's banner and the blocked screen's title ("a bloqué the crawl",
// "Crawl of 3 janv."), New Crawl's reading of the site ("Échec de
// Reading …", "… answered with status code 403.").
const REFUSED_ENGLISH =
    [/blocked the crawl/, /Crawl of/, /requested/, /Reading/, /answered with/, /Failed/];
// [language, the banner's title, New Crawl's line on the answer].
const REFUSED_LANGS = [
  ['de', /hat den Crawl blockiert \(Statuscode 403\)/, /antwortete mit dem Statuscode 403/],
  ['fr', /a bloqué le crawl \(code de statut 403\)/, /a répondu avec le code de statut 403/],
];

test(
    'a refused crawl and New Crawl\'s reading of it read in German and French', {skip},
    async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoLang);
      const start = `http://127.0.0.1:${refusing.address().port}/`;
      const seenIn = {};
      for (const [code, banner, reading] of REFUSED_LANGS) {
        await page.evaluate((c) => window.ZeltoLang.set(c), code);
        await page.waitForFunction((c) => document.documentElement.lang === c, code);
        const now = await crawlRefused(page, start);
        const head = await page.evaluate(
            () => document.querySelector('#studio [data-screen="blocked"] .khead').innerText);
        await shootLooks(page, `refused-403-${code}`, null);
        await page.evaluate(() => window.ZeltoWizard.open());
        await page.click('#wz-main');
        await page.fill('#wz-host', start);
        await page.waitForSelector('#wz-stage .wzbox[role="alert"]');
        await settled(page);
        const said = (await page.innerText('#wz-stage .wzbox[role="alert"]')).replace(/\s+/g, ' ');
        await shootLooks(page, `refused-reading-${code}`, null);
        await page.keyboard.press('Escape');
        await page.waitForSelector('#wz', {state: 'hidden'});
        const all = `${now.banner}\n${head}\n${said}`;
        seenIn[code] = {
          banner: banner.test(now.banner),
          reading: reading.test(said),
          english: REFUSED_ENGLISH.filter((re) => re.test(all)).map(String),
          all
        };
      }
      for (const [code] of REFUSED_LANGS) {
        const s = seenIn[code];
        assert.deepEqual([s.banner, s.reading, s.english], [true, true, []], `${code}:\n${s.all}`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
