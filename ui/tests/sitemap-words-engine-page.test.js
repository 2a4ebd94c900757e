// A site whose robots.txt names an XML sitemap that lists pages and one
// that answers 404, crawled in Debian's Chromium over the real engine host
// with the window in German and in French: the live screen's and the
// status bar's note on the sitemap that could not be read, and New Crawl's
// help beside its sitemap question once a crawl of the site is stored, are
// read in the window's language, each sentence whole with its values.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes} = require('./support/shots');
const {settled} = require('./support/settle');

// Pages linked from home, and pages only the sitemap lists: fetched after
// the sitemaps are read, they keep the crawl running past its note. The
// last listed page is answered only once the test has read the window in
// each language, so no progress line redraws the bar between a language
// chosen and the bar read.
const PAGES = 5;
const LISTED = 40;
const CRAWL_RPS = 2;

// [language, the sitemap note, New Crawl's help, English left].
const LANGS = [
  [
    'de', /Die XML-Sitemap http:\S+\/gone\.xml konnte nicht gelesen werden \(Status 404\)/,
    /Der letzte Crawl erreichte \d+ URLs\. Die XML-Sitemaps listen 40 URLs\./
  ],
  [
    'fr', /Le sitemap XML http:\S+\/gone\.xml n'a pas pu être lu \(statut 404\)/,
    /Le dernier crawl a atteint \d+ URL\. Les sitemaps XML listent 40 URL\./
  ],
];
const ENGLISH = [/could not be read/, /pages it lists/, /latest crawl reached/, /Sitemaps list\b/];

// The site: robots.txt names the sitemap and the one that answers 404; the
// last listed page waits until the test releases it.
function route(req, res) {
  const base = site.url();
  const [url] = req.url.split('?');
  const send = (status, type, body) => {
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  };
  if (url === `/s/${LISTED}/`) {
    site.released.then(() => send(200, 'text/html; charset=utf-8', html('Held page', '')));
    return;
  }
  if (url === '/robots.txt')
    return send(
        200, 'text/plain',
        `User-agent: *\nAllow: /\nSitemap: ${base}sitemap.xml\nSitemap: ${base}gone.xml\n`);
  if (url === '/sitemap.xml') {
    const locs = Array.from({length: LISTED}, (_, i) => `<url><loc>${base}s/${i + 1}/</loc></url>`);
    return send(
        200, 'application/xml',
        `<?xml version="1.0" encoding="UTF-8"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">${
            locs.join('')}</urlset>`);
  }
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return send(200, 'text/html; charset=utf-8', html('Home', links.join(' ')));
  }
  const m = /^\/[ps]\/(\d+)\/$/.exec(url);
  if (m) return send(200, 'text/html; charset=utf-8', html(`Page ${m[1]}`, '<a href="/">Home</a>'));
  return send(404, 'text/html; charset=utf-8', html('Not found', ''));
}

// The held page waits for the test, not for the crawler's own limit.
const site = loopbackWindow(test, 'sitemap-words', route, {env: {ZELTO_FETCH_TIMEOUT: '600'}});

const englishIn = (text) => ENGLISH.filter((re) => re.test(text)).map(String);

// What the live screen and the status bar read, the translator done.
const liveTexts = (page) => page.evaluate(
    () =>
        [document.querySelector('#studio .livescreen').innerText,
         document.getElementById('st-text').innerText]);

// New Crawl of the site to its Pre-Crawl Analysis: the sitemap question's help.
async function sitemapHelp(page) {
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', site.url());
  await page.waitForFunction(() => {
    const q = [...document.querySelectorAll('#wz-stage .wzq')].find(
        (x) => x.querySelector('h4') && x.querySelector('p'));
    return q && !document.getElementById('wz-main').disabled;
  }, null, {timeout: WAIT_MS});
  await settled(page);
  const help = await page.evaluate(
      () => [...document.querySelectorAll('#wz-stage .wzq p')].map((p) => p.innerText).join('\n'));
  await page.keyboard.press('Escape');
  await page.waitForSelector('#wz', {state: 'hidden'});
  return help;
}

test(
    'the note on a sitemap that could not be read and New Crawl\'s sitemap help read in German and French',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, shell, problems} = await site.open({
        size: {width: 1440, height: 1000},
        before: (p) => p.addInitScript(() => {
          if (!sessionStorage.getItem('zelto-test-lang')) {
            localStorage.setItem('zelto-lang', 'de');
            sessionStorage.setItem('zelto-test-lang', '1');
          }
        })
      });
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.ZeltoQueue && window.ZeltoLang &&
                window.ZeltoLang.get() === 'de');
        await crawlFromQueue(page, site.url(), CRAWL_RPS);
        await page.waitForFunction(
            () => window.App.live && window.App.live.notes.some((n) => n.kind === 'sitemap') &&
                document.querySelector('#studio .livescreen'),
            null, {timeout: WAIT_MS});
        // While crawling, the status bar says the latest note.
        const live = {};
        for (const [code, note] of LANGS) {
          await page.evaluate((c) => window.ZeltoLang.set(c), code);
          await page.waitForFunction((c) => document.documentElement.lang === c, code);
          await settled(page);
          // The page marks the German note's status code ("Status 404") once
          // the bar is drawn, splitting its text: the next language must
          // word it all the same.
          if (code === 'de')
            await page.waitForFunction(() => document.querySelector('#st-text .kcode'));
          const [screen, bar] = await liveTexts(page);
          live[code] = {
            screen: note.test(screen),
            bar: note.test(bar),
            english: englishIn(screen + bar)
          };
          if (process.env.ZELTO_UI_SHOTS)
            await shootSizes(
                page, `sitemap-note-${code}`,
                [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]]);
        }
        site.release();
        await page.waitForFunction(
            () => !window.App.live && (window.App.sites || []).some((s) => (s.crawls || []).length),
            null, {timeout: WAIT_MS});
        const help = {};
        for (const [code, , words] of LANGS) {
          await page.evaluate((c) => window.ZeltoLang.set(c), code);
          await page.waitForFunction((c) => document.documentElement.lang === c, code);
          const text = await sitemapHelp(page);
          help[code] = {words: words.test(text), english: englishIn(text), text};
        }
        assert.deepEqual(
            live, {
              de: {screen: true, bar: true, english: []},
              fr: {screen: true, bar: true, english: []}
            },
            'the live screen and the status bar');
        for (const code of ['de', 'fr']) {
          assert.deepEqual(
              [help[code].words, help[code].english], [true, []], `${code}: ${help[code].text}`);
        }
      } finally {
        shell.stopAll();
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
