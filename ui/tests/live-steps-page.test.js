// The live screen in Debian's Chromium, fed a crawl job's lines by hand as
// the engine writes them today (a crawl at the window's defaults: the
// crawl, Lighthouse, the checks, the tickets): the figures before the
// crawl's first count, the step named by its own text, Lighthouse's bar and
// page addresses, one numbering for the step and the stage list, the
// Discovery box once fetching ended, the response-time key and the
// toolbar's title.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000';

const browser = browserForTests(test);
const {skip} = browser;

const urlLine = (i) =>
    `@URL\t200\ttext/html\t${100 + 40 * i}\t3000\t1\t${SITE}/p${i}/\tPage ${i}\t\t`;
const GROW = '@GROW\t' + JSON.stringify({
  secs: 53,
  new: 21,
  got: 59,
  queued: 0,
  groups: [{key: '/*/', kind: 'page', new: 21, got: 59, queued: 0, flags: [], pattern: '^x$'}]
});
// The lines of the crawl step, in the order the engine writes them.
const CRAWL = [
  '@RUN 127.0.0.1_8000-20261228-080000',
  '@STEPS\tCrawling\tLighthouse\tChecks\tTickets',
  'STEP 1/4 Crawling',
  '@STAGE\tlinks\trunning\tpages',
  '@PHASE\tCrawling\tFollowing the links of 127.0.0.1',
];
const BATCH = Array.from({length: 12}, (_, i) => urlLine(i));
const AFTER = [
  '@Q\t12\t0\t12\t12\t0\t0\t0\t0\t0',
  GROW,
  '@STAGE\tlinks\tdone\tpages',
  '@STAGE\tsitemaps\tskipped',
  '@STAGE\tresources\tdone',
];
// The start address comes first, in the family the job names it by
// ("start address", with its space); a run that ends without a report
// gives its reason ("timed out", or the error).
const LIGHTHOUSE = [
  'STEP 2/4 Lighthouse',
  'Lighthouse on 5 pages',
  `  ${SITE}/ start address: ok in 21040 ms`,
  `  ${SITE}/blog/ t-9ff25289: ok in 32327 ms`,
  `  ${SITE}/about/ t-1c2d3e4f: timed out in 120000 ms`,
  `  ${SITE}/shop/ t-77aa0b12: Lighthouse exited with status 1 in 4100 ms`,
];

async function liveScreen(page) {
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
  });
}

async function feed(page, lines) {
  await page.evaluate((list) => {
    for (const line of list) window.onLine(line, window.App.live);
    window.refreshLiveScreen();
  }, lines);
}

const seen = (page) => page.evaluate(() => {
  const text = (sel) => {
    const el = document.querySelector(sel);
    return el ? el.textContent.replace(/\s+/g, ' ').trim() : '';
  };
  const stages = [...document.querySelectorAll('#studio .gstage')];
  return {
    mode: text('#st-mode'),
    line: document.querySelector('#studio .vlive').innerText.replace(/\s+/g, ' ').trim(),
    title: text('#vt'),
    bar: document.querySelector('#studio [data-live="bar"]').style.width,
    stages: stages.map((s) => text(`#studio .gstage[data-stage="${s.dataset.stage}"]`)),
    current: stages.findIndex((s) => s.classList.contains('current')),
    grow: text('#vl-grow'),
    speed: [...document.querySelectorAll('#studio .rbox, #studio section')]
               .map((b) => b.textContent)
               .find((t) => /median/.test(t)) ||
        '',
  };
});

// The pages the Lighthouse stage lists, in the order Lighthouse was given them.
const given = (page) => page.evaluate(
    () => [...document.querySelectorAll('#studio .gstage details.gpages li')].map(
        (li) => li.dataset.page));

