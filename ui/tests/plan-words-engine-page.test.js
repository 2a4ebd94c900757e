// The Action Plan drafted in German, in Debian's Chromium over the real
// engine host on a copy of the demo crawl: each drafted item's title reads
// in German (the verb and the check's title), as the check's own screens
// name it; a title the person changed is drawn as they wrote it. The
// drafted titles used to be drawn as one English text ("Resolve: Missing
// Title"), which no table holds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');
const LANG = path.join(__dirname, '..', 'i18n', 'lang');
const read = (name) => JSON.parse(fs.readFileSync(path.join(LANG, name), 'utf8'));
const DE = Object.assign(read('de.json'), read('checks-de.json'));

async function openGerman() {
  const opened = await suite.browser.page({answers: {}, jobs: {}, engine: true}, async (pg) => {
    await answerWith(pg, suite.host);
    await pg.addInitScript(() => window.localStorage.setItem('zelto-lang', 'de'));
  });
  const {page} = opened;
  await page.waitForFunction(
      () => window.App && window.App.loaded && window.App.sites.length &&
          document.body.hasAttribute('data-translated'));
  await page.evaluate((run) => window.loadCrawl(run), suite.host.runs[0]);
  await page.waitForFunction(() => window.App.data && document.querySelector('main.content h1'));
  return opened;
}

// Each item row's drawn title and the check it stands for.
const rows = (page) => page.$$eval('#studio tr[data-pitem]', (trs) => trs.map((tr) => {
  const link = tr.querySelector('[data-pcheck]');
  return {title: tr.querySelector('.pltitle').textContent, check: link && link.dataset.pcheck};
}));

test('a plan drafted in German titles its items in German', {skip}, async () => {
  const {page, problems} = await openGerman();
  try {
    await page.click('#nav [data-section="plan"]');
    await page.click('#studio [data-pdraft]');
    await page.click('#pl-draft-go');
    await page.waitForSelector('#studio tr[data-pitem]');
    await settled(page);
    const lib = await page.evaluate(() => window.App.issues.map((c) => [c.check_id, c.title]));
    const titleOf = new Map(lib);
    const drawn = await rows(page);
    assert.ok(drawn.length >= 3, `the draft has items: ${JSON.stringify(drawn)}`);
    for (const {title, check} of drawn) {
      const english = titleOf.get(check);
      if (/\)$/.test(english)) continue;  // drafted from its title without the bracket
      assert.ok(DE[english], `German names ${check} (${english})`);
      assert.equal(title, `${DE['Resolve:']} ${DE[english]}`, `the item of ${check}`);
    }
    await shootSizes(page, 'plan-words-de', AT_960);
    // At 960 px a row's menu is in sight without a sideways scroll: the
    // action's words wrap.
    await page.setViewportSize({width: 960, height: 800});
    await settled(page);
    const out = await page.evaluate(() => {
      const box =
          document.querySelector('#studio [data-ktable="pl-items"]').getBoundingClientRect();
      return [...document.querySelectorAll('#studio tr[data-pitem] .kmore')]
          .filter((b) => b.getBoundingClientRect().right > box.right + 1)
          .length;
    });
    assert.equal(out, 0, 'rows whose menu button lies past the table\'s right edge at 960 px');

    // The first item's title changed by hand is drawn as written.
    const first = page.locator('#studio tr[data-pitem]').first();
    await first.locator('.kmore').click();
    await page.waitForSelector('#kmenu:not([hidden])');
    await page.locator('#kmenu [role="menuitem"]').first().click();
    await page.fill('#pl-title', 'Resolve: Missing Title, the shop first');
    await page.click('#pl-save');
    await page.waitForFunction(
        () => document.querySelector('#studio tr[data-pitem] .pltitle').textContent ===
            'Resolve: Missing Title, the shop first');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
