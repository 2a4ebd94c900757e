// The URL Breakdown box in the real page in Debian's Chromium: a stream of
// crawl-derived texts that try to break out of markup shows them as text
// and runs nothing, and only web addresses go to the system's opener.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const haveChromium = fs.existsSync(CHROMIUM);
const skip = haveChromium ? false : `${CHROMIUM} is not installed; scripts/setup installs it`;
const EVIL = '"><img src=x onerror=alert(1)>';

let browser;
test.before(async () => {
  if (haveChromium) browser = await openBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
});

function hostileRecord(ex) {
  const row = (b) => ({
    b,
    n: 30,
    got: 10,
    q: 5,
    new: 30,
    subs: [[subOf(b), 30, `https://e.com/?${EVIL}=1`]],
    more: 2,
    src: [[`/${EVIL}/*`, 30, 2, `https://e.com/${EVIL}`]],
    pages: 2,
    ex: [ex],
    out: {'4xx': 1, none: 1},
    depth: 3,
    first: 1,
    rel: [2, 1],
  });
  return {
    total: 90,
    at: 1,
    rows: [row('pages'), row('params'), row('trap'), row('images')],
    offsite: {files: 1, images: 1, hosts: [[EVIL, 1]]}
  };
}
function subOf(b) { return b === 'pages' ? '0-3' : b === 'params' ? `${EVIL}&x` : EVIL; }

test('a hostile stream shows its texts and runs no script', {skip}, async () => {
  const {page, problems} =
      await browser.page(loadFixture(path.join(__dirname, 'fixtures', 'bridge.json')));
  const first = hostileRecord(`https://e.com/${EVIL}`);
  const second = JSON.parse(JSON.stringify(first));
  second.rows.push(Object.assign({}, second.rows[3], {b: 'docs', n: 500, new: 500}));
  await page.evaluate(([a, b]) => {
    const state = {};
    window.App = {lives: [state], live: state};
    const holder = document.createElement('div');
    holder.id = 'vl-acct';
    document.body.appendChild(holder);
    ZeltoAcct.line(state, '@ACCT\t' + JSON.stringify(a));
    ZeltoAcct.line(state, '@ACCT\t' + JSON.stringify(b));
  }, [first, second]);
  // Whatever the texts could have started has had its turn.
  await settled(page);
  const result = await page.evaluate((evil) => {
    const state = window.App.live;
    const box = document.getElementById('vl-acct');
    const titles = [...box.querySelectorAll('[title]')].map((e) => e.getAttribute('title'));
    return {
      text: box.textContent,
      imgs: document.querySelectorAll('img[src="x"]').length,
      titles: titles.filter((t) => t.includes(evil)).length,
      news: state.acctNews.length,
    };
  }, EVIL);
  assert.ok(result.text.includes(`/${EVIL}/*`), 'the shape shows as text');
  assert.ok(result.text.includes(`?${EVIL}=`), 'the parameter name shows as text');
  assert.equal(result.imgs, 0);
  assert.ok(result.titles > 0, 'titles keep the text as written');
  assert.ok(result.news > 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Open an Example hands only web addresses to the opener', {skip}, async () => {
  const {page, problems} =
      await browser.page(loadFixture(path.join(__dirname, 'fixtures', 'bridge.json')));
  const opened = await page.evaluate(
      async (records) => {
        const calls = [];
        engine.openUrl = (u) => calls.push(u);
        const holder = document.createElement('div');
        holder.id = 'vl-acct';
        document.body.appendChild(holder);
        for (const rec of records) {
          const state = {};
          window.App = {lives: [state], live: state};
          ZeltoAcct.line(state, '@ACCT\t' + JSON.stringify(rec));
          document.querySelector('[data-amore="1"]').click();
          const open = document.querySelector('#amenu [data-amenu="open"]');
          open.click();
          if (!document.getElementById('amenu').hidden) calls.push('menu left open');
        }
        return calls;
      },
      [
        hostileRecord('javascript:alert(1)'), hostileRecord('file:///etc/passwd'),
        hostileRecord('https://e.com/a?b=1')
      ]);
  assert.deepEqual(opened, ['https://e.com/a?b=1']);
  assert.deepEqual(problems, []);
  await page.close();
});
