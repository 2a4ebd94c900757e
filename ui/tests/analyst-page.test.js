// The analyst screens and the schedule sheet in Debian's Chromium over the
// demo crawl: every view opens without an uncaught error and shows the
// engine's not-yet line where its data is missing; the Full Audit runs its
// steps in order, waits for its crawl's end and for the user's review of
// found competitors, and after a reload goes on from the step it was in;
// axe finds no serious violation on the schedule sheet.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {offerClock, putOffOffer} = require('./support/rivals-offer');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

const NOT_YET = {
  cwv: 'Not available yet: the Core Web Vitals report comes with the Lighthouse audits.',
  sitescompare: 'Not available yet: comparing sites comes with the site comparison.',
  connections: 'Not available yet: the connections status comes with the connections module.',
  market: 'Not available yet: market research comes with the market tools.',
};
const STEP_KEYS =
    ['crawl', 'sources', 'cwv', 'competitors', 'compcrawl', 'market', 'plan', 'analysis', 'report'];

function fixture(store) {
  const fx = loadFixture(DEMO);
  const host = fx.answers.sites[0].host;
  fx.answers.connections = {$error: NOT_YET.connections};
  fx.answers.siteinfo = {sitemap_urls: 300, sitemaps: ['https://rival.example/sitemap.xml']};
  fx.answers.projects = {
    $by: 'action',
    $of: {
      get: {
        folders: [],
        recent: [],
        pinned: [],
        order: [],
        competitors: {[host]: ['rival.example']},
        competitors2: {}
      },
      put: {$echo: 'input'},
    },
  };
  Object.assign(
      fx.answers.store.$of, {
        cwv: {$error: NOT_YET.cwv},
        sitescompare: {$error: NOT_YET.sitescompare},
        schedule: {
          $by: 'action',
          $of: {
            get: {
              schedules: [],
              running: [],
              error: '',
              agent: {installed: true, skipped: true, error: ''}
            }
          }
        },
        analysis: {$by: 'action', $of: {get: {analyses: []}, add: {ok: true}, delete: {ok: true}}},
        plan: {$by: 'action', $of: {get: {items: []}, put: {ok: true}}},
        report: {
          $by: 'action',
          $of: {make: {path: '/tmp/zelto-none/report.pdf', name: 'Report of the demo.pdf'}}
        },
        market: {$error: NOT_YET.market},
      },
      store || {});
  return fx;
}

async function openCrawl(fx) {
  const opened = await browser.page(fx, offerClock);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((run) => window.loadCrawl(run), fx.answers.sites[0].crawls[0].run);
  await page.waitForFunction(() => window.App.data);
  await putOffOffer(page);
  return opened;
}

function states(page) {
  return page.$$eval(
      '#studio .austep',
      (lis) => lis.map((li) => [li.dataset.step, [...li.classList].find((c) => c !== 'austep')]));
}

