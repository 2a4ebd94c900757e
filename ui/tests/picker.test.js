// The competitor picker's rules: DataForSEO's suggestions placed into the
// roles by score, sites added by hand, the limits of each role and what the
// pick gives the audit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(lists) {
  const l = lists || {};
  return loadWindow([...KIT, 'analyst/picker.js'], {
           ZeltoSites: {
             competitorsOf: () => l.primary || [],
             secondaryOf: () => l.secondary || [],
             setAsideOf: () => l.off || [],
           },
         })
      .ZeltoAudit;
}
const plain = (x) => JSON.parse(JSON.stringify(x));

test('suggestions go to primary while few are primary or they score near the best', () => {
  const A = load({primary: ['a.example', 'b.example', 'c.example']});
  const p = A.picker('shop.example', true);
  A.place(p, {
    found: [
      {domain: 'best.example', score: 10}, {domain: 'three.example', score: 3},
      {domain: 'four.example', score: 4}, {domain: 'shop.example', score: 9}
    ]
  });
  const pick = plain(A.pickOf(p));
  assert.deepEqual(
      pick.primary, ['a.example', 'b.example', 'c.example', 'best.example', 'four.example']);
  assert.deepEqual(pick.secondary, ['three.example']);
  assert.equal(pick.discover, 0, 'a suggestion was read');
});

test('a site switched off is sent as off and never placed again', () => {
  const A = load({primary: ['a.example'], off: ['gone.example']});
  const p = A.picker('shop.example', true);
  A.place(p, {found: [{domain: 'gone.example', score: 5}]});
  assert.deepEqual(plain(A.pickOf(p).off), ['gone.example']);
  assert.deepEqual(plain(A.pickOf(p).primary), ['a.example']);
});

test('sites typed by hand are bare hosts in the first role with room', () => {
  const A = load({
    primary: ['p1.ex', 'p2.ex', 'p3.ex', 'p4.ex', 'p5.ex'],
    secondary: ['s1.ex', 's2.ex', 's3.ex', 's4.ex', 's5.ex', 's6.ex', 's7.ex']
  });
  const rows = [
    [
      'https://www.Rival.example/shop/tea?x=1', false,
      'Primary and secondary are full: it is listed under Not Used.'
    ],
    ['not a site', false, 'Type the competitor\'s site, for example rival-shop.com.'],
    ['shop.example', false, 'This is the property itself.'],
    ['p1.ex', false, 'p1.ex is already listed.'],
  ];
  const p = A.picker('shop.example', false);
  for (const [text, , note] of rows) {
    A.addSite(p, text);
    assert.equal(p.note, note, text);
  }
  assert.ok(p.rows.some((r) => r.d === 'rival.example' && r.role === 'off'));
  A.setRole(p, 'rival.example', 'primary');
  assert.equal(p.note, '5 primary at most: make one secondary or switch one off first.');
  A.setRole(p, 'p1.ex', 'off');
  A.setRole(p, 'rival.example', 'primary');
  assert.ok(plain(A.pickOf(p).primary).includes('rival.example'));
  assert.deepEqual(plain(A.pickOf(p).off), ['p1.ex']);
});

test('the pick asks DataForSEO only when finding is on and nothing was read', () => {
  const A = load({});
  const on = A.picker('shop.example', true);
  assert.equal(A.pickOf(on).discover, 15);
  on.auto = false;
  assert.equal(A.pickOf(on).discover, 0);
  assert.equal(A.pickOf(A.picker('shop.example', false)).discover, 0);
});

