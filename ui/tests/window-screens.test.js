// The window's screens in Debian's Chromium with the bridge stand-in
// answering from the fixtures recorded from the engine crawling the demo
// site (support/window-kit.js): the Overview's start states, counts and
// figures, platform wording, site icons, the property switcher and a screen
// that needs a property, Import a Crawl, the export sheet's places and a
// table redrawn alone. New Crawl, the Stop and quit dialogs and the not-yet
// state are window.test.js.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {demo, windowKit} = require('./support/window-kit');

const {skip, open} = windowKit(test);

test('the Overview draws its start states in the studio, not in the grid', {skip}, async () => {
  const broken = demo((f) => {
    f.answers.crawl_data = {$error: 'Traceback\nthe store is locked by another program'};
  });
  const failed = await open(broken);
  const shown = await failed.page.evaluate(async (run) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(run);
    const studio = document.getElementById('studio');
    return {
      studio: !studio.hidden,
      head: (studio.querySelector('.khead h1') || {}).textContent,
      error: (studio.querySelector('.kerr h3') || {}).textContent,
      retry: !!studio.querySelector('.kerr button'),
    };
  }, broken.answers.sites[0].crawls[0].run);
  assert.deepEqual(
      shown, {studio: true, head: 'Overview', error: 'This Crawl Could Not Be Read', retry: true});
  assert.deepEqual(failed.problems, []);
  await failed.page.close();

  const empty = demo((f) => {
    f.answers.sites = [];
  });
  const first = await open(empty);
  const start = await first.page.evaluate(() => {
    window.ZeltoShell.go('overview');
    const studio = document.getElementById('studio');
    return {
      studio: !studio.hidden,
      title: (studio.querySelector('.kstate h3') || {}).textContent,
      buttons: [...studio.querySelectorAll('.kstate button')].map((b) => b.textContent),
    };
  });
  assert.deepEqual(
      start, {studio: true, title: 'No Crawls Yet', buttons: ['New Crawl…', 'Import a Crawl…']});
  assert.deepEqual(first.problems, []);
  await first.page.close();
});