test(
    'every analyst view and the calendar open with the not-yet state where data is missing', {skip},
    async () => {
      const fx = fixture();
      const {page, problems} = await openCrawl(fx);
      const views = [
        ['audit', 'Run a Full Audit…'],
        ['analysis', 'No Analysis Yet'],
        ['plan', 'No Items Yet'],
        ['competitors', 'No Comparison Yet'],
        ['calendar', 'New Schedule…'],
      ];
      for (const [section, text] of views) {
        await page.evaluate((s) => window.ZeltoShell.go(s), section);
        await page
            .waitForFunction((t) => document.getElementById('studio').textContent.includes(t), text)
            .catch(async () => assert.fail(`${section}: ${await page.textContent('#studio')}`));
        await shoot(page, `analyst-${section}`);
      }
      // A property without a crawl draws the calendar too.
      await page.evaluate(() => window.ZeltoShell.go('calendar'));
      assert.match(await page.textContent('#studio'), /Crawls and scheduled runs, by day\./);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the Full Audit runs in order, waits for the user and after a reload goes on from its step',
    {skip}, async () => {
      const fx = fixture({
        market: {
          $by: 'action',
          $of: {
            discover: {
              spent: 0.25,
              audit_spent: 0.25,
              found: [{domain: 'rival-two.example'}, {domain: 'rival.example'}],
              at: 1797700000
            },
            moved: {moved: {}},
            run: {$error: 'DataForSEO is not connected: Settings › Connections › SEO Data.'},
            get: {$error: NOT_YET.market},
            pending: {pending: {}},
          },
        },
      });
      const {page, problems} = await openCrawl(fx);
      const host = fx.answers.sites[0].host;
      // The crawl started less than a day ago only when the fixture is fresh: use it.
      // The competitor crawls are queued, not started, in this test.
      const noStart = () => window.ZeltoQueue.next = () => {};
      await page.evaluate(noStart);
      await page.evaluate((h) => window.ZeltoAudit.start(h, 'full', {use: true, cap: 2}), host);
      await page.waitForSelector('#studio .austep.ask');
      assert.deepEqual(await states(page), [
        ['crawl', 'done'],
        ['sources', 'skip'],
        ['cwv', 'skip'],
        ['competitors', 'ask'],
        ['compcrawl', 'wait'],
        ['market', 'wait'],
        ['plan', 'wait'],
        ['analysis', 'wait'],
        ['report', 'wait'],
      ]);
      assert.match(await page.textContent('#studio'), /The audit waits for you/);
      assert.match(
          await page.textContent('#studio [data-step="cwv"]'),
          /Not available yet: the Core Web Vitals report/);
      // The engine's spending is what the audit shows, and the request named the audit.
      const asked = await page.evaluate(
          () =>
              window.__ZELTO__.calls
                  .filter((c) => c.args && c.args.cmd === 'market' && c.args.action === 'discover')
                  .map((c) => JSON.parse(c.args.input)));
      assert.equal(asked.length, 1);
      assert.equal(asked[0].audit, await page.evaluate(() => window.ZeltoAudit.record().id));
      assert.equal(asked[0].cap, 2);
      await shoot(page, 'audit-held');

      // The review: the one found site is added; its crawl and the listed one's are queued.
      await page.click('#studio .austep [data-aureview]');
      await page.click('#au-rev-go');
      await page.waitForFunction(() => window.ZeltoAudit.record().waiting);
      assert.deepEqual(
          await page.evaluate(() => [...window.ZeltoAudit.record().waiting]),
          ['rival.example', 'rival-two.example']);
      assert.deepEqual(
          (await states(page)).slice(3, 6),
          [['competitors', 'done'], ['compcrawl', 'run'], ['market', 'wait']]);

      // The window closes and opens again: the audit shows where it stopped.
      await page.reload();
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate((run) => window.loadCrawl(run), fx.answers.sites[0].crawls[0].run);
      await putOffOffer(page);
      await page.evaluate(noStart);
      await page.evaluate(() => window.ZeltoShell.go('audit'));
      await page.waitForSelector('#studio [data-auresume]');
      assert.match(await page.textContent('#studio'), /This audit stopped when Zelto closed/);
      await page.click('#studio [data-auresume]');
      await page.waitForFunction(
          () => window.ZeltoAudit.running() && window.ZeltoAudit.record().waiting);
      const now = await page.evaluate(() => window.ZeltoAudit.now());
      assert.equal(now.step, 'Competitor Crawls');
      assert.equal(now.n, 5);
      // Its first steps were not run again.
      assert.equal(
          await page.evaluate(
              () =>
                  window.__ZELTO__.calls
                      .filter(
                          (c) => c.args && c.args.cmd === 'market' && c.args.action === 'discover')
                      .length),
          0);

      // The competitor crawls end: the audit goes on to the end, in order.
      await page.evaluate(async () => {
        window.ZeltoQueue.clear();
        await window.ZeltoAudit.crawlEnded();
      });
      await page.waitForFunction(() => !window.ZeltoAudit.running());
      const end = await page.evaluate(
          () => window.ZeltoAudit.record().steps.map((s) => [s.k, s.state, s.at]));
      assert.deepEqual(end.map((s) => s[0]), STEP_KEYS);
      assert.deepEqual(
          end.map((s) => s[1]),
          ['done', 'skip', 'skip', 'done', 'done', 'skip', 'done', 'done', 'done']);
      for (let i = 4; i < end.length; i++)
        assert.ok(end[i][2] >= end[i - 1][2], `${end[i][0]} ended before ${end[i - 1][0]}`);
      const added = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.args && c.args.cmd === 'analysis' && c.args.action === 'add')
                    .map((c) => JSON.parse(c.args.input)));
      assert.equal(added.length, 1);
      assert.equal(added[0].by, 'Draft (no analyst review)');
      assert.match(added[0].text, /^# Analysis of /);
      assert.match(
          added[0].text, /## Prioritized Flags\nMust Fix first, then by number of flagged URLs\./);
      assert.match(added[0].text, /## Competitors\n- rival\.example: not crawled/);
      await shoot(page, 'audit-done');
      // The plan it drafted is the Action Plan screen's, Must Fix first.
      await page.click('#studio [data-augo="plan"]');
      await page.waitForSelector('#studio [data-screen="plan"] tbody tr');
      const rows = await page.$$eval(
          '#studio [data-screen="plan"] tbody tr', (trs) => trs.map((tr) => tr.textContent));
      assert.equal(rows.length, 12);
      assert.match(rows[0], /Resolve: .*Must Fix/);
      await shoot(page, 'plan-drafted');
      // A finished Full Audit repeats every month through the schedule store.
      await page.evaluate(() => window.ZeltoShell.go('audit'));
      await page.click('#studio [data-aumonthly]');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.args && c.args.cmd === 'schedule' && c.args.action === 'put'));
      const monthly = await page.evaluate(
          () => JSON.parse(
              window.__ZELTO__.calls
                  .find((c) => c.args && c.args.cmd === 'schedule' && c.args.action === 'put')
                  .args.input));
      assert.equal(monthly.every, 'monthly');
      assert.equal(monthly.label, 'Full Audit');
      assert.equal(monthly.args[0], monthly.url);
      assert.ok(
          monthly.args.includes('--render=all') && monthly.args.includes('--lighthouse'),
          monthly.args.join(' '));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the crawl step waits for the crawl the audit queued, then the audit goes on', {skip},
    async () => {
      const fx = fixture();
      const {page, problems} = await openCrawl(fx);
      const host = fx.answers.sites[0].host;
      await page.evaluate((h) => {
        window.ZeltoQueue.next = () => {};  // the crawl does not start in this test
        window.ZeltoAudit.start(h, 'audit', {again: true});
      }, host);
      await page.waitForSelector('#studio .austep');
      const waiting = await states(page);
      assert.equal(waiting[0][0], 'crawl');
      assert.ok(['run', 'wait'].includes(waiting[0][1]), waiting[0][1]);
      assert.ok(waiting.slice(1).every(([, s]) => s === 'wait'));
      assert.equal(
          await page.evaluate(() => window.App.pendingAudit && window.App.pendingAudit.host), host);
      // The crawl ends well: the lifecycle hands the open crawl to the audit.
      await page.evaluate((h) => window.ZeltoAudit.run(h, 'audit'), host);
      await page.waitForFunction(() => !window.ZeltoAudit.running());
      assert.deepEqual((await states(page)).map(([k]) => k), ['crawl', 'sources', 'cwv', 'plan']);
      assert.equal((await states(page))[3][1], 'done');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a Site Audit that crawls again goes on by itself when its crawl ends', {skip}, async () => {
  const fx = fixture();
  const {page, problems} = await openCrawl(fx);
  const host = fx.answers.sites[0].host;
  await page.evaluate((h) => window.ZeltoAudit.start(h, 'audit', {again: true}), host);
  // The recorded crawl runs to its end; the lifecycle hands it to the audit.
  await page.waitForFunction(
      () => window.ZeltoAudit.record() && window.ZeltoAudit.record().finished);
  const end =
      await page.evaluate(() => window.ZeltoAudit.record().steps.map((s) => [s.k, s.state]));
  assert.deepEqual(
      end, [['crawl', 'done'], ['sources', 'skip'], ['cwv', 'skip'], ['plan', 'done']]);
  assert.ok(await page.evaluate(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'run_job' && c.args.kind === 'crawl')));
  assert.equal(await page.evaluate(() => window.App.pendingAudit), null);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the schedule sheet has no serious accessibility violation', {skip}, async () => {
  const fx = fixture();
  const {page, problems} = await openCrawl(fx);
  await page.evaluate(() => window.ZeltoSchedule.open(null, window.crawlMeta().host));
  await page.waitForSelector('#panel .schsheet #sch-save');
  await shoot(page, 'schedule-sheet');
  assert.deepEqual(await seriousViolations(page, '#panel'), []);
  // Every N weeks shows its N; a monthly archive has no weekday.
  await page.selectOption('#sch-every', 'weeks');
  await page.waitForSelector('#sch-n');
  assert.deepEqual(await seriousViolations(page, '#panel'), []);
  await page.selectOption('#sch-kind', 'ga4');
  await page.waitForFunction(() => document.getElementById('sch-every').textContent === 'Monthly');
  assert.equal(await page.inputValue('#sch-day'), '3');

  // Settings › Scheduled Crawls lists none and opens the sheet for the chosen property.
  await page.evaluate(() => window.panel(null));
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Scheduled Crawls'}));
  await page.waitForSelector('#s-schlist .kstate');
  assert.match(await page.textContent('#s-schlist'), /No Scheduled Crawls Yet/);
  await page.click('#s-schnew');
  await page.waitForSelector('#panel .schsheet #sch-save');
  assert.match(await page.textContent('#panel .schsheet'), /Schedule Crawl of /);
  await page.evaluate(() => window.panel(null));
  // The re-crawl menu offers a schedule of the open property.
  await page.click('#b-recrawl');
  await page.waitForSelector('#rcmenu [data-rcschnew]');
  await page.click('#rcmenu [data-rcschnew]');
  await page.waitForSelector('#panel .schsheet #sch-save');
  assert.deepEqual(problems, []);
  await page.close();
});
