// The walk of each shipped language in Debian's Chromium over the recorded
// demo answers, with the real tables of ui/i18n/lang: every screen of the
// demo crawl shows no text left in English that its table translates, no
// button, tab, menu item, heading or column head overflows its box, wide
// and narrow, and a translation that puts {2} before {1} is drawn in that
// order. With ZELTO_UI_SHOTS set to a folder, the Overview, All Flags and
// the wizard are kept there in each language. The i18n-shipped-page-N
// test files each walk a share of the languages wide, with the order test;
// the i18n-shipped-narrow-page-N files walk the same shares narrow.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, MISSING} = require('./browser');
const {loadFixture} = require('./fixtures');
const {shoot} = require('./shots');
const {SCREENS, engineBehind, showScreen} = require('./screens');
const {settled} = require('./settle');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
const LANG = path.join(__dirname, '..', '..', 'i18n', 'lang');

const ALERTS = {
  login: false,
  menubar: false,
  dock: true,
  pending: 'Not available yet: the alert list comes with site alerts.',
};

// The screens walked: the language walk's, and the wizard.
const WALKED = Object.assign({}, SCREENS, {wizard: () => window.ZeltoWizard.open()});
const SHOWN = {
  overview: 'overview',
  issues: 'all-flags',
  wizard: 'wizard'
};
// The languages whose texts run longest: if theirs fit, the others' do.
const LONGEST = ['de', 'ru'];
const WIDTHS = {
  wide: {width: 1440, height: 920},
  narrow: {width: 960, height: 800}
};
// The boxes whose text must fit: controls and heads, not running text or
// table cells, which wrap or end in an ellipsis by design.
const BOXES = 'button, .btn, [role="tab"], [role="menuitem"], label, h1, h2, h3, thead th';

function shipped() {
  const src = fs.readFileSync(path.join(__dirname, '..', '..', 'i18n', 'i18n.js'), 'utf8');
  return JSON.parse(/const SHIPPED = (\[[^\]]*\]);/.exec(src)[1].replace(/'/g, '"'))
      .filter((c) => c !== 'en');
}


// The texts a language's tables write, whitespace collapsed: a text that is
// one of them is a translation, even when it also reads as an English
// source with placeholders ("Open {name}").
function written(code) {
  const out = new Set();
  for (const name of [`${code}.json`, `checks-${code}.json`]) {
    const table = JSON.parse(fs.readFileSync(path.join(LANG, name), 'utf8'));
    for (const t of Object.values(table)) out.add(String(t).replace(/\s+/g, ' ').trim());
  }
  return [...out];
}

// Visible texts, labels and tips that still show an English source the
// table translates; a time of day in the English 12-hour clock where the
// language's clock has 24 hours; a key written "Ctrl+" where the language
// names it its own way ("Strg+"); a tip on an element the translator skips
// (`translate="no"`); and the skip link naming its screen in English.
async function english(page, translations) {
  return page.evaluate((list) => {
    const translated = new Set(list);
    const out = new Set();
    const number = /^[\d\s.,:%+\-–—/·×()#…]+$/;
    const lang = document.documentElement.lang;
    const hours24 =
        new Intl.DateTimeFormat(lang, {hour: 'numeric'}).resolvedOptions().hour12 === false;
    const clock12 = /\b\d{1,2}:\d{2}[ \u00a0\u202f]?(AM|PM)\b/;
    const ownCtrl = window.ZeltoLang.tr('Ctrl+');
    const wrongKeys = (t) => !!ownCtrl && ownCtrl !== 'Ctrl+' && t.includes('Ctrl+');
    const wrongClock = (t) => hours24 && clock12.test(t);
    // A text drawn with the keys as this language names them ("Strg+[")
    // while its words stayed English: its Mac form ("⌘[") is what the
    // table translates.
    const macKeys = [['Ctrl+Shift+', '⇧⌘'], ['Ctrl+Alt+', '⌥⌘'], ['Ctrl+', '⌘']].map(
        ([keys, mac]) => [window.ZeltoLang.tr(keys) || keys, mac]);
    const macForm = (t) => macKeys.reduce((text, [own, mac]) => text.split(own).join(mac), t);
    const untranslatedKeys = (t) => {
      const mac = macForm(t);
      if (mac === t) return false;
      const tr = window.ZeltoLang.tr(mac);
      return !!tr && tr !== t;
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const t = n.nodeValue.replace(/\s+/g, ' ').trim();
      const el = n.parentElement;
      if (!t || number.test(t) || translated.has(t) || !el ||
          el.closest('script,style,[hidden],code,kbd,[translate="no"]'))
        continue;
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height || getComputedStyle(el).visibility === 'hidden') continue;
      const tr = window.ZeltoLang.tr(t);
      if ((tr && tr !== t) || wrongClock(t)) out.add(t);
    }
    // The labels a screen reader says and the tips a pointer shows, those of
    // an element the translator skips included: it never words them.
    for (const el of document.body.querySelectorAll('[aria-label],[title],[placeholder]')) {
      if (el.closest('script,style,[hidden],code,kbd')) continue;
      const kept = el.closest('[translate="no"]');
      if (kept && kept !== el) continue;
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height) continue;
      for (const attr of ['aria-label', 'title', 'placeholder']) {
        const value = el.getAttribute(attr) || '';
        // What the translator wrote is a translation already.
        if (window.ZeltoLang.sourceAttr(el, attr) !== value) continue;
        const t = value.replace(/\s+/g, ' ').trim();
        if (!t || number.test(t)) continue;
        if (wrongKeys(t) || wrongClock(t) || untranslatedKeys(t)) out.add(`${attr}: ${t}`);
        if (translated.has(t)) continue;
        const tr = window.ZeltoLang.tr(t);
        if (tr && tr !== t) out.add(`${attr}: ${t}`);
      }
    }
    const skipTo = document.querySelector('#kskip .kskip-to');
    const named = skipTo ? skipTo.textContent.replace(/^: /, '').trim() : '';
    const namedTr = named ? window.ZeltoLang.tr(named) : null;
    if (namedTr && namedTr !== named) out.add(`skip link: ${named}`);
    return [...out];
  }, translations);
}