// The property and its lists as the engine and the window write them: a site
// with a port is keyed "host_port" by the engine and typed "host:port" by the
// user; both are one site to the picker and the projects record.
const KEYS = [
  // [what the caller passes, the site key, the address shown]
  ['Shop.example', 'shop.example', 'shop.example'],
  ['www.shop.example', 'shop.example', 'shop.example'],
  ['127.0.0.1:8000', '127.0.0.1_8000', '127.0.0.1:8000'],
  ['127.0.0.1_8000', '127.0.0.1_8000', '127.0.0.1:8000'],
  ['localhost:45239', 'localhost_45239', 'localhost:45239'],
  ['[::1]:8000', '[::1]:8000', '[::1]:8000'],  // IPv6 literals are kept as given
  ['::1', '::1', '::1'],
  // a start address names its site with its port; the usual ports are no port
  ['http://WWW.127.0.0.1:8000/page?q', '127.0.0.1_8000', '127.0.0.1:8000'],
  ['https://shop.example:443/', 'shop.example', 'shop.example'],
  ['shop.example_80', 'shop.example', 'shop.example'],
  ['https://shop.example:8443/', 'shop.example_8443', 'shop.example:8443'],
];

test('a site is one key whether its port is written with a colon or an underscore', () => {
  const {K} = loadWindow(KIT, {});
  for (const [given, key, shown] of KEYS) {
    assert.equal(K.siteKey(given), key, given);
    assert.equal(K.siteAddress(given), shown, given);
  }
});

test('the picker lists what was kept under either form of a site with a port', () => {
  const stored = {
    folders: [],
    competitors: {'127.0.0.1:8000': ['rival.example']},
    competitors2: {'127.0.0.1_8000': {secondary: ['more.example'], off: []}},
  };
  const engine = {projects: async (action, input) => (action === 'get' ? stored : input)};
  const win = loadWindow(
      [...KIT, 'property/sites.js', 'portfolio/projects.js', 'analyst/picker.js'],
      {engine, App: {sites: []}});
  win.ZeltoProjects.use(stored);
  for (const host of ['127.0.0.1_8000', '127.0.0.1:8000', 'www.127.0.0.1:8000']) {
    const p = win.ZeltoAudit.picker(host, false);
    const pick = plain(win.ZeltoAudit.pickOf(p));
    assert.deepEqual(pick.primary, ['rival.example'], host);
    assert.deepEqual(pick.secondary, ['more.example'], host);
  }
});

// Once a suggestion was read, a site the user adds that was never sent as a
// seed offers "Find More Like These", which asks again with it among the
// seeds (an ordinary question, not a fresh one); with every listed site sent
// already, or finding switched off, it is not offered.
test('Find More Like These asks again with the sites added since the last suggestion', async () => {
  const asked = [];
  const win = loadWindow([...KIT, 'analyst/picker.js'], {
    dom: true,
    ZeltoSites: {competitorsOf: () => ['a.example'], secondaryOf: () => [], setAsideOf: () => []},
    engine: {
      store: async (cmd, action, host, input) => {
        asked.push([cmd, action, host, input]);
        return {found: [{domain: 'near.example', score: 3}], at: 1767225600, spent: 0.02};
      }
    },
  });
  const A = win.ZeltoAudit;
  const p = A.picker('shop.example', true);
  const el = win.document.createElement('div');
  win.document.body.appendChild(el);
  A.mount(el, p);
  await new Promise((done) => setTimeout(done, 0));
  assert.deepEqual(plain(asked.map((a) => a[3].seeds)), [['a.example']], 'asked on mount');
  const more = () => el.querySelector('[data-cpmore]');
  assert.equal(more(), null, 'every listed site was sent');
  el.querySelector('.cpadd').value = 'b.example';
  [...el.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();
  assert.ok(more(), 'a site added since offers it');
  assert.match(el.textContent, /About \$0\.02 for each site added, then kept 30 days\./);
  more().click();
  await new Promise((done) => setTimeout(done, 0));
  assert.equal(asked.length, 2);
  assert.deepEqual(plain(asked[1].slice(0, 3)), ['market', 'discover', 'shop.example']);
  assert.deepEqual(plain(asked[1][3].seeds), ['a.example', 'b.example']);
  assert.equal(asked[1][3].fresh, false);
  assert.equal(more(), null, 'both are sent now');
  p.auto = false;
  el.querySelector('.cpadd').value = 'c.example';
  [...el.querySelectorAll('button')].find((b) => b.textContent === 'Add').click();
  assert.equal(more(), null, 'not with finding switched off');
});