test('the live screen says what the crawl job does, step by step', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await liveScreen(page);
  await feed(page, CRAWL.concat(BATCH));

  let now = await seen(page);
  // Twelve URLs fetched before the crawl's first count: not "0 / 1 URL (0%)".
  assert.match(now.line, /12 URLs fetched/, now.line);
  assert.doesNotMatch(now.line, /0 \/ 1 URL/, now.line);
  // The toolbar names the crawl on screen, not the section it started from.
  assert.match(now.title, /^127\.0\.0\.1:8000/, now.title);
  assert.doesNotMatch(now.title, /Home/, now.title);
  // Each count of the response-time key follows its label.
  assert.match(now.speed, /800 ms or less: 12/, now.speed);
  assert.match(now.grow + now.line, /./);

  await feed(page, AFTER);
  now = await seen(page);
  assert.match(now.grow, /in the last minute/, now.grow);
  // The website stage counts what it names: HTML pages, not all the URLs.
  await feed(page, LIGHTHOUSE.slice(0, 2));
  now = await seen(page);
  assert.equal(now.mode, 'Lighthouse');
  assert.doesNotMatch(now.line + now.stages.join(' '), /Rendering/);
  // The bar counts the stages the line's "step i of n" counts: the
  // Lighthouse stage begins at (i - 1) / n.
  const begun = /step (\d+) of (\d+)/.exec(now.line);
  assert.ok(begun, now.line);
  assert.equal(now.bar, `${((Number(begun[1]) - 1) / Number(begun[2])) * 100}%`, now.line);
  // Nothing is left to fetch in a later step: no stale count of URLs left.
  assert.doesNotMatch(now.line, /left to fetch/, now.line);
  // The step number counts the numbered stages shown beside it.
  const step = /step (\d+) of (\d+)/.exec(now.line);
  assert.ok(step, now.line);
  assert.equal(Number(step[2]), now.stages.length, JSON.stringify(now));
  assert.equal(Number(step[1]), now.current + 1, JSON.stringify(now));
  assert.match(now.stages[now.current], /Lighthouse/, JSON.stringify(now.stages));
  // Fetching has ended: the last minute's figures are gone.
  assert.doesNotMatch(now.grow, /in the last minute/, now.grow);
  assert.match(now.stages[0], /12 HTML pages reached through links/, now.stages[0]);

  await feed(page, LIGHTHOUSE.slice(2, 4));
  now = await seen(page);
  // Two of the five pages measured, the start address among them: the bar
  // moves within the step.
  assert.equal(
      now.bar, `${((Number(step[1]) - 1 + 2 / 5) / Number(step[2])) * 100}%`, JSON.stringify(now));
  assert.match(now.line, /2 of 5 pages measured/, now.line);
  assert.deepEqual(await given(page), [`${SITE}/`, `${SITE}/blog/`]);
  // The status bar draws the same share of its track, once its transition ends.
  const share = parseFloat(now.bar) / 100;
  await page.waitForFunction((want) => {
    const bar = document.getElementById('st-bar');
    const drawn =
        bar.getBoundingClientRect().width / bar.parentElement.getBoundingClientRect().width;
    return Math.abs(drawn - want) < 0.01;
  }, share);
  assert.match(now.stages[now.current], /127\.0\.0\.1:8000\/blog\//, now.stages[now.current]);
  assert.doesNotMatch(JSON.stringify(now), /t-9ff25289/);
  await shootLooks(page, 'live-lighthouse', null);

  // A page that timed out and one that failed are done, not measured: the
  // bar moves on, the count of pages measured stays, and each is counted
  // apart and listed with how it ended.
  await feed(page, LIGHTHOUSE.slice(4));
  now = await seen(page);
  assert.equal(
      now.bar, `${((Number(step[1]) - 1 + 4 / 5) / Number(step[2])) * 100}%`, JSON.stringify(now));
  assert.match(now.line, /2 of 5 pages measured/, now.line);
  assert.match(
      now.stages[now.current],
      /2 of 5 pages measured · last \S+\/shop\/ · 1 timed out · 1 ended in an error/,
      now.stages[now.current]);
  assert.deepEqual(
      await given(page), [`${SITE}/`, `${SITE}/blog/`, `${SITE}/about/`, `${SITE}/shop/`]);
  // Unfolded, the list stays open as the live screen draws itself again.
  await page.click('#studio .gstage.current details.gpages summary');
  await page.evaluate(() => window.refreshLiveScreen());
  assert.equal(
      await page.evaluate(
          () => document.querySelector('#studio .gstage.current details.gpages').open),
      true);
  const listed = await page.textContent('#studio .gstage.current details.gpages ul');
  assert.match(listed, /\/about\/: timed out after 120 s/, listed);
  assert.match(listed, /\/shop\/: Lighthouse exited with status 1 after 4\.1 s/, listed);
  await shootLooks(page, 'live-lighthouse-pages', null);

  await feed(page, ['STEP 3/4 Checks']);
  now = await seen(page);
  assert.match(now.stages[now.current - 1], /Pages Measured With Lighthouse/, now.stages.join('|'));
  assert.match(
      now.stages[now.current - 1], /\b2 pages measured · 1 timed out · 1 ended in an error/,
      now.stages.join('|'));
  assert.deepEqual(problems, []);
});

const status = (page) =>
    page.evaluate(() => document.querySelector('#st-text').textContent.replace(/\s+/g, ' ').trim());

test(
    'the head counts each URL fetched between the crawl\'s counts, and the status bar says what runs',
    {skip}, async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await liveScreen(page);
      // The first batch is the start page alone; the next batch of 16 is
      // under way when its first 11 URLs are in the list.
      await feed(page, CRAWL.concat([urlLine(0), '@Q\t1\t26\t27\t1\t26\t0\t0\t0\t0']));
      await feed(page, Array.from({length: 11}, (_, i) => urlLine(i + 1)));
      const now = await seen(page);
      const rows = await page.evaluate(() => window.App.live.rows.length);
      assert.equal(rows, 12);
      assert.match(now.line, /\b12 \/ 27 URLs \(44%\)/, now.line);
      assert.match(await status(page), /12 \/ 27 URLs fetched \(44%\)/);
      // The next count puts the figures right: a new page found.
      await feed(page, ['@Q\t12\t16\t28\t12\t16\t0\t0\t0\t0']);
      assert.match((await seen(page)).line, /\b12 \/ 28 URLs \(42%\)/);

      // Checking the links to other sites: that count, not a wait for a URL.
      await feed(page, ['@EXT\t0\t6', '@EXT\t2\t6']);
      let bar = await status(page);
      assert.match(bar, /Checking the links to other sites: 2 of 6 addresses/, bar);
      assert.doesNotMatch(bar, /Waiting for the next URL/, bar);
      await shootLooks(page, 'live-counts', null);

      // A note is told in its own words.
      const said = 'IndexNow was not used: the key file http://127.0.0.1:8000/<your key>.txt ' +
          'answered 404 instead of holding the key; host it at the root of the site, then crawl again.';
      await feed(page, [`@NOTE\tindexnow\t${said}`]);
      bar = await status(page);
      assert.ok(bar.includes(said), bar);
      assert.doesNotMatch(bar, /XML Sitemap not read/, bar);
      assert.deepEqual(problems, []);
    });
