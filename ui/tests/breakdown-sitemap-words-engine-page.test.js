// A loopback site crawled in Debian's Chromium over the real engine host,
// the window in German and in French: the live screen's URL Breakdown (the
// images' advice with the images shown from other hosts and the copies
// under page folders, a page URL that is a file) and the notes on the XML
// sitemaps that could not be read (an HTML page, no response, no sitemap,
// one read up to a fault) are read in the window's language, each sentence
// whole with its values; a crawled page title stays as the site wrote it.
// Every reason the sitemap reader writes is read the same way.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, html, PNG} = require('./support/loopback-window');
const {shootSizes} = require('./support/shots');
const {settled} = require('./support/settle');

const PAGES = 5;
const LISTED = 30;
const CRAWL_RPS = 4;
// The title of the page a sitemap's address answers with.
const MAP_TITLE = 'Plan du site';
const SIZES = [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]];

// The sitemaps robots.txt names, and what each note must say.
const SITEMAPS = ['sitemap.xml', 'page.xml', 'dead.xml', 'words.xml', 'cut.xml'];

// [language, the breakdown's sentences, the sitemap notes].
const LANGS = [
  [
    'de',
    [
      /Nach den Seiten abgerufen\. Überspringen lässt jede Seite gecrawlt und geprüft;/,
      /Die Seiten zeigen außerdem \d+ Bild(?:er)? von anderen Hosts: aufgeführt, nicht gecrawlt\./,
      /1 ist eine Datei, keine Seite/
    ],
    [
      /konnte nicht gelesen werden \(eine HTML-Seite mit dem Titel “Plan du site” \(text\/html[^)]*, [\d.]+ Byte\) statt einer Sitemap, 3 Versuche\)/,
      /konnte nicht gelesen werden \(keine Antwort \(die Verbindung ist fehlgeschlagen\) nach 3 Versuchen\)/,
      /konnte nicht gelesen werden \(keine Sitemap: weder XML noch ein Feed noch eine URL pro Zeile\)/,
      /ließ sich nur bis zu einem Fehler lesen \(kein wohlgeformtes XML: .+\): Ihre ersten \d+ Einträge wurden gelesen/
    ]
  ],
  [
    'fr',
    [
      /Récupérées après les pages\. Les ignorer laisse chaque page crawlée et vérifiée ;/,
      /Les pages affichent aussi \d+ images? d'autres hôtes : listées?, non crawlées?\./,
      /1 est un fichier, pas une page/
    ],
    [
      /n'a pas pu être lu \(une page HTML intitulée “Plan du site” \(text\/html[^)]*, [\d  ]+ octets\) au lieu d'un sitemap, 3 essais\)/,
      /n'a pas pu être lu \(pas de réponse \(la connexion a échoué\) après 3 essais\)/,
      /n'a pas pu être lu \(pas un sitemap : ni XML, ni flux, ni une URL par ligne\)/,
      /n'a pu être lu que jusqu'à une erreur \(XML mal formé : .+\) : ses \d+ premières entrées ont été lues/
    ]
  ],
];
const ENGLISH = [
  /Fetched after the pages/, /Skipping them/, /from other hosts/, /is a file, not a page/,
  /of them (is|are)/, /per page, on/, /could not be read/, /could be read only/, /an HTML page/,
  /no response/, /instead of a sitemap/, /not a sitemap/, /\btries\b/, /entries were read/
];

// Each reason the sitemap reader writes, as the engine writes the note.
const SITE = 'http://127.0.0.1:8000/';
const unread = (why) => `The XML sitemap ${SITE}m.xml could not be read (${
    why}); the pages it lists are not in the crawl.`;
