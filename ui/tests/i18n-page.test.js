// The translator in Debian's Chromium over the recorded demo answers: a
// German and a Japanese fixture table (served as lang/de.json and
// lang/ja.json), contexts, placeholders with numbers and dates, attributes,
// switching between languages and back to English, a missing table, and
// every screen walked in the pseudo-language "xx".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {SCREENS, SETTINGS, engineBehind, showScreen} = require('./support/screens');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const TABLES = path.join(__dirname, 'fixtures', 'lang');

const browser = browserForTests(test);
const engine = engineBehind(test, browser.skip);
const demoRun = (fx) => fx.answers.sites[0].crawls[0].run;
const {skip} = engine;

// The engine's answer to `alerts get` on a computer without alerts.
const ALERTS = {
  login: false,
  menubar: false,
  dock: true,
  pending: 'Not available yet: the alert list comes with site alerts.',
};

async function ready(storage) {
  const fx = loadFixture(DEMO);
  fx.answers.store.$of.alerts = ALERTS;
  const opened = await browser.page(...engine.page(fx));
  const {page} = opened;
  // The fixture tables stand in for the shipped ones; a language without a
  // fixture has no table.
  await page.route(/\/lang\/(checks-)?[a-z]{2}\.json$/, (route) => {
    const name = path.basename(new URL(route.request().url()).pathname);
    const file = path.join(TABLES, name);
    if (fs.existsSync(file))
      route.fulfill({contentType: 'application/json', body: fs.readFileSync(file)});
    else if (/xx\.json$/.test(name))
      route.continue();
    else
      route.fulfill({status: 404, body: 'not found'});
  });
  await page.evaluate((s) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
  }, storage);
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoLang);
  return opened;
}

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

