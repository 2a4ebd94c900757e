// Property colours and codes: the suggested code, the colours kept for the
// states, the colour a new property is given, and the codes two properties
// cannot share.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(properties) {
  const puts = [];
  const engine = {
    store: async (cmd, action, arg, input) => {
      if (action === 'get') return {properties: properties || {}};
      puts.push(JSON.parse(JSON.stringify(input)));
      return {properties: properties || {}};
    },
  };
  const win = loadWindow([...KIT, 'property/prop-marks.js'], {engine, App: {sites: []}});
  return {S: win.ZeltoSites, M: win.ZeltoPropMarks, puts};
}

test('the suggested code follows the name label of the host', () => {
  const {S} = load();
  const cases = [
    ['www.acme-shoe-store.com', 'ASS'],
    ['my_big-site.co', 'MBS'],
    ['example.com', 'EXM'],
    ['shop.example.org', 'EXM'],
    ['aeiou.com', 'AEI'],
    ['a.com', 'A'],
    ['localhost', 'LCL'],
    ['x9y.net', 'X9Y'],
    ['--.com', 'P'],
    ['one-two-three-four-five-six-seven.io', 'OTTFFS'],
  ];
  for (const [host, code] of cases) assert.equal(S.suggestCode(host), code, host);
});

test('greens, reds, oranges and yellows are kept for the states', () => {
  const {S} = load();
  const cases = [
    ['#22C55E', true],
    ['#EF4444', true],
    ['#F59E0B', true],
    ['#FACC15', true],
    ['#9C90FF', false],
    ['#2BB5B5', false],
    ['#A4A4AE', false],
    ['#E08AD0', false],
    ['#111111', false],
    ['#FFF5F5', false],
    ['not a colour', false],
  ];
  for (const [hex, like] of cases) assert.equal(S.stateLike(hex), like, hex);
});

test('a stored state colour is not shown: the palette colour of the host is', async () => {
  const {S, M} = load({'green.test': {color: '#22C55E'}, 'kept.test': {color: '#4C8DFF'}});
  S.propColor('green.test');
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(S.propColor('GREEN.test'), M.paletteColor('green.test'));
  assert.equal(S.propColor('www.kept.test'), '#4C8DFF');
});

test('a property without a colour is given the least used one and it is stored', async () => {
  const used = {'a.test': {color: '#9C90FF'}, 'b.test': {color: '#2BB5B5'}};
  const {S, M, puts} = load(used);
  S.propColor('a.test');
  await new Promise((r) => setTimeout(r, 0));
  const chosen = M.chooseColor('new.test', ['#9C90FF', '#2BB5B5']);
  assert.ok(!['#9C90FF', '#2BB5B5'].includes(chosen));
  assert.equal(S.propColor('new.test'), chosen);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(puts, [{property: 'new.test', set: {color: chosen}}]);
});

test('the colour choice starts at the host hash and ties go to the earlier colour', () => {
  const {M, S} = load();
  const start = M.hostHash('acme.test') % 6;
  assert.equal(M.chooseColor('acme.test', []), S.COLORS[start]);
  // FNV-1a of the empty text is its offset.
  assert.equal(M.hostHash(''), 2166136261);
  assert.equal(M.hostHash('www.Acme.test'), M.hostHash('acme.test'));
});

test(
    'codes are 2 to 6 capitals or digits, and one property\'s code is not another\'s', async () => {
      const {S, M} = load({'acme.test': {code: 'ACM'}});
      S.propCode('acme.test');
      await new Promise((r) => setTimeout(r, 0));
      assert.equal(S.propCode('www.ACME.test'), 'ACM');
      const cases = [
        ['A', 'other.test', '2 to 6 capital letters or digits.'],
        ['ab', 'other.test', '2 to 6 capital letters or digits.'],
        ['ACM', 'other.test', 'ACM is already the code of acme.test.'],
        ['ACM', 'www.acme.test', ''],
        ['OT1', 'other.test', ''],
      ];
      for (const [code, host, say] of cases) assert.equal(M.codeProblem(code, host), say, code);
      assert.equal(M.codeText('a-b c!d9xyz'), 'ABCD9X');
    });
