// How a Full Audit starts and ends outside the audit screen, in Debian's
// Chromium over the demo crawl and fixture answers: the Run a Full Audit
// dialog with the competitor picker, DataForSEO's market, cap and cost;
// the competitors suggested in the background after an ordinary crawl;
// the monthly audit the scheduler crawled, finished when the window
// opens; and the crawl words a schedule takes from the site's set-up.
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

function fixture(market, extra) {
  const fx = loadFixture(DEMO);
  const host = fx.answers.sites[0].host;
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
  fx.answers.connections = {
    google:
        {connected: true, expired: false, revoked: ['me@shop.example'], email: 'me@shop.example'},
    sites: {[host]: {gsc: true, ga4: false, account: 'me@shop.example'}},
    keys: {},
    builtin: [],
  };
  Object.assign(
      fx.answers.store.$of, {
        dataforseo: {$by: 'action', $of: {get: {connected: true}}},
        market: {$by: 'action', $of: market},
        plan: {$by: 'action', $of: {get: {items: []}, put: {ok: true}}},
        analysis: {$by: 'action', $of: {get: {analyses: []}, add: {ok: true}, delete: {ok: true}}},
        report: {$by: 'action', $of: {make: {path: '/tmp/zelto-none/r.pdf', name: 'Report.pdf'}}},
        cwv: {$by: 'action', $of: {get: {key: false}}},
        gscarchive: {$by: 'action', $of: {pull: {months: []}}},
      },
      extra || {});
  return {fx, host};
}

async function open(fx) {
  const opened = await browser.page(fx, offerClock);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((run) => window.loadCrawl(run), fx.answers.sites[0].crawls[0].run);
  await page.waitForFunction(() => window.App.data);
  await putOffOffer(page);
  return opened;
}

function storeCalls(page, cmd, action) {
  return page.evaluate(
      ([c, a]) =>
          window.__ZELTO__.calls
              .filter((x) => x.command === 'store' && x.args.cmd === c && x.args.action === a)
              .map(
                  (x) =>
                      ({arg: x.args.arg, input: x.args.input ? JSON.parse(x.args.input) : null})),
      [cmd, action]);
}

const MARKETS = {
  get: {
    markets: [
      {location_code: 2840, language_code: 'en', name: 'United States'},
      {location_code: 2276, language_code: 'de', name: 'Germany'}
    ],
    market: {location_code: 2276}
  },
  estimate: {rows: [{kind: 'ranked', unit: 0.07}, {kind: 'backlinks', unit: 0.02}], rounded: 2.5},
  settings: {ok: true},
  discover: {found: [], sources: {}, errors: [], cached: true, at: 1797717502, spent: 0},
};

test(
    'the Run a Full Audit dialog takes the picked competitors, the market and the cap, and says the cost',
    {skip}, async () => {
      const {fx, host} = fixture(MARKETS);
      const {page, problems} = await open(fx);
      await page.evaluate((h) => window.ZeltoAudit.ask(h), host);
      // The dialog names the site by its address, "127.0.0.1:8000", not its key.
      const dlg = page.locator(
          '.kdlg', {hasText: `Run a Full Audit of ${host.replace(/_(\d{1,5})$/, ':$1')}?`});
      await dlg.waitFor();
      await dlg.locator('#au-cp .cprow[data-cp="rival.example"]').waitFor();
      await dlg.locator('#au-mkt').waitFor();
      assert.equal(await dlg.locator('#au-mkt').inputValue(), '2276|de');
      await page.waitForFunction(
          () => /DataForSEO: up to about \$2\.50/.test(
              document.querySelector('.au-status').textContent));
      let status = await dlg.locator('.au-status').textContent();
      assert.match(
          status,
          /Competitor crawls: 1 site, at most 750 URLs each, so up to 750 URLs to fetch besides/);
      assert.match(status, /About \$0\.09 per competitor/);
      assert.match(await dlg.textContent(), /Google revoked the sign-in of me@shop\.example/);
      // Over the cap: the error line replaces the large-audit warning.
      await dlg.locator('#au-cap').fill('2');
      await page.waitForFunction(
          () => /over your cap/.test(document.querySelector('.au-status').textContent));
      status = await dlg.locator('.au-status').textContent();
      assert.match(status, /The estimate is over your cap: Zelto stops at \$2\.00/);
      await shoot(page, 'full-audit-dialog', '.kdlg-box');
      assert.deepEqual(await seriousViolations(page), []);

      // A second competitor added in the picker goes into the audit.
      await dlg.locator('.cpadd').fill('https://www.other-store.example/shop');
      await dlg.locator('.cpaddrow button').click();
      await dlg.locator('#au-mkt').selectOption('2840|en');
      await dlg.locator('#au-go').click();
      // The sign-in Google ended is asked about before the audit starts.
      const gate = page.locator(
          '.kdlg', {hasText: `Connections of ${host.replace(/_(\d{1,5})$/, ':$1')} Not Ready`});
      await gate.waitFor();
      await gate.locator('button', {hasText: 'Run Without It'}).click();
      await page.waitForFunction((h) => localStorage.getItem(`zelto-audit:${h}`), host);
      const record =
          await page.evaluate((h) => JSON.parse(localStorage.getItem(`zelto-audit:${h}`)), host);
      assert.deepEqual(record.comps, ['rival.example', 'other-store.example']);
      assert.equal(record.cap, 2);
      assert.equal(record.market, true);
      const settings = await storeCalls(page, 'market', 'settings');
      assert.deepEqual(settings.pop().input, {location_code: 2840, language_code: 'en'});
      const kept = await page.evaluate(
          (h) =>
              window.__ZELTO__.calls
                  .filter((c) => c.command === 'projects' || (c.args && c.args.cmd === 'projects'))
                  .length,
          host);
      assert.ok(kept > 0, 'the pick is kept on the property');
      assert.deepEqual(problems, []);
      await page.close();
    });

