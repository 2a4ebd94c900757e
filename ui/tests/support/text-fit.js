// The text-fit page tests' shared kit: the recorded demo answers with the
// site's sitemaps, the page opened over them with a crawl loaded, and the
// measures of text that breaks inside a word, spills from its box or runs
// over the next item, run in every look (or half of them) at every width.
// text-fit-page, text-fit-wizard-page and text-fit-wizard-looks-page use
// it.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture, siteInfo} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const WIDTHS = [1440, 1100, 660];
// The halves of the looks, for a check too long to run in all of them
// inside one file's time limit.
const HALVES = {
  first: (looks) => looks.slice(0, Math.ceil(looks.length / 2)),
  second: (looks) => looks.slice(Math.ceil(looks.length / 2)),
};

function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE, {sitemaps: [`${SITE}sitemap.xml`], sitemap_urls: 86});
  return fx;
}


// Words of `root`'s text that a line break cuts in two.
function brokenWords(selector) {
  const out = [];
  for (const cell of document.querySelectorAll(selector)) {
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // A hyphen is a place to break: "x-default" is "x-" and "default".
      const re = /[^\s-]+-?/g;
      for (let m = re.exec(node.data); m; m = re.exec(node.data)) {
        const range = document.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const rects = [...range.getClientRects()];
        const tops = new Set(rects.map((r) => Math.round(r.top)));
        const wide = rects.reduce((sum, r) => sum + r.width, 0);
        // A word longer than its cell may break; any other word may not.
        if (tops.size > 1 && wide < cell.clientWidth) out.push(m[0]);
      }
    }
  }
  return out;
}

// Boxes of `selector` whose content is wider or taller than they are, or
// that reach past `within` (or the window); `arg` is the selector or both.
function spills(arg) {
  const [selector, within] = Array.isArray(arg) ? arg : [arg, null];
  const edge = within ? document.querySelector(within).getBoundingClientRect() :
                        {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
  return [...document.querySelectorAll(selector)]
      .filter((el) => el.getClientRects().length)
      .filter(
          (el) => el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1 ||
              el.getBoundingClientRect().right > edge.right + 1 ||
              el.getBoundingClientRect().left < edge.left - 1)
      .map((el) => el.textContent.trim().slice(0, 40));
}

// Boxes that reach past the window's edges, a scrolling box's own content
// aside.
function outside(selector) {
  return [...document.querySelectorAll(selector)]
      .filter((el) => el.getClientRects().length)
      .filter((el) => {
        const box = el.getBoundingClientRect();
        return box.left < -1 || box.right > window.innerWidth + 1 ||
            box.bottom > window.innerHeight + 1;
      })
      .map((el) => el.textContent.trim().slice(0, 40));
}

// Menu items drawn over the next one.
function overlaps(selector) {
  const items = [...document.querySelectorAll(selector)].filter((el) => el.getClientRects().length);
  const out = [];
  for (let i = 1; i < items.length; i++) {
    if (items[i - 1].getBoundingClientRect().bottom > items[i].getBoundingClientRect().top + 1)
      out.push(items[i - 1].textContent.trim().slice(0, 40));
  }
  return out;
}

// New Crawl's mode and level cards, a chosen answer and the toast, in the
// look and width the page is in: `inEveryLook`'s check.
async function wizardCardsFit(page, where, faults) {
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.waitForSelector('#wz .wzcard');
  for (const t of await page.evaluate(spills, '#wz .wzcard'))
    faults.push(`${where}: Crawl Mode card spills: ${t}`);
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  await page.click('#wz button:has-text("Internal Links Only")');
  const pressed = await page.evaluate(() => {
    const [on, off] = ['Internal Links Only', 'Crawl XML Sitemap URLs'].map(
        (t) => [...document.querySelectorAll('#wz .wzq button')].find(
            (b) => b.textContent.startsWith(t)));
    const look = (b) => [getComputedStyle(b).boxShadow, getComputedStyle(b).borderColor];
    return {
      marks: [on.getAttribute('aria-pressed'), off.getAttribute('aria-pressed')],
      differ: JSON.stringify(look(on)) !== JSON.stringify(look(off))
    };
  });
  if (pressed.marks.join() !== 'true,false' || !pressed.differ)
    faults.push(`${where}: the chosen sitemap answer shows no pressed state`);
  await page.click('#wz-main');
  await page.waitForSelector('#wz .wzcard');
  for (const t of await page.evaluate(spills, '#wz .wzcard'))
    faults.push(`${where}: Level card spills: ${t}`);
  await page.evaluate(() => window.ZeltoWizard.close());

  await page.evaluate(() => window.K.toast('Saved to Downloads: 127.0.0.1_8000-all-urls.csv'));
  const toast = await page.evaluate(() => {
    const t = document.querySelector('#toast .ktoast-t');
    const s = getComputedStyle(t);
    return {
      h: t.getBoundingClientRect().height,
      fg: s.color,
      bg: getComputedStyle(document.getElementById('toast')).backgroundColor
    };
  });
  if (!(toast.h > 0) || toast.fg === toast.bg || /, 0\)$|, 0\.\d+\)$/.test(toast.fg))
    faults.push(`${where}: the toast hides its text (${toast.fg} on ${toast.bg})`);
  for (const t of await page.evaluate(spills, '#toast'))
    faults.push(`${where}: the toast spills: ${t}`);
}

// The page opener of a test file's own browser: `ready` opens the page with
// the demo crawl loaded, `inEveryLook` runs a check in every look (or half
// of them).
function textFitKit(test) {
  const browser = browserForTests(test);

  async function ready() {
    const fx = fixture();
    const opened = await browser.page(fx);
    await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoDesign);
    await opened.page.evaluate(async (run) => {
      window.ZeltoShell.go('urls');
      await window.loadCrawl(run);
    }, fx.answers.sites[0].crawls[0].run);
    const looks = await opened.page.evaluate(() => Object.keys(window.ZeltoThemes.T));
    return Object.assign(opened, {looks});
  }

  // Runs `check(page, where, faults)` in every look at every width, or in
  // one of the HALVES of the looks, then expects no fault and no page error.
  async function inEveryLook(check, half) {
    if (half && !HALVES[half])
      throw new Error(
          `inEveryLook: "${half}" is not one of the halves ${Object.keys(HALVES).join(', ')}.`);
    const {page, problems, looks} = await ready();
    const faults = [];
    for (const theme of half ? HALVES[half](looks) : looks) {
      await page.evaluate((t) => window.ZeltoDesign.set({theme: t, mode: 'light'}), theme);
      for (const width of WIDTHS) {
        await page.setViewportSize({width, height: 900});
        await check(page, `${theme} at ${width} px`, faults);
      }
    }
    assert.deepEqual(faults, []);
    assert.deepEqual(problems, []);
    await page.close();
  }

  return {browser, skip: browser.skip, ready, inEveryLook};
}

// Loads the page again in the language `code`, once its tables are in.
async function reloadIn(page, code) {
  await page.evaluate((c) => localStorage.setItem('zelto-lang', c), code);
  await page.reload();
  await page.waitForFunction(
      (c) => window.App && window.App.loaded && window.ZeltoLang.get() === c &&
          (c === 'en' || document.body.hasAttribute('data-translated')),
      code);
}

module.exports = {
  SITE,
  fixture,
  reloadIn,
  brokenWords,
  spills,
  outside,
  overlaps,
  wizardCardsFit,
  textFitKit
};