test('on Linux the frame and later drawings read Control and no menu bar', {skip}, async () => {
  const {page, problems} = await open(demo());
  const shown = await page.evaluate(async () => {
    window.K.toast('Press ⌘N for a new crawl on this Mac');
    await new Promise((r) => setTimeout(r, 0));
    return {
      os: window.ZeltoOS,
      newCrawl: document.getElementById('sw-new').textContent,
      spider: document.getElementById('b-companion').title,
      toast: document.getElementById('toast').textContent,
      ask: document.getElementById('ask-kbd').textContent
    };
  });
  assert.equal(shown.os, 'linux');
  assert.equal(shown.newCrawl, 'New Crawl… Ctrl+N');
  assert.equal(shown.spider, 'Zelto Go: alerts, Check now, your phone');
  assert.match(shown.toast, /Press Ctrl\+N for a new crawl on this computer/);
  assert.equal(shown.ask, 'Ctrl /');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a site icon is shown only as a raster data address', {skip}, async (t) => {
  const cases = [
    ['a PNG', 'data:image/png;base64,iVBORw0KGgo=', 'IMG'],
    ['SVG markup', 'data:image/svg+xml;base64,PHN2Zz4=', 'SPAN'],
    ['a web address', 'https://shop.test/favicon.ico', 'SPAN'],
  ];
  for (const [name, icon, tag] of cases) {
    await t.test(name, async () => {
      const {page, problems} = await open(demo((f) => {
        f.answers.icon = {icon};
      }));
      await page.waitForFunction(() => document.querySelector('#studio .hmfam .fav'));
      // The icon's answer, drawn once it has come.
      await settled(page);
      const shown =
          await page.evaluate(() => document.querySelector('#studio .hmfam .fav').tagName);
      assert.equal(shown, tag);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

test(
    'the property switcher opens a property\'s latest crawl in the property view', {skip},
    async () => {
      const fx = demo();
      const {page, problems} = await open(fx);
      await page.click('#sw');
      const rows = await page.locator('#tree .tprop').count();
      assert.equal(rows, fx.answers.sites.length);
      await page.click('#tree .tprop .tname');
      await page.waitForFunction(() => document.querySelector('#studio .ppscreen'));
      const shown = await page.evaluate(() => ({
                                          run: window.App.run,
                                          section: window.App.section,
                                          popup: document.getElementById('swpop').hidden,
                                          vt: document.getElementById('vt').textContent
                                        }));
      assert.deepEqual(shown, {
        run: fx.answers.sites[0].crawls[0].run,
        section: 'property',
        popup: true,
        vt: 'Property'
      });
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Import a Crawl previews the export, asks about its header and opens the import', {skip},
    async () => {
      const file = '/exports/shop-urls.csv';
      const first = ['https://shop.example/', '200', 'text/html', 'Shop'];
      const read = {
        header: true,
        first,
        rows: 2,
        urls: 2,
        headers: ['Address', 'Code', 'Type', 'Name'],
        match: {url: 'Address', status: null},
        missing: ['status'],
        preset: null,
        tool: null,
        note: null,
        site: 'https://shop.example/'
      };
      let run = '';
      const fx = demo((f) => {
        run = f.answers.sites[0].crawls[0].run;
        f.picks = [file];
        f.answers.import_preview = {
          $by: 'mapping',
          $of: {
            '{}': {header: null, first, rows: 3},
            '{"_header":true}': read,
            '{"_header":true,"status":"Code"}':
                Object.assign({}, read, {match: {url: 'Address', status: 'Code'}}),
          }
        };
        f.jobs.import = {
          lines: ['STEP 1/1 Importing', 'seconds 0.4'],
          early: 0,
          ok: true,
          result: {ok: true, run}
        };
      });
      const {page, problems} = await open(fx);
      await page.evaluate(() => document.getElementById('b-import').click());
      await page.waitForSelector('#panel .isheet');
      await page.click('[data-ido="file"]');
      await page.waitForSelector('#panel .iask');
      const asked = await page.evaluate(() => ({
                                          first: document.querySelector('.iask .khelp').textContent,
                                          why: document.getElementById('i-why').textContent,
                                          go: document.getElementById('i-go').disabled
                                        }));
      assert.deepEqual(asked, {
        first: 'First row: https://shop.example/ · 200 · text/html · Shop',
        why: 'Say whether the first row contains headers first',
        go: true
      });
      await page.click('[data-ido="header-yes"]');
      await page.waitForSelector('#i-count');
      assert.equal(await page.textContent('#i-count'), '2 URLs of shop.example in 2 rows');
      // No status column matched: Import says which column to choose.
      await page.click('#i-go');
      assert.equal(
          await page.textContent('#i-said'),
          'Choose the column with the status codes: without them every URL would read as failed');
      await page.selectOption('[data-ifield="status"]', 'Code');
      await page.waitForFunction(
          () => document.querySelector('[data-ifield="status"]').value === 'Code' &&
              !document.getElementById('i-go').disabled);
      await page.fill('#i-toolname', 'Shop Crawler');
      await page.click('#i-go');
      await page.waitForFunction(
          (r) => window.App.lastJob && window.App.section === 'urls' && window.App.run === r &&
              window.App.data,
          run);
      const sent = await page.evaluate(() => {
        const calls = window.__ZELTO__.calls;
        return {
          previews: calls.filter((c) => c.command === 'import_preview').map((c) => c.args),
          job: calls.find((c) => c.command === 'run_job').args,
          title: document.querySelector('#job .jtitle').textContent
        };
      });
      assert.deepEqual(sent.previews, [
        {file, mapping: '{}'}, {file, mapping: '{"_header":true}'},
        {file, mapping: '{"_header":true,"status":"Code"}'}
      ]);
      assert.deepEqual(sent.job, {
        kind: 'import',
        args: [
          'csv', file, '--map', '{"_header":true,"status":"Code","url":"Address"}', '--tool-name',
          'Shop Crawler'
        ]
      });
      assert.equal(sent.title, 'Import Done');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the export sheet reads its places: the not-yet answer keeps Downloads, a failure says why',
    {skip}, async () => {
      const notYet = 'Not available yet: exporting a crawl comes with the export module.';
      const places = {
        places: [
          {id: 'downloads', name: 'Downloads', path: '/home/u/Downloads'},
          {id: 'dropbox', name: 'Dropbox (Personal)', path: '/home/u/Dropbox'}
        ],
        dests: [{id: 'jira', name: 'Jira', what: 'Issues as CSV', group: 'tasks', csv: true}],
        server: {connected: false}
      };
      const cases = [
        [
          {$error: `Traceback\n${notYet}`},
          {rows: true, error: null, options: ['Downloads', 'Another Folder…']}
        ],
        [
          places, {
            rows: true,
            error: null,
            options: [
              'Downloads', 'Dropbox (Personal)', 'Another Folder…', 'A Server (SFTP, FTPS, FTP)…'
            ]
          }
        ],
        [
          {$error: 'Traceback\nThe export list could not be written: the disk is full.'}, {
            rows: false,
            error: 'The export list could not be written: the disk is full.',
            options: []
          }
        ],
        [
          {places: [], error: 'No folder to export into was found.'},
          {rows: false, error: 'No folder to export into was found.', options: []}
        ],
        [
          {places: []}, {
            rows: false,
            error: 'The engine returned no response. Close this sheet and try again.',
            options: []
          }
        ],
      ];
      for (const [answer, want] of cases) {
        const fx = demo((f) => (f.answers.export_crawl = answer));
        const {page, problems} = await open(fx);
        await page.evaluate(async (run) => {
          await window.loadCrawl(run);
          await window.exportPanel();
        }, fx.answers.sites[0].crawls[0].run);
        const shown = await page.evaluate(
            () => ({
              rows: !!document.querySelector('#panel .xrows'),
              error: (document.querySelector('#panel .kerr p') || {}).textContent || null,
              options: [...document.querySelectorAll('#x-to option')].map((o) => o.textContent)
            }));
        assert.deepEqual(shown, want, JSON.stringify(answer));
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

test('a table redrawn alone keeps answering clicks', {skip}, async () => {
  const {page, problems} = await open(demo());
  const orders = await page.evaluate(() => {
    const host = document.createElement('div');
    document.body.appendChild(host);
    host.replaceChildren(window.K.table(
        {id: 'alone', cols: [{k: 'n', l: 'N', n: true}], rows: [{n: 1}, {n: 3}, {n: 2}]}));
    window.K.wireTable(host);  // no redraw given: the table redraws itself alone
    const wrap = host.querySelector('[data-ktable]');
    const order = () => [...host.querySelectorAll('tbody td')].map((td) => td.textContent).join('');
    const seen = [order()];
    for (let i = 0; i < 3; i++) {
      host.querySelector('[data-ksort="n"]').click();
      seen.push(order());
    }
    return {seen, same: host.querySelector('[data-ktable]') === wrap};
  });
  assert.equal(orders.same, true);
  assert.equal(new Set(orders.seen.slice(1)).size, 2, `each click sorts again: ${orders.seen}`);
  assert.deepEqual(problems, []);
  await page.close();
});

// The engine's counts (crawl data "summary"), which the terminal, the report
// and the workbook read too, stand on the Overview over what the window
// would count from its rows, and each figure says what it counts.
test('the Overview shows the engine\'s counts, each saying what it counts', {skip}, async () => {
  const counts = {html_pages: 7, must_fix: 5, review: 3, ran: 11, checks: 20};
  const fx = demo((f) => {
    for (const d of Object.values(f.answers.crawl_data.$of)) {
      Object.assign(d.summary, counts, {not_run: 9, not_applicable: 0});
    }
  });
  const {page, problems} = await open(fx);
  await page.evaluate((run) => {
    window.ZeltoShell.go('overview');
    return window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio [data-figure="fix"]');
  const shown = await page.evaluate(() => {
    const fig = (k) => {
      const el = document.querySelector(`#studio [data-figure="${k}"]`);
      return [el.querySelector('b').textContent, el.title];
    };
    const dt = [...document.querySelectorAll('#studio .ovfacts dt')].find(
        (d) => d.textContent === 'Checks Run');
    return {
      html: fig('html200'),
      fix: fig('fix'),
      review: fig('review'),
      ran: dt.nextElementSibling.textContent
    };
  });
  assert.deepEqual(shown, {
    html: ['7', 'URLs of type text/html that answered 200'],
    fix: ['5', 'Checks with at least one Must Fix flag'],
    review: ['3', 'Checks with flags, none of them Must Fix'],
    ran: '11 of 20 checks for this crawl · 9 Not run'
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('an Overview figure opens All URLs with its filter', {skip}, async () => {
  const fx = demo();
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const errors = data.pages.filter((p) => /^[45]\d\d$/.test(String(p.status))).length;
  const {page, problems} = await open(fx);
  await page.evaluate((run) => {
    window.ZeltoShell.go('overview');
    return window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  await page.click('#studio [data-figure="errors"]');
  const shown = await page.evaluate(() => ({
                                      section: window.App.section,
                                      filter: document.getElementById('filter').value,
                                      rows: document.querySelectorAll('#grid tbody tr').length,
                                      count: document.getElementById('count').textContent
                                    }));
  assert.deepEqual(shown, {
    section: 'urls',
    filter: 'err',
    rows: errors,
    count: `${errors} / ${data.pages.length} URLs`
  });
  await page.fill('#q', 'no-such-address');
  await page.waitForFunction(() => document.querySelector('#grid .kempty'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a screen that needs a property opens the switcher, then that screen', {skip}, async () => {
  const fx = demo();
  const {page, problems} = await open(fx);
  await page.click('#nav [data-section="urls"]');
  assert.equal(await page.evaluate(() => document.getElementById('swpop').hidden), false);
  await page.click('#tree .tprop .tname');
  await page.waitForFunction(() => document.querySelector('#grid table'));
  assert.equal(await page.evaluate(() => window.App.section), 'urls');
  assert.deepEqual(problems, []);
  await page.close();
});
