// Sentences that carry values, in German and French, in Debian's Chromium
// with the shipped tables over the recorded demo answers
// (support/words-kit.js): each is drawn whole in the language, its numbers
// and sizes written the language's way. The real engine host answers what
// the recorded answers lack.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {AT_960, shootSizes} = require('./support/shots');
const {wordsKit} = require('./support/words-kit');

const {skip, inGerman} = wordsKit(test);

// ---- The live screen's disk warning, with the size the crawl stops at --------

// The disk as the engine reads it: 2.5 GB stored, 5.4 GB free, stopping at 3 GB.
const DISK = {
  used: 2.5e9,
  est: 0,
  free: 5.4e9,
  stop: 3e9
};
// [language, the disk line with its warning].
const DISK_WORDS = [
  [
    'de',
    'Festplatte: 2,5 GB gespeichert · 5,4 GB frei Die Festplatte wird voll. Der Crawl stoppt ' +
        'sicher, wenn noch 3 GB übrig sind, und behält alles Abgerufene; „Fortsetzen“ setzt ' +
        'ihn fort, sobald Platz frei ist.'
  ],
  [
    'fr',
    'Disque : 2,5 Go stockés · 5,4 Go libres Le disque se remplit. Le crawl s\'arrête ' +
        'proprement quand il reste 3 Go, et conserve tout ce qu\'il a récupéré ; « Reprendre » ' +
        'le poursuit une fois de l\'espace libéré.'
  ],
];

test('the disk warning is drawn whole in German and French', {skip}, async () => {
  for (const [lang, disk] of DISK_WORDS) {
    const {page, problems} = await inGerman(lang);
    await page.evaluate((d) => {
      const box = document.createElement('div');
      box.id = 'disk-under-test';
      box.append(window.ZeltoGrow.diskHtml({disk: d}));
      document.querySelector('main').prepend(box);
    }, DISK);
    await settled(page);
    const text = await page.textContent('#disk-under-test');
    assert.equal(text.replace(/\s+/g, ' ').trim(), disk, lang);
    await shootSizes(page, `values-disk-${lang}`, AT_960, '#disk-under-test');
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// ---- A sitemap that got no response, as the engine writes it now and as ----
// ---- crawls stored before wrote it (the reason said twice) -----------------

const MAP = 'http://127.0.0.1:8000/m.xml';
const unread = (why) =>
    `The XML sitemap ${MAP} could not be read (${why}); the pages it lists are not in the crawl.`;
const REASONS = [
  'no response (the connection failed) after 3 tries',
  'no response: no response (the connection failed) after 3 tries',
  'no response before the timeout after 1 try',
  'no response: no response before the timeout after 1 try',
  'status 503 after 1 try',
];
// [language, the notes by REASONS].
const NOTE_WORDS = [
  [
    'de',
    [
      '(keine Antwort (die Verbindung ist fehlgeschlagen) nach 3 Versuchen)',
      '(keine Antwort (die Verbindung ist fehlgeschlagen) nach 3 Versuchen)',
      '(keine Antwort vor Ablauf der Zeit nach 1 Versuch)',
      '(keine Antwort vor Ablauf der Zeit nach 1 Versuch)',
      '(Status 503 nach 1 Versuch)',
    ]
        .map(
            (why) => `Die XML-Sitemap ${MAP} konnte nicht gelesen werden ${
                why}; die Seiten, die sie listet, sind nicht im Crawl.`)
  ],
  [
    'fr',
    [
      '(pas de réponse (la connexion a échoué) après 3 essais)',
      '(pas de réponse (la connexion a échoué) après 3 essais)',
      '(pas de réponse avant le délai après 1 essai)',
      '(pas de réponse avant le délai après 1 essai)',
      '(statut 503 après 1 essai)',
    ]
        .map(
            (why) => `Le sitemap XML ${MAP} n'a pas pu être lu ${
                why} ; les pages qu'il liste ne sont pas dans le crawl.`)
  ],
];

test(
    'a sitemap with no response is told once in German and French, old notes too', {skip},
    async () => {
      for (const [lang, notes] of NOTE_WORDS) {
        const {page, problems} = await inGerman(lang);
        const read = await page.evaluate(
            (list) => list.map((t) => window.ZeltoLang.tr(window.ZeltoSitemapNotes.words(t)) || t),
            REASONS.map(unread));
        assert.deepEqual(read, notes, lang);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

// ---- The title of a re-fetch, for each kind of URLs and each number ---------

const NBSP = '\u202f';
// The re-fetch job as the engine host ends it.
const REFETCH_JOB = {
  lines: ['STEP 1/2 Re-fetching', 'STEP 2/2 Checks'],
  early: 0,
  ok: true,
  result: {ok: true, refetched: 1},
  error: null,
};
// [language, the titles as [kind, number, title] with {host} for the
// crawl's host].
const TITLE_WORDS = [
  [
    'de',
    [
      ['failed', 1, '1 fehlgeschlagene URL von {host} wird erneut abgerufen'],
      ['failed', 1200, '1.200 fehlgeschlagene URLs von {host} werden erneut abgerufen'],
      ['5xx', 1, '1 5xx-URL von {host} wird erneut abgerufen'],
      ['5xx', 3, '3 5xx-URLs von {host} werden erneut abgerufen'],
      ['4xx', 1, '1 4xx-URL von {host} wird erneut abgerufen'],
      ['4xx', 12, '12 4xx-URLs von {host} werden erneut abgerufen'],
    ]
  ],
  [
    'fr',
    [
      ['failed', 1, 'Nouvelle récupération d\'1 URL en échec de {host}'],
      ['failed', 1200, `Nouvelle récupération de 1${NBSP}200 URL en échec de {host}`],
      ['5xx', 1, 'Nouvelle récupération d\'1 URL 5xx de {host}'],
      ['5xx', 3, 'Nouvelle récupération de 3 URL 5xx de {host}'],
      ['4xx', 1, 'Nouvelle récupération d\'1 URL 4xx de {host}'],
      ['4xx', 12, 'Nouvelle récupération de 12 URL 4xx de {host}'],
    ]
  ],
];

// Pages of the open crawl that a re-fetch of `kind` counts `n` of.
function pagesFor(kind, n) {
  const status = {failed: 0, '5xx': 503, '4xx': 404}[kind];
  return Array.from({length: n}, (_, i) => ({url: `https://a.example/${i}`, status}));
}

// The title the job panel draws as a re-fetch starts, the crawl's pages
// standing in for each kind and number.
test(
    'a re-fetch\'s title is one sentence for each kind, in German and French', {skip}, async () => {
      for (const [lang, titles] of TITLE_WORDS) {
        const {page, problems} = await inGerman(lang, (fx) => {
          fx.jobs.refetch = REFETCH_JOB;
        });
        const host = await page.evaluate(() => window.K.siteAddress(window.crawlMeta().host));
        const seen = [];
        for (const [kind, n] of titles) {
          await page.waitForFunction(() => !window.App.busy);
          const title = await page.evaluate(([k, pages]) => {
            window.App.data.pages = pages;
            window.ZeltoApp.refetch(k);
            return document.querySelector('#job .jtitle').textContent;
          }, [kind, pagesFor(kind, n)]);
          seen.push([kind, n, title.replace(host, '{host}')]);
        }
        assert.deepEqual(seen, titles, lang);
        await page.waitForFunction(() => !window.App.busy);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });
