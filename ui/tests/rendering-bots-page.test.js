// The Rendering tool's AI Crawlers card in Debian's Chromium over the
// recorded demo crawl with a bot view: each crawler's robots.txt and
// served verdicts from its counts, the robots-only crawlers, and the line
// on the pages that need JavaScript.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

const agent = (name, allowed, of, got, sampled) => ({
  name,
  assistant: `${name} assistant`,
  robots_allowed: allowed,
  robots_of: of,
  gets_page: got,
  sampled
});

test('the AI Crawlers card reads the bot view', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  data.bot_view = {
    checked_on: 'December 10, 2026, 9:00 AM',
    agents: [
      agent('GPTBot', 20, 20, 20, 20), agent('ClaudeBot', 12, 20, 5, 20),
      agent('PerplexityBot', 0, 20, 0, 20), agent('Meta-ExternalAgent', 20, 20, 0, 0)
    ],
    robots_only:
        [{name: 'Google-Extended', what: 'Gemini training', robots_allowed: 0, robots_of: 0}],
  };
  const html =
      data.pages.filter((p) => p.status === 200 && /text\/html/.test(p.content_type || ''));
  for (const p of html.slice(0, 2)) p.render_need = 'javascript';
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('rendering');
  }, data.run);
  const card = '#grid [data-rcard="ai"]';
  await page.waitForSelector(`${card} tbody tr`);
  const said = await page.$$eval(`${card} p`, (ps) => ps.map((p) => p.textContent));
  assert.match(said[0], /^Simulated December 10, 2026, 9:00 AM from this computer/);
  assert.equal(
      said[1],
      '4 HTML pages need JavaScript: a crawler that does not run it reads them without their content.');
  const rows = await page.$$eval(
      `${card} tbody tr`,
      (trs) => trs.map(
          (t) => [t.dataset.agent, ...[...t.children].slice(1).map((td) => td.textContent)]));
  assert.deepEqual(rows, [
    ['GPTBot', 'Allowed 20 / 20', 'Full Page 20 / 20'],
    ['ClaudeBot', 'Partly Blocked 12 / 20', 'Not Always 5 / 20'],
    ['PerplexityBot', 'Blocked 0 / 20', 'Never the Page 0 / 20'],
    ['Meta-ExternalAgent', 'Allowed 20 / 20', 'Not Checked'],
    ['Google-Extended', 'No HTML Page', 'robots.txt Only'],
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});
