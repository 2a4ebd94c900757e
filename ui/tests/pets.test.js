// The pet's speech rules as tables, in the window stand-in: what a crawl
// event says, the queue of eight, warnings once per crawl, the pill, the
// scheduled-crawl notice, placing in the corner, the settings readers, and
// the column the page keeps clear under the pet.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function pets(storage) {
  const win = loadWindow(
      [
        ...KIT, 'pets/pets.js', 'pets/pets-clear.js', 'pets/pets-messages.js',
        'pets/pets-desktop.js', 'pets/pets-settings.js'
      ],
      {storage: Object.assign({'zelto-pet': 'zeviruv'}, storage || {})});
  return win.ZeltoPets;
}

test('a crawl event says how the crawl ended and what is new', () => {
  const {rules} = pets();
  const cases = [
    [
      'done', {urls: 1240, mustFix: 6, before: 4, run: 'r'}, 'warn', false, 'Open Must Fix',
      ['Crawl finished: 1,240 URLs.', 'Must Fix checks: 6, 2 new since the previous crawl.']
    ],
    [
      'done', {urls: 1240, mustFix: 3, before: 5, run: 'r'}, 'warn', false, 'Open Must Fix',
      ['Crawl finished: 1,240 URLs.', 'Must Fix checks: 3, none new since the previous crawl.']
    ],
    [
      'done', {urls: 12, mustFix: 2, run: 'r'}, 'warn', false, 'Open Must Fix',
      ['Crawl finished: 12 URLs.', 'Must Fix checks: 2.']
    ],
    [
      'done', {urls: 12, mustFix: 0, run: 'r'}, 'ok', false, 'Open the Crawl',
      ['Crawl finished: 12 URLs.', 'No Must Fix checks.']
    ],
    ['done', {}, 'ok', false, null, ['Crawl finished.']],
    [
      'stopped', {urls: 5000, run: 'r'}, 'warn', true, 'Open the Crawl',
      ['Crawl stopped at 5,000 URLs.']
    ],
    ['stopped', {}, 'warn', true, null, ['The crawl stopped.']],
    [
      'failed', {reason: 'The disk is full.', log: ['x']}, 'bad', true, 'Show the Log',
      ['The crawl stopped with an error.', 'The disk is full.']
    ],
    [
      'blocked', {status: 403, run: 'r'}, 'bad', true, 'Open the Crawl',
      [
        'The site blocked the crawler (status code 403).',
        'The crawl’s Overview says what to try next.'
      ]
    ],
    [
      'blocked', {}, 'bad', true, null,
      ['The site blocked the crawler.', 'The crawl’s Overview says what to try next.']
    ],
  ];
  for (const [kind, info, tone, keep, act, lines] of cases) {
    const m = rules.eventMessage(kind, info);
    const label = `${kind} ${JSON.stringify(info)}`;
    assert.deepEqual([...m.lines], lines, label);
    assert.equal(m.tone, tone, label);
    assert.equal(!!m.keep, keep, label);
    assert.equal(m.act ? m.act[0] : null, act, label);
  }
});

test('the queue keeps eight messages; speech off or no pet says nothing', () => {
  let p = pets();
  for (let i = 1; i <= 9; i++) assert.equal(p.speak({lines: [`message ${i}`]}), true);
  const q = p.rules.queue();
  assert.equal(q.length, 8);
  assert.equal(q[0].lines[0], 'message 2', 'the ninth message drops the oldest');
  assert.equal(q[7].tone, 'info', 'info by default');
  p = pets({'zelto-pet-speak': 'off'});
  assert.equal(p.event('done', {urls: 1}), false);
  assert.equal(p.rules.queue().length, 0);
  p = pets({'zelto-pet': ''});
  assert.equal(p.speak({lines: ['x']}), false);
});

test('a blocked crawl is warned of once, however long it waits; a full disk too', () => {
  const {rules} = pets();
  const live = {run: 'r1', host: 'example.com', wait: {status: 429, count: 3, fetchedSince: 0}};
  const first = rules.liveWarnings(live);
  assert.equal(first.length, 1);
  assert.deepEqual([...first[0].lines], [
    'The site is blocking the crawler: status code 429, 3 times in a row.',
    'The crawl waits and tries again; the live screen says when.',
  ]);
  assert.equal(first[0].keep, true);
  live.wait.count = 40;
  assert.equal(rules.liveWarnings(live).length, 0, 'once per crawl');
  const cases = [
    [{status: 503, count: 2}, 0, 'fewer than three times'],
    [{status: 503, count: 5, fetchedSince: 2}, 0, 'URLs fetched since the wait began'],
    [{status: 503}, 0, 'a missing count counts one'],
    [{status: 503, count: 3}, 1, 'three times'],
  ];
  cases.forEach(
      ([wait, n, why], i) => assert.equal(rules.liveWarnings({run: `w${i}`, wait}).length, n, why));
  const disk = [
    [{free: 9.4e9}, 'The disk is getting full: 9.4 GB free.'],
    [
      {free: 20e9, estimate: 30e9, used: 5e9, margin: 1e9},
      'The disk is getting full: 20.0 GB free.'
    ],
    [{free: 20e9, estimate: 10e9, used: 5e9, margin: 1e9}, null],
  ];
  disk.forEach(([d, line], i) => {
    const out = rules.liveWarnings({run: `d${i}`, disk: d});
    assert.equal(out.length ? out[0].lines[0] : null, line, JSON.stringify(d));
  });
});

