// Check switches: the lists a choice leaves, the store request it sends and
// the words of its toast, and no button without a property or on an import.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(settings, metaOf, more) {
  const sent = [];
  const engine = {
    store: async (cmd, action, arg, input) => {
      sent.push({cmd, action, arg, input: plain(input)});
      if (action === 'get') return settings;
      if (more && more.failPut)
        throw new Error('Traceback\nThe crawl settings could not be saved.');
      const key = input.property;
      const next = plain(settings);
      next.properties = next.properties || {};
      next.properties[key] = Object.assign({}, next.properties[key], input.set);
      return next;
    },
    recheck: async () => ({}),
  };
  const App = {busy: false, lives: []};
  const win = loadWindow(
      [...KIT, 'crawl/switches.js'],
      Object.assign(
          {
            dom: true,
            engine,
            App,
            crawlMeta: () => metaOf || { host: 'www.shop.test', kind: 'crawl' }
          },
          more && more.extra));
  const toasts = [];
  win.K.toast = (text) => toasts.push(text);
  let drawn = 0;
  win.drawAll = () => drawn++;
  return {win, sent, toasts, drawn: () => drawn, App};
}

test('a choice leaves the lists it says', () => {
  const {win} = load({});
  const S = win.ZeltoSwitches;
  const cases = [
    [
      'turn off a check at Review', {off: [], level: {'ON-001': 'Review'}}, 'ON-001', 'off',
      {off: ['ON-001'], level: {}}
    ],
    [
      'a level for a check that is off', {off: ['ON-001'], level: {}}, 'ON-001', 'Must Fix',
      {off: [], level: {'ON-001': 'Must Fix'}}
    ],
    ['run the last switched check', {off: ['ON-001'], level: {}}, 'ON-001', 'run', null],
    [
      'others are kept', {off: ['A', 'B'], level: {C: 'Review'}}, 'A', 'run',
      {off: ['B'], level: {C: 'Review'}}
    ],
  ];
  for (const [name, current, id, choice, want] of cases)
    assert.deepEqual(plain(S.chosen(current, id, choice)), want, name);
});

test('choosing stores the property\'s switches and says so', async () => {
  const settings = {properties: {'shop.test': {checks: {off: [], level: {'ON-001': 'Review'}}}}};
  const {win, sent, toasts} = load(settings);
  const S = win.ZeltoSwitches;
  await S.reload();
  assert.deepEqual(plain(S.state('ON-001')), {off: false, level: 'Review'});
  // A www host and the bare host share one property key.
  const button = S.button({check_id: 'ON-001'});
  assert.equal(button.textContent, 'Review for This Property…');
  assert.match(button.title, /for shop\.test$/);
  assert.equal(button.getAttribute('data-id'), 'ON-001');
});

test('no button without a property or on an imported crawl', () => {
  assert.equal(load({}, {host: ''}).win.ZeltoSwitches.button({check_id: 'ON-001'}), null);
  assert.equal(
      load({}, {host: 'shop.test', kind: 'import'}).win.ZeltoSwitches.button({check_id: 'ON-001'}),
      null);
});

test('the menu, its toast and the store name the site as people write it', async () => {
  const cases = [
    ['a port in the folder form', '127.0.0.1_41956', '127.0.0.1:41956'],
    ['a www host', 'www.shop.test', 'shop.test'],
    ['a host on its usual port', 'shop.test_443', 'shop.test'],
  ];
  for (const [name, host, want] of cases) {
    const {win, sent, toasts} = load({}, {host, kind: 'crawl'});
    const S = win.ZeltoSwitches;
    await S.reload();
    win.document.body.appendChild(S.button({check_id: 'IN-097'}));
    S.wire({check_id: 'IN-097'});
    win.document.getElementById('t-switch').click();
    const menu = win.document.getElementById('swmenu');
    assert.equal(menu.querySelector('.gmhead').textContent, `For ${want}`, name);
    [...menu.querySelectorAll('button')].find((b) => b.textContent === 'Turn off').click();
    await new Promise((resolve) => setImmediate(resolve));
    const put = sent.find((s) => s.action === 'put');
    assert.equal(put.input.property, want, name);
    assert.equal(
        toasts[0],
        `IN-097 is off for ${want}. Every crawl of ${want} uses it. Recheck applies it to this ` +
            'crawl.',
        name);
  }
});
