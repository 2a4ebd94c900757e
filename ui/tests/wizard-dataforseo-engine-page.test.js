// New Crawl's DataForSEO block in Debian's Chromium over the real engine
// host (build/engine/app/bridge) with a DataForSEO login stored, two AI
// prompts and two tracked searches kept for the site: turned on, it lists
// what each kind of call of the run costs before the crawl starts, one row
// a kind as the engine prices them (20 key pages searched on Google and on
// Bing and for copies, the brand and its business listing, both AI
// engines' answers, each tracked search asked three times with the AI
// Overview), and the total within the cap.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {runEngine} = require('./support/engine-run');
const {openRouted} = require('./support/engine-route');
const {shoot} = require('./support/shots');
const {skip, scratch} = require('./support/connections-home');
const {KEY, fixture, stage} = require('./support/wizard-checks');

const browser = browserForTests(test, skip);

// The rows the window draws: each kind's label, then its calls times the
// unit price.
const ROWS = [
  ['Google searches: is each key page indexed', '20 × $0.01'],
  ['Bing searches: is each key page indexed', '20 × $0.01'],
  ['Google searches for copies of each key page', '20 × $0.02'],
  ['Google search for the brand', '1 × $0.002'],
  ['Google business listing', '1 × $0.0054'],
  ['ChatGPT answers to your prompts', '2 × $0.03'],
  ['Perplexity answers to your prompts', '2 × $0.015'],
  ['Google searches with the AI Overview, 3 per tracked search', '6 × $0.003'],
];

test('turned on, the DataForSEO block prices each kind of call the run makes', {skip}, async () => {
  const home = scratch();
  try {
    fs.writeFileSync(
        path.join(home.env.ZELTO_DATA, 'secrets.json'),
        JSON.stringify({'zelto-dataforseo': 'me@example.com:pa55'}), {mode: 0o600});
    const kept = await runEngine(
        home.env, ['dataforseo', 'prompts', KEY], 'which shoes last longest\nwhere to buy\n');
    assert.equal(kept.status, 0, kept.err);
    // Saved as the Property screen's Tracked Searches dialog saves them.
    const tracked = await runEngine(
        home.env, ['tracked', 'put', KEY], JSON.stringify({queries: ['walking shoes', 'boots']}));
    assert.equal(tracked.status, 0, tracked.err);
    const {page, problems} = await openRouted(browser, fixture(), home.env, ['dataforseo']);
    try {
      await page.evaluate(() => window.ZeltoWizard.open());
      await page.click('#wz-main');
      await page.fill('#wz-host', KEY);
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      for (let i = 0; i < 3; i++) await page.click('#wz-main');
      await page.waitForSelector('#wz-dfs:not([disabled])');
      await page.click('#wz-dfs');
      await page.waitForFunction(
          (n) => document.querySelectorAll('.wzdfsrow').length === n, ROWS.length);
      const rows = await page.$$eval(
          '.wzdfsrow',
          (r) => r.map(
              (x) =>
                  [x.querySelector('.wzlabel').textContent,
                   x.querySelector('.wzctl').textContent]));
      assert.deepEqual(rows.map((r) => r[0]), ROWS.map((r) => r[0]));
      for (const [i, [, calls]] of ROWS.entries())
        assert.ok(rows[i][1].startsWith(calls), `${rows[i][1]} starts with ${calls}`);
      assert.match(await stage(page), /up to about \$1\.00/);
      await shoot(page, 'wizard-dataforseo-estimate', '#wz');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  } finally {
    home.done();
  }
});
