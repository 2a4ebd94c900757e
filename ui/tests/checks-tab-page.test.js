// All Flags' Checks tab in Debian's Chromium over the answers recorded from
// the engine crawling the demo site: every check with its figures against
// the crawl's own findings, a check opened to its flagged URLs and the way
// back to All Flags.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const dataOf = (fx) => fx.answers.crawl_data.$of[runOf(fx)];

async function openChecks(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('issues', {tab: 'issues', checksOpen: null});
  }, runOf(fx));
  await page.waitForSelector('#grid tr[data-allcheck]');
  return opened;
}


// What a row of the tab must say for a check, from the crawl's answer.
function expectedRow(check, findings) {
  const urls = new Set(findings.filter((f) => f.check_id === check.check_id).map((f) => f.url));
  const judged = Number(check.pages_judged) || 0;
  const notRun = {cant: 'Not Run', na: 'Not Applicable'}[check.state];
  return {
    urls: String(urls.size),
    judged: String(judged),
    pct: judged ? `${((urls.size / judged) * 100).toFixed(1)}%` : '–',
    not: notRun || (check.not_checkable ? `${check.not_checkable} URL` : '–'),
  };
}

test('the Checks tab lists every check with the figures of its findings', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = dataOf(fx);
  const {page, problems} = await openChecks(fx);
  await page.evaluate(() => {
    window.K.set('zelto-kper:issues:all', '100');
    window.drawAll();
  });
  const seen = await page.evaluate(
      () => ({
        rows: [...document.querySelectorAll('#grid tr[data-allcheck]')].map(
            (tr) => [tr.dataset.allcheck, [...tr.children].map((td) => td.textContent.trim())]),
        bar: document.getElementById('filterbar').hidden,
        on: document.querySelector('#tabs .ttab.on').dataset.tab,
        model: window.ZeltoChecksTab.rowsOf(window.App.data)
                   .map((r) => [r.check_id, r.ck_urls, r.ck_judged, r.ck_not, r.state]),
      }));
  assert.equal(seen.bar, true, 'the filter bar is hidden');
  assert.equal(seen.on, 'hints', 'Flags stays marked');
  // Every check of the crawl is a row, with the URLs its findings name.
  assert.deepEqual(seen.model, data.checks.map((c) => {
    const urls = new Set(data.findings.filter((f) => f.check_id === c.check_id).map((f) => f.url));
    return [
      c.check_id, urls.size, Number(c.pages_judged) || 0, Number(c.not_checkable) || 0, c.state
    ];
  }));
  // The cells of the rows shown say the same.
  assert.equal(seen.rows.length, 100);
  const byId = new Map(data.checks.map((c) => [c.check_id, c]));
  for (const [id, cells] of seen.rows) {
    const [urls, judged, pct, not] = cells.slice(-4);
    assert.deepEqual(
        {urls, judged, pct, not: not.replace(/URLs$/, 'URL')},
        expectedRow(byId.get(id), data.findings), id);
  }
  assert.ok(
      seen.rows.some(([id]) => ['cant', 'na'].includes(byId.get(id).state)),
      'a check that did not run is shown');
  assert.deepEqual(await seriousViolations(page, '#grid'), []);
  await shoot(page, 'checks-tab');
  assert.deepEqual(problems, []);
});

test('a check of the Checks tab opens its flagged URLs and leads back', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = dataOf(fx);
  const {page, problems} = await openChecks(fx);
  const shown = await page.evaluate(
      () => [...document.querySelectorAll('#grid tr[data-allcheck]')].map(
          (tr) => tr.dataset.allcheck));
  const id = shown.find((c) => data.findings.some((f) => f.check_id === c));
  const urls = [...new Set(data.findings.filter((f) => f.check_id === id).map((f) => f.url))];
  await page.click(`#grid tr[data-allcheck="${id}"] td:nth-child(2)`);
  await page.waitForSelector('#grid .ckbar');
  const open = await page.evaluate(
      () => ({
        line: document.querySelector('#grid .ckbar span').textContent,
        urls: [...document.querySelectorAll('#grid tr[data-url]')].map((tr) => tr.dataset.url),
      }));
  const judged = data.checks.find((c) => c.check_id === id).pages_judged;
  assert.match(open.line, new RegExp(`: ${urls.length} of ${judged} URLs checked$`));
  assert.deepEqual(open.urls.sort(), urls.sort());
  assert.deepEqual(await seriousViolations(page, '#grid'), []);
  await shoot(page, 'checks-tab-open');

  await page.click('#grid [data-checks-back]');
  await page.waitForFunction(() => window.App.tab === 'hints');
  assert.equal(await page.evaluate(() => !!document.querySelector('#grid .ckbar')), false);
  assert.deepEqual(problems, []);
});
