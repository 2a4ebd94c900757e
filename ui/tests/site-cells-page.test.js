// The cells of a property list in Debian's Chromium over the demo crawl's
// sites answer, with earlier crawls added where a case needs them: URLs
// fetched over found, the checks with flags against a comparable earlier
// crawl, and the buttons that open the crawl in the view they count.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const DAY = 86400;
// The URLs the demo crawl fetched.
const URLS = loadFixture(DEMO).answers.sites[0].crawls[0].urls;

const browser = browserForTests(test);
const {skip} = browser;

// [name, change to the latest crawl, earlier crawl or null, URLs text,
//  flags text (mark, number, line under it), the engine's comparison of the
//  two crawls (checks newly flagged and resolved over the checks both
//  judged) where the cell asks for it].
const ids = (n, p) => Array.from({length: n}, (_, i) => `${p}-${i}`);
const CASES = [
  ['finished', {}, null, String(URLS), '150checks with flags · 434 flags'],
  [
    'stopped with URLs left', {state: 'stopped', left: 40}, null, `${URLS} / ${URLS + 40}`,
    '150checks with flags · 434 flags'
  ],
  [
    'fewer checks flagged', {}, {flagged: 160}, String(URLS),
    '▼ 10 150checks with flags · 434 flags', {new: [], fixed: ids(10, 'F')}
  ],
  [
    'more checks flagged', {}, {flagged: 140}, String(URLS),
    '▲ 10 150checks with flags · 434 flags', {new: ids(10, 'N'), fixed: []}
  ],
  [
    'a source connected since: more checks judged, none changed', {}, {flagged: 140}, String(URLS),
    'Same 150checks with flags · 434 flags', {new: [], fixed: []}
  ],
  [
    'as many', {}, {flagged: 150}, String(URLS), 'Same 150checks with flags · 434 flags',
    {new: [], fixed: []}
  ],
  [
    'earlier crawl far smaller', {}, {flagged: 10, html200: 20}, String(URLS),
    '150checks with flags · 434 flags'
  ],
  [
    'earlier crawl an import', {}, {flagged: 10, kind: 'import'}, String(URLS),
    '150checks with flags · 434 flags'
  ],
  ['without the flagged count', {flagged: null}, null, String(URLS), '434'],
  [
    'interrupted before its checks ran', {state: 'interrupted', left: 5, checks_ran: false}, null,
    `${URLS} / ${URLS + 5}`, 'Not Run'
  ],
  // Killed in its Tickets step, its checks had run: their flags count.
  [
    'interrupted once its checks had run', {state: 'interrupted', left: 5, checks_ran: true}, null,
    `${URLS} / ${URLS + 5}`, '150checks with flags · 434 flags'
  ],
];

function sitesOf(fx, change, earlier, i) {
  const site = JSON.parse(JSON.stringify(fx.answers.sites[0]));
  // The figures the cases count from, whatever the recorded crawl found.
  Object.assign(site.crawls[0], {flagged: 150, findings: 434}, change);
  if (earlier) {
    const before = Object.assign(
        {}, site.crawls[0], {
          run: `${site.crawls[0].run}-before-${i}`,
          state: 'done',
          left: 0,
          started_at: site.crawls[0].started_at - DAY,
          compared_with: null,
        },
        earlier);
    site.crawls.push(before);
    // The base the engine's run list names: an import never stands for a
    // crawl's site before.
    site.crawls[0].compared_with = before.kind === 'import' ? null : before.run;
  }
  return site;
}

test('the property list cells read the crawls as their rules say', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const sites = CASES.map(([, change, earlier], i) => sitesOf(fx, change, earlier, i));
  // The engine's comparison of each pair a cell asks for.
  const pairs = {};
  CASES.forEach(([, , , , , diff], i) => {
    const crawls = sites[i].crawls;
    if (diff) {
      pairs[`${crawls[0].run}\t${crawls.at(-1).run}`] =
          Object.assign({known: true, was: {must_fix: 100, review: 40}}, diff);
    }
  });
  fx.answers.store.$of.issuediff = {$by: 'arg', $of: pairs};
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  const seen = await page.evaluate(async (list) => {
    const K = window.K;
    const S = window.ZeltoSites;
    const boxes = list.map((site) => {
      const box = document.createElement('div');
      K.append(box, [K.el('i', {}, S.urlsHtml(site.crawls[0])), K.el('b', {}, S.flagsHtml(site))]);
      return box;
    });
    // A change is drawn once the engine's comparison of the pair is known.
    await Promise.all(list.filter((site) => site.crawls.length > 1).map((site) => {
      const [latest, earlier] = [site.crawls[0], site.crawls.at(-1)];
      return K.crawlDiff(latest.run, earlier.run, `${latest.findings}|${earlier.findings}`);
    }));
    return boxes.map(
        (box) => [box.querySelector('i').textContent, box.querySelector('b').textContent]);
  }, sites);
  CASES.forEach(([name, , , urls, flags], i) => assert.deepEqual(seen[i], [urls, flags], name));
  assert.deepEqual(problems, []);
});