// [what the site remembers, the answer of the suggestion, the toast wanted]
const PREFETCH = [
  [
    'a suggestion of a new site', {},
    {found: [{domain: 'www.new-rival.example'}, {domain: 'rival.example'}]},
    /^1 competitor suggested for .+ by DataForSEO\. Nothing is crawled until you choose\./
  ],
  ['only listed sites suggested', {}, {found: [{domain: 'rival.example'}]}, null],
  ['asked 3 days ago', {days: 3}, {found: [{domain: 'new-rival.example'}]}, 'not asked'],
  ['automatic finding off', {auto: false}, {found: [{domain: 'new-rival.example'}]}, 'not asked'],
];

test(
    'after an ordinary crawl, DataForSEO suggests competitors at most once in 30 days', {skip},
    async () => {
      for (const [name, kept, answer, toast] of PREFETCH) {
        const {fx, host} = fixture(Object.assign({}, MARKETS, {discover: answer}));
        const {page, problems} = await open(fx);
        await page.evaluate(([h, k]) => {
          localStorage.removeItem(`zelto-comp-pre:${h}`);
          localStorage.removeItem('zelto-comp-auto');
          if (k.days)
            localStorage.setItem(`zelto-comp-pre:${h}`, String(Date.now() - k.days * 86400000));
          if (k.auto === false) localStorage.setItem('zelto-comp-auto', 'false');
        }, [host, kept]);
        const fresh = await page.evaluate((h) => window.ZeltoAudit.prefetch(h), host);
        const asked = await storeCalls(page, 'market', 'discover');
        if (toast === 'not asked') {
          assert.equal(asked.length, 0, name);
          assert.equal(fresh, null, name);
        } else {
          assert.equal(asked.length, 1, name);
          assert.deepEqual(asked[0].input.seeds, ['rival.example'], name);
          const text = await page.textContent('#toast');
          if (toast)
            assert.match(text, toast, name);
          else
            assert.deepEqual(fresh, [], name);
          // Asked again at once: the 30 days have not passed.
          await page.evaluate((h) => window.ZeltoAudit.prefetch(h), host);
          assert.equal((await storeCalls(page, 'market', 'discover')).length, 1, name);
        }
        assert.deepEqual(problems, [], name);
        await page.close();
      }
    });

test(
    'a monthly audit the scheduler crawled is finished in the window and its mark cleared', {skip},
    async () => {
      const {fx, host} = fixture(MARKETS);
      const run = fx.answers.sites[0].crawls[0].run;
      fx.answers.store.$of.market.$of = Object.assign({}, MARKETS, {
        pending: {
          $by: 'arg',
          $of: {'': {pending: {[host]: {run, at: 1797717515}}}, [host]: {pending: {}}}
        },
      });
      const {page, problems} = await open(fx);
      const r = await page.evaluate(() => window.ZeltoAudit.pending().then((x) => x && x.host));
      assert.equal(r, host);
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'store' && c.args.cmd === 'market' &&
                  c.args.action === 'pending' && c.args.arg !== ''));
      const record =
          await page.evaluate((h) => JSON.parse(localStorage.getItem(`zelto-audit:${h}`)), host);
      const states = Object.fromEntries(record.steps.map((s) => [s.k, [s.state, s.said]]));
      assert.match(states.crawl[1], /^Scheduled crawl of /);
      for (const k of ['sources', 'cwv', 'competitors', 'compcrawl', 'market'])
        assert.deepEqual(states[k], ['done', 'Done by the scheduler'], k);
      for (const k of ['plan', 'analysis', 'report'])
        assert.equal(states[k][0], 'done', `${k}: ${states[k][1]}`);
      assert.ok(record.finished > 0);
      const cleared = await storeCalls(page, 'market', 'pending');
      assert.deepEqual(cleared.find((c) => c.arg === host).input, {done: 1});
      assert.deepEqual(problems, []);
      await page.close();
    });

// [the site's remembered set-up, words the schedule's crawl must hold, words it must not]
const SETUPS = [
  [
    {speed: 5, max: 2000, ownSite: true}, [['--rps', '5'], ['--max', '2000'], ['--own-site']],
    ['--sample']
  ],
  [
    {speed: 2, c: {include: '/shop/\n', exclude: '/cart/', depth: 4}},
    [['--include', '/shop/'], ['--exclude', '/cart/'], ['--max-depth', '4']], []
  ],
  [
    {agent: 'googlebot', reader: 'render', renderHow: '100'},
    [['--agent', 'googlebot'], ['--render', 'g5']], []
  ],
  [{off: ['reading']}, [['--skip-groups', 'reading']], []],
  [{speed: 8, ownSite: false}, [['--rps', '8']], ['--own-site']],
];

test('a schedule\'s crawl words come from the site\'s whole crawl set-up', {skip}, async () => {
  const {fx, host} = fixture(MARKETS);
  const {page, problems} = await open(fx);
  for (const [setup, has, hasNot] of SETUPS) {
    const args = await page.evaluate(([h, s]) => {
      localStorage.setItem(`zelto-setup:${h}`, JSON.stringify(s));
      return window.ZeltoExtras.fullSiteArgs(h, `http://${h.replace('_', ':')}/`);
    }, [host, setup]);
    const text = ` ${args.join(' ')} `;
    for (const words of has)
      assert.ok(
          text.includes(` ${words.join('=')} `),
          `${JSON.stringify(setup)}: ${words.join(' ')} in${text}`);
    for (const w of hasNot)
      assert.ok(!text.includes(` ${w} `), `${JSON.stringify(setup)}: no ${w} in${text}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
