// Every screen walked in the pseudo-language "xx" in Debian's Chromium over
// the recorded demo answers (support/i18n-kit.js): the walks visit every
// screen the navigation and Settings list, and none shows English left but
// the crawl's own data. The translator's fixture tables, placeholders and
// language switches are i18n-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadFixture} = require('./support/fixtures');
const {SCREENS, SETTINGS, showScreen} = require('./support/screens');
const {settled} = require('./support/settle');
const {DEMO, ALERTS, demoRun, i18nKit} = require('./support/i18n-kit');

const {browser, engine, skip, ready} = i18nKit(test);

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
    const ATTRS = ['aria-label', 'title', 'placeholder'];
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
    // The labels a screen reader says and the tips a pointer shows, of
    // every element drawn, those of an element the translator skips
    // (`translate="no"`) included: it never words them. A shortcut's
    // bracket ("Ctrl+[") is no mark of the pseudo-language.
    const KEY_BRACKET = /(⌘|Ctrl\+)\[/g;
    for (const el of document.body.querySelectorAll('[aria-label],[title],[placeholder]')) {
      if (el.closest('script,style,[hidden],svg,code,kbd')) continue;
      const skipped = el.closest('[translate="no"]');
      if (skipped && skipped !== el) continue;
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height) continue;
      for (const attr of ATTRS) {
        const t = (el.getAttribute(attr) || '').replace(/\s+/g, ' ').trim();
        if (!t || STAND_IN.test(t)) continue;
        if (t.replace(KEY_BRACKET, '').includes('[')) {
          // Translated, as a text is: English words left came in as data.
          const words = t.match(/[A-Za-z]{2,}(?: [A-Za-z,']{2,}){2,}/g) || [];
          if (words.some((w) => !lower.some((h) => h.includes(w.toLowerCase()))))
            out.push(`${attr}: ${t}`);
          continue;
        }
        if (kept.has(t) || res.some((r) => r.test(t))) continue;
        out.push(`${attr}: ${t}`);
      }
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

test(
    'chosen while the window shows English, the pseudo-language words what was drawn', {skip},
    async () => {
      const {page, problems} = await ready();
      const fx = loadFixture(DEMO);
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
      }, demoRun(fx));
      // The Back button's tip and the frame's shortcuts were written with
      // this computer's key names while the window was in English.
      for (const screen of ['home', 'property', 'overview']) await showScreen(page, screen);
      await page.evaluate(() => window.ZeltoLang.set('xx'));
      await page.waitForFunction(() => document.documentElement.lang === 'xx');
      await settled(page);
      const held = [...crawlTexts(fx), ALERTS.pending, ...PRODUCTS, ...engine.said()];
      assert.deepEqual(await untranslated(page, held), []);
      assert.deepEqual(problems, []);
      await page.close();
    });
