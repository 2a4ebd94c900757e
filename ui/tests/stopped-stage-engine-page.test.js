// A crawl of the demo that fetched everything and then stopped in one of
// the steps after its fetching, as the real engine host lists it: the
// Overview and the Property view draw its stages, the stage it stopped in
// marked stopped and current with "Resume continues here", and a crawl
// that did not stop there draws none.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {shoot} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
// How long a write waits for a reader to let the crawl's database go.
const BUSY_MS = 240000;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();

// The stage the crawl records, and the name its stopped stage is drawn with.
const STOPPED = [
  ['data sources', 'Data Sources Stopped', 'after'],
  ['extra requests', 'Extra Requests Stopped', 'after'],
  ['Lighthouse', 'Lighthouse Stopped', 'after'],
  ['log file', 'Server Log Stopped', 'after'],
  ['rendering', 'Rendering Stopped', 'rendering'],
];

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

function runSql(sql) {
  const db = path.join(host.env.ZELTO_RUNS, host.runs[0], 'crawl.sqlite');
  // The window may still be reading the crawl through the engine host, so
  // the write waits for the database to be free rather than failing at once.
  const done = spawnSync(SQLITE, ['-cmd', `.timeout ${BUSY_MS}`, db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
}

function recordStage(stage) {
  const db = path.join(host.env.ZELTO_RUNS, host.runs[0], 'crawl.sqlite');
  const sql = stage === null ?
      'DELETE FROM settings WHERE key=\'stopped_stage\'' :
      `INSERT OR REPLACE INTO settings VALUES('stopped_stage', '${stage}')`;
  // The window may still be reading the crawl through the engine host, so
  // the write waits for the database to be free rather than failing at once.
  const done = spawnSync(SQLITE, ['-cmd', `.timeout ${BUSY_MS}`, db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
}

// The crawl opened afresh from the sites answer, in `view`.
async function open(page, view) {
  await page.evaluate(async ([run, v]) => {
    await window.loadSites();
    await window.loadCrawl(run);
    window.ZeltoShell.go(v);
  }, [host.runs[0], view]);
}

// The drawn stages of the Crawl Steps card: [stage key, class, name, line, current].
function drawn(page, card) {
  return page.$$eval(
      `#studio [data-card="${card}"] li.gstage`,
      (items) => items.map(
          (li) =>
              [li.dataset.stage,
               [...li.classList].filter((c) => !['gstage', 'current'].includes(c)).join(' '),
               li.querySelector('.gname').textContent,
               (li.querySelector('.gline') || {}).textContent || '',
               li.getAttribute('aria-current') === 'step']));
}

test('a crawl stopped after its fetching shows the stage it stopped in', {skip, timeout: 300000}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded);

  // A crawl that ended whole has no stopped stage to show.
  await open(page, 'overview');
  await page.waitForSelector('#studio [data-card="ov-sum"], #studio [data-card="ov-top"]');
  assert.equal(await page.$('#studio [data-card="ov-steps"]'), null);

  const stepsOf = async () => JSON.parse((await host.answer('sites', {})).text)
                                  .flatMap((x) => x.crawls)
                                  .find((c) => c.run === host.runs[0])
                                  .steps;
  for (const [stage, name, key] of STOPPED) {
    recordStage(stage);
    // What the store says each step did, as the run list gives it.
    const steps = await stepsOf();
    assert.ok(steps && steps.pd > 0 && steps.rd > 0 && steps.sm, JSON.stringify(steps));
    await open(page, 'overview');
    await page.waitForSelector('#studio [data-card="ov-steps"] li.gstage');
    const list = await drawn(page, 'ov-steps');
    const n = (x) => x.toLocaleString('en-US');
    const sm = steps.files === 1 ? 'XML Sitemap' : 'XML Sitemaps';
    assert.deepEqual(
        list.slice(0, 3),
        [
          ['links', 'done', 'Website Crawled', `${n(steps.pd)} URLs fetched`, false],
          [
            'sitemaps', 'done', `${sm} Crawled`, `${n(steps.pds)} URLs found only in the ${sm}`,
            false
          ],
          ['resources', 'done', 'Resources Crawled', `${n(steps.rd)} fetched`, false],
        ],
        stage);
    assert.deepEqual(
        list.slice(-2),
        [
          [key, 'stop', name, 'Resume continues here', true],
          [
            'checks', 'done', 'Checks Run',
            'On the URLs fetched: Resume runs them again at the end', false
          ],
        ],
        stage);
    // The banner beside it says where Resume goes on, not a queue it has not.
    const banner = await page.textContent('#studio .ovtop .kbanner');
    assert.match(banner, /Stopped during .*: all [\d,]+ URLs fetched/, stage);
    assert.match(banner, new RegExp(`Resume continues at ${name.replace(' Stopped', '')},`), stage);
    assert.doesNotMatch(banner, /left in its queue/, stage);
  }

  // The Property view's Crawl Steps card draws the same list.
  recordStage('data sources');
  await open(page, 'property');
  await page.waitForSelector('#studio [data-card="pp-steps"] li.gstage');
  const steps = await drawn(page, 'pp-steps');
  assert.deepEqual(
      steps.find((x) => x[0] === 'after'),
      ['after', 'stop', 'Data Sources Stopped', 'Resume continues here', true]);

  // Stopped during rendering with two pages rendered and five left: the
  // stage counts them, and the banner says the checks did not judge them.
  runSql(
      'CREATE TABLE IF NOT EXISTS rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT); ' +
      'DELETE FROM rendered; ' +
      'INSERT INTO rendered(url, state) VALUES(\'zz-test:a\', \'rendered\'), ' +
      '(\'zz-test:b\', \'rendered\'); ' +
      'INSERT OR REPLACE INTO settings VALUES(\'render\', ' +
      '\'stopped: 2 of 7 HTML pages rendered\')');
  recordStage('rendering');
  await open(page, 'overview');
  await page.waitForSelector('#studio [data-card="ov-steps"] li.gstage');
  const rendering = (await drawn(page, 'ov-steps')).find((x) => x[0] === 'rendering');
  assert.deepEqual(rendering, [
    'rendering', 'stop', 'Rendering Stopped', '2 of 7 pages rendered · Resume continues here', true
  ]);
  // The heading counts the rendered pages as the step does, not over
  // every HTML page ("2 / 92 HTML pages" beside "2 of 7").
  assert.match(
      (await page.textContent('#studio .ov .khead')).replace(/\s+/g, ' '),
      /Rendered in Chrome: 2 of 7 pages to render/);
  const banner = (await page.textContent('#studio .ovtop .kbanner')).replace(/\s+/g, ' ');
  assert.match(banner, /all [\d,]+ URLs fetched, 2 of 7 pages rendered\./);
  assert.match(
      banner,
      /2 of 7 pages were rendered in Chrome; the other 5 pages were not, and their checks did not judge them\./);
  assert.equal(
      (await page.textContent('#studio [data-card="ov-sum"] .ktag')).trim(),
      'Crawled, Rendering Stopped');
  await shoot(page, 'stopped-rendering');

  // A page Chrome gave up on is named with why, beside the pages rendered.
  runSql(
      'INSERT INTO rendered(url, state, wait_mode) VALUES(\'zz-test:c\', ' +
      '\'render_timeout\', \'load: TimeoutError: no response or request for 20 s before ' +
      'the load event\')');
  await open(page, 'overview');
  await page.waitForSelector('#studio [data-card="ov-steps"] li.gstage');
  assert.match(
      (await page.textContent('#studio .ov .khead')).replace(/\s+/g, ' '),
      /Rendered in Chrome: 2 of \d+ pages to render · 1 page not rendered \(no response or request for 20 s before the load event\)/);
  // One page left: its sentence agrees with one page ("the other 1 page
  // were not" once).
  runSql(
      'DELETE FROM rendered WHERE url = \'zz-test:c\'; ' +
      'INSERT OR REPLACE INTO settings VALUES(\'render\', ' +
      '\'stopped: 2 of 3 HTML pages rendered\')');
  await open(page, 'overview');
  await page.waitForSelector('#studio .ovtop .kbanner');
  assert.match(
      (await page.textContent('#studio .ovtop .kbanner')).replace(/\s+/g, ' '),
      /2 of 3 pages were rendered in Chrome; the other page was not, and its checks did not judge it\./);
  runSql(
      'DELETE FROM rendered WHERE url LIKE \'zz-test:%\'; ' +
      'DELETE FROM settings WHERE key=\'render\'');

  recordStage(null);
  assert.deepEqual(problems, []);
  await page.close();
});

// The engine's words of why a crawl does not stand for its site are
// English ("was stopped in its Lighthouse step"): For the Client says it in
// the window's own whole sentences, so a German window shows no English
// glued to a translated start.
test(
    'For the Client says a crawl stopped in a step in whole translated sentences',
    {skip, timeout: 300000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      recordStage('Lighthouse');
      const note = async () => {
        await open(page, 'property');
        await page.waitForSelector('[data-card="pc-client"] [data-figure="partial"]');
        return (await page.textContent('[data-card="pc-client"] [data-figure="partial"]'))
            .replace(/\s+/g, ' ')
            .trim();
      };
      assert.match(
          await note(),
          /^Stopped during Lighthouse: all [\d,]+ URLs fetched\. The files cover only what this crawl fetched, not the whole site\./);

      await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
      await page.reload();
      await page.waitForFunction(
          () => window.App && window.App.loaded && window.ZeltoLang &&
              window.ZeltoLang.get() === 'de' && document.body.hasAttribute('data-translated'));
      const german = await note();
      assert.match(german, /^Während Lighthouse gestoppt: alle [\d.]+ URLs abgerufen\. /, german);
      assert.doesNotMatch(german, /was stopped|step|the files|whole site|fetched/, german);
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      recordStage(null);
      assert.deepEqual(problems, []);
      await page.close();
    });
