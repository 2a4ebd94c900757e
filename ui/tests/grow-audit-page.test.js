// The audit by category on the live screen in Debian's Chromium, fed the
// recorded demo crawl's "@CHK" lines: while the pages are read each
// category shows its share, and once the flags are written each category
// its flags and each check its recorded result; axe finds no critical or
// serious violation in the opened section.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

// The live screen of a crawl fed the recorded lines up to the one `until`
// accepts (all of them without it).
async function liveScreen(fx, until) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  const lines = fx.jobs.crawl.lines;
  const end = until ? lines.findIndex(until) + 1 : lines.length;
  await opened.page.evaluate((shown) => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
    for (const line of shown) window.onLine(line, record);
    window.refreshLiveScreen();
  }, lines.slice(0, end));
  await opened.page.waitForSelector('#vl-audit');
  return opened;
}

const chkOf = (line) => JSON.parse(line.slice(5));
const categories = (page) => page.evaluate(
    () => [...document.querySelectorAll('#vl-audit .aucat')].map(
        (c) =>
            [c.querySelector('.auname').textContent, c.dataset.state,
             c.querySelector('.auline').textContent]));

test('while the pages are read each category shows how far its groups are', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const reading = (l) => l.startsWith('@CHK\t') && chkOf(l).st === 'pages';
  const {page, problems} = await liveScreen(fx, reading);
  const tree = chkOf(fx.jobs.crawl.lines.find((l) => l.startsWith('@CHK\t') && chkOf(l).tree)).tree;
  const shown = await categories(page);
  assert.deepEqual(shown.map((c) => c[0]).sort(), Object.keys(tree).sort());
  for (const [name, state, line] of shown)
    assert.ok(state === 'run' ? /^\d+%$/.test(line) : line === 'Site-wide', `${name}: ${line}`);
  assert.match(await page.textContent('#vl-audit .ausum'), /checks · 0 \/ \d+ URLs read$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('once the flags are written each check shows its recorded result', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const done = chkOf(fx.jobs.crawl.lines.filter((l) => l.startsWith('@CHK\t')).pop());
  assert.equal(done.st, 'done');
  const {page, problems} = await liveScreen(fx);
  const shown = await categories(page);
  for (const [name, state, line] of shown) {
    const n = done.flags[name];
    assert.equal(state, 'done');
    assert.equal(line, n ? `${n} ${n === 1 ? 'flag' : 'flags'}` : 'No flags', name);
  }
  const total = Object.values(done.flags).reduce((s, n) => s + n, 0);
  assert.match(await page.textContent('#vl-audit .ausum'), new RegExp(` · ${total} flags$`));

  // Open All lists every check with its result.
  await page.click('#vl-audit [data-auall]');
  await page.waitForSelector('#vl-audit .aucheck');
  const checks = await page.evaluate(
      () => [...document.querySelectorAll('#vl-audit .aucheck')].map(
          (li) => [li.querySelector('code').textContent, li.querySelector('.austat').textContent]));
  assert.ok(checks.length > 0);
  for (const [id, text] of checks) {
    const [flags, status] = done.ck[id] || [0, 'cant'];
    const want = flags > 0 ? `${flags} ${flags === 1 ? 'flag' : 'flags'}` :
        status === 'cant' ? 'Not run' :
        status === 'na'   ? 'Not applicable' :
                            'No flags';
    assert.equal(text, want, id);
  }
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#vl-audit').analyze();
  const serious = result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
                      .map((v) => `${v.id}: ${v.nodes.map((x) => x.target.join(' ')).join(', ')}`);
  assert.deepEqual(serious, []);

  // Folding the section hides the categories and is kept.
  await page.click('#vl-audit [data-aufold]');
  await page.waitForFunction(() => !document.querySelector('#vl-audit .aucat'));
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-audit-fold')), '1');
  assert.deepEqual(problems, []);
  await page.close();
});