const ENGINE_NOTES = [
  unread('status 404'),
  unread('status 503 after 3 tries'),
  unread('status 503 after 1 try'),
  unread('disallowed by robots.txt for ZeltoBot, not fetched'),
  unread('not on the crawled site, not fetched'),
  unread('no response: the domain does not resolve after 3 tries'),
  unread('no response: no response before the timeout after 1 try'),
  unread('no response before the timeout after 3 tries'),
  unread('no response (the connection failed) after 1 try'),
  unread('no response: the TLS connection failed after 3 tries'),
  unread('not a readable gzip file: the data ends too early'),
  unread(
      'an HTML page titled \u201cHome\u201d (text/html, 5,120 bytes) instead of a sitemap, 1 tries'),
  unread('an HTML page (no content type, 80 bytes) instead of a sitemap, 3 tries'),
  unread('an HTML page (no content type, 80 bytes) instead of a sitemap, 1 try'),
  unread('not a sitemap (neither XML, a feed nor one URL per line)'),
  unread('not a sitemap (an XML file whose root is <html>)'),
  unread('not well-formed XML: its elements nest deeper than 256 levels'),
  `The XML sitemap ${SITE}m.xml could be read only up to a fault (not well-formed XML: ` +
      'the document is not well-formed): its first entry was read, and what it lists after the ' +
      'fault is not in the crawl.',
  `The sitemap ${SITE}big.xml is larger than 52,428,800 bytes; only the addresses within its ` +
      'first 52,428,800 bytes were read.',
  `The sitemap index ${SITE}index.xml lists 60,000 sitemaps; only the first 50,000 were read.`,
  `The sitemap ${SITE}m.xml lists 60,000 addresses; only the first 50,000 were read.`,
];

// A urlset of the addresses, its end left off when `cut`.
function urlset(locs, cut) {
  return '<?xml version="1.0" encoding="UTF-8"?>' +
      '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">' +
      locs.map((l) => `<url><loc>${l}</loc></url>`).join('') + (cut ? '<url><lo' : '</urlset>');
}

// The site: a home page linking its pages and a report that is a PDF; each
// page shows an image of its own, one from another host and a logo named
// by a relative path. The last page the sitemap lists is answered only once
// the test has read the window, so the crawl runs until then.
function route(req, res) {
  const base = site.url();
  const [url] = req.url.split('?');
  const send = (status, type, body) => {
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  };
  const page = (title, body) => send(200, 'text/html; charset=utf-8', html(title, body));
  if (url === `/s/${LISTED}/`) {
    site.released.then(() => page('Held page', ''));
    return;
  }
  if (url === '/robots.txt') {
    return send(
        200, 'text/plain',
        `User-agent: *\nAllow: /\n${SITEMAPS.map((s) => `Sitemap: ${base}${s}\n`).join('')}`);
  }
  if (url === '/sitemap.xml') {
    return send(
        200, 'application/xml',
        urlset(Array.from({length: LISTED}, (_, i) => `${base}s/${i + 1}/`)));
  }
  if (url === '/page.xml') return page(MAP_TITLE, '<p>Our pages.</p>');
  if (url === '/dead.xml') return req.socket.destroy();
  if (url === '/words.xml') return send(200, 'text/plain', 'no addresses here\n');
  // Two entries, then the file breaks off inside the third.
  if (url === '/cut.xml')
    return send(200, 'application/xml', urlset([`${base}s/1/`, `${base}s/2/`], true));
  if (url === '/report') return send(200, 'application/pdf', '%PDF-1.4\n%%EOF\n');
  if (url.endsWith('.png')) return send(200, 'image/png', PNG);
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return page('Home', `${links.join(' ')} <a href="/report">Report</a>`);
  }
  const m = /^\/[ps]\/(\d+)\/$/.exec(url);
  if (m) {
    return page(
        `Page ${m[1]}`,
        `<a href="/">Home</a> <img src="/img/${m[1]}.png" alt="Own">` +
            '<img src="http://localhost:9/cdn/a.png" alt="Elsewhere">' +
            '<img src="-/media/logo.png" alt="Logo">');
  }
  return send(404, 'text/html; charset=utf-8', html('Not found', ''));
}

