// The wizard's memory: a property's crawl settings read as wizard values,
// the effective setup of a site from every source, Reset to Defaults, saved
// profiles, old category names, the platform dates, and the data sources a
// crawl can read.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow} = require('./support/window');

function load(storage) {
  const win = loadWindow(
      [
        'kit/kit.js', 'crawl/needs.js', 'wizard/wizard-rules.js', 'wizard/wizard-memory.js',
        'wizard/wizard-profiles.js', 'wizard/wizard-sources.js'
      ],
      {URL, storage});
  return win;
}

function plain(v) { return JSON.parse(JSON.stringify(v)); }

test('a property\'s crawl settings read as wizard values', () => {
  const M = load().ZeltoWizardMemory;
  const cases = [
    [{render: '100'}, {reader: 'render', renderHow: 'g5'}],
    [{render: 'g3'}, {reader: 'render', renderHow: 'g3'}],
    [{render: 'off'}, {reader: 'html'}],
    [{render: '0'}, {reader: 'html'}],
    [{render: ''}, {reader: 'html'}],
    [{sample: 0, sections: []}, {scope: 'all'}],
    [{sample: 5, sections: ['/blog/']}, {scope: 'sample', sample: 5}],
    [{sample: 0, sections: ['/blog/', '/shop/']}, {scope: 'sections', sections: '/blog/, /shop/'}],
    [{max_urls: 'lots', rps: '2'}, {max: 0, speed: 2}],
    [
      {from_sitemaps: 0, ai_review: 1, user_agent: 'Bot/1'},
      {sitemaps: false, aiReview: true, ua: 'Bot/1'}
    ],
    [{rps: null, agent: null}, {}],
    [{rps: 'fast'}, {}],
  ];
  for (const [entry, want] of cases) {
    assert.deepEqual(plain(M.fromFile(entry).r), want, JSON.stringify(entry));
  }
  assert.deepEqual(
      plain(M.fromFile({
               include: ['^/a', '^/b'],
               max_depth: 'x',
               drop_params: true,
               follow_nofollow: false,
               max_query: 3,
               robots: 'ignore'
             }).c),
      {
        include: '^/a\n^/b',
        depth: 0,
        params: 'drop',
        nofollow: false,
        maxQuery: 3,
        robots: 'ignore'
      });
});

test(
    'the effective setup merges defaults, last crawl, property settings and the remembered setup',
    () => {
      const win = load({
        'zelto-setup-defaults': JSON.stringify({speed: 2, sitemaps: false, c: {depth: 4}}),
        'zelto-crawlopts:shop.test':
            JSON.stringify({rps: 1.5, max: 500, scope: {include: ['^/x'], maxDepth: 6}}),
        'zelto-setup:shop.test': JSON.stringify({speed: 0.5, level: 'full', c: {exclude: '/tag/'}}),
      });
      const M = win.ZeltoWizardMemory;
      // Settings stored under the "www." form are the bare site's.
      M.props(
          {properties: {'www.shop.test': {rps: 3, max_urls: 900, render: 'g10', max_depth: 2}}});
      const s = M.setupOf('www.shop.test');
      assert.equal(s.speed, 0.5, 'the remembered speed wins over the property\'s rps');
      assert.equal(s.max, 900);
      assert.equal(s.sitemaps, false);
      assert.equal(s.reader, 'render');
      assert.equal(s.renderHow, 'g10');
      assert.deepEqual(plain(s.c), {include: '^/x', exclude: '/tag/', depth: 2});
      assert.equal(s.own, true);
      assert.deepEqual(plain(s.fromFile).sort(), ['depth', 'max', 'reader', 'renderHow']);

      // Reset keeps what is not a crawl setting, and thins the last crawl's options.
      M.saveSetup('shop.test', {client: 'acme', c: {lower: true}});
      assert.deepEqual(
          JSON.parse(win.localStorage.getItem('zelto-setup:shop.test')).c,
          {exclude: '/tag/', lower: true});
      M.resetSetup('shop.test');
      assert.deepEqual(
          JSON.parse(win.localStorage.getItem('zelto-setup:shop.test')),
          {level: 'full', client: 'acme'});
      assert.deepEqual(
          JSON.parse(win.localStorage.getItem('zelto-crawlopts:shop.test')), {scope: {}});
      const after = M.setupOf('shop.test');
      assert.equal(after.own, false);
      assert.equal(after.speed, 3, 'from the property settings again');

      // A setup of own settings only goes altogether.
      win.localStorage.setItem('zelto-setup:solo.test', JSON.stringify({speed: 1, c: {}}));
      M.resetSetup('solo.test');
      assert.equal(win.localStorage.getItem('zelto-setup:solo.test'), null);
    });

