// New Crawl in German and French at 960 px and a text size of 120 %, in
// Debian's Chromium over the recorded demo answers: on every step no
// label, button or card title is cut ("Échantillon p…") or runs past the
// window.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./support/browser');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');
const {SITE, fixture} = require('./support/text-fit');

const browser = browserForTests(test);
const {skip} = browser;

const LANGS = ['de', 'fr'];
const STEPS = ['kind', 'site', 'scope', 'fetch', 'checks', 'summary'];

// Texts of the wizard cut by their box (an ellipsis, a hidden overflow)
// or reaching past the window.
function cutTexts() {
  const out = [];
  for (const el of document.querySelectorAll('#wz *')) {
    if (!el.getClientRects().length || el.closest('[hidden]')) continue;
    const style = getComputedStyle(el);
    if (style.visibility === 'hidden' || !el.textContent.trim()) continue;
    const own = [...el.childNodes].some((n) => n.nodeType === 3 && n.nodeValue.trim());
    if (!own) continue;
    const box = el.getBoundingClientRect();
    const name =
        `${el.tagName.toLowerCase()}.${el.className}: ${el.textContent.trim().slice(0, 40)}`;
    if (box.right > window.innerWidth + 1)
      out.push(`${name} past the window`);
    else if (style.overflowX !== 'visible' && el.scrollWidth > el.clientWidth + 1)
      out.push(`${name} cut`);
  }
  return out;
}

for (const code of LANGS) {
  test(`${code}: New Crawl cuts no text at 960 px and Text 120 %`, {skip}, async () => {
    const {page, problems} = await browser.page(fixture());
    await page.setViewportSize({width: 960, height: 900});
    await page.evaluate((c) => {
      localStorage.setItem('zelto-lang', c);
      localStorage.setItem('zelto-zoom', '1.2');
    }, code);
    await page.reload();
    await page.waitForFunction(
        () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
    await page.evaluate((host) => window.ZeltoWizard.open({host}), SITE);
    await page.waitForFunction(() => window.ZeltoWizard.state());
    const faults = [];
    for (const step of STEPS) {
      await page.evaluate((s) => window.ZeltoWizard.go(s), step);
      await settled(page);
      for (const t of await page.evaluate(cutTexts)) faults.push(`${step}: ${t}`);
      await shootSizes(page, `wizard-${code}-${step}`, [['960', {width: 960, height: 900}]]);
    }
    assert.deepEqual(faults, []);
    assert.deepEqual(problems, []);
    await page.close();
  });
}