// The "i" marks of tips whose label is not the language's "More about
// {name}": a shorter template ("{name} Import") taking the tip's title
// apart, or the label left in English.
async function strayInfoLabels(page, template) {
  return page.evaluate((t) => {
    const escaped = t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace('\\{name\\}', '.+');
    const whole = new RegExp(`^${escaped}$`);
    return [...document.querySelectorAll('.kinfo[aria-label]')]
        .filter((el) => !el.closest('[hidden]') && el.getBoundingClientRect().width)
        .map((el) => el.getAttribute('aria-label'))
        .filter((label) => !whole.test(label));
  }, template);
}

// Controls and heads whose text runs past their box.
async function overflowing(page) {
  return page.evaluate((sel) => {
    const out = [];
    for (const el of document.querySelectorAll(sel)) {
      if (el.closest('[hidden]')) continue;
      const box = el.getBoundingClientRect();
      if (!box.width || !box.height || !el.textContent.trim()) continue;
      // A label hidden from sight for screen readers has no box to fit.
      if (box.width <= 1 || box.height <= 1) continue;
      const range = document.createRange();
      range.selectNodeContents(el);
      const text = range.getBoundingClientRect();
      const style = getComputedStyle(el);
      const clipped = style.overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 2;
      const spills = text.right > box.right + 2 || text.left < box.left - 2;
      if (clipped || spills) {
        const where = el.closest('[id]');
        out.push(`${el.textContent.replace(/\s+/g, ' ').trim().slice(0, 80)} (${
            el.tagName.toLowerCase()} in #${where ? where.id : 'body'})`);
      }
    }
    if (document.scrollingElement.scrollWidth > window.innerWidth + 1) out.push('(the page)');
    return out;
  }, BOXES);
}

// Lists sized to their label (the tab strip's More list) too narrow for the
// label as the language draws it.
async function cutLists(page) {
  return page.evaluate(() => {
    const out = [];
    const ctx = document.createElement('canvas').getContext('2d');
    for (const el of document.querySelectorAll('select.tabmore')) {
      const opt = el.options[el.selectedIndex];
      if (el.closest('[hidden]') || !opt || !el.getBoundingClientRect().width) continue;
      const style = getComputedStyle(el);
      ctx.font = style.font;
      const need = ctx.measureText(opt.text).width + parseFloat(style.paddingLeft) +
          parseFloat(style.paddingRight) + 20;  // the list's arrow
      if (need > el.clientWidth) out.push(`${opt.text} (select, ${el.clientWidth}px)`);
    }
    return out;
  });
}

async function close(page) {
  await page.evaluate(() => {
    window.ZeltoSettings.close();
    const open = document.querySelector('.kdlg [data-kclose]');
    if (open) open.click();
  });
}

