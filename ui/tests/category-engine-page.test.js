// The category screens in Debian's Chromium over the real engine host: the
// demo site crawled into a temporary data folder, its crawl data read as
// the window reads it. A check's page says what the check library says of
// it, and the Sitemaps screen of a site whose sitemaps were read counts no
// check as waiting for a sitemap.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const LIBRARY =
    path.join(__dirname, '..', '..', 'engine', 'folders', 'check_library', 'catalogue', 'families');

const suite = sharedSuite(test, skip, 'demo');

// The catalogue's entry of a check id.
function entryOf(id) {
  const family = JSON.parse(fs.readFileSync(path.join(LIBRARY, `${id.slice(0, 2)}.json`), 'utf8'));
  return family.checks.find((c) => c.id === id);
}

async function openSection(section) {
  const opened = await suite.browser.page(
      {answers: {}, jobs: {}, engine: true}, (page) => answerWith(page, suite.host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async ([run, s]) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go(s);
  }, [suite.host.runs[0], section]);
  await page.waitForSelector('#grid .tlist');
  return opened;
}

test(
    'a flagged check\'s page shows the library\'s meaning and fix from the crawl data', {skip},
    async () => {
      const {page, problems} = await openSection('indexability');
      const id = await page.evaluate(
          () => document.querySelector('#grid .ccheck[data-check]').dataset.check);
      const entry = entryOf(id);
      assert.ok(entry && entry.fix && entry.means, `${id} has a meaning and a fix in the library`);
      await page.click(`#grid .ccheck[data-check="${id}"]`);
      await page.waitForSelector(`#grid .cpage[data-open-check="${id}"] .crule`);
      const rows = await page.evaluate(
          () => [...document.querySelectorAll('#grid .cpage .crule dt')].map(
              (dt) => [dt.textContent, dt.nextElementSibling.textContent]));
      const of = new Map(rows);
      assert.equal(of.get('What This Usually Means'), entry.means);
      assert.ok(of.get('What You Could Do').startsWith(entry.fix), of.get('What You Could Do'));
      assert.ok(of.get('What You Could Do').endsWith('not the business behind them.'));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the Sitemaps screen of a crawl whose sitemaps were read waits for no sitemap', {skip},
    async () => {
      const {page, problems} = await openSection('sitemaps');
      const said = await page.evaluate(() => {
        const box = document.querySelector('#grid .cnotrun');
        return {
          box: box ? box.textContent : '',
          needs: window.App.issues.filter((c) => c.state === 'cant').map((c) => c.needs),
        };
      });
      assert.ok(!/Requires an XML Sitemap/.test(said.box), said.box);
      assert.ok(!said.needs.some((n) => /^\s*sitemaps/i.test(String(n))), said.needs.join('; '));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a category screen says what it covers, and why nothing in it is flagged', {skip}, async () => {
      const {page, problems} = await openSection('redirects');
      const said = await page.evaluate(() => {
        const checks =
            window.App.issues.filter((c) => window.ZeltoShell.topicOf(c) === 'redirects');
        return {
          purpose: document.querySelector('#grid .khead p').textContent,
          none: (document.querySelector('#grid .tlist .cnone') || {}).textContent,
          states: checks.map((c) => window.ZeltoShell.hgroup(c)),
        };
      });
      assert.equal(
          said.purpose,
          'Where redirects go, how many hops they take, and the links that point at them.');
      // The demo's redirects checks wait for what this crawl did not do.
      assert.ok(
          said.states.length && said.states.every((g) => g === 'cant' || g === 'render'),
          said.states.join(', '));
      assert.equal(said.none, 'No checks in this category ran on this crawl.');
      // Not Run opens by itself where nothing is flagged.
      assert.ok(await page.isVisible('#grid .cgroup[data-group="cant"] .ccheck'));

      // The AI Search head links to the AI Visibility report.
      await page.evaluate(() => window.ZeltoShell.go('ai'));
      await page.click('#grid .khead button[data-go="aivisibility"]');
      await page.waitForFunction(() => window.App.section === 'aivisibility');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'All Flags counts the distinct flagged URLs and lists the checks that did not run with why',
    {skip}, async () => {
      const {page, problems} = await openSection('indexability');
      await page.evaluate(() => window.ZeltoShell.go('issues'));
      await page.waitForSelector('#grid .afstrip');
      const figures = await page.evaluate(() => {
        const urls = new Set();
        for (const c of window.App.issues)
          if (c.count > 0 && !c.guess)
            for (const f of window.App.byCheck[c.check_id] || []) urls.add(f.url);
        const tiles = [...document.querySelectorAll('#grid .afstrip .k')].map(
            (t) => [t.querySelector('span').textContent, t.querySelector('b').textContent]);
        return {urls: urls.size, tiles};
      });
      const withFlags = figures.tiles.find(([l]) => /^URLs? With Flags/.test(l));
      assert.ok(withFlags, JSON.stringify(figures.tiles));
      assert.equal(Number(withFlags[1].replace(/,/g, '')), figures.urls);

      // Not Run: every check that could not run, each with its reason.
      await page.click('#grid [data-ktable="issues:checks"] [data-gfilter]');
      await page.waitForSelector('#gpop:not([hidden]) .gpreset');
      const options =
          await page.$$eval('#gpop .gpreset', (ls) => ls.map((l) => l.textContent.trim()));
      assert.deepEqual(options.slice(0, 3), ['With flags', 'Must Fix', 'Review']);
      assert.ok(options.includes('Not Run') && options.includes('All Checks'), options.join(', '));
      await page.check('#gpop .gpreset input[value="cant"]');
      await page.waitForSelector('#grid th[data-k="ck_why"]');
      const rows = await page.evaluate(() => window.K.TABLES['issues:checks'].rows);
      const cant = await page.evaluate(
          () => window.App.issues
                    .filter((c) => ['cant', 'render'].includes(window.ZeltoShell.hgroup(c)))
                    .length);
      assert.equal(rows.length, cant);
      assert.ok(rows.every((r) => r.ck_sev === 'Not Run' && r.ck_why), JSON.stringify(rows[0]));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'inspecting a page folds the check list to its dots on a wide window, and the choice is kept',
    {skip}, async () => {
      const {page, problems} = await openSection('indexability');
      await page.setViewportSize({width: 1600, height: 900});
      await page.click('#grid .cpages tbody tr[data-url] td:nth-child(2)');
      await page.waitForSelector('#grid .tlist.railed .crail');
      const dots = await page.$$eval(
          '#grid .crail .crail-n', (ns) => ns.map((n) => [n.title, n.textContent]));
      const stats = await page.evaluate(() => window.ZeltoShell.topicStats().indexability);
      assert.deepEqual(dots, [
        [`${stats.fix} Must Fix Checks`, String(stats.fix)],
        [`${stats.rev} Review Checks`, String(stats.rev)]
      ]);
      assert.equal(await page.isVisible('#grid .tlist .ccheck'), false);
      await page.click('#grid .crail-open');
      await page.waitForSelector('#grid .tlist.railopen .ccheck');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-rail-open')), '1');
      await page.click('#grid .crail-fold');
      await page.waitForSelector('#grid .tlist.railed');
      // A narrow window keeps the names.
      await page.setViewportSize({width: 1000, height: 900});
      await page.waitForFunction(() => !document.querySelector('#grid .tlist.railed'));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the Accessibility screen names the AI review checks that did not run apart from the checks run',
    {skip}, async () => {
      const {page, problems} = await openSection('accessibility');
      const said = await page.evaluate(() => {
        const data = window.App.data;
        const guesses = new Set(data.guesses || []);
        const waiting = data.checks
                            .filter(
                                (c) => guesses.has(c.check_id) && c.state === 'cant' &&
                                    window.ZeltoShell.topicOf(c) === 'accessibility')
                            .map((c) => c.check_id)
                            .sort();
        const stats = window.ZeltoShell.topicStats().accessibility;
        return {
          waiting,
          stats,
          runs: [...document.querySelectorAll('#grid .tlist .csum .csum-run b')].map(
              (s) => s.textContent),
          notRun: [...document.querySelectorAll('#grid .cgroup[data-group="cant"] .ccheck')].map(
              (r) => r.dataset.check),
          box: (document.querySelector('#grid .cnotrun') || {}).textContent || '',
        };
      });
      // The demo crawl ran no AI review: its four AI reader checks wait for it.
      assert.deepEqual(said.waiting, ['AC-043', 'AC-051', 'AC-055', 'AC-061']);
      const n = (v) => v.toLocaleString('en-US');
      assert.deepEqual(said.runs, [
        `${n(said.stats.ran)} / ${n(said.stats.all - said.stats.na)} Checks Run`,
        '4 AI Review Checks Not Run'
      ]);
      for (const id of said.waiting) assert.ok(said.notRun.includes(id), said.notRun.join(', '));
      assert.match(said.box, /Run AI review/);
      // Each opens its own page, which says why it did not run.
      await page.click('#grid [data-fold-group="cant"]');
      await page.click('#grid .ccheck[data-check="AC-043"]');
      await page.waitForSelector('#grid .cpage[data-open-check="AC-043"]');
      const opened = await page.textContent('#grid .cpage[data-open-check="AC-043"]');
      assert.match(opened, /AI review|Ollama/);
      // It checked no URL, and its head gives no figures of URLs checked.
      assert.doesNotMatch(
          await page.textContent('#grid .cpage[data-open-check="AC-043"] .chead-f'),
          /URLs flagged \/ checked/);
      assert.deepEqual(problems, []);
      await page.close();
    });
