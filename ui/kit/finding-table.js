// finding-table.js: an open crawl's findings as columns instead of one
// object each: the check (a number into the crawl's check ids), the place
// (the flagged page's row number, or a number into the flagged addresses
// that are no pages), the evidence and the severity (numbers into their
// distinct texts). A crawl of a million pages has millions of findings;
// held this way they take a few bytes each. A finding is made as an object
// ({check_id, url, evidence, severity}) only when a screen reads it: the
// table is read as an array is (length, iteration, filter, map, some,
// every, find, forEach, reduce), and its views by check and by URL give a
// key's findings as an array of objects, made when asked for.
// Adds `FindingTable`, `findingTable` and `checkUrls` to `K`.
(function() {
'use strict';

const K = window.K;

// How many keys' arrays a view keeps made, the last ones asked for.
const VIEW_CACHE = 8;

// A number for each distinct value, in the order they came.
class Numbered {
  constructor() {
    this.values = [];
    this.at = new Map();
  }
  number(v) {
    let n = this.at.get(v);
    if (n === undefined) {
      n = this.values.length;
      this.values.push(v);
      this.at.set(v, n);
    }
    return n;
  }
}

class FindingTable {
  // `pages`: the crawl's page rows, whose row numbers places are; `size`:
  // how many findings it will hold (it grows past that when need be).
  constructor(pages, size) {
    this.pages = pages || [];
    this.length = 0;
    this.checks = new Numbered();
    this.others = new Numbered();
    this.texts = new Numbered();
    this.levels = new Numbered();
    this.grow(Math.max(16, size || 0));
    this.rowOfUrl = null;
  }

  grow(size) {
    const keep = (Type, old) => {
      const made = new Type(size);
      if (old) made.set(old.subarray(0, this.length));
      return made;
    };
    this.check = keep(Uint32Array, this.check);
    this.place = keep(Int32Array, this.place);
    this.said = keep(Uint32Array, this.said);
    this.level = keep(Uint8Array, this.level);
  }

  // Adds a finding of check `id` on page row `row` (a number), or on an
  // address that is no page of the crawl (`row` is then the address).
  add(id, row, evidence, severity) {
    this.said[this.place_(id, row, severity)] = this.texts.number(evidence);
  }

  // Adds the findings of one check whose evidence comes as a column
  // written once per distinct value (`evidence`, and `said`, each finding's
  // number into it, or none when every finding has the one value or each
  // its own): `rows` as add() takes them, `severity(j)` the j-th one's. The
  // values join the texts as they are, never looked up, so a crawl whose
  // evidence is each finding's own holds no map of it.
  addColumn(id, rows, evidence, said, severity) {
    const base = this.texts.values.length;
    for (const text of evidence) this.texts.values.push(text);
    const one = !said && evidence.length === 1;
    for (let j = 0; j < rows.length; j++)
      this.said[this.place_(id, rows[j], severity(j))] = base + (said ? said[j] : one ? 0 : j);
  }

  // A new finding's check, place and severity; its number.
  place_(id, row, severity) {
    if (this.length === this.check.length) this.grow(this.length * 2);
    const i = this.length++;
    this.check[i] = this.checks.number(id);
    this.place[i] = typeof row === 'number' ? row : -1 - this.others.number(row);
    const level = this.levels.number(severity);
    if (level > 255) throw new Error('A crawl holds more than 256 kinds of severity.');
    this.level[i] = level;
    return i;
  }

  checkId(i) { return this.checks.values[this.check[i]]; }
  severity(i) { return this.levels.values[this.level[i]]; }
  url(i) {
    const p = this.place[i];
    return p >= 0 ? this.pages[p].url : this.others.values[-1 - p];
  }
  // The finding as an object, as the crawl's answer gives it.
  at(i) {
    return {
      check_id: this.checkId(i),
      url: this.url(i),
      evidence: this.texts.values[this.said[i]],
      severity: this.severity(i),
    };
  }

  * [Symbol.iterator]() {
    for (let i = 0; i < this.length; i++) yield this.at(i);
  }
  forEach(fn) {
    for (let i = 0; i < this.length; i++) fn(this.at(i), i, this);
  }
  filter(fn) {
    const out = [];
    for (let i = 0; i < this.length; i++) {
      const f = this.at(i);
      if (fn(f, i, this)) out.push(f);
    }
    return out;
  }
  map(fn) {
    const out = new Array(this.length);
    for (let i = 0; i < this.length; i++) out[i] = fn(this.at(i), i, this);
    return out;
  }
  some(fn) {
    for (let i = 0; i < this.length; i++)
      if (fn(this.at(i), i, this)) return true;
    return false;
  }
  every(fn) { return !this.some((f, i) => !fn(f, i, this)); }
  find(fn) {
    for (let i = 0; i < this.length; i++) {
      const f = this.at(i);
      if (fn(f, i, this)) return f;
    }
    return undefined;
  }
  reduce(fn, first) {
    let acc = first;
    for (let i = 0; i < this.length; i++) acc = fn(acc, this.at(i), i, this);
    return acc;
  }
  toJSON() { return this.map((f) => f); }

  // The findings grouped by `keyOf(i)` (a string, or null to leave one
  // out): {keys: Map key -> group number, starts, order} where group g's
  // findings are order[starts[g]] .. order[starts[g + 1]] - 1, in their
  // order in the table.
  grouped(keyOf) {
    const keys = new Map();
    const groupOf = new Int32Array(this.length);
    const counts = [];
    for (let i = 0; i < this.length; i++) {
      const key = keyOf(i);
      if (key === null) {
        groupOf[i] = -1;
        continue;
      }
      let g = keys.get(key);
      if (g === undefined) {
        g = counts.length;
        keys.set(key, g);
        counts.push(0);
      }
      groupOf[i] = g;
      counts[g]++;
    }
    const starts = new Int32Array(counts.length + 1);
    for (let g = 0; g < counts.length; g++) starts[g + 1] = starts[g] + counts[g];
    const next = starts.slice(0, counts.length);
    const order = new Int32Array(starts[counts.length]);
    for (let i = 0; i < this.length; i++)
      if (groupOf[i] >= 0) order[next[groupOf[i]]++] = i;
    return {keys, starts, order};
  }

  // The findings by place, as grouped() gives them, numbered by place: a
  // page row's number, then the addresses that are no pages after the rows.
  byPlace() {
    const rows = this.pages.length;
    const counts = new Int32Array(rows + this.others.values.length + 1);
    const placeOf = (i) => (this.place[i] >= 0 ? this.place[i] : rows - 1 - this.place[i]);
    for (let i = 0; i < this.length; i++) counts[placeOf(i) + 1]++;
    const starts = counts;
    for (let g = 1; g < starts.length; g++) starts[g] += starts[g - 1];
    const next = starts.slice(0, starts.length - 1);
    const order = new Int32Array(this.length);
    for (let i = 0; i < this.length; i++) order[next[placeOf(i)]++] = i;
    return {starts, order};
  }

  // A view by URL over byPlace()'s groups, as view() gives one.
  urlView(places) {
    let rowOf = null;
    const placeOf = (url) => {
      if (!rowOf) {
        rowOf = new Map();
        this.pages.forEach((p, i) => rowOf.set(p.url, i));
        this.others.values.forEach((u, k) => {
          if (!rowOf.has(u)) rowOf.set(u, this.pages.length + k);
        });
      }
      const g = rowOf.get(url);
      return g !== undefined && places.starts[g + 1] > places.starts[g] ? g : undefined;
    };
    const keys = {
      get: placeOf,
      has: (url) => placeOf(url) !== undefined,
      *
          keys() {
            for (let g = 0; g + 1 < places.starts.length; g++)
              if (places.starts[g + 1] > places.starts[g]) yield this.placeUrl(g);
          },
      placeUrl: (g) =>
          (g < this.pages.length ? this.pages[g].url : this.others.values[g - this.pages.length]),
    };
    return this.view({keys, starts: places.starts, order: places.order});
  }

  // The distinct URLs of group `key`'s findings, in their order, made with
  // no finding objects; `seen` holds a stamp per place, `stamp` this call's.
  urlsOf(groups, key, seen, stamp) {
    const g = groups.keys.get(key);
    const out = [];
    if (g === undefined) return out;
    const rows = this.pages.length;
    for (let j = groups.starts[g]; j < groups.starts[g + 1]; j++) {
      const i = groups.order[j];
      const p = this.place[i];
      const at = p >= 0 ? p : rows - 1 - p;
      if (seen[at] === stamp) continue;
      seen[at] = stamp;
      out.push(p >= 0 ? this.pages[p].url : this.others.values[-1 - p]);
    }
    return out;
  }

  // The set of addresses the findings of check `id` (its stored id, no
  // alias's) flag, made with no finding objects.
  urlsOfCheck(id) {
    const n = this.checks.at.get(id);
    const out = new Set();
    if (n === undefined) return out;
    for (let i = 0; i < this.length; i++)
      if (this.check[i] === n) out.add(this.url(i));
    return out;
  }

  // urlsOf over `groups` for one key at a time, with one stamp for them all.
  urlsBy(groups) {
    const seen = new Int32Array(this.pages.length + this.others.values.length);
    let calls = 0;
    return (key) => this.urlsOf(groups, key, seen, ++calls);
  }

  // A read-only object whose member `key` is that group's findings as an
  // array of objects (made when read, the last few kept), as the
  // {key: [finding, ...]} maps of the screens are read.
  view(groups) {
    const table = this;
    const made = new Map();
    const arrayOf = (key) => {
      if (made.has(key)) return made.get(key);
      const g = groups.keys.get(key);
      const out = [];
      for (let j = groups.starts[g]; j < groups.starts[g + 1]; j++)
        out.push(table.at(groups.order[j]));
      made.set(key, out);
      if (made.size > VIEW_CACHE) made.delete(made.keys().next().value);
      return out;
    };
    return new Proxy(Object.create(null), {
      get: (t, key) => (typeof key === 'string' && groups.keys.has(key) ? arrayOf(key) : undefined),
      has: (t, key) => groups.keys.has(key),
      ownKeys: () => [...groups.keys.keys()],
      // Listing the keys makes no arrays: each is made when read.
      getOwnPropertyDescriptor: (t, key) =>
          (groups.keys.has(key) ? {get: () => arrayOf(key), enumerable: true, configurable: true} :
                                  undefined),
      set: () => false,
      deleteProperty: () => false,
    });
  }
}

// The table of an answer's findings: the table itself, or one made from an
// array of finding objects (an answer read as one text).
function findingTable(findings, pages) {
  if (findings instanceof FindingTable) return findings;
  const list = Array.isArray(findings) ? findings : [];
  const table = new FindingTable(pages, list.length);
  const rowOf = new Map();
  (pages || []).forEach((p, i) => rowOf.set(p.url, i));
  for (const f of list) {
    const row = rowOf.get(f.url);
    table.add(f.check_id, row === undefined ? f.url : row, f.evidence, f.severity);
  }
  return table;
}

// The distinct URLs check `id`'s findings flag in the open crawl `app`
// (App): made from the crawl's table where derive gave it, else from its
// findings by check.
function checkUrls(app, id) {
  if (app && typeof app.checkUrls === 'function') return app.checkUrls(id);
  return new Set((((app && app.byCheck) || {})[id] || []).map((f) => f && f.url));
}

K.FindingTable = FindingTable;
K.checkUrls = checkUrls;
K.findingTable = findingTable;
})();