// Registers the walk of every shipped language whose place in the list,
// counted from 0, leaves share when divided by of, at one of the WIDTHS
// ('wide' or 'narrow'): the languages are walked in several test files,
// which run side by side. The wide walk also tests the placeholders' order.
function walkShipped(share, of, width) {
  const size = WIDTHS[width];
  if (!size)
    throw new Error(
        `walkShipped: "${width}" is not one of the widths ${Object.keys(WIDTHS).join(', ')}.`);
  const LANGUAGES = shipped().filter((c, i) => i % of === share);
  // With English alone there is nothing to walk, and no browser is opened.
  const browser =
      browserForTests(test, MISSING || (LANGUAGES.length ? false : 'only English ships'));
  const engine = engineBehind(test, browser.skip);
  const {skip} = engine;

  async function ready(code) {
    const fx = loadFixture(DEMO);
    fx.answers.store.$of.alerts = ALERTS;
    const opened = await browser.page(...engine.page(fx));
    const {page} = opened;
    await page.evaluate((c) => {
      localStorage.clear();
      localStorage.setItem('zelto-lang', c);
    }, code);
    await page.reload();
    await page.waitForFunction(
        (c) => window.App && window.App.loaded && window.ZeltoLang &&
            window.ZeltoLang.get() === c &&
            (c === 'en' || document.body.hasAttribute('data-translated')),
        code);
    await page.evaluate(async (run) => {
      await window.loadCrawl(run);
    }, fx.answers.sites[0].crawls[0].run);
    return opened;
  }

  for (const code of LANGUAGES) {
    const walk = `${code}, ${width}`;
    test(
        `${walk}: the screens show no English their table translates, and nothing overflows`,
        {skip}, async () => {
          const {page, problems} = await ready(code);
          const translations = written(code);
          const table = JSON.parse(fs.readFileSync(path.join(LANG, `${code}.json`), 'utf8'));
          const left = {};
          const over = {};
          await page.setViewportSize(size);
          for (const [name, how] of Object.entries(WALKED)) {
            await showScreen(page, how);
            const rest = [
              ...await english(page, translations),
              ...await strayInfoLabels(page, table['More about {name}'])
            ];
            if (rest.length) left[`${name} ${width}`] = rest;
            const past = [
              ...(LONGEST.includes(code) ? await overflowing(page) : []), ...await cutLists(page)
            ];
            if (past.length) over[`${name} ${width}`] = past;
            if (width === 'wide' && SHOWN[name]) await shoot(page, `lang-${code}-${SHOWN[name]}`);
            await close(page);
          }
          assert.deepEqual(left, {}, 'English left on screen');
          assert.deepEqual(over, {}, 'text past its box');
          assert.deepEqual(problems, []);
          await page.close();
        });

    // The placeholders' order is the same at any width: tested with the wide walk.
    if (width !== 'wide') continue;
    test(
        `${code}: chosen while the window shows English, what it drew is worded in it`, {skip},
        async () => {
          const {page, problems} = await ready('en');
          await page.setViewportSize(size);
          // The Back button's tip, the frame's tips and the Overview's
          // start time were drawn in English, with this computer's key names.
          for (const screen of ['home', 'property', 'overview']) await showScreen(page, screen);
          await page.evaluate((c) => window.ZeltoLang.set(c), code);
          await page.waitForFunction((c) => document.documentElement.lang === c, code);
          await settled(page);
          assert.deepEqual(await english(page, written(code)), [], 'English left on screen');
          assert.deepEqual(problems, []);
          await page.close();
        });
    test(
        `${code}: a translation that puts {2} before {1} is drawn in that order`, {skip},
        async () => {
          const table = JSON.parse(fs.readFileSync(path.join(LANG, `${code}.json`), 'utf8'));
          const entry = Object.entries(table).find(
              ([s, t]) => /^[^{]*\{1\}[^{]*\{2\}[^{]*$/.test(s) && t.indexOf('{2}') >= 0 &&
                  t.indexOf('{2}') < t.indexOf('{1}'));
          if (!entry) return;  // this language keeps the English order throughout
          const [source, translation] = entry;
          const {page, problems} = await ready(code);
          await page.evaluate((s) => {
            const p = document.createElement('p');
            p.id = 't-order';
            p.textContent = s.replace('{1}', '12').replace('{2}', '1500');
            document.getElementById('grid').append(p);
          }, source);
          // The translator redraws the new text; once the page has settled.
          await settled(page);
          const got = await page.textContent('#t-order');
          const want = await page.evaluate(
              ([t, c]) =>
                  t.replace('{1}', (12).toLocaleString(c)).replace('{2}', (1500).toLocaleString(c)),
              [translation, await page.evaluate(() => document.documentElement.lang)]);
          assert.equal(got, want, source);
          assert.ok(got.indexOf('1') > got.search(/1\D?500/) || got.indexOf('12') > 0);
          assert.deepEqual(problems, []);
          await page.close();
        });
  }
}

module.exports = {walkShipped};
