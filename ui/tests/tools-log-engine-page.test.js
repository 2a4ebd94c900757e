// The Server Log section, the Hreflang Matrix and the question box in
// Debian's Chromium over the real engine host (support/tools-bots-kit.js),
// on a copy of the run's shared demo crawl: the log analysis made by its own
// job, the matrix held to the crawl's page facts, and a question asked of a
// local model server that is not there. axe finds no serious or critical
// violation. The AI Bots view is tools-bots-engine-page. With ZELTO_UI_SHOTS
// set to a folder, the screens are photographed there, wide and 660 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {skip, register, openPage, combined, GOOGLEBOT, BROWSER} =
    require('./support/tools-bots-kit');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

let host;
register(test, (h) => (host = h));

test('the Server Log section shows the analysis the logs job stored', {skip}, async () => {
  const run = host.runs[0];
  const log = path.join(host.dir, 'access.log');
  const lines = [
    combined('66.249.66.1', '/', GOOGLEBOT, 200), combined('66.249.66.1', '/shop/', GOOGLEBOT, 200),
    combined('66.249.66.1', '/old-page/', GOOGLEBOT, 404),
    combined('203.0.113.9', '/about/', BROWSER, 200)
  ];
  fs.writeFileSync(log, lines.join('\n') + '\n');
  const {page, problems} = await openPage();
  try {
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.waitForSelector('[data-screen="log"] .kstate');
    assert.match(await page.textContent('[data-screen="log"]'), /No Server Log Yet/);
    assert.ok(await page.$('#lg-ask'), 'no path yet: Ask for the Log…');
    assert.equal(await page.$('#lg-run'), null, 'no Run without a path');
    await shoot(page, 'log-empty');
    await page.fill('#lg-path', log);
    await page.waitForSelector('#lg-run');
    await page.click('#lg-run');
    await page.waitForFunction(() => window.App.data && window.App.data.logs);
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.waitForSelector('[data-ktable="lg-bots"]');
    const stored = await page.evaluate(() => window.App.data.logs);
    assert.equal(stored.requests, lines.length);
    assert.match(await page.textContent('[data-screen="log"] .kstrip'), /4\s*Requests in the Log/);
    await page.click('[data-ktable="lg-bots"] tr[data-lg-bot="Googlebot"] td');
    await page.waitForFunction(
        () => /Blocked With 429/.test(document.getElementById('dview').textContent));
    assert.match(await page.textContent('#dview'), /Verified Requests\s*3/);
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.click('[data-lg-tab="never"]');
    await page.waitForSelector('[data-ktable="lg-never"]');
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'log');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the Hreflang Matrix has one row per set of the crawl\'s page facts', {skip}, async () => {
  const {page, problems} = await openPage();
  try {
    const facts =
        JSON.parse((await host.answer(
                        'store', {cmd: 'pagefacts', action: 'get', arg: host.runs[0], input: ''}))
                       .text);
    const annotated = Object.values(facts.hreflang || {}).filter((l) => l.length).length;
    assert.ok(annotated > 1, 'the demo has hreflang annotations');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('hreflang', 'matrix');
      window.ZeltoShell.go('hreflang');
    });
    await page.waitForSelector('[data-ktable="hreflang:matrix"]');
    const want = await page.evaluate((f) => window.ZeltoHreflang.matrix(f).rows.length, facts);
    assert.ok(want > 0);
    const rows = await page.$$('[data-ktable="hreflang:matrix"] tbody tr:not(.kempty)');
    assert.equal(rows.length, Math.min(want, 25));
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'hreflang-matrix');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('hreflang', 'markets');
      window.drawAll();
    });
    // The markets view once its answer is in: a busy state drawn first can
    // be gone before a wait for it starts.
    await page.waitForFunction(
        () => document.querySelector('.hmview') && !document.querySelector('.hmview .kbusy') &&
            !document.querySelector('[data-ktable="hreflang:matrix"]'));
    await shoot(page, 'hreflang-markets');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a question with no local model running says so in the answer line', {skip}, async () => {
  const {page, problems} = await openPage();
  try {
    await page.evaluate(() => window.ZeltoShell.go('urls'));
    await page.fill('#ask', 'which pages have no title?');
    await page.press('#ask', 'Enter');
    await page.waitForFunction(
        () => /^I could not ask/.test(document.getElementById('ask-said').textContent));
    assert.match(
        await page.textContent('#ask-said'),
        /^I could not ask: Ollama is not running on this computer\. Start it, or give your own AI key, then ask again\./);
    const last = await page.evaluate(() => window.App.lastAsk);
    assert.equal(last.q, 'which pages have no title?');
    assert.equal(last.a.code, 'no-ollama');
    assert.equal(await page.isDisabled('#b-ask'), false, 'the button is enabled again');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
