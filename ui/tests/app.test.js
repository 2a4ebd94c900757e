// The page's state: site keys, what an open crawl derives, the start row's
// address, opening crawls in a race, rates, platform wording and the
// preference mirror.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');
const {fakeBridge} = require('./support/bridge');

const SCRIPTS = [
  ...KIT, 'engine.js', 'app.js', 'crawl/derive.js', 'crawl/jobs.js', 'crawl/grids.js',
  'crawl/actions.js', 'crawl/new-crawl.js', 'crawl/live.js', 'crawl/crawler-log.js',
  'crawl/controls.js'
];
function page(answers, extra) {
  const bridge = fakeBridge(answers || {});
  const win = loadWindow(SCRIPTS, Object.assign({__ZELTO__: bridge}, extra));
  return {win, bridge};
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test('site keys', () => {
  const {win} = page();
  const cases = [
    ['  https://WWW.Shop.Test/path?q#f ', 'shop.test'],
    ['http://shop.test:80/', 'shop.test'],
    ['https://shop.test:443', 'shop.test'],
    ['http://127.0.0.1:8080/x', '127.0.0.1:8080'],
    ['www.blog.shop.test', 'blog.shop.test'],
    ['', ''],
    [null, ''],
  ];
  for (const [address, key] of cases) assert.equal(win.siteKey(address), key, String(address));
});

test('indexability, first rule that applies', () => {
  const {win} = page();
  const cases = [
    [{status: 301, robots: 'noindex'}, 'Redirected'],
    [{status: 200, url: 'https://a/', canonical: 'https://a/'}, ''],
    [{status: 200, url: 'https://a/', canonical: 'https://a/b'}, 'Canonicalized'],
    [{status: 200, robots: 'NOINDEX, follow'}, 'Noindex'],
    // "none" is noindex and nofollow both; a rule's value "none" is not.
    [{status: 200, robots: 'none'}, 'Noindex'],
    [{status: 200, robots: 'googlebot: None'}, 'Noindex'],
    [{status: 200, robots: 'index, max-image-preview:none'}, ''],
    [{status: 200, robots: 'nonesuch'}, ''],
    [{status: 0}, 'No response'],
    [{status: null}, 'No response'],
    [{status: 404}, 'Client error'],
    [{status: 503}, 'Server error'],
  ];
  for (const [p, reason] of cases)
    assert.equal(win.ZeltoApp.indexabilityReason(p), reason, JSON.stringify(p));
});

test('the checks list', () => {
  const {win} = page();
  const findings = (id, n, severity) =>
      Array.from({length: n}, (_, i) => ({check_id: id, url: `https://a/${i}`, severity}));
  const data = {
    checks: [
      {check_id: 'R1', title: 'Review one', needs: '', pages_judged: 400},
      {check_id: 'F1', title: 'Fix one', needs: '', pages_judged: 10},
      {check_id: 'E1', title: 'Guessed', needs: 'Embeddings of the page text', pages_judged: 10},
      {check_id: 'E2', title: 'Guessed, nothing', needs: 'embeddings of titles', pages_judged: 10},
      {
        check_id: 'G1',
        title: 'Marked guess',
        needs: 'the AI reader',
        guess: false,
        pages_judged: 10
      },
    ],
    findings: [
      ...findings('R1', 5, 'warn'), ...findings('F1', 2, 'fail'), ...findings('E1', 3, 'warn'),
      ...findings('G1', 1, 'warn'), {check_id: 'R1', url: 'https://a/0', severity: 'warn'}
    ],
  };
  const list = plain(win.ZeltoApp.checksList(data));
  assert.deepEqual(list.map((c) => [c.check_id, c.type, c.count, c.aiCount, c.flags]), [
    ['F1', 'Fix', 2, 0, 2],
    ['R1', 'Review', 5, 0, 6],
    ['G1', 'Review', 1, 0, 1],
    ['E1', 'Review', 0, 3, 0],
  ]);
  assert.equal(list[1].share, '1%');
  assert.equal(
      win.ZeltoApp
          .checksList({
            checks: [{check_id: 'X', pages_judged: 1000}],
            findings: [{check_id: 'X', url: 'u', severity: 'warn'}]
          })[0]
          .share,
      '<1%');
});

test('crawls are comparable within a factor of two', () => {
  const {win} = page();
  const cases =
      [[1000, 2001, false], [1000, 2000, true], [2000, 1000, true], [null, 5, false], [0, 0, true]];
  for (const [a, b, expected] of cases) {
    assert.equal(win.ZeltoApp.comparable({html200: a}, {html200: b}), expected, `${a} ${b}`);
  }
});

test('the start row', () => {
  const {win} = page();
  const {absorb, startAddress, folders} = win.ZeltoApp;
  const absorbCases = [
    ['https://www.shop.test/', 'www.', {scheme: 'https://', sub: 'www.', rest: 'shop.test'}],
    ['http://shop.test/blog/', 'www.', {scheme: 'http://', sub: '', rest: 'shop.test/blog/'}],
    ['shop.test', 'www.', {scheme: null, sub: null, rest: 'shop.test'}],
  ];
  for (const [typed, sub, expected] of absorbCases)
    assert.deepEqual(plain(absorb(typed, sub)), expected, typed);
  const addressCases = [
    [{scheme: 'https://', sub: 'www.', rest: 'shop.test'}, 'https://www.shop.test/'],
    [{scheme: 'http://', sub: '', rest: 'shop.test/blog/'}, 'http://shop.test/blog/'],
    [
      {scheme: 'https://', sub: 'other', subname: 'docs..', rest: 'shop.test'},
      'https://docs.shop.test/'
    ],
    [{scheme: 'http://', sub: '', rest: '127.0.0.1:8080'}, 'http://127.0.0.1:8080/'],
  ];
  for (const [parts, expected] of addressCases) assert.equal(startAddress(parts), expected);
  assert.deepEqual(
      plain(folders('blog, /shop  guide.pdf /a/b')), ['/blog/', '/shop/', '/guide.pdf', '/a/b/']);
});

test('the newest crawl asked for wins a race', async () => {
  let release;
  const slow = new Promise((r) => {
    release = r;
  });
  const {win} = page({
    crawl_data: async (args) => {
      if (args.run === 'A') await slow;
      return JSON.stringify({
        site: 'shop.test',
        run: args.run,
        pages: [{url: args.run, status: 200}],
        findings: [],
        checks: [],
        changes: {}
      });
    },
  });
  const first = win.loadCrawl('A');
  await win.loadCrawl('B');
  release();
  await first;
  assert.equal(win.App.run, 'B');
  assert.equal(win.App.data.run, 'B');
});

test('a crawl that cannot be read keeps its reason, or the not-yet answer', async () => {
  const cases = [
    [
      'Traceback\nThe crawl folder is missing: choose the crawl again.',
      'The crawl folder is missing: choose the crawl again.', null
    ],
    [
      'Not available yet: Crawl data comes with the runs reader.',
      'Not available yet: Crawl data comes with the runs reader.',
      {what: 'Crawl data', capability: 'the runs reader'}
    ],
  ];
  for (const [error, why, notYet] of cases) {
    const {win} = page({
      crawl_data: () => {
        throw new Error(error);
      }
    });
    await win.loadCrawl('R');
    assert.equal(win.App.loadError.why, why);
    const got = win.App.loadError.notYet;
    assert.deepEqual(got && {what: got.what, capability: got.capability}, notYet);
  }
});

test('the checks progress of a busy job', () => {
  const {win} = page();
  const cases = [
    [{st: 'prep', prep: [2, 9], p: [0, 40]}, 40, 'Preparing the checks: 2 / 9 parts ready'],
    [{st: 'pages', p: [13, 40]}, 27, '13 / 40 URLs checked · 32%'],
    [{st: 'pages', p: [39, 40]}, 1, '39 / 40 URLs checked · 97%'],
    [{st: 'site', p: [40, 40]}, 0, 'Every URL read: now the site-wide checks'],
    [{st: 'done', p: [40, 40]}, 0, 'Writing the flags'],
    [{}, 0, '0 / 0 URLs checked · 0%'],
  ];
  for (const [chk, left, text] of cases) {
    const got = win.ZeltoApp.checksProgress(chk);
    assert.deepEqual([got.left, got.text], [left, text], JSON.stringify(chk));
  }
  assert.equal(win.ZeltoApp.checksProgress({p: [39, 40]}).leftText, 'URL left to check');
});

test('the job panel shows as its last line only output that says something', () => {
  const {win} = page();
  // An import ends with its indented JSON record: its closing brace and
  // fields are not the job's last words.
  const cases = [
    ['Read 6 rows from export.csv', true],
    ['  Matched 5 columns of 7', true],
    ['}', false],
    ['  "run": "127.0.0.1_41791-20261230-235106",', false],
    ['{', false],
    [']', false],
    ['@RUN 127.0.0.1_41791-20261230-235106', false],
    ['', false],
    ['   ', false],
    ['42', false],
  ];
  for (const [line, shown] of cases)
    assert.equal(win.ZeltoApp.saysSomething(line), shown, JSON.stringify(line));
});

test('crawl rates', () => {
  const {win} = page();
  const cases = [
    [10, true, 10], [10, false, 3], [0, false, 3], ['', false, 3], [0.05, false, 0.1],
    [80, true, 50]
  ];
  for (const [field, own, expected] of cases) {
    assert.equal(win.ZeltoControls.rateOf(field, own), expected, `${field} ${own}`);
  }
});

test('the start address must name a site', () => {
  const {win} = page();
  const cases = [
    ['https://shop.test/', true],
    ['http://127.0.0.1:8080/', true],
    ['http://localhost/', true],
    ['http://[::1]:9000/', true],
    ['https://my_site.example.co/', true],
    ['ftp://shop.test/', false],
    ['https://shop/', false],
    ['shop.test/', false],
    ['https://shop.test', false],
  ];
  for (const [address, ok] of cases)
    assert.equal(win.ZeltoControls.ADDRESS.test(address), ok, address);
});

test('platform wording', () => {
  const cases = [
    [
      'Windows NT 10.0', 'windows',
      [
        ['Show in Finder', 'Show in Explorer'], ['This Mac', 'This PC'], ['⇧⌘P', 'Ctrl+Shift+P'],
        ['The spider in the Mac\'s menu bar', 'The spider in the notification area']
      ]
    ],
    [
      'X11; Linux x86_64', 'linux',
      [
        ['Show in Finder', 'Show in the file manager'], ['This Mac', 'This Computer'],
        ['⇧⌘P', 'Ctrl+Shift+P'], ['New Crawl… ⌘N', 'New Crawl… Ctrl+N'],
        // Linux has no menu bar icon; GNOME's Trash says Restore.
        [
          'The spider in the Mac\'s menu bar: alerts',
          'Zelto at login with its window closed: alerts'
        ],
        ['stored on the Mac', 'stored on this computer'],
        ['Kept in the system keychain.', 'Kept in the system keyring.'],
        ['where Put Back brings it back', 'where Restore brings it back'],
        ['Put Back in the Corner', 'Put Back in the Corner']
      ]
    ],
  ];
  for (const [agent, os, pairs] of cases) {
    const win = loadWindow(['shell/platform.js'], {navigator: {userAgent: agent}});
    assert.equal(win.ZeltoOS, os);
    for (const [mac, fixed] of pairs)
      assert.equal(win.ZeltoPlatform.fix(mac), fixed, `${os}: ${mac}`);
    assert.equal(win.ZeltoPlatform.fixT('Sur votre Mac, ⌘K'), 'Sur votre PC, Ctrl+K');
  }
  const mac =
      loadWindow(['shell/platform.js'], {navigator: {userAgent: 'Macintosh; Intel Mac OS X'}});
  assert.equal(mac.ZeltoOS, 'mac');
  assert.equal(mac.ZeltoPlatform, undefined);
});

test('the preference mirror', async (t) => {
  function mirror(tt, stored, storage, jobs) {
    tt.mock.timers.enable({apis: ['setTimeout']});
    const bridge = fakeBridge({
      store: (args) => {
        if (args.action === 'get') return JSON.stringify({prefs: stored, backups: []});
        return 'null';
      }
    });
    bridge.app = {version: async () => '0.10.99'};
    let reloads = 0;
    const win = loadWindow([...KIT, 'engine.js', 'shell/prefs.js'], {
      __ZELTO__: bridge,
      storage,
      sessionStorage: {getItem: () => null, setItem: () => {}},
      location: {reload: () => reloads++},
      App: {lives: jobs ? [{}] : []}
    });
    return {win, bridge, reloads: () => reloads};
  }
  const puts = (bridge) =>
      bridge.calls.filter((c) => c.command === 'store' && c.args.action === 'put');
  const settle = () => new Promise((r) => setImmediate(r));

  await t.test('ten quick changes send one snapshot, 800 ms after the last', async (tt) => {
    const {win, bridge} = mirror(tt, {}, {'zelto-a': '1', 'zelto-b': '2', 'zelto-c': '3'});
    await settle();
    tt.mock.timers.tick(800);
    const before = puts(bridge).length;
    for (let i = 0; i < 10; i++) {
      win.localStorage.setItem(`zelto-k${i}`, String(i));
      tt.mock.timers.tick(50);
    }
    assert.equal(puts(bridge).length, before);
    tt.mock.timers.tick(749);  // 799 ms after the last change
    assert.equal(puts(bridge).length, before);
    tt.mock.timers.tick(1);
    assert.equal(puts(bridge).length, before + 1);
    const sent = JSON.parse(puts(bridge).at(-1).args.input);
    assert.equal(sent.version, '0.10.99');
    assert.equal(sent.prefs['zelto-k9'], '9');
    win.localStorage.setItem('other-key', 'x');
    tt.mock.timers.tick(1000);
    assert.equal(puts(bridge).length, before + 1);
  });

  const stored = Object.fromEntries(Array.from({length: 40}, (_, i) => [`zelto-s${i}`, String(i)]));
  const restoreCases = [
    ['an empty storage takes the stored 40 keys and reloads once', {}, false, 40, 1],
    [
      'three keys here are never overwritten', {'zelto-a': '1', 'zelto-b': '2', 'zelto-c': '3'},
      false, 3, 0
    ],
    ['no reload while a job of this window runs', {}, true, 0, 0],
  ];
  for (const [name, storage, jobs, keys, reloads] of restoreCases) {
    await t.test(name, async (tt) => {
      const m = mirror(tt, stored, storage, jobs);
      await settle();
      await settle();
      const here = [];
      for (let i = 0; i < m.win.localStorage.length; i++) here.push(m.win.localStorage.key(i));
      assert.equal(here.filter((k) => k.startsWith('zelto')).length, keys);
      assert.equal(m.reloads(), reloads);
    });
  }
});

test('the crawl status of an open crawl', () => {
  const win = loadWindow(
      [
        ...KIT, 'engine.js', 'app.js', 'crawl/derive.js', 'crawl/jobs.js', 'crawl/grids.js',
        'crawl/actions.js', 'crawl/new-crawl.js', 'crawl/live.js', 'crawl/crawler-log.js',
        'crawl/controls.js', 'crawl/access-words.js', 'crawl/access.js', 'kit/changes.js',
        'crawl/views.js'
      ],
      {__ZELTO__: fakeBridge({})});
  const ran = {summary: {checks: 12, flags: 3}, checks: [{check_id: 'A', state: 'ran'}], pages: []};
  const none = {summary: {checks: 0, flags: 0}, checks: [], pages: []};
  const crawl = (fields) =>
      Object.assign({run: 'r', host: 'shop.test', kind: 'crawl', urls: 40, left: 0}, fields);
  const cases = [
    ['complete with checks', ran, crawl({state: 'done'}), null, []],
    ['blocked', ran, crawl({state: 'blocked', blocked_status: 403}), 'blocked', ['overview']],
    [
      'interrupted', none, crawl({state: 'interrupted', left: 10}), 'interrupted',
      ['resume', 'problem']
    ],
    [
      'ended before its first response', none, crawl({state: 'empty', urls: 0}), 'empty',
      ['recrawl', 'problem']
    ],
    ['checks not run, nothing left', none, crawl({state: 'done'}), 'norun', ['recheck']],
    [
      'checks not run, resumable', none, crawl({state: 'stopped', left: 5}), 'norun',
      ['resume', 'recheck']
    ],
    [
      'stopped with URLs left', ran, crawl({state: 'stopped', left: 5}), 'stopped',
      ['resume', 'recrawl', 'problem']
    ],
    ['stopped at the limit', ran, crawl({state: 'limit', left: 7}), 'limit', ['resume', 'recrawl']],
    ['an import without checks', none, crawl({state: 'done', kind: 'import'}), null, []],
    // Part of the site by its kind, however whole its end.
    ['a sample', ran, crawl({state: 'done', kind: 'sample'}), 'part', []],
    ['a watch crawl', ran, crawl({state: 'done', kind: 'watch'}), 'part', []],
    ['a URL list', ran, crawl({state: 'done', kind: 'list'}), 'part', []],
    ['an import', ran, crawl({state: 'done', kind: 'import'}), 'part', []],
    // A step Zelto ended as stuck: the crawl went on, Resume runs it again.
    [
      'rendering stuck', ran,
      crawl(
          {state: 'done', stalled: [{step: 'rendering', minutes: 20}], render: {done: 3, of: 10}}),
      'stalled', ['resume', 'recrawl', 'problem']
    ],
    [
      'Lighthouse stuck', ran, crawl({state: 'done', stalled: [{step: 'Lighthouse', minutes: 15}]}),
      'stalled', ['resume', 'recrawl', 'problem']
    ],
    // Met a browser check without being blocked: Overview says what to try.
    [
      'an access problem', ran,
      crawl({state: 'done', access: {code: 'challenge', vendor: 'Cloudflare', status: 403}}),
      'access', []
    ],
  ];
  for (const [name, data, meta, code, acts] of cases) {
    const status = win.crawlStatus(data, meta);
    assert.equal(status ? status.code : null, code, name);
    assert.deepEqual(plain(status ? status.acts.map((a) => a.key) : []), acts, name);
  }
  // A kill loses what the fetch had not yet saved: the banner says what
  // was kept, and promises nothing more.
  const cut = win.crawlStatus(none, crawl({state: 'interrupted', left: 10}));
  assert.match(cut.text, /The URLs it saved are kept; any it fetched in its last few seconds/);
  assert.doesNotMatch(cut.text, /Nothing fetched is lost/);
  const limit = win.crawlStatus(ran, crawl({state: 'limit', left: 7}));
  assert.match(limit.text, /fetches the 7 URLs left, without starting over/);
  const rendering = win.crawlStatus(
      ran,
      crawl(
          {state: 'done', stalled: [{step: 'rendering', minutes: 20}], render: {done: 3, of: 10}}));
  assert.equal(
      rendering.title,
      'Rendering in Chrome was stuck: Zelto ended it after 20 minutes without progress.');
  assert.match(
      rendering.text, /^The crawl went on and the checks ran; 3 of 10 pages were rendered\. /);
  const lighthouse =
      win.crawlStatus(ran, crawl({state: 'done', stalled: [{step: 'Lighthouse', minutes: 15}]}));
  assert.equal(
      lighthouse.title, 'Lighthouse was stuck: Zelto ended it after 15 minutes without progress.');
  // Stopped in Rendering with Lighthouse asked for: the Overview says it did
  // not run and that Resume runs it; a crawl that never asked says nothing.
  const unrun =
      'asked for, did not run: the crawl was stopped before its Lighthouse step; Resume runs it';
  const stopped = (lighthouse) => win.crawlStatus(ran, crawl({
                                                    state: 'stopped',
                                                    stopped_stage: 'rendering',
                                                    left: 0,
                                                    render: {done: 1, of: 12},
                                                    lighthouse
                                                  }));
  assert.match(
      stopped({done: 0, of: 0, skipped: unrun}).text,
      /\nLighthouse, asked for, did not run: the crawl was stopped before its Lighthouse step\. Resume runs it\./);
  assert.doesNotMatch(stopped(undefined).text, /Lighthouse/);
  // A stop after a whole fetch leaves the pages whole, as the client files
  // say; with URLs left, or under a limit, the crawl covers part of the site.
  const after = [
    [
      'rendering', 0,
      /^Every URL was fetched and checked: the pages are whole\. Only the rendering in Chrome/
    ],
    [
      'Lighthouse', 0,
      /^Every URL was fetched and checked: the pages are whole\. Only the Lighthouse measures/
    ],
    [
      'data sources', 0,
      /^Every URL was fetched and checked: the pages are whole\. Only the connected sources/
    ],
    [
      'extra requests', 0,
      /^Every URL was fetched and checked: the pages are whole\. Only the extra requests/
    ],
    [
      'log file', 0, /^Every URL was fetched and checked: the pages are whole\. Only the server log/
    ],
    ['Lighthouse', 4, /^Checks ran on the URLs fetched: results cover part of the site\./],
  ];
  for (const [stage, left, says] of after) {
    const status = win.crawlStatus(ran, crawl({state: 'stopped', stopped_stage: stage, left}));
    assert.match(status.text, says, `${stage}, ${left} left`);
  }
  // What Resume does, said as it is: a crawl with nothing left to fetch
  // names the step it goes on at, never "Resume fetches"; a disk stop names
  // the disk.
  const resumes = [
    [
      'checks not run after a stop in the log step', none,
      crawl({state: 'stopped', stopped_stage: 'log file', left: 0}),
      /^Resume continues at Server Log, then runs the checks again\.\n/, /Resume fetches/
    ],
    [
      'checks not run, URLs left', none, crawl({state: 'stopped', left: 5}),
      /Resume fetches them, then runs the checks/, null
    ],
    [
      'interrupted past its fetch', none, crawl({state: 'interrupted', left: 0}),
      /Resume runs the steps the crawl did not finish, then the checks\.$/, /Resume fetches/
    ],
    [
      'stopped by the disk', ran, crawl({
        state: 'stopped',
        left: 5,
        stopped_why: 'by the disk after 35 fetched: it had less than 3 GB free'
      }),
      /\nThe disk had too little free space, so the crawl stopped safely: free some space, then Resume continues it\.\n/,
      null
    ],
    [
      // The engine's own sentence for a site slower than the timeout.
      'stopped by the site\'s slowness', ran, crawl({
        state: 'stopped',
        left: 15,
        stopped_why: 'by the site\'s slowness after 1 fetched: the site took the connections, ' +
            'but 10 requests in a row got no answer within the 20-second timeout; lower the ' +
            'crawl\'s speed, or raise the timeout (ZELTO_FETCH_TIMEOUT, now 20 seconds), and ' +
            'Resume continues it'
      }),
      /\nThe site answered too slowly, so the crawl stopped: the site took the connections, but 10 requests in a row got no answer within the 20-second timeout; lower the crawl's speed, or raise the timeout \(ZELTO_FETCH_TIMEOUT, now 20 seconds\), and Resume continues it\.\n/,
      /disk/
    ],
    // The engine's sentence as it writes it now, counting the URLs fetched
    // as every reader does: one, and many with a thousands separator.
    ...[['1 URL', 15], ['1,207 URLs', 40]].map(
        ([fetched, left]) =>
            [`stopped by the site's slowness after ${fetched} fetched`, ran, crawl({
               state: 'stopped',
               left,
               stopped_why: `by the site's slowness after ${fetched} fetched: the site took the ` +
                   'connections, but 10 requests in a row got no answer within the 1-second timeout; ' +
                   'lower the crawl\'s speed, or raise the timeout (ZELTO_FETCH_TIMEOUT, now 1 ' +
                   'second), and Resume continues it'
             }),
             /\nThe site answered too slowly, so the crawl stopped: the site took the connections, but 10 requests in a row got no answer within the 1-second timeout; lower the crawl's speed, or raise the timeout \(ZELTO_FETCH_TIMEOUT, now 1 second\), and Resume continues it\.\n/,
             /disk/]),
    [
      'stopped by the user', ran, crawl({state: 'stopped', left: 5, stopped_why: 'by the user'}),
      /Resume fetches the 5 URLs left/, /disk/
    ],
  ];
  for (const [name, data, meta, says, never] of resumes) {
    const status = win.crawlStatus(data, meta);
    assert.match(status.text, says, name);
    if (never) assert.doesNotMatch(`${status.text} ${status.none || ''}`, never, name);
  }
  const access = win.crawlStatus(
      ran, crawl({state: 'done', access: {code: 'challenge', vendor: 'Cloudflare', status: 403}}));
  assert.equal(access.title, 'Cloudflare shows a browser check (403).');
  assert.equal(access.line, 'Overview says what to try.');
  const imported = win.crawlStatus(ran, crawl({state: 'done', kind: 'import'}));
  assert.equal(imported.title, 'Import: 40 URLs imported.');
  assert.match(imported.text, /export holds: .*results cover part of the site\.$/);
});

test('the crawl menu names the site to crawl again as people write it', () => {
  // [the crawl's start address, the property's key, the item shown]
  const cases = [
    ['http://127.0.0.1:45239/', '127.0.0.1_45239', 'Re-Crawl 127.0.0.1:45239…'],
    [undefined, '127.0.0.1_45239', 'Re-Crawl 127.0.0.1:45239…'],
    ['https://www.shop.test/', 'shop.test', 'Re-Crawl shop.test…'],
    [undefined, 'shop.test', 'Re-Crawl shop.test…'],
  ];
  for (const [start, host, label] of cases) {
    const {win} = page();
    win.App.sites = [{host, crawls: [{run: 'r1', start, state: 'done', urls: 3}]}];
    win.App.run = 'r1';
    const labels = win.ZeltoApp.actionItems().map((i) => i[0]);
    assert.ok(labels.includes(label), `${host} ${start}: ${labels.join(' | ')}`);
  }
});

test('the crawl menu re-fetches the URL selected in a table', () => {
  // [selection, the item, its line, disabled]
  const cases = [
    [
      {kind: 'url', key: 'https://shop.test/tea/?page=2'}, 'Re-Fetch Selected URL (1)',
      '/tea/?page=2', false
    ],
    [null, 'Re-Fetch Selected URL (0)', 'Select a URL in a table first', true],
    // A check selected in All Flags is no URL.
    [
      {kind: 'check', key: 'ON-001'}, 'Re-Fetch Selected URL (0)', 'Select a URL in a table first',
      true
    ],
  ];
  for (const [sel, label, line, disabled] of cases) {
    const {win} = page();
    win.App.sites = [{host: 'shop.test', crawls: [{run: 'r1', state: 'done', urls: 3}]}];
    win.App.run = 'r1';
    win.App.sel = sel;
    const item =
        win.ZeltoApp.actionItems().find((i) => String(i[0]).startsWith('Re-Fetch Selected'));
    assert.ok(item, `${JSON.stringify(sel)}: the menu has the item`);
    assert.deepEqual([item[0], item[1], !!item[3]], [label, line, disabled], JSON.stringify(sel));
  }
});

// A recheck whose source read failed says so: the checks ran, but not on
// fresh data from that source.
test('a recheck names the sources it could not read', () => {
  const {win} = page();
  const cases = [
    [{checks: 'done'}, 'Checks run again in 4 seconds.'],
    [
      {sources: {gsc: 'sc-domain:example.com: 3 pages', bing: 'done'}},
      'Checks run again in 4 seconds.'
    ],
    [
      {sources: {gsc: 'sc-domain:example.com: 3 pages', dataforseo: 'failed', ga4: 'stalled'}},
      'Checks run again in 4 seconds. Not read: DataForSEO, Google Analytics 4. The reads ' +
          'failed; the checks used what the crawl already held from them, and the Log in the ' +
          'status bar says why.'
    ],
    [
      {sources: {dataforseo: 'failed'}},
      'Checks run again in 4 seconds. Not read: DataForSEO. The read failed; the checks used ' +
          'what the crawl already held from it, and the Log in the status bar says why.'
    ],
  ];
  for (const [result, said] of cases)
    assert.equal(win.ZeltoApp.jobDoneText('recheck', result, 4), said, JSON.stringify(result));
});

// A re-fetch's end claims only what its result says it wrote: a re-fetch
// that wrote no tickets does not say they were updated.
test('a re-fetch says updated only what it wrote', () => {
  const {win} = page();
  const cases = [
    [
      {refetched: 12, checks: 'done', tickets: 'done'},
      'Re-fetched 12 URLs in 4 seconds; checks and tickets updated.'
    ],
    [{refetched: 12, checks: 'done'}, 'Re-fetched 12 URLs in 4 seconds; checks updated.'],
    [
      {refetched: 12, checks: 'done', tickets: 'failed'},
      'Re-fetched 12 URLs in 4 seconds; checks updated.'
    ],
    [{refetched: 3, checks: 'stopped', tickets: 'skipped'}, 'Re-fetched 3 URLs in 4 seconds.'],
    [{}, 'Re-fetched 0 URLs in 4 seconds.'],
  ];
  for (const [result, said] of cases)
    assert.equal(win.ZeltoApp.jobDoneText('refetch', result, 4), said, JSON.stringify(result));
});

// One URL and one second are counted in the singular, in every job's end.
test('a job\'s end says one URL and one second in the singular', () => {
  const {win} = page();
  const cases = [
    ['refetch', {refetched: 1, checks: 'done'}, 1, 'Re-fetched 1 URL in 1 second; checks updated.'],
    ['refetch', {refetched: 1}, 2, 'Re-fetched 1 URL in 2 seconds.'],
    ['recheck', {checks: 'done'}, 1, 'Checks run again in 1 second.'],
    ['import', {}, 1, 'Done in 1 second.'],
    ['import', {}, 0, 'Done in 0 seconds.'],
    [
      'backlinks', {name: 'Ahrefs', found: 1, urls: 1}, 1,
      'Backlink data for 1 of 1 URL from Ahrefs in 1 second.'
    ],
    [
      'aireview', {}, 1,
      'AI review done in 1 second. Its flags are under All flags, AI review, and stay out of the counts.'
    ],
  ];
  for (const [kind, result, seconds, said] of cases)
    assert.equal(win.ZeltoApp.jobDoneText(kind, result, seconds), said, kind);
  assert.equal(win.ZeltoApp.checksProgress({p: [0, 1]}).text, '0 / 1 URL checked · 0%');
});
