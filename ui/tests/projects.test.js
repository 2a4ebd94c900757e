// The projects record's operations: portfolios made, moved and deleted
// keep their invariants, competitors and their owners, colours, and the
// whole record written one write after another.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

// `answer(record)` is what the engine's put gives back (the stored record).
function load(record, answer) {
  const puts = [];
  const engine = {
    projects: async (action, input) => {
      if (action === 'get') return plain(record || {});
      puts.push(plain(input));
      return answer ? answer(plain(input)) : plain(input);
    },
  };
  const win = loadWindow(
      [...KIT, 'property/sites.js', 'portfolio/projects.js', 'portfolio/rivals.js'],
      {engine, App: {sites: []}});
  const toasts = [];
  win.K.toast = (text) => toasts.push(text);
  win.ZeltoProjects.use(record || {});
  return {S: win.ZeltoSites, puts, toasts, win};
}

const FOLDERS = [
  {id: 'acme', name: 'Acme', color: '#9C90FF', sites: ['acme.test']},
  {
    id: 'rivals',
    name: 'Acme | Competitors',
    color: '#2BB5B5',
    parent: 'acme',
    sites: ['rival.test', 'other.test']
  },
  {id: 'shops', name: 'Shops', color: '#4C8DFF', sites: ['shop.test']},
];

test(
    'deleting a top-level portfolio leaves its sub-portfolios top-level with their properties',
    async () => {
      const {S, puts} = load({folders: FOLDERS});
      await S.deleteOrg('acme');
      const r = S.projects();
      assert.deepEqual(r.folders.map((f) => f.id), ['rivals', 'shops']);
      assert.equal(r.folders[0].parent, undefined);
      assert.deepEqual(r.folders[0].sites, ['rival.test', 'other.test']);
      assert.equal(S.orgOf('acme.test'), null);
      assert.equal(puts.length, 1);
      assert.deepEqual(puts[0].folders.map((f) => f.id), ['rivals', 'shops']);
    });

test(
    'a property is in one portfolio at most: assigning moves it, an empty id frees it',
    async () => {
      const {S} = load({folders: FOLDERS});
      await S.assign('WWW.Shop.test', 'acme');
      assert.deepEqual(
          S.projects().folders.map((f) => f.sites),
          [['acme.test', 'shop.test'], ['rival.test', 'other.test'], []]);
      assert.equal(S.orgOf('shop.test').id, 'acme');
      await S.assign('shop.test', '');
      assert.equal(S.orgOf('shop.test'), null);
      assert.ok(S.projects().folders.every((f) => !f.sites.includes('shop.test')));
    });

test('paths, lists and membership follow the one level of sub-portfolios', () => {
  const {S} = load({folders: FOLDERS});
  const rivals = S.orgOf('rival.test');
  assert.equal(S.orgPath(rivals), 'Acme › Acme | Competitors');
  assert.deepEqual(plain(S.orgList().map((f) => f.id)), ['acme', 'rivals', 'shops']);
  assert.equal(S.inOrg('rival.test', S.orgOf('acme.test')), true);
  assert.equal(S.inOrg('shop.test', S.orgOf('acme.test')), false);
  assert.equal(S.compFolder(rivals), true);
  assert.equal(S.compFolder({name: 'Acme|competitors '}), true);
  assert.equal(S.compFolder({name: 'Competitors of Acme'}), false);
});

test('a new sub-portfolio hangs under the top-level portfolio, never deeper', async () => {
  const {S} = load({folders: FOLDERS});
  const id = await S.createOrg('  Deeper  ', 'rivals');
  const f = S.projects().folders.find((x) => x.id === id);
  assert.equal(f.parent, 'acme');
  assert.equal(f.name, 'Deeper');
  assert.match(id, /^f[0-9a-z]+$/);
  const long = await S.createOrg('x'.repeat(200));
  assert.equal(S.projects().folders.find((x) => x.id === long).name.length, 80);
});

test(
    'colours: a new portfolio takes the first unused one; a state-like one is never shown',
    async () => {
      const {S} = load({folders: FOLDERS});
      assert.equal(S.nextColor(), '#C38BF0');
      const cases = [
        ['#9C90FF', '#9C90FF'],  // its own
        ['#E02020', null],       // red: the palette colour of its place
        ['#22AA44', null],       // green
        ['', null],              // missing
      ];
      for (const [stored, shown] of cases) {
        const f = {id: 'x', name: 'X', color: stored, sites: []};
        S.projects().folders.splice(1, 0, f);
        assert.equal(S.orgColor(f), shown || S.COLORS[1], stored);
        S.projects().folders.splice(1, 1);
      }
      await S.setOrg('shops', {color: '#ff0000', name: '   '});
      const shops = S.projects().folders.find((f) => f.id === 'shops');
      assert.equal(shops.name, 'Shops', 'a blank name is ignored');
    });

test(
    'a competitor in an ordinary portfolio has no owner; in a competitor portfolio it has one',
    async () => {
      const {S} = load({
        folders: [
          {id: 'a', name: 'Acme', sites: ['acme.test']},
          {id: 'c', name: 'Acme | Competitors', parent: 'a', sites: ['rival.test']},
          {id: 'b', name: 'Brands', sites: ['placed.test']},
        ],
        competitors: {'acme.test': ['rival.test', 'placed.test', 'loose.test']},
      });
      assert.equal(S.ownerOf('rival.test'), 'acme.test');
      assert.equal(S.ownerOf('placed.test'), '', 'in an ordinary portfolio');
      assert.equal(S.ownerOf('loose.test'), 'acme.test');
      assert.equal(S.ownerOf('loose.test', new Set(['x.test'])), '', 'owner not in the set');
      assert.equal(S.rivalOf('loose.test'), 'acme.test');
    });

