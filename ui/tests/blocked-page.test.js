// The screen of a crawl the site blocked, in Debian's Chromium over the
// answers recorded from the engine crawling the demo site, its two crawls
// marked blocked by a bot protection: the reason, the ways forward, what
// happened on the request and the earlier blocked crawls of the host.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

const ACCESS = {
  code: 'challenge',
  vendor: 'Cloudflare',
  status: 403,
  evidence: 'cf-mitigated: challenge'
};

// The demo property with a second crawl, both blocked with the same status.
function blockedDemo(access) {
  const fx = loadFixture(DEMO);
  const site = fx.answers.sites[0];
  const first = site.crawls[0];
  const earlier =
      Object.assign({}, first, {run: `${first.run}-0`, started_at: first.started_at - 86400});
  for (const c of [first, earlier])
    Object.assign(c, {state: 'blocked', blocked_status: 403, access});
  site.crawls.push(earlier);
  return fx;
}

async function openBlocked(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio [data-screen="blocked"]');
  return opened;
}

test('a challenge names its vendor, offers Chrome first and tells both crawls had it', {skip}, async () => {
  const {page, problems} = await openBlocked(blockedDemo(ACCESS));
  const seen = await page.evaluate(
      () => ({
        banner: document.querySelector('#studio .kbanner .bktext').textContent,
        cards: [...document.querySelectorAll('#studio .bkopt')].map(
            (c) => [c.querySelector('h3').textContent, c.classList.contains('best')]),
        text: document.getElementById('studio').textContent,
        blockedv: document.getElementById('studio').classList.contains('blockedv'),
      }));
  assert.equal(
      seen.banner,
      'Cloudflare asks for a browser check (status code 403). Checks not run. No tickets created. ' +
          'Changing the user agent will not help: this protection fingerprints the browser, not its user-agent string.');
  assert.deepEqual(
      seen.cards,
      [['Fetch With Chrome', true], ['Allow Zelto', false], ['Import That Crawl', false]]);
  assert.match(seen.text, /Status code 403/);
  assert.match(seen.text, /Seen in the responsecf-mitigated: challenge/);
  assert.match(seen.text, /The same response on both crawls\./);
  assert.equal(seen.blockedv, true);
  await page.evaluate(() => {
    window.__imports = 0;
    document.getElementById('b-import').addEventListener('click', () => window.__imports++);
  });
  await page.click('#b-imp');
  assert.equal(await page.evaluate(() => window.__imports), 1, 'Import a Crawl… is pressed');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the diagnosis\'s own steps replace the fixed cards unless one is Chrome', {skip}, async () => {
  const steps =
      [{key: 'retry', text: 'The site answered slowly: try again later.', button: 'Re-Crawl'}];
  const {page, problems} =
      await openBlocked(blockedDemo({code: 'rate_limited', status: 429, steps}));
  const cards = await page.$$eval(
      '#studio .bkopt',
      (cs) =>
          cs.map((c) => [c.querySelector('.ktag').textContent, c.querySelector('h3').textContent]));
  assert.deepEqual(
      cards, [['Next Step', 'Re-Crawl'], ['From Another Crawler', 'Import That Crawl']]);
  // A step the window knows is in its own words, as the engine words it.
  assert.equal(await page.textContent('#b-step-retry'), 'Crawl Again…');
  assert.match(
      await page.textContent('#studio .kbanner .bktext'),
      /^The site limits request rate \(status code 429\)\. Checks not run\. No tickets created\.$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a step without a button has none, and a sign-in step opens the wizard', {skip}, async () => {
  const steps = [
    {key: 'robots', text: 'Allow this user agent in the site\'s robots.txt.', button: ''}, {
      key: 'auth',
      text: 'Give the crawl the site\'s user name.',
      button: 'Authentication and Headers…'
    }
  ];
  const {page, problems} = await openBlocked(blockedDemo({code: 'robots', steps}));
  const buttons = await page.$$eval(
      '#studio .bkopt',
      (cs) => cs.map((c) => [...c.querySelectorAll('button')].map((b) => b.textContent)));
  assert.deepEqual(buttons, [[], ['Authentication and Headers…'], ['Import a Crawl…']]);
  await page.click('#b-step-auth');
  await page.waitForSelector('#wz-host', {state: 'visible'});
  assert.deepEqual(problems, []);
  await page.close();
});
