// The translator in Debian's Chromium over the recorded demo answers
// (support/i18n-kit.js): a German and a Japanese fixture table (served as
// lang/de.json and lang/ja.json), contexts, placeholders with numbers and
// dates, attributes, switching between languages and back to English, and
// a missing table. Every screen walked in the pseudo-language "xx" is
// i18n-pseudo-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {i18nKit} = require('./support/i18n-kit');

const {skip, ready} = i18nKit(test);

// Draws a small fixture into the grid and gives back what shows.
async function drawn(page) {
  await page.evaluate(() => {
    const grid = document.getElementById('grid');
    grid.innerHTML = '<table><tr><td id="t-cell">Open</td><td id="t-num">1,234</td>' +
        '<td id="t-zip">01234</td><td id="t-pct">12.5%</td></tr></table>' +
        '<button type="button" id="t-btn">Open</button>' +
        '<p id="t-fetched">12 of 1,500 URLs fetched.</p>' +
        '<p id="t-space">  Settings  </p>' +
        '<span id="t-host">Crawl of example.com</span>' +
        '<span id="t-dates">Compared with Mar 3, 2026 to Nov 22, 2026</span>' +
        '<input id="t-attr" placeholder="Language" title="Settings">';
  });
  await settled(page);
  return page.evaluate(() => {
    const t = (id) => document.getElementById(id).textContent;
    const a = document.getElementById('t-attr');
    return {
      cell: t('t-cell'),
      btn: t('t-btn'),
      num: t('t-num'),
      zip: t('t-zip'),
      pct: t('t-pct'),
      fetched: t('t-fetched'),
      space: t('t-space'),
      host: t('t-host'),
      dates: t('t-dates'),
      placeholder: a.placeholder,
      title: a.title,
    };
  });
}

test('German: contexts, placeholders, numbers, dates and attributes', {skip}, async () => {
  const {page, problems} = await ready();
  await page.evaluate(() => window.ZeltoLang.set('de'));
  const got = await drawn(page);
  assert.deepEqual(got, {
    cell: 'Offen',
    btn: 'Öffnen',
    num: '1.234',
    zip: '01234',
    pct: '12,5%',
    fetched: '12 von 1.500 URLs abgerufen.',
    space: '  Einstellungen  ',
    host: 'Crawl von example.com',
    dates: 'Verglichen: 3. März 2026 bis 22. November 2026',
    placeholder: 'Sprache',
    title: 'Einstellungen',
  });
  // A script writing an attribute in English again gets it translated again.
  await page.evaluate(() => document.getElementById('t-attr').setAttribute('title', 'Settings'));
  await settled(page);
  assert.equal(await page.getAttribute('#t-attr', 'title'), 'Einstellungen');
  assert.deepEqual(
      await page.evaluate(
          () => [localStorage.getItem('zelto-lang'), document.documentElement.lang]),
      ['de', 'de']);
  assert.equal(await page.evaluate(() => window.ZeltoLang.tr('Open')), 'Offen');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'Japanese puts the total first; switching from German leaves no German text', {skip},
    async () => {
      const {page, problems} = await ready();
      await page.evaluate(() => window.ZeltoLang.set('de'));
      await drawn(page);
      await page.evaluate(() => window.ZeltoLang.set('ja'));
      await settled(page);
      const got = await page.evaluate(() => ({
                                        fetched: document.getElementById('t-fetched').textContent,
                                        cell: document.getElementById('t-cell').textContent,
                                        btn: document.getElementById('t-btn').textContent,
                                        space: document.getElementById('t-space').textContent,
                                        host: document.getElementById('t-host').textContent,
                                        title: document.getElementById('t-attr').title,
                                      }));
      assert.deepEqual(got, {
        fetched: '1,500 件中 12 件の URL を取得しました。',
        cell: '開く',
        btn: '開く',
        space: '  設定  ',
        // No Japanese entry: back to English, not left in German.
        host: 'Crawl of example.com',
        title: '設定',
      });
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'English reloads a translated page only; English alone localises numbers only', {skip},
    async () => {
      const {page, problems} = await ready();
      assert.deepEqual(
          await page.evaluate(
              () =>
                  [window.ZeltoLang.tr('1234'), window.ZeltoLang.tr('Open'),
                   window.ZeltoLang.tr('  ')]),
          ['1,234', null, null]);
      await page.evaluate(() => {
        window.__kept = 1;
      });
      await page.evaluate(() => window.ZeltoLang.set('en'));
      assert.equal(
          await page.evaluate(() => window.__kept), 1, 'an untranslated page does not reload');
      await page.evaluate(() => window.ZeltoLang.set('de'));
      await Promise.all(
          [page.waitForNavigation(), page.evaluate(() => window.ZeltoLang.set('en'))]);
      await page.waitForFunction(() => window.ZeltoLang);
      assert.deepEqual(
          await page.evaluate(
              () => [window.__kept, window.ZeltoLang.get(), localStorage.getItem('zelto-lang')]),
          [undefined, 'en', 'en']);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a language whose table is missing leaves the page in English and tries again next start',
    {skip}, async () => {
      const {page, problems} = await ready();
      const err =
          await page.evaluate(() => window.ZeltoLang.set('fr').then(() => '', (e) => e.message));
      assert.match(err, /lang\/fr\.json answered 404/);
      assert.equal((await drawn(page)).cell, 'Open');
      assert.deepEqual(
          await page.evaluate(
              () =>
                  [localStorage.getItem('zelto-lang'), document.documentElement.lang,
                   window.ZeltoLang.get()]),
          ['fr', 'fr', 'en']);
      assert.deepEqual(problems, []);
      await page.close();
    });
