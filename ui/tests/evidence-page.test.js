// Evidence texts in Debian's Chromium over the answers recorded from the
// engine crawling the demo site: addresses become links only where a link
// holds, counting phrases open the page's inspector on the tab that lists
// them, and "title shared by 3 HTML pages" opens the pages sharing it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000';

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;

async function openCrawl(section) {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async ([run, sec]) => {
    window.ZeltoShell.go(sec);
    await window.loadCrawl(run);
  }, [runOf(fx), section]);
  await page.waitForFunction(() => window.App.data && window.App.byUrl);
  return opened;
}


const OUTSIDE_79 = `https://example.org/${'a'.repeat(79 - 'https://example.org/'.length)}`;
const OUTSIDE_80 = `${OUTSIDE_79}b`;

// [evidence, row URL, links as [text, kind], buttons as text].
const CASES = [
  [
    'canonical to http://127.0.0.1:8000/fr/.', `${SITE}/blog/storing-tea/`,
    [[`${SITE}/fr/`, 'page']], []
  ],
  [`see ${OUTSIDE_79} for more`, '', [[OUTSIDE_79, 'out']], []],
  [`see ${OUTSIDE_80} for more`, '', [], []],
  ['first https://example.org/cut-here… then', '', [], []],
  ['canonical to http://127.0.0.1:8000/blog/storing-tea-properly/', '', [], []],
  ['status 404, 1 inlinks', `${SITE}/about/team/`, [], ['1 inlinks']],
  ['2 images without alt attribute', `${SITE}/blog/`, [], ['2 images without alt attribute']],
  ['2 images without alt attribute', '', [], []],
  [
    '1 hreflang targets do not link back, first http://127.0.0.1:8000/fr/', `${SITE}/`,
    [[`${SITE}/fr/`, 'page']], ['1 hreflang targets do not link back, first']
  ],
  [
    'title shared by 3 HTML pages: Black Tea', `${SITE}/shop/black-tea/`, [],
    ['title shared by 3 HTML pages']
  ],
  ['title and meta description shared by 2 HTML pages: Gift', `${SITE}/shop/`, [], []],
  ['the local model qwen proposes on this page: add an H2. A person decides whether', '', [], []],
];

test('evidence texts link their addresses and counting phrases', {skip}, async () => {
  const {page, problems} = await openCrawl('urls');
  const seen = await page.evaluate(
      (cases) => cases.map(([text, url]) => {
        const box = document.createElement('div');
        window.K.append(box, window.ZeltoEvidence.link(text, url));
        return {
          text: box.textContent,
          links: [...box.querySelectorAll('a')].map(
              (a) => [a.textContent, a.title.includes('inspector') ? 'page' : 'out']),
          buttons: [...box.querySelectorAll('button')].map((b) => b.textContent),
        };
      }),
      CASES);
  CASES.forEach(([text, , links, buttons], i) => {
    assert.deepEqual(seen[i].links, links, text);
    assert.deepEqual(seen[i].buttons, buttons, text);
  });
  assert.equal(seen[CASES.length - 1].text, 'add an H2.', 'the model lead and the tail are cut');
  assert.equal(seen[0].text, CASES[0][0], 'nothing of the text is lost');
  assert.deepEqual(problems, []);
});

test('a counting phrase opens the page in the inspector on its tab', {skip}, async () => {
  const {page, problems} = await openCrawl('urls');
  const url = await page.evaluate(() => {
    const f = window.App.data.findings.find((x) => x.check_id === 'IM-002');
    window.inspectUrl(f.url);
    window.App.dtab = 'findings';
    window.drawDetail();
    return f.url;
  });
  await page.click('#dview button.evgo');
  await page.waitForFunction(() => window.App.dtab === 'images');
  const state = await page.evaluate(() => ({
                                      url: window.App.sel.key,
                                      on: document.querySelector('#dtabs .dtab.on').dataset.dtab,
                                    }));
  assert.deepEqual(state, {url, on: 'images'});
  assert.deepEqual(problems, []);
});

test('a shared title opens the pages sharing it', {skip}, async () => {
  const {page, problems} = await openCrawl('urls');
  await page.evaluate(() => window.ZeltoShell.go('urls', {urlset: 'titles', filter: 'c:DU-006'}));
  await page.waitForSelector('#grid button.evgo');
  await shoot(page, 'evidence-grid');
  const expected = await page.evaluate(() => {
    const url = document.querySelector('#grid tr[data-url]').dataset.url;
    const title = window.App.byUrl[url].title.trim().toLowerCase();
    const others = window.App.data.pages.filter(
        (p) => p.url !== url && p.indexability === 'Indexable' &&
            /^text\/html/.test(p.content_type || '') &&
            String(p.title || '').trim().toLowerCase() === title);
    return {url, urls: [url, ...others.map((p) => p.url)]};
  });
  await page.click(`#grid tr[data-url="${expected.url}"] button.evgo`);
  await page.waitForSelector('.kdlg [role="dialog"]');
  const dialog = await page.evaluate(() => {
    const box = document.querySelector('.kdlg');
    return {
      title: box.querySelector('h2').textContent,
      line: box.querySelector('.evsame').textContent,
      urls: [...box.querySelectorAll('tbody tr')].map((tr) => tr.querySelector('a').textContent),
      mark: box.querySelector('tbody tr .ktag').textContent,
    };
  });
  assert.equal(dialog.title, 'Pages Sharing This Title');
  assert.deepEqual(dialog.urls, expected.urls);
  assert.equal(dialog.mark, 'This Page');
  assert.match(dialog.line, /on 3 indexable pages\. Each needs its own/);
  assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
  await shoot(page, 'same-pages');

  // A URL of the dialog opens in the inspector and closes the dialog.
  await page.click(`.kdlg tbody tr:nth-child(2) a`);
  await page.waitForFunction(() => !document.querySelector('.kdlg'));
  assert.equal(await page.evaluate(() => window.App.sel.key), expected.urls[1]);
  await shoot(page, 'evidence-inspector');
  assert.deepEqual(problems, []);
});

test('a category screen\'s open check links its evidence', {skip}, async () => {
  const {page, problems} = await openCrawl('urls');
  // IN-016 names the canonical target, a page of the crawl.
  const id = 'IN-016';
  await page.evaluate((check) => window.ZeltoShell.go('indexability', {issue: check}), id);
  await page.waitForSelector(`#grid .cpage[data-open-check="${id}"] a.evlink`);
  const target = await page.$eval(`#grid .cpage a.evlink`, (a) => a.textContent);
  await page.click(`#grid .cpage a.evlink`);
  await page.waitForFunction((url) => window.App.sel && window.App.sel.key === url, target);
  assert.deepEqual(problems, []);
});