test('the pill, the scheduled-crawl notice and the corner place', () => {
  const {rules} = pets();
  const a = {name: 'example.com', found: 200, fetched: 50};
  const b = {name: 'other.org', found: 0, fetched: 0};
  assert.equal(rules.pillText([], null), '');
  assert.equal(rules.pillText([a], null), 'example.com 25%');
  assert.equal(rules.pillText([a, b], b), 'other.org 0% +1');
  assert.equal(rules.pillText([{name: 'x', found: 10, fetched: 30}], null), 'x 100%');
  assert.equal(rules.pillText([Object.assign({ended: true}, a)], null), '');
  assert.deepEqual(
      [...rules.scheduledStarts([{by: 'scheduler', run: 's1'}])], [], 'not on the first refresh');
  assert.deepEqual(
      [...rules.scheduledStarts(
          [{by: 'scheduler', run: 's1'}, {by: 'scheduler', run: 's2'}, {by: 'user', run: 'u'}])],
      ['s2']);
  assert.deepEqual(
      {...rules.place({r: 5000, b: 5000}, 128, 1280, 800)},
      {right: 1280 - 128 - 4, bottom: 800 - 128 - 4, left: true, low: false});
  assert.deepEqual(
      {...rules.place({r: 24, b: 44}, 128, 1280, 800)},
      {right: 24, bottom: 44, left: false, low: true});
  assert.deepEqual(
      {...rules.place({r: -50, b: 0}, 128, 1280, 800)},
      {right: 4, bottom: 4, left: false, low: true});
});

test('settings read their defaults for values out of range', () => {
  const cases = [
    [{}, {pet: 'zeviruv', size: 3, style: 'cute', key: 'alt', bar: 'hover'}],
    [
      {'zelto-pet': 'dragon', 'zelto-pet-scale': '9', 'zelto-pet-key': 'meta'},
      {pet: '', size: 3, style: 'cute', key: 'alt', bar: 'hover'}
    ],
    [
      {
        'zelto-pet-scale': '0',
        'zelto-pet-style': 'pixel',
        'zelto-pet-bar': 'always',
        'zelto-pet-key': 'ctrl-alt'
      },
      {pet: 'zeviruv', size: 0, style: 'pixel', key: 'ctrl-alt', bar: 'always'}
    ],
    [
      {'zelto-pet-scale': 'big'}, {pet: 'zeviruv', size: 3, style: 'cute', key: 'alt', bar: 'hover'}
    ],
  ];
  for (const [storage, want] of cases) {
    const {S} = pets(storage);
    assert.deepEqual(
        {pet: S.pet(), size: S.size(), style: S.style(), key: S.key(), bar: S.bar()}, want,
        JSON.stringify(storage));
  }
  const p = pets();
  assert.equal(
      p.PETS.find(([k]) => k === 'head')[2],
      'The Zelto bot: a JSON-LD face and an @ for a monocle.');
  assert.equal(p.PIXEL.length, 8);
  assert.deepEqual(Array.from(p.SIZES, ([, w]) => w), [56, 72, 96, 128, 176, 240, 320]);
  assert.equal(p.S.where(), 'window', 'no desktop pet without the framework');
});

test(
    'the page keeps the column under the pet clear only while it stands over the right half',
    () => {
      // [box in the window's pixels, above the dialogs, the column, what pop-ups keep within]
      const cases = [
        [{x: 1256, y: 737, w: 168, h: 167}, true, '184px', 1256],
        [{x: 1256, y: 737, w: 168, h: 167}, false, '184px', 1440],
        // Straddling the window's right edge: the part inside.
        [{x: 1400, y: 100, w: 168, h: 167}, true, '40px', 1400],
        // Over the left half, below the window or off its right edge: nothing.
        [{x: 100, y: 737, w: 168, h: 167}, true, null, 1440],
        [{x: 1256, y: 930, w: 168, h: 167}, true, null, 1440],
        [{x: 1450, y: 100, w: 168, h: 167}, true, null, 1440],
        // A pet wider than half the window takes half of it.
        [{x: 500, y: 400, w: 1200, h: 300}, true, '720px', 720],
        [null, true, null, 1440],
      ];
      for (const [box, above, column, within] of cases) {
        const win = loadWindow(
            [...KIT, 'pets/pets.js', 'pets/pets-clear.js'],
            {dom: true, innerWidth: 1440, innerHeight: 920, addEventListener: () => {}});
        win.ZeltoPets.keepClear(box, above);
        const root = win.document.documentElement;
        const said = JSON.stringify([box, above]);
        assert.equal(root.style.getPropertyValue('--pet-clear') || null, column, said);
        assert.equal(
            root.getAttribute('data-pet-clear'), column ? (above ? 'above' : '') : null, said);
        assert.equal(win.K.viewWidth(), within, said);
      }
    });