test('the cells open the crawl in the view they count', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  const run = fx.answers.sites[0].crawls[0].run;
  for (const view of ['urls', 'issues', 'history']) {
    await page.evaluate((site) => {
      window.ZeltoShell.go('home');
      const box = document.createElement('div');
      box.id = 'cells';
      const S = window.ZeltoSites;
      window.K.append(box, [S.urlsHtml(site.crawls[0]), S.flagsHtml(site), S.crawlsHtml(site)]);
      document.body.appendChild(box);
    }, fx.answers.sites[0]);
    assert.deepEqual(await seriousViolations(page, '#cells'), []);
    await page.click(`#cells [data-view="${view}"]`);
    await page.waitForFunction((v) => window.App.section === v && window.App.data, view);
    assert.equal(await page.evaluate(() => window.App.run), run, view);
    await page.evaluate(() => document.getElementById('cells').remove());
  }
  const title = await page.evaluate((site) => {
    const b = window.ZeltoSites.crawlsHtml(site);
    return b.title;
  }, fx.answers.sites[0]);
  // The site by its address, never by its folder key (127.0.0.1_8000).
  assert.equal(title, 'Open Historical Data of 127.0.0.1:8000: 1 crawl');
  await page.evaluate(() => window.ZeltoShell.go('home'));
  await page.getByRole('button', {name: 'List', exact: true}).click();
  await page.waitForSelector('[data-ktable="home"] [data-view]');
  await shoot(page, 'home-cells');
  assert.deepEqual(problems, []);
});

// [name, the crawls put before the whole crawl (newest first), the words the
//  card says of them].
const NEWER = [
  [
    'a newer import',
    [{kind: 'import', state: 'done', whole: false, urls: 6, flagged: 1, findings: 1}],
    /^Counts the crawl of .+, not the newer import of .+$/
  ],
  [
    'a newer stopped crawl',
    [{kind: 'crawl', state: 'stopped', stopped: true, whole: false, urls: 9, left: 100}],
    /^Counts the crawl of .+, not the newer partial crawl of .+$/
  ],
  [
    'a newer import and a sample',
    [
      {kind: 'import', state: 'done', whole: false, urls: 6, flagged: 1, findings: 1},
      {kind: 'sample', state: 'done', whole: false, urls: 12, flagged: 3, findings: 4},
    ],
    /^Counts the crawl of .+, not the newer import of .+$/
  ],
  ['nothing newer', [], null],
];

test(
    'Home\'s card takes every figure from the latest whole crawl and says what newer crawl it leaves out',
    {skip}, async () => {
      const fx = loadFixture(DEMO);
      const whole = fx.answers.sites[0].crawls[0];
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      for (const [name, newer, said] of NEWER) {
        const site = JSON.parse(JSON.stringify(fx.answers.sites[0]));
        Object.assign(site.crawls[0], {flagged: 150, findings: 434, whole: true});
        site.crawls.unshift(...newer.map(
            (c, i) => Object.assign(
                {}, whole, {
                  run: `${whole.run}-newer-${i}`,
                  html200: 4,
                  started_at: whole.started_at + DAY * (newer.length - i),
                },
                c)));
        await page.evaluate((s) => {
          // The cards, whatever view an earlier test left chosen.
          localStorage.setItem('zelto-home-view', 'cards');
          window.App.sites = [s];
          window.ZeltoShell.go('home');
          window.ZeltoHome.draw();
        }, site);
        // Home is drawn from these crawls once its card counts them all.
        const prop = `.hmcard-link[data-prop="${site.host.replace(':', '_')}"]`;
        await page.waitForFunction(([sel, n]) => {
          const c = document.querySelector(sel);
          const f = c && c.querySelectorAll('.hmf-v');
          return f && f.length > 6 && f[6].textContent.trim() === String(n);
        }, [prop, site.crawls.length]);
        const card = await page.evaluate((s) => {
          const c = document.querySelector(`.hmcard-link[data-prop="${window.K.siteKey(s.host)}"]`);
          return {
            sum: c.querySelector('.hmsum').textContent,
            fields:
                [...c.querySelectorAll('.hmf-v')].map((v) => v.textContent.replace(/\s+/g, ' ')),
            newer: (c.querySelector('.hmnewer') || {}).textContent || null,
            date: window.K.crawlDate(s.crawls.find((x) => x.whole)),
          };
        }, site);
        // Latest Crawl, Status, Type, URLs and Flags all name the whole crawl.
        assert.equal(card.fields[0], card.date, name);
        assert.equal(card.fields[1], 'Complete', name);
        assert.equal(card.fields[2], 'Full Site Crawl', name);
        assert.equal(card.fields[4], String(URLS), name);
        assert.match(card.fields[5], /150 ?checks with flags · 434 flags$/, name);
        assert.match(card.sum, new RegExp(`^${URLS} URLs · 150 checks with flags`), name);
        if (said) {
          assert.match(card.newer || '', said, name);
          assert.ok(card.newer.includes(card.date), `${name}: the card names its own crawl`);
        } else {
          assert.equal(card.newer, null, name);
        }
        if (name === 'a newer import') await shoot(page, 'home-newer-import', '.hmcard');
      }
      assert.deepEqual(problems, []);
    });