test('stored categories under older names turn off the current ones', () => {
  const M = load().ZeltoWizardMemory;
  assert.deepEqual(plain(M.readOff(['ai', 'data'])), ['AI Search', 'Search Traffic', 'Log Files']);
  assert.deepEqual(
      plain(M.readOff(['Search Console', 'Gone Category', 'Links'])), ['Search Traffic', 'Links']);
  assert.deepEqual(plain(M.readOff('not a list')), []);
});

test('profiles are saved, replaced by name, renamed, described and deleted', () => {
  const win = load({'zelto-profiles': 'not json'});
  const M = win.ZeltoWizardMemory;
  assert.deepEqual(plain(M.profiles()), [], 'an unreadable list reads as none');
  M.saveProfile('Shop', {level: 'full', scope: 'sample', speed: 1, chrome: true}, ['Content']);
  M.saveProfile('Blog', {level: 'crawl', scope: 'all', speed: 2, reader: 'render'}, []);
  M.saveProfile('shop', {level: 'audit', scope: 'sections', speed: 3}, []);
  assert.deepEqual(plain(M.profiles().map((p) => p.name)), ['Blog', 'shop']);
  assert.equal(
      M.profileSay(M.profiles()[0]), 'Crawl Only · Full Site · 2 URL/s · JavaScript Rendering');
  assert.equal(M.profileSay(M.profiles()[1]), 'Site Audit · Specific Folders · 3 URL/s');
  assert.equal(M.renameProfile('Blog', 'SHOP'), false, 'another profile has that name');
  assert.equal(M.renameProfile('Blog', 'News'), true);
  assert.equal(M.renameProfile('Blog', 'Other'), false, 'no such profile');
  M.deleteProfile('shop');
  assert.deepEqual(plain(M.profiles().map((p) => p.name)), ['News']);
  assert.throws(() => M.saveProfile('  ', {}, []), /Name the profile/);
  // The profile keeps its own copy of the values.
  const values = {c: {include: 'a'}};
  M.saveProfile('Copy', values, []);
  values.c.include = 'b';
  assert.equal(M.profiles()[1].v.c.include, 'a');
});

test('platform dates, the detected platform and the declined mark', () => {
  const win = load();
  const M = win.ZeltoWizardMemory;
  assert.equal(M.platDate('2026-03-05'), 'March 5, 2026');
  assert.equal(M.platDate('2026-02-30'), '2026-02-30');
  assert.equal(M.platDate('soon'), 'soon');
  assert.equal(M.detected({platforms: [{key: 'magento'}, {key: 'woocommerce'}]}), 'woocommerce');
  assert.equal(M.detected({platforms: []}), '');
  M.props({
    properties: {
      'a.test': {platform: {name: 'shopify', applied: '2026-01-02'}},
      'b.test': {platform: {name: 'wix'}}
    }
  });
  assert.deepEqual(
      plain(M.propertyPlatform('www.a.test')), {key: 'shopify', applied: '2026-01-02'});
  assert.equal(M.propertyPlatform('b.test'), null);
  M.setDeclined('a.test', 'shopify');
  assert.equal(M.declined('www.a.test'), 'shopify');
  M.setDeclined('a.test', '');
  assert.equal(M.declined('a.test'), '');
});

test('the data sources a crawl can read, and their states', () => {
  const src = load().ZeltoWizardSources;
  const rows = (conn) =>
      plain(src.rows({conn}, 'shop.test')).map((r) => [r.key, r.state, r.line, r.action]);
  assert.deepEqual(rows({keys: {}}), [
    [
      'bing', 'Not Connected', 'Clicks, queries, crawl errors and indexed URLs from Bing.',
      'Connect…'
    ],
    ['crux', 'Not Connected', 'Field Core Web Vitals (CrUX) per origin and URL.', 'Connect…'],
  ]);
  const full = rows({
    google: {connected: true, email: 'ann@example.com', client: true, revoked: []},
    keys: {bing: true},
    bing: ['k1', 'k2'],
    builtin: ['crux'],
    sites: {'shop.test': {gsc: 'sc-domain:shop.test', ga4: '123'}},
  });
  assert.deepEqual(full[0], [
    'google', 'Connected', 'Google Search Console sc-domain:shop.test · Google Analytics 4 123',
    'Manage…'
  ]);
  assert.equal(
      full[1][2], '2 API keys. Each property uses the key of the Bing account that verified it.');
  assert.deepEqual(
      full[2].slice(0, 3),
      ['crux', 'Connected', 'Field Core Web Vitals (CrUX) per origin and URL. Built-in key.']);
  const revoked = rows({
    google: {connected: true, email: 'ann@example.com', revoked: ['ann@example.com']},
    keys: {},
    sites: {'shop.test': {gsc: 'x'}},
  });
  assert.deepEqual(revoked[0].slice(0, 2), ['google', 'Partial']);
  assert.match(revoked[0][2], /^Google revoked the sign-in of ann@example\.com\./);
  // Signed in without a property chosen, the crawl still reads the site's
  // Search Console domain property, as the engine asks for it.
  const signedIn = rows({google: {connected: true, email: 'a@b.c'}, keys: {}});
  assert.deepEqual(signedIn[0].slice(1), [
    'Partial',
    'Signed in: the crawl reads Google Search Console sc-domain:shop.test. Choose the properties for shop.test to read Google Analytics 4 too.',
    'Choose Properties…'
  ]);
});