test('owners are followed to the top and a loop of owners ends', () => {
  const {S} = load({competitors: {'a.test': ['b.test'], 'b.test': ['c.test', 'a.test']}});
  assert.equal(S.ownerOf('c.test'), 'a.test');
  assert.ok(['a.test', 'b.test'].includes(S.ownerOf('a.test')) || S.ownerOf('a.test') === '');
});

test('competitor lists are bare, unique, never the host itself, and kept apart', async () => {
  const {S} = load({competitors2: {'a.test': {secondary: ['b.test', 'c.test'], off: ['d.test']}}});
  const list = await S.setCompetitors('a.test', ['WWW.B.test', 'b.test', 'a.test', 'e.test']);
  assert.deepEqual(plain(list), ['b.test', 'e.test']);
  assert.deepEqual(plain(S.secondaryOf('a.test')), ['c.test']);
  assert.deepEqual(plain(S.setAsideOf('a.test')), ['d.test']);
  await S.setCompetitors('a.test', ['b.test'], ['b.test', 'f.test'], ['f.test', 'g.test']);
  assert.deepEqual(plain(S.secondaryOf('a.test')), ['f.test']);
  assert.deepEqual(plain(S.setAsideOf('a.test')), ['g.test']);
  await S.setCompetitors('a.test', [], [], []);
  assert.equal('a.test' in S.projects().competitors, false);
  assert.equal('a.test' in S.projects().competitors2, false);
});

test('pins go to the front; a forgotten property leaves every list', async () => {
  const {S} = load({
    folders: FOLDERS,
    pinned: ['shop.test'],
    recent: ['acme.test', 'shop.test'],
    order: ['shop.test'],
    competitors: {'shop.test': ['x.test']},
  });
  await S.pin('acme.test', true);
  assert.deepEqual(S.projects().pinned, ['acme.test', 'shop.test']);
  assert.equal(S.isPinned('WWW.acme.test'), true);
  await S.pin('acme.test', false);
  assert.deepEqual(S.projects().pinned, ['shop.test']);
  await S.forgetHost('shop.test');
  const r = S.projects();
  assert.deepEqual([r.pinned, r.recent, r.order], [[], ['acme.test'], []]);
  assert.equal(S.orgOf('shop.test'), null);
  assert.equal('shop.test' in r.competitors, false);
});

test('writes go one after another; a change made while one is on its way is not lost', async () => {
  let release;
  const gate = new Promise((r) => (release = r));
  let first = true;
  const {S, puts} = load({folders: []}, async (r) => {
    if (first) {
      first = false;
      await gate;
    }
    return r;
  });
  const a = S.createOrg('One');
  await new Promise((r) => setTimeout(r, 10));
  const b = S.createOrg('Two');
  release();
  await Promise.all([a, b]);
  assert.deepEqual(S.projects().folders.map((f) => f.name), ['One', 'Two']);
  assert.deepEqual(puts[puts.length - 1].folders.map((f) => f.name), ['One', 'Two']);
});

test('a failed write keeps the change in memory and says why', async () => {
  const {S, toasts} = load({folders: []}, () => {
    throw new Error('Traceback\nThe projects record could not be written.');
  });
  await S.createOrg('Kept');
  assert.deepEqual(S.projects().folders.map((f) => f.name), ['Kept']);
  assert.deepEqual(toasts, ['The projects record could not be written.']);
});

test(
    'loose competitors join the competitor portfolio of their owner, claimed by its name',
    async () => {
      const cases = [
        // [portfolio of the competitors, what it is after]
        [{id: 'g', name: 'Acme | Competitors', sites: ['old.test']}, 'claimed by its name'],
        [{id: 'g', name: 'Watched', rivals: 'acme.test', sites: []}, 'named by rivals'],
      ];
      for (const [group, why] of cases) {
        const {S, toasts, puts, win} = load({
          folders: [{id: 'a', name: 'Acme', sites: ['acme.test']}, group],
          competitors: {'acme.test': ['old.test', 'new.test', 'acme.test']},
        });
        win.ZeltoRivals.group(['acme.test']);
        await new Promise((r) => setTimeout(r, 0));
        const g = S.projects().folders.find((f) => f.id === 'g');
        assert.equal(g.rivals, 'acme.test', why);
        assert.ok(g.sites.includes('new.test'), why);
        assert.equal(puts.length, 1, why);
        assert.match(toasts[0], /new\.test added to (Acme \| Competitors|Watched)$/, why);
      }
    });

test('an owner the user declined is never proposed again', async () => {
  const {win, toasts, puts} = load({competitors: {'acme.test': ['x.test']}});
  win.K.set('zelto-rivals-declined', ['acme.test']);
  let proposed = 0;
  win.setTimeout = () => proposed++;
  win.ZeltoRivals.group(['acme.test']);
  assert.deepEqual([proposed, toasts.length, puts.length], [0, 0, 0]);
});
