// New Crawl's reading of a site before its crawl, in Debian's Chromium:
// the questions it asks from what the reading found (bot protection, a
// JavaScript framework), what each answer sets, the start address other
// versions redirect to, and the latest crawl of the site.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const browser = browserForTests(test);
const {skip} = browser;

async function readSite(overrides) {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE, overrides);
  fx.answers.subdomains = {sites: [], names: 0, others: [], error: null};
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => {
    localStorage.clear();
    window.ZeltoWizard.open();
  });
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  return opened;
}

// The wizard's speed and Chrome switch as the start would hand them on.
const fetchOf = (page) => page.evaluate(() => {
  const state = window.ZeltoWizard.state();
  return {speed: Number(state.speed), chrome: !!state.chrome};
});

test(
    'bot protection asks how to get through, and each answer sets speed and Chrome', {skip},
    async () => {
      const blocked = {protection: {names: ['Cloudflare'], blocked: true, kind: 'challenge'}};
      const front = {protection: {names: ['Akamai'], blocked: false, kind: 'cdn'}};
      const cases = [
        // [reading, question, answer, speed, chrome]
        [
          blocked, 'Cloudflare blocked ZeltoBot. Choose an access method.', 'Fetch With Chrome', 1,
          true
        ],
        [
          blocked, 'Cloudflare blocked ZeltoBot. Choose an access method.', '1 URL/s as ZeltoBot',
          1, false
        ],
        [front, 'Akamai is in front of this site. Choose a speed.', '3 URL/s', 3, false],
        [front, 'Akamai is in front of this site. Choose a speed.', '1 URL/s', 1, false],
        [front, 'Akamai is in front of this site. Choose a speed.', 'Fetch With Chrome', 1, true],
      ];
      for (const [reading, title, answer, speed, chrome] of cases) {
        const {page, problems} = await readSite(reading);
        const asked = await page.$$eval('.wzq h4', (hs) => hs.map((h) => h.textContent));
        assert.ok(asked.includes(title), `${title}: ${asked}`);
        // Before any answer, the reading set what it found.
        assert.match(await page.textContent('#wz-stage'), /Bot Protection/);
        await page.click(`.wzq:has(h4:text-is("${title}")) button:text-is("${answer}")`);
        assert.deepEqual(await fetchOf(page), {speed, chrome}, `${title} → ${answer}`);
        assert.equal(
            await page.getAttribute(
                `.wzq:has(h4:text-is("${title}")) button:text-is("${answer}")`, 'aria-pressed'),
            'true');
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

test('a JavaScript framework asks about rendering with HTML Only recommended', {skip}, async () => {
  const {page, problems} = await readSite({javascript: 'framework'});
  const q = await page.textContent('.wzq:has(h4:text-is("Enable JavaScript Rendering?"))');
  assert.match(
      q,
      /JavaScript framework detected\. The HTML contains the content; some elements may only render client-side\./);
  assert.match(q, /HTML Only Recommended/);
  await page.click(
      '.wzq:has(h4:text-is("Enable JavaScript Rendering?")) button:text-is("JavaScript Rendering")');
  assert.equal(await page.evaluate(() => window.ZeltoWizard.state().reader), 'render');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the analysis names where other versions redirect and the latest crawl', {skip}, async () => {
  const {page, problems} = await readSite({
    variants: [
      {url: SITE, location: null, error: null},
      {url: 'http://www.127.0.0.1:8000/', location: SITE, error: null},
    ],
    sitemaps: [`${SITE}sitemap.xml`],
    sitemap_urls: 86,
  });
  const facts = await page.$$eval(
      '.wzfacts li', (lis) => lis.map((li) => li.textContent.replace(/\s+/g, ' ').trim()));
  assert.ok(facts.includes(`✓Start URL ${SITE} (other versions redirect here)`), facts.join(' | '));
  // The sitemap question weighs the sitemaps against the latest crawl.
  assert.match(
      await page.textContent('#wz-stage'),
      new RegExp(
          `The latest crawl reached ${loadFixture(DEMO).answers.sites[0].crawls[0].urls} ` +
          'URLs\\. The XML Sitemaps list 86 URLs\\.'));
  const latest = facts.find((f) => f.includes('Latest Crawl'));
  assert.match(latest || '', /Latest Crawl .+ · \d+ URLs/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Add Shopify Signature Headers adds each signature header once', {skip}, async () => {
  const cases = [
    // [typed headers, header lines after the press]
    ['', ['Signature-Input: ', 'Signature: ', 'Signature-Agent: "https://shopify.com"']],
    [
      'SIGNATURE: abc\nX-Stage: 1',
      [
        'SIGNATURE: abc', 'X-Stage: 1',
        'Signature-Input: ', 'Signature-Agent: "https://shopify.com"'
      ]
    ],
  ];
  for (const [typed, want] of cases) {
    const {page, problems} = await readSite({});
    await page.click('#wz-main');
    await page.click('#wz-main');
    await page.click('#wz-acc');
    await page.fill('#wa-h', typed);
    await page.click('#wa-shopify');
    assert.deepEqual((await page.inputValue('#wa-h')).split('\n'), want);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'wa-h');
    assert.deepEqual(problems, []);
    await page.close();
  }
});
