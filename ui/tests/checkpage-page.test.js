// A check's own page on a category screen, in Debian's Chromium over the
// answers recorded from the engine crawling the demo site: its flagged URLs
// with their evidence, its figures, the passed and not-run states with the
// action that lets a check run, and axe over the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const dataOf = (fx) => Object.values(fx.answers.crawl_data.$of)[0];

async function openCategory(fx, section) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.evaluate((s) => window.ZeltoShell.go(s), section);
  await page.waitForSelector('#grid .tlist');
  return opened;
}

async function openCheck(page, id) {
  await page.click(`#grid .ccheck[data-check="${id}"]`);
  await page.waitForSelector(`#grid .cpage[data-open-check="${id}"]`);
}

// The indexation check of the demo crawl that flags the most URLs, with the
// stored findings it flags.
function busiestCheck(fx) {
  const data = dataOf(fx);
  const byCheck = {};
  const indexation =
      new Set(data.checks.filter((c) => c.group === 'indexation').map((c) => c.check_id));
  for (const f of data.findings) {
    if (indexation.has(f.check_id)) (byCheck[f.check_id] = byCheck[f.check_id] || []).push(f);
  }
  const [id, findings] = Object.entries(byCheck).sort((a, b) => b[1].length - a[1].length)[0];
  return {id, findings, check: data.checks.find((c) => c.check_id === id)};
}

test(
    'an open check lists its flagged URLs with their evidence and closes again', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      // One URL flagged twice more by the same check shows once, with "(+2 more)".
      const {id, findings, check} = busiestCheck(fx);
      const twice = findings[0];
      dataOf(fx).findings.push(
          Object.assign({}, twice, {evidence: 'second'}),
          Object.assign({}, twice, {evidence: 'third'}));
      const urls = [...new Set(findings.map((f) => f.url))];
      const {page, problems} = await openCategory(fx, 'indexability');
      await openCheck(page, id);

      const shown = await page.evaluate(() => {
        const box = document.querySelector('#grid .cpage');
        const head = [...box.querySelectorAll('th')].map((th) => th.dataset.k);
        const rows = [...box.querySelectorAll('tbody tr[data-url]')].map(
            (tr) => [tr.dataset.url, tr.children[head.indexOf('evidence')].textContent]);
        return {
          title: box.querySelector('.chead h3').textContent,
          figures: box.querySelector('.chead-f').textContent,
          head,
          rows,
          current: document.querySelector('#grid .ccheck.open').getAttribute('aria-current'),
          checkId: [...box.querySelectorAll('.crule dd')]
                       .map((d) => d.textContent)
                       .pop()
                       .split(' · ')[0],
        };
      });
      assert.equal(shown.title, check.title);
      assert.match(
          shown.figures,
          new RegExp(`${urls.length} / ${check.pages_judged} URLs flagged / checked`));
      assert.deepEqual(shown.head.slice(0, 2), ['url', 'evidence']);
      assert.ok(!shown.head.includes('cat_flags'));
      assert.deepEqual(shown.rows.map((r) => r[0]).sort(), urls.slice().sort());
      const evidence = new Map(shown.rows);
      assert.equal(evidence.get(twice.url), `${twice.evidence} (+2 more)`);
      assert.equal(shown.current, 'true');
      assert.equal(shown.checkId, id);

      // The search box narrows the flagged URLs and keeps its focus.
      const last = urls[urls.length - 1];
      const part = last.replace(/^https?:\/\/[^/]+/, '');
      await page.fill('#grid .cpage [data-gq]', part);
      await page.waitForFunction(
          (n) => document.querySelectorAll('#grid .cpage tbody tr[data-url]').length === n,
          urls.filter((u) => u.includes(part)).length);
      assert.equal(await page.evaluate(() => document.activeElement.matches('[data-gq]')), true);

      // The close button, and a second click on the open check, close it.
      await page.click('#grid [data-close-check]');
      await page.waitForFunction(() => !document.querySelector('#grid .cpage'));
      await openCheck(page, id);
      await page.click(`#grid .ccheck[data-check="${id}"]`);
      await page.waitForFunction(() => !document.querySelector('#grid .cpage'));
      // Back returns to the open check.
      await page.evaluate(() => window.ZeltoShell.back());
      await page.waitForSelector(`#grid .cpage[data-open-check="${id}"]`);
      assert.deepEqual(problems, []);
      await page.close();
    });

