// Texts written whole in German and French, in Debian's Chromium with the
// shipped tables over the recorded demo answers (support/words-kit.js, the
// real engine host answering what they lack):
//   - the Dashboard's Status Codes totals write both numbers the language's
//     way ("5.738 / 5.853"; before, the second stayed "5,853");
//   - the URL Breakdown's "0 queued · 1 not crawled" reads in German;
//   - the wizard's steps are named in German in their tooltips too ("6
//     Review" before, now "Überprüfen");
//   - a page loaded in German is never seen in English first: each frame
//     drawn before its translation is unseen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');
const {shootSizes, AT_960} = require('./support/shots');

const {skip, inGerman} = wordsKit(test);

// The Status Codes block of a crawl of `total` pages, `ok` of them 200,
// drawn into the Dashboard's place; its totals once translated.
async function statusTotals(page, ok, total) {
  return page.evaluate(async ([good, all]) => {
    const block = window.ZeltoBlocks.B.find((b) => b.id === 'status-mix');
    const pages = Array.from({length: all}, (_, i) => ({status: i < good ? 200 : 404}));
    const node = block.r({pages});
    node.id = 'status-test';
    document.getElementById('studio').prepend(node);
    await new Promise((r) => requestAnimationFrame(r));
    return [...node.querySelectorAll('.db-bv')].map((b) => b.textContent.trim());
  }, [ok, total]);
}

const NUMBER_FORMS = [
  // [language, the totals of 5,738 of 5,853 pages as the language writes them]
  ['de', '5.738 / 5.853', '115 / 5.853'],
  ['fr', '5\u202f738 / 5\u202f853', '115 / 5\u202f853'],
];

for (const [lang, fine, bad] of NUMBER_FORMS) {
  test(`the Dashboard's status totals in ${lang} write both numbers`, {skip}, async () => {
    const {page, problems} = await inGerman(lang);
    await page.evaluate(() => window.ZeltoShell.go('dashboard'));
    await settled(page);
    await shootSizes(page, `lang-whole-dashboard-${lang}`, AT_960);
    const totals = await statusTotals(page, 5738, 5853);
    assert.equal(totals[0], fine);
    assert.equal(totals[2], bad);
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('the URL Breakdown\'s queued and not crawled read in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  const line = await page.evaluate(async () => {
    const state = {
      acct: {
        total: 5,
        rows: [{b: 'params', n: 1, got: 0, q: 0, ex: ['http://127.0.0.1:8000/?a=1']}],
      },
    };
    const box = window.ZeltoAcct.box(state);
    document.getElementById('studio').prepend(box);
    await new Promise((r) => requestAnimationFrame(r));
    return [...box.querySelectorAll('.var > span')]
        .map((s) => s.textContent.trim())
        .find((t) => /Warteschlange|queued/.test(t));
  });
  assert.equal(line, '0 in der Warteschlange · 1 nicht gecrawlt');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the wizard\'s steps are named in German in their tooltips', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.waitForSelector('#wz-main');
  await page.evaluate(() => window.ZeltoWizard.go('summary'));
  await settled(page);
  await shootSizes(page, 'lang-whole-wizard-de', AT_960);
  const tips = await page.$$eval('#wz .wzsteps li [title]', (els) => els.map((e) => e.title));
  assert.ok(tips.length >= 5, JSON.stringify(tips));
  assert.ok(tips.includes('Überprüfen'), JSON.stringify(tips));
  for (const t of tips) assert.doesNotMatch(t, /Review|Scope|Speed|Checks|Start URL/, t);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a page loaded in German is seen only once translated', {skip}, async () => {
  const {page, problems} = await inGerman();
  // Each frame from the page's first: whether it is seen, and its sidebar.
  await page.addInitScript(() => {
    window.__frames = [];
    const look = () => {
      const nav = document.getElementById('nav');
      const seen = !document.documentElement.hasAttribute('data-lang-wait') && !!document.body &&
          getComputedStyle(document.body).opacity !== '0';
      // Shown because its tables took longer than the page waits for them
      // (a busy computer): such a frame may be English by design.
      const late = document.documentElement.hasAttribute('data-lang-late');
      window.__frames.push({seen, late, nav: nav ? nav.textContent : ''});
      if (!(window.App && window.App.loaded && document.body.hasAttribute('data-translated')) ||
          window.__frames.length < 5)
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  // The German table is held until the page has drawn its sidebar in
  // English, so that there are frames to be seen before it is translated.
  let drawnEnglish = null;
  await page.route('**/i18n/lang/de.json', async (route) => {
    await drawnEnglish;
    await route.continue();
  });
  drawnEnglish = page.reload().then(
      () => page.waitForFunction(
          () => (window.__frames || []).some((f) => /In Progress|Schedule/.test(f.nav))));
  await drawnEnglish;
  await page.waitForFunction(
      () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
  await page.unroute('**/i18n/lang/de.json');
  const frames = await page.evaluate(() => window.__frames);
  const english = frames.filter((f) => f.seen && !f.late && /In Progress|Schedule/.test(f.nav));
  assert.deepEqual(english, [], 'a frame showed the sidebar in English');
  assert.ok(frames.some((f) => f.seen && /Laufend/.test(f.nav)), 'the page is seen in German');
  assert.deepEqual(problems, []);
  await page.close();
});