// Data the walk leaves as it is: numbers, hosts, URLs, paths, dates, codes.
const DATA = [
  /^[\d\s.,:%+\-–—/·×()#…]+$/, /^https?:\/\//, /^\/\S*$/,
  /^(?:[a-z0-9-]+\.)+[a-z]{2,}(:\d+)?$/i, /^\d+(\.\d+)?\s?(ms|s|KB|MB|GB|px|min)$/,
  /^[A-Z]{1,3}-\d{3}$/, /^v\d/, /\d{4}/, /^[⌘⇧⌥↗›‹×☰✓!?i+−⋯⬓]$/, /^\d{3}$/,
  /127\.0\.0\.1/, /^[^\s@]+@[^\s@]+$/,
  /^(macOS|kDrive)$/,  // a system's and a product's own names
  /^[A-Z][a-z]{2} \d{1,2}(, \d{1,2}:\d{2}( [AP]M)?)?$/,
  /^\d{1,2}:\d{2}( [AP]M)?$/,  // a time of day
  // The pseudo-language has no calendar of its own: the browser names its
  // days in English, as it names them in each shipped language its own way.
  /^(Sun|Mon|Tue|Wed|Thu|Fri|Sat)$/,
  /^\d[\d.,]* ?(B|KB|MB|GB)$/,     // sizes
  /^[a-z]+\/[a-z0-9.+-]+(;.*)?$/,  // content types
  /^\d{3} [A-Z][A-Za-z ]+$/,       // status lines, "404 Not Found"
  /^[1-5]xx$/,                     // status classes
  /^[A-Z]{2,4}-\d{3}[A-Z]?$/,      // check ids
  /^H[1-6]$/,                      // an HTML heading's name
];

// Products named inside a translated sentence keep their own names.
const PRODUCTS = ['Google Search Console', 'Google Analytics'];

// What the demo crawl itself holds: its pages' texts (titles, descriptions,
// H1s, robots values, kinds) are shown as they are in every language, and
// so is what each check read, which the engine words as it runs the check.
function crawlTexts(fx) {
  const data = fx.answers.crawl_data.$of[demoRun(fx)];
  const held = new Set();
  const keep = (v) => {
    if (typeof v === 'string' && v.trim()) held.add(v.replace(/\s+/g, ' ').trim());
  };
  for (const page of data.pages) Object.values(page).forEach(keep);
  for (const check of data.checks) keep(check.needs);
  return [...held];
}

async function untranslated(page, held = []) {
  return page.evaluate(({data, held}) => {
    const res = data.map((d) => new RegExp(d.source, d.flags));
    const kept = new Set(held);
    const lower = held.map((h) => h.toLowerCase());
    const STAND_IN = /no fixture for /;  // the test's stand-in answering a command it was not given
    const out = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const t = n.nodeValue.replace(/\s+/g, ' ').trim();
      const el = n.parentElement;
      if (!t || !el || el.closest('script,style,[hidden],svg,code,kbd,[translate="no"]')) continue;
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height || getComputedStyle(el).visibility === 'hidden') continue;
      if (STAND_IN.test(t)) continue;
      if (t.includes('[')) {
        // Translated; English left inside came in through a placeholder
        // and is data, or a text drawn apart from the sentence it joins.
        const words = t.match(/[A-Za-z]{2,}(?: [A-Za-z,']{2,}){2,}/g) || [];
        const english = words.filter((w) => !lower.some((h) => h.includes(w.toLowerCase())));
        if (english.length) out.push(t);
        continue;
      }
      if (kept.has(t) || res.some((r) => r.test(t))) continue;
      out.push(t);
    }
    return [...new Set(out)];
  }, {data: DATA.map((r) => ({source: r.source, flags: r.flags})), held});
}

test('the walks visit every screen the navigation and Settings list', {skip}, async () => {
  const {page, problems} = await ready();
  const listed = await page.evaluate(() => ({
                                       navigation: window.ZeltoShell.SECTIONS.map((s) => s[0]),
                                       settings: window.ZeltoSettings.SECTIONS,
                                     }));
  const walked = new Set(Object.keys(SCREENS));
  const sections = new Set(Object.values(SETTINGS));
  assert.deepEqual(listed.navigation.filter((k) => !walked.has(k)), [], 'navigation not walked');
  assert.deepEqual(listed.settings.filter((n) => !sections.has(n)), [], 'Settings not walked');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'walked in the pseudo-language, the screens show no English left but data', {skip},
    async () => {
      const {page, problems} = await ready({'zelto-dev-lang': 'xx'});
      await page.waitForFunction(() => window.ZeltoLang.get() === 'xx');
      const fx = loadFixture(DEMO);
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
      }, demoRun(fx));
      // The engine's own answers are drawn as it words them.
      const held = [...crawlTexts(fx), ALERTS.pending, ...PRODUCTS];
      const screens = Object.assign({}, SCREENS, {
        appearanceSheet: () => window.ZeltoDesign.open(),
        wizard: () => window.ZeltoWizard.open(),
        flagOpen: () => {
          window.ZeltoShell.go('issues');
          document.querySelector('#grid tr[data-check] td').click();
        },
        notRunOpen: () => {
          window.ZeltoShell.go('indexability');
          document.querySelector('#grid .ccheck.cant').click();
        },
      });
      const left = {};
      for (const [name, show] of Object.entries(screens)) {
        await showScreen(page, show);
        const rest = await untranslated(page, [...held, ...engine.said()]);
        if (rest.length) left[name] = rest;
        await page.evaluate(() => {
          window.ZeltoSettings.close();
          window.ZeltoDesign.close();
          window.ZeltoWizard.close();
        });
      }
      // Every step of the wizard for the demo site.
      await page.evaluate((host) => window.ZeltoWizard.open({host}), fx.answers.sites[0].host);
      for (let n = 0; n < 12; n++) {
        await settled(page);
        const step = await page.evaluate(() => window.ZeltoWizard.state().step);
        const rest = await untranslated(page, [...held, ...engine.said()]);
        if (rest.length) left[`wizard:${step}`] = rest;
        const more = await page.evaluate(() => {
          const main = document.getElementById('wz-main');
          if (window.ZeltoWizard.state().step === 'summary' || !main || main.disabled) return false;
          main.click();
          return true;
        });
        if (!more) break;
      }
      assert.deepEqual(left, {});
      assert.deepEqual(problems, []);
      await page.close();
    });