const site = loopbackWindow(test, 'breakdown-words', route, {
  env: {
    // The held page waits for the test, not for the crawler's own limit.
    ZELTO_FETCH_TIMEOUT: '600',
    // The URL account every second.
    ZELTO_GROW_SECS: '1',
  }
});
let page;
let problems;

const englishIn = (text) => ENGLISH.filter((re) => re.test(text)).map(String);
const missed = (res, text) => res.filter((re) => !re.test(text)).map(String);

async function chooseLanguage(code) {
  await page.evaluate((c) => window.ZeltoLang.set(c), code);
  await page.waitForFunction((c) => document.documentElement.lang === c, code);
  await settled(page);
}

// The crawl of the site, running on its live screen in German.
async function startCrawl() {
  ({page, problems} = await site.open({size: SIZES[0][1]}));
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoQueue);
  await chooseLanguage('de');
  await crawlFromQueue(page, site.url(), CRAWL_RPS);
}

test(
    'the URL Breakdown reads whole in German and French', {skip: site.skip, timeout: 200000},
    async () => {
      await startCrawl();
      await page.waitForFunction(() => {
        const acct = (window.App.live && window.App.live.acct) || {};
        const pages = (acct.rows || []).find((r) => r.b === 'pages') || {};
        return (pages.out || {}).file > 0 && (acct.offsite || {}).images > 0 &&
            document.querySelector('#vl-acct .var[data-key="images"] .vam');
      }, null, {timeout: WAIT_MS});
      const seen = {};
      for (const [code, sentences] of LANGS) {
        await chooseLanguage(code);
        const text = await page.evaluate(
            () => ['images', 'pages']
                      .map(
                          (k) => document.querySelector(`#vl-acct .var[data-key="${k}"]`).innerText)
                      .join('\n'));
        seen[code] = {missed: missed(sentences, text), english: englishIn(text), text};
        if (process.env.ZELTO_UI_SHOTS) {
          await page.locator('#vl-acct .var[data-key="images"]').scrollIntoViewIfNeeded();
          await shootSizes(page, `breakdown-${code}`, SIZES);
        }
      }
      for (const [code] of LANGS)
        assert.deepEqual([seen[code].missed, seen[code].english], [[], []], seen[code].text);
      assert.deepEqual(problems, []);
    });

test(
    'the notes on the XML sitemaps read whole in German and French, every reason the reader writes',
    {skip: site.skip, timeout: 200000}, async () => {
      await page.waitForFunction(
          (n) => window.App.live &&
              window.App.live.notes.filter((x) => x.kind === 'sitemap').length >= n,
          SITEMAPS.length - 1, {timeout: WAIT_MS});
      const seen = {};
      for (const [code, , notes] of LANGS) {
        await chooseLanguage(code);
        const [screen, bar] = await page.evaluate(
            () =>
                [document.querySelector('#studio .livescreen').innerText,
                 document.getElementById('st-text').innerText]);
        // The reader's every reason, worded by the page and translated.
        const read = await page.evaluate(
            (list) => list.map((t) => window.ZeltoLang.tr(window.ZeltoSitemapNotes.words(t)) || t),
            ENGINE_NOTES);
        seen[code] = {
          missed: missed(notes, screen),
          english: englishIn(screen + bar),
          left: read.filter((t) => englishIn(t).length),
          title: screen.includes(`\u201c${MAP_TITLE}\u201d`),
          screen
        };
        if (process.env.ZELTO_UI_SHOTS) {
          await page.locator('#studio .livescreen').evaluate((el) => el.scrollIntoView());
          await shootSizes(page, `sitemap-notes-${code}`, SIZES);
        }
      }
      site.release();
      for (const [code] of LANGS) {
        const s = seen[code];
        assert.deepEqual([s.missed, s.english, s.left, s.title], [[], [], [], true], s.screen);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