test('each row says what the next crawl reads of it', () => {
  const src = load().ZeltoWizardSources;
  const reads = (conn, lighthouse) =>
      plain(src.rows({conn}, 'www.shop.test', lighthouse)).map((r) => [r.key, r.reads]);
  const conn = {
    google: {connected: true, email: 'a@b.c'},
    keys: {bing: true, entities: true, crux: true},
    sites: {'www.shop.test': {feed: 'https://shop.test/feed.xml'}},
  };
  assert.deepEqual(reads(conn, true), [
    ['google', 'Google Search Console'],
    ['bing', 'Bing Webmaster Tools'],
    ['feed', 'Product Feed'],
    ['entities', 'Google Natural Language Entities'],
    ['crux', 'Chrome UX Report'],
  ]);
  // Without Lighthouse the Chrome UX Report is not read, and its row says so.
  const off = plain(src.rows({conn}, 'www.shop.test', false));
  assert.equal(off[4].reads, '');
  assert.match(off[4].line, /Read with Lighthouse, which is off for this crawl\.$/);
  // A revoked sign-in reads nothing from Google; nothing set up, no feed row.
  const revoked = reads({google: {connected: true, email: 'a@b.c', revoked: ['a@b.c']}, keys: {}});
  assert.deepEqual(revoked, [['google', ''], ['bing', ''], ['crux', '']]);
});

test(
    'choosing a profile, then another, then the first entry restores the values from before',
    () => {
      const win = load();
      const M = win.ZeltoWizardMemory;
      const P = win.ZeltoWizardProfiles;
      M.saveProfile('Fast', {speed: 5, max: 100, c: {include: '^/shop/'}}, ['ai']);
      M.saveProfile('Slow', {speed: 0.5, level: 'crawl'}, []);
      const S = win.ZeltoWizardRules.freshState();
      S.max = 7;
      S.off = new Set(['Links']);
      assert.equal(P.apply(S, 'Fast'), true);
      assert.equal(S.speed, 5);
      assert.equal(S.c.include, '^/shop/');
      assert.equal(S.c.robots, 'respect', 'the rest of the scope fields are the defaults');
      assert.deepEqual([...S.off], ['AI Search']);
      P.apply(S, 'Slow');
      assert.equal(S.speed, 0.5);
      assert.equal(S.max, 100, 'a field the profile lacks keeps its value');
      P.restore(S);
      assert.equal(S.speed, 3);
      assert.equal(S.max, 7);
      assert.equal(S.level, 'audit');
      assert.equal(S.c.include, '');
      assert.deepEqual([...S.off], ['Links']);
      assert.equal(S.profile, '');
      // The chosen profile goes over a new site's values again; a deleted one
      // is forgotten.
      P.apply(S, 'Slow');
      S.speed = 3;
      P.reapply(S);
      assert.equal(S.speed, 0.5);
      M.deleteProfile('Slow');
      P.reapply(S);
      assert.equal(S.profile, '');
      assert.equal(P.apply(S, 'Gone'), false);
    });

test('a site with a port is one site to New Crawl and Settings, however it is spelt', () => {
  // Settings names a site by the sites list's folder key, New Crawl and the
  // crawl controls by its address.
  const cases = [
    ['the wizard remembers, Settings reads', '127.0.0.1:8000', '127.0.0.1_8000'],
    ['Settings saves, the wizard reads', '127.0.0.1_8000', '127.0.0.1:8000'],
    ['an address with its scheme', 'http://127.0.0.1:8000/', '127.0.0.1_8000'],
  ];
  for (const [name, writer, reader] of cases) {
    const M = load().ZeltoWizardMemory;
    M.saveSetup(writer, {external: false});
    const s = plain(M.setupOf(reader));
    assert.deepEqual([s.external, s.own], [false, true], name);
  }
  // A setup kept under the folder key before is still read, and Reset to
  // Defaults drops it.
  const M =
      load({'zelto-setup:127.0.0.1_8000': JSON.stringify({external: false})}).ZeltoWizardMemory;
  assert.equal(plain(M.setupOf('127.0.0.1:8000')).own, true, 'the older key is read');
  M.resetSetup('127.0.0.1:8000');
  assert.equal(plain(M.setupOf('127.0.0.1_8000')).own, false, 'Reset to Defaults drops both');
});
