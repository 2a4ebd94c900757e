// Written Decisions in Debian's Chromium over the real engine host, on a
// crawl of the demo site: the Crawl menu opens the form, a policy line
// that is not "token: allow|block" is refused in the dialog, and the saved
// decisions land in decisions.json beside the crawl (keys the form does not
// know kept, empty fields left out); running the checks again from the
// toast turns the priority pages check from "not written" into a judged one.
// A save that empties decisions written before asks first, on Cancel.
// With ZELTO_UI_SHOTS set to a folder, the form is photographed there wide
// and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([['--max=12']]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function check(run, id) {
  const got = await host.answer('crawl_data', {run});
  assert.ok(got.text, got.error);
  return JSON.parse(got.text).checks.find((c) => c.check_id === id);
}

test('the decisions are written beside the crawl and the checks judge them', {skip}, async () => {
  const run = host.runs[0];
  const file = path.join(host.env.ZELTO_RUNS, run, 'decisions.json');
  fs.writeFileSync(file, JSON.stringify({other_group: {kept: true}, markets: ['en']}));
  const before = await check(run, 'LI-018');
  assert.match(before.needs, /not written/);

  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((r) => window.loadCrawl(r), run);
  await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
  await page.click('#b-recrawl');
  await page.click('#rcmenu button:has-text("Written Decisions…")');
  await page.waitForSelector('.kdlg #dc-save');
  assert.equal(await page.inputValue('[data-dc="markets"]'), 'en');
  await page.fill('[data-dc="markets"]', 'en\nde-CH');
  await page.fill('[data-dc="priority_pages"]', `${host.start}shop/`);
  await page.fill('[data-dc="ai_crawlers"]', 'GPTBot: block\nOAI-SearchBot allow');
  await page.selectOption('[data-dc="files_noindex"]', 'pdf');
  await page.fill('[data-dc="faq_review"]', 'Checked on 2026-11-02');
  await shoot(page, 'decisions', '.kdlg');
  await page.click('#dc-save');
  assert.equal(
      await page.textContent('#dc-err'),
      'AI Crawlers: write one a line as token: allow or token: block, not OAI-SearchBot allow');
  await page.fill('[data-dc="ai_crawlers"]', 'GPTBot: block\nOAI-SearchBot: Allow');
  await page.click('#dc-save');
  await page.waitForSelector('.kdlg', {state: 'detached'});
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), {
    other_group: {kept: true},
    markets: ['en', 'de-CH'],
    priority_pages: [`${host.start}shop/`],
    ai_crawlers: {'GPTBot': 'block', 'OAI-SearchBot': 'allow'},
    files_noindex: 'pdf',
    faq_review: 'Checked on 2026-11-02',
  });
  assert.match(
      await page.textContent('#toast .ktoast-t'),
      /^The decisions are saved beside this crawl\. Run the checks again to see their verdicts\.$/);
  await page.click('#toast .ktoast-a');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'run_job' && c.args.kind === 'recheck'));
  await page.waitForFunction(() => !window.App.busy);
  const after = await check(run, 'LI-018');
  assert.doesNotMatch(after.needs || '', /not written/);
  assert.ok(after.pages_judged >= 1, JSON.stringify(after));

  // Connections counts the checks as the crawl's counts do, the decision
  // checks that ran included.
  const data = JSON.parse((await host.answer('crawl_data', {run})).text);
  const counted = Object.keys(data.counted).length;
  assert.ok('LI-018' in data.counted);
  await page.evaluate((r) => window.loadCrawl(r), run);
  await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
  assert.match(
      await page.textContent('#cm'),
      new RegExp(`What each of the ${counted.toLocaleString('en')} checks needs`));
  // Its boxes of checks by what they need add up to the same figure.
  const boxes = await page.$$eval(
      '#cm .cn-needs .k > b', (b) => b.map((x) => Number(x.textContent.replace(/,/g, ''))));
  assert.equal(boxes.reduce((a, b) => a + b, 0), counted, String(boxes));
  await shoot(page, 'connections-decided', '#cm');
  await page.evaluate(() => window.ZeltoConnections.close());

  // Opened again, the form shows what the file holds.
  await page.evaluate((r) => window.ZeltoDecisions.open(r), run);
  await page.waitForSelector('.kdlg #dc-save');
  assert.equal(
      await page.inputValue('[data-dc="ai_crawlers"]'), 'GPTBot: block\nOAI-SearchBot: allow');
  assert.equal(await page.inputValue('[data-dc="files_noindex"]'), 'pdf');
  assert.doesNotMatch(await page.textContent('body'), /Not available yet/i);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a save that empties written decisions asks first, on Cancel', {skip}, async () => {
  const {answerQuestions, questionsAsked} = require('./support/questions');
  const run = host.runs[0];
  const file = path.join(host.env.ZELTO_RUNS, run, 'decisions.json');
  const written = {markets: ['en'], faq_review: 'Checked on 2026-11-02'};
  fs.writeFileSync(file, JSON.stringify(written));
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  // Cancel keeps the file and the form; the answer removes what was emptied.
  for (const [button, left] of [['cancel', written], ['ok', {markets: ['en']}]]) {
    await answerQuestions(page, button);
    await page.evaluate((r) => window.ZeltoDecisions.open(r), run);
    await page.waitForSelector('.kdlg #dc-save');
    await page.fill('[data-dc="faq_review"]', '');
    await page.click('#dc-save');
    await page.waitForFunction(() => (window.__asked || []).length > 0);
    const asked = await questionsAsked(page);
    assert.equal(asked.length, 1);
    assert.match(asked[0].text, /^Remove the decisions emptied here from this crawl's file: .+\?$/);
    assert.equal(asked[0].cancelFirst, true);
    if (button === 'cancel') {
      assert.ok(await page.$('.kdlg #dc-save'), 'the form stays open');
      await page.click('.kdlg [data-kclose]');
    } else {
      await page.waitForSelector('.kdlg', {state: 'detached'});
    }
    assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), left, button);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