// The rule box says what the library says of the check: the rule, what a
// flag usually means, and the fix above the kit's review line.
test('an open check shows the library\'s meaning and fix in its rule box', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {id, check} = busiestCheck(fx);
  check.means = 'Search engines may read the page in a way its owner did not mean.';
  check.fix = 'Change the template so that every page states it once.';
  const {page, problems} = await openCategory(fx, 'indexability');
  await openCheck(page, id);
  const rows = await page.evaluate(() => {
    const box = document.querySelector('#grid .cpage .crule');
    return [...box.querySelectorAll('dt')].map(
        (dt) =>
            [dt.textContent,
             [...dt.nextElementSibling.querySelectorAll('p')].map((p) => p.textContent),
             dt.nextElementSibling.textContent,
    ]);
  });
  const of = (label) => rows.find((r) => r[0] === label);
  assert.ok(of('What This Usually Means'), JSON.stringify(rows));
  assert.equal(of('What This Usually Means')[2], check.means);
  assert.deepEqual(of('What You Could Do')[1], [
    check.fix,
    'Suggestions to review before applying: Zelto sees the pages, not the business behind them.',
  ]);
  assert.deepEqual(
      rows.map((r) => r[0]),
      ['Flagged When', 'What This Usually Means', 'What You Could Do', 'Check ID']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a passed check says how many URLs it checked', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = dataOf(fx);
  const flagged = new Set(data.findings.map((f) => f.check_id));
  const passed = data.checks.find(
      (c) => !flagged.has(c.check_id) && c.state === 'clean' && c.group === 'indexation');
  passed.not_checkable = 2;
  passed.source = 'raw HTML (first response)';
  const {page, problems} = await openCategory(fx, 'indexability');
  // Passed checks are folded under their group; open the check directly.
  await page.evaluate((id) => window.ZeltoShell.go('indexability', {issue: id}), passed.check_id);
  await page.waitForSelector('#grid .cpage .cempty');
  const state = await page.evaluate(
      () => [...document.querySelectorAll('#grid .cpage .cempty > *')].map((e) => e.textContent));
  assert.deepEqual(state, [
    'No Flags',
    `Passed on all ${passed.pages_judged} URLs checked. Not run on 2 URLs. Read from: raw HTML.`
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a check that could not run says why and offers what lets it run', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = dataOf(fx);
  const flagged = new Set(data.findings.map((f) => f.check_id));
  // Only the two checks below could not run, as the engine counts them too.
  for (const c of data.checks) {
    if (c.state === 'cant') Object.assign(c, {state: 'clean', why: ''});
  }
  for (const [id, count] of Object.entries(data.counted))
    if (count === 'not_run') data.counted[id] = 'ran';
  const [a, b] = data.checks.filter((c) => !flagged.has(c.check_id) && c.group === 'indexation');
  Object.assign(a, {state: 'cant', why: 'render', needs: 'JavaScript rendering'});
  Object.assign(b, {state: 'cant', needs: 'a server log'});
  Object.assign(data.counted, {[a.check_id]: 'not_run', [b.check_id]: 'not_run'});
  const {page, problems} = await openCategory(fx, 'indexability');
  const box = await page.evaluate(
      () => [...document.querySelectorAll('#grid .cnotrun li')].map(
          (li) =>
              [li.firstChild.textContent,
               li.querySelector('[data-need]') && li.querySelector('[data-need]').dataset.need]));
  assert.equal(box.length, 2, JSON.stringify(box));
  assert.deepEqual(box.map((x) => x[1]).sort(), ['log', 'render']);

  await page.evaluate((id) => window.ZeltoShell.go('indexability', {issue: id}), a.check_id);
  await page.waitForSelector('#grid .cpage .cempty');
  const state = await page.evaluate(
      () => ({
        title: document.querySelector('#grid .cpage .cempty h3').textContent,
        button: document.querySelector('#grid .cpage .cempty [data-need]').textContent,
      }));
  assert.deepEqual(state.button, 'Re-Crawl With JavaScript Rendering…');
  assert.match(state.title, /^Requires /);

  // The rendering action opens New Crawl for this site with rendering on
  // for every HTML page.
  await page.evaluate(() => {
    window.__opened = [];
    window.newCrawl = (address) => window.__opened.push(address === undefined ? null : address);
  });
  await page.click('#grid .cpage .cempty [data-need="render"]');
  const after = await page.evaluate(
      () => ({opened: window.__opened, render: localStorage.getItem('zelto-render')}));
  assert.equal(after.opened.length, 1);
  assert.match(after.opened[0], /^https?:\/\/127\.0\.0\.1:8000\//);
  assert.equal(after.render, 'all');

  // The server log action goes to the Server Log screen.
  await page.evaluate(() => window.ZeltoShell.go('indexability'));
  await page.waitForSelector('#grid .cnotrun [data-need="log"]');
  await page.click('#grid .cnotrun [data-need="log"]');
  await page.waitForFunction(() => window.App.section === 'log');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a check\'s page passes axe without critical or serious violations', {skip}, async () => {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const fx = loadFixture(DEMO);
  const {id} = busiestCheck(fx);
  const {page, problems} = await openCategory(fx, 'indexability');
  await openCheck(page, id);
  const result = await new AxeBuilder({page}).include('#grid').analyze();
  const serious = result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
                      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  assert.deepEqual(serious, []);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'Verify Fix re-fetches the flagged URLs and says how many the check still flags', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {id, findings} = busiestCheck(fx);
      const urls = [...new Set(findings.map((f) => f.url))];
      // The job's record as the engine host ends it; the crawl read back
      // is the same recorded crawl, so every URL is still flagged.
      fx.jobs.refetch = {
        lines: ['STEP 1/2 Re-fetching', 'STEP 2/2 Checks'],
        early: 0,
        ok: true,
        result: {ok: true, which: 'list', urls: urls.length, refetched: urls.length},
      };
      const {page, problems} = await openCategory(fx, 'indexability');
      await openCheck(page, id);
      await page.click('#grid .cpage #t-verify');
      await page.waitForFunction((c) => window.App.verifyRes && window.App.verifyRes[c], id);
      // The crawl read back opens without a check: the result stays with
      // the check for the page's life.
      if (!(await page.$(`#grid .cpage[data-open-check="${id}"]`))) await openCheck(page, id);
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job').map((c) => c.args));
      assert.equal(sent.length, 1);
      assert.equal(sent[0].kind, 'refetch');
      const args = sent[0].args;
      assert.deepEqual(args.slice(1, 3), ['--which', 'list']);
      assert.deepEqual(args.filter((a, i) => args[i - 1] === '--url').sort(), urls.slice().sort());
      assert.equal(
          await page.textContent('#grid .cpage .vres'),
          `Fixed on 0 / ${urls.length} URLs; ${urls.length} still flagged`);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A check opened on All Flags: its page beside the check list holds the
// library's meaning and fix, and the URLs the check flags, each opening in
// the inspector.
test('All Flags\' check page lists the check\'s flagged URLs and opens one', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {id, findings, check} = busiestCheck(fx);
  check.means = 'What a flag of this check usually means.';
  check.fix = 'What could be done about it.';
  const urls = [...new Set(findings.map((f) => f.url))];
  const opened = await browser.page(fx);
  const {page, problems} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('issues');
  }, runOf(fx));
  await page.waitForSelector('#grid tbody tr[data-check] td');
  await page.click(`#grid tbody tr[data-check="${id}"] td`);
  const table = '#grid [data-ktable="issues:check:url"]';
  await page.waitForSelector(`${table} tbody tr`);
  const shown = await page.evaluate(
      (sel) => ({
        rule: [...document.querySelectorAll('#grid .cpage .crule dt')].map(
            (dt) => [dt.textContent, dt.nextElementSibling.textContent]),
        urls:
            [...document.querySelectorAll(`${sel} tbody tr[data-url]`)].map((tr) => tr.dataset.url),
      }),
      table);
  const of = new Map(shown.rule);
  assert.equal(of.get('What This Usually Means'), check.means);
  assert.ok(of.get('What You Could Do').startsWith(check.fix), of.get('What You Could Do'));
  assert.deepEqual([...new Set(shown.urls)].sort(), urls.slice().sort());
  await page.click(`${table} tbody tr[data-url] td:first-child`);
  await page.waitForFunction(() => window.App.sel && window.App.sel.kind === 'url');
  assert.ok(urls.includes(await page.evaluate(() => window.App.sel.key)));
  assert.deepEqual(problems, []);
  await page.close();
});
