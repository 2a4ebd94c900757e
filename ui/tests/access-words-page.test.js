// The access diagnosis in French and German, in Debian's Chromium: the
// Overview's banner of a crawl with an access problem, the box the
// "@BLOCK" line draws above the screens, and the screen of a blocked
// crawl, for the record the engine writes of each code
// (fixtures/access-records.json, which tests/crawl/access keeps equal to
// what the engine writes). Before, the window drew the engine's English:
// "The start address was not found (404)", "127.0.0.1:45241 answers that
// the start address does not exist.", "status code 404 on the start URL"
// and a half-translated "Vérifier the start address: …".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const RECORDS =
    JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'access-records.json')));
const browser = browserForTests(test);
const {skip} = browser;

// English words no French or German sentence of the panel holds.
const ENGLISH =
    /\b(the|and|with|from|answers|address|status code|cannot|response|not found|asks for|again)\b/i;
// How each language writes the start address's 404, as a check that the
// sentence is there, translated.
const NOT_FOUND = {
  fr: /L'adresse de départ est introuvable \(404\)/,
  de: /Die Startadresse wurde nicht gefunden \(404\)/,
};

// The English of a record the window must not show: its head, text,
// evidence and steps.
function englishOf(record) {
  const out = [record.head, record.text, record.evidence];
  for (const s of record.steps || []) out.push(s.text, s.button);
  return out.filter(Boolean).map(String);
}

function leftInEnglish(text, record) {
  const lines = text.split('\n').filter((l) => ENGLISH.test(l));
  const sentences = englishOf(record).filter((s) => text.includes(s));
  return [...lines, ...sentences];
}

// The three panels of one record, each as its text once translated.
async function panels(page, run, record) {
  const read = async (selector) => {
    await page.waitForSelector(selector);
    await settled(page);
    return page.$eval(selector, (el) => el.innerText);
  };
  const show = (state) => page.evaluate(async ([r, rec, st]) => {
    const crawl = window.App.sites[0].crawls.find((c) => c.run === r);
    Object.assign(crawl, {state: st, access: rec, blocked_status: rec.status});
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, [run, record, state]);
  await show('stopped');
  const banner = await read('#studio [data-status="access"]');
  await show('blocked');
  // The blocked screen's diagnosis: its banner, its ways forward and what
  // happened (but the address requested and its agent, which are the crawl's).
  await read('#studio [data-screen="blocked"]');
  const blocked = await page.$$eval(
      '#studio [data-screen="blocked"] :is(.kbanner, .bkopts, .dkv tr:not(:first-child))',
      (els) => els.map((el) => el.innerText).join('\n'));
  await page.evaluate((rec) => {
    window.App.lastJob = {ok: false, lines: [`@BLOCK\t${JSON.stringify(rec)}`]};
    window.ZeltoAccess.check();
  }, record);
  const box = await read('#a-diag:not([hidden])');
  return {banner, blocked, box};
}

test(
    'every access diagnosis reads in French and German, with no English left', {skip}, async () => {
      for (const code of ['fr', 'de']) {
        const fx = loadFixture(DEMO);
        const run = fx.answers.sites[0].crawls[0].run;
        const {page, problems} = await browser.page(fx);
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate((c) => window.ZeltoLang.set(c), code);
        await page.waitForFunction((c) => document.documentElement.lang === c, code);
        for (const [name, record] of Object.entries(RECORDS)) {
          const seen = await panels(page, run, record);
          for (const [panel, text] of Object.entries(seen))
            assert.deepEqual(leftInEnglish(text, record), [], `${code} ${name} ${panel}:\n${text}`);
          if (name === 'not_found') {
            assert.match(seen.banner, NOT_FOUND[code], seen.banner);
            assert.match(seen.box, NOT_FOUND[code], seen.box);
            assert.match(seen.banner, /127\.0\.0\.1:45241/, seen.banner);
          }
        }
        assert.deepEqual(problems, []);
        await page.close();
      }
    });
