// Share Progress' two buttons: which run each would share, whether it is
// marked as shared and what its title says, for the window's states.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const BUTTONS = '<button id="b-goshare" disabled></button><button id="b-share"></button>' +
    '<button id="b-companion">Zelto Go</button>';

async function buttonsFor(app, shares) {
  const win = loadWindow([...KIT, 'tools/follow.js'], {
    App: app,
    dom: BUTTONS,
    engine: {store: async () => ({shares, days: 7})},
  });
  await win.ZeltoFollow.get();
  const doc = win.document;
  const state = (id) => {
    const b = doc.getElementById(id);
    return [b.disabled ? 'off' : b.classList.contains('on') ? 'shared' : 'on', b.title];
  };
  return {side: state('b-goshare'), bar: state('b-share'), doc};
}

const SHARED = [{id: 'f1', run: 'r1', host: 'shop.test', state: 'live'}];
const ENDED = [{id: 'f1', run: 'r1', host: 'shop.test', state: 'done'}];

test('the buttons follow the crawl on screen, the other crawls and the checks', async () => {
  const cases = [
    [
      'nothing runs', {lives: []}, [],
      [
        'off',
        'Share Progress: a link that shows a running crawl, on any phone. Start or resume a crawl, or Run the Checks, first'
      ],
      ['off', 'The crawl is starting: Share Progress is ready in a moment']
    ],
    [
      'a crawl on screen runs', {live: {run: 'r1', url: 'https://shop.test/'}, lives: []}, [],
      ['on', 'A link that shows this crawl’s progress only, on any phone'],
      ['on', 'A link that shows this crawl’s progress only, for anyone']
    ],
    [
      'the crawl on screen is shared', {live: {run: 'r1'}, lives: []}, SHARED,
      ['shared', 'Shared: anyone with the link follows it'],
      ['shared', 'Shared: anyone with the link follows this crawl']
    ],
    [
      'its share ended', {live: {run: 'r1'}, lives: []}, ENDED,
      ['on', 'A link that shows this crawl’s progress only, on any phone'],
      ['on', 'A link that shows this crawl’s progress only, for anyone']
    ],
    [
      'the crawl on screen has no run yet', {live: {url: 'https://shop.test/'}, lives: []}, [],
      [
        'off',
        'Share Progress: a link that shows a running crawl, on any phone. Start or resume a crawl, or Run the Checks, first'
      ],
      ['off', 'The crawl is starting: Share Progress is ready in a moment']
    ],
    [
      'another crawl of the window runs, shared', {lives: [{url: 'x'}, {run: 'r1'}]}, SHARED,
      ['shared', 'Shared: anyone with the link follows it'],
      ['off', 'The crawl is starting: Share Progress is ready in a moment']
    ],
    [
      'the checks of a stored crawl run',
      {lives: [], busy: true, busyKind: 'recheck', busyRun: 'r2'}, [],
      ['on', 'A link that shows this crawl’s progress only, on any phone'],
      ['off', 'The crawl is starting: Share Progress is ready in a moment']
    ],
    [
      'another busy job', {lives: [], busy: true, busyKind: 'refetch', busyRun: 'r2'}, [],
      [
        'off',
        'Share Progress: a link that shows a running crawl, on any phone. Start or resume a crawl, or Run the Checks, first'
      ],
      ['off', 'The crawl is starting: Share Progress is ready in a moment']
    ],
  ];
  for (const [name, app, shares, side, bar] of cases) {
    const got = await buttonsFor(app, shares);
    assert.deepEqual(got.side, side, `${name}: the sidebar button`);
    assert.deepEqual(got.bar, bar, `${name}: the toolbar button`);
  }
});

test('a failed read keeps the shares it had', async () => {
  let fail = false;
  const win = loadWindow([...KIT, 'tools/follow.js'], {
    App: {lives: []},
    dom: BUTTONS,
    engine: {
      store: async () => {
        if (fail) throw new Error('The engine host ended with status 1.');
        return {shares: SHARED};
      }
    },
  });
  await win.ZeltoFollow.get();
  fail = true;
  await win.ZeltoFollow.get();
  await win.ZeltoFollow.tick();
  assert.deepEqual(JSON.parse(JSON.stringify(win.ZeltoFollow.shares())), SHARED);
});

test('stopping a share names its site as people write it', async () => {
  // [the share's host, the site the question names]
  const cases = [
    ['shop.test', 'shop.test'],
    ['www.Shop.test', 'shop.test'],
    ['127.0.0.1_45239', '127.0.0.1:45239'],
    ['127.0.0.1:45239', '127.0.0.1:45239'],
    ['', 'r1'],
  ];
  for (const [host, site] of cases) {
    const asked = [];
    const win = loadWindow([...KIT, 'tools/follow.js'], {
      App: {lives: []},
      dom: BUTTONS,
      engine: {
        store: async () => ({shares: [{id: 'f1', run: 'r1', host, state: 'live'}], days: 7}),
        confirm: async (text) => {
          asked.push(text);
          return false;
        },
      },
    });
    await win.ZeltoFollow.get();
    assert.equal(await win.ZeltoFollow.stop('f1'), false, host);
    assert.deepEqual(
        asked, [`Stop sharing ${
                   site}? The link then says the sharing stopped, and it opens nothing more.`],
        host);
  }
});
