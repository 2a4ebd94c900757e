// The Search Console section in Debian's Chromium over the real engine
// host: a crawl of the demo site, three Search Console months kept in the
// engine's data folder, and what the section shows is the engine's report
// of them — the period, the sums, the period before and the crawl's status
// beside the page it crawled.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {hold} = require('./support/held-answer');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

// A kept month as the engine's Archive Now writes it.
function month(label, clicks, impressions, pages) {
  return {
    month: label,
    complete: true,
    empty: false,
    extras: true,
    from: `${label}-01`,
    to: `${label}-28`,
    totals: {clicks, impressions, position: 4},
    days: [
      [`${label}-01`, clicks / 2, impressions / 2, 4],
      [`${label}-02`, clicks / 2, impressions / 2, 4]
    ],
    pages,
    queries: [['demo shop', clicks, impressions, 4]],
    countries: [['deu', clicks, impressions, 4]],
    devices: [['MOBILE', clicks, impressions, 4]],
    appearance: [],
    types: {},
  };
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  const folder = path.join(host.env.ZELTO_DATA, 'gsc', `127.0.0.1_${host.port}`);
  fs.mkdirSync(folder, {recursive: true});
  const home = host.start;
  const kept = [
    month('2026-09', 40, 400, [[home, 40, 400, 4]]),
    month('2026-10', 100, 1000, [[home, 80, 800, 4], ['https://gone.test/', 20, 200, 4]]),
    month('2026-11', 120, 1200, [[home, 120, 1200, 4]]),
  ];
  for (const m of kept) fs.writeFileSync(path.join(folder, `${m.month}.json`), JSON.stringify(m));
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

// The Search Console section of the crawl, its choices stored as `kept`
// says (the window's own keys), once its report is drawn.
async function openSection(kept) {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
    await p.addInitScript((k) => {
      for (const [key, value] of Object.entries(k)) localStorage.setItem(key, value);
    }, kept);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('searchconsole');
  }, host.runs[0]);
  await page.waitForSelector('#studio .kstrip');
  return opened;
}

test('the section shows the engine\'s report of the kept months', {skip}, async () => {
  const {page, problems} = await openSection({'zelto-sc-months': '1'});
  const strip = await page.textContent('#studio .kstrip');
  // The latest month against the one before: 120 clicks against 100.
  assert.match(strip, /120 \+20%Clicks/);
  assert.match(strip, /1,200 \+20%Impressions/);
  const text = await page.evaluate(() => document.getElementById('studio').textContent);
  assert.match(text, /Compared with Oct 1, 2026 to Oct 28, 2026/);
  assert.match(text, /Tables add up whole months, Nov 1, 2026 to Nov 28, 2026\./);
  // The section names the site by its address, port and all, where a
  // person reads it, never by its folder key: the line of what the next
  // crawl reads as well as the head.
  await page.waitForSelector('#studio [data-gd-source="sc"]');
  const next = await page.textContent('#studio [data-gd-source="sc"]');
  assert.ok(next.includes(`127.0.0.1:${host.port}`), next);
  const shown = await page.evaluate(() => document.getElementById('studio').textContent);
  assert.ok(!shown.includes(`127.0.0.1_${host.port}`), shown);
  // Pages: the crawled home page with its status from the crawl.
  await page.click('#studio [data-gd-pick="pages"]');
  await page.waitForSelector('#studio [data-ktable="gd-sc-pages"] tr[data-gd-url]');
  const row = await page.textContent('#studio [data-ktable="gd-sc-pages"] tr[data-gd-url]');
  assert.match(row, /120.*200/);
  // All kept: the page that left the site is not in this crawl.
  await page.selectOption('#studio [data-gd-period="sc"]', '0');
  await page.waitForFunction(
      () => /Not in This Crawl/.test(document.getElementById('studio').textContent));
  assert.deepEqual(problems, []);
  await page.close();
});

// Each choice asks the engine for another report, with a busy state while it
// is read: the keyboard goes on from the control it was on once the report
// is drawn.
const KEYS_THROUGH = [
  {control: '[data-gd-period="sc"]', key: 'ArrowDown', value: '3'},
  {control: '[data-gd-period="sc"]', key: 'ArrowDown', value: '6'},
  {control: '[data-gd-cmp="sc"]', key: 'Space', checked: false},
  {control: '[data-gd-pick="pages"]', key: 'Enter', pressed: 'true'},
];

test('the period, the comparison and the report keep the keyboard', {skip}, async () => {
  const {page, problems} = await openSection({'zelto-sc-months': '1', 'zelto-sc-cmp': '1'});
  try {
    for (const row of KEYS_THROUGH) {
      await page.focus(`#studio ${row.control}`);
      await page.evaluate(
          () => document.querySelector('#studio .gdview').setAttribute('data-before', ''));
      await page.keyboard.press(row.key);
      // Drawn again, and with the key's answer: a redraw the step before
      // asked for may come first.
      await page.waitForFunction((r) => {
        const el = document.querySelector(`#studio ${r.control}`);
        return !document.querySelector('#studio .gdview[data-before]') &&
            !document.querySelector('#studio .kbusy') && el &&
            (r.value === undefined || el.value === r.value) &&
            (r.checked === undefined || el.checked === r.checked) &&
            (r.pressed === undefined || el.getAttribute('aria-pressed') === r.pressed);
      }, row, {timeout: 60000});
      assert.ok(
          await page.evaluate((c) => document.activeElement.matches(`#studio ${c}`), row.control),
          `${row.control} keeps the focus`);
      const now =
          await page.$eval(`#studio ${row.control}`, (el) => ({
                                                       value: el.value,
                                                       checked: el.checked,
                                                       pressed: el.getAttribute('aria-pressed'),
                                                     }));
      if (row.value) assert.equal(now.value, row.value, row.control);
      if (row.checked !== undefined) assert.equal(now.checked, row.checked, row.control);
      if (row.pressed) assert.equal(now.pressed, row.pressed, row.control);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// Each drawing of the section reads the connections again, and their answer
// draws it anew. Landing between the press of Space on the comparison's box
// and its release, it took the box away: the box was never ticked off.
test(
    'a late answer landing while Space is held on the comparison keeps the key', {skip},
    async () => {
      const {page, problems} = await openSection({'zelto-sc-months': '1', 'zelto-sc-cmp': '1'});
      try {
        await settled(page);
        await hold(page, 'connections', ['status']);
        await page.evaluate(() => window.ZeltoGoogleData.draw('sc'));
        await page.waitForFunction(() => window.__held.asked > 0);
        await page.focus('#studio [data-gd-cmp="sc"]');
        await page.keyboard.down('Space');
        await page.evaluate(() => window.__held.go());
        await settled(page);
        await page.keyboard.up('Space');
        await settled(page);
        const box = await page.$eval(
            '#studio [data-gd-cmp="sc"]',
            (el) => ({checked: el.checked, focused: el === document.activeElement}));
        assert.deepEqual(box, {checked: false, focused: true}, 'Space ticks the box off');
        assert.ok(
            await page.$('#studio [data-gd-source="sc"]'),
            'the held answer is drawn once the key is released');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
