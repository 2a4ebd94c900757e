// projects.js: the projects record (portfolios, pins, the user's order,
// recently opened properties and each property's competitors) and every
// operation on it. The record is read once the page has loaded, changed in
// memory and written back whole with `projects put`; the engine keeps it as
// _projects.json in the runs folder. Adds its members to `ZeltoSites`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const NAME_MAX = 80;
const RECENT_MAX = 10;
// The six property colours, used when the sites module has none to give.
const PALETTE = ['#9C90FF', '#2BB5B5', '#4C8DFF', '#C38BF0', '#A4A4AE', '#E08AD0'];
const COMPETITOR_NAME = /\|\s*competitors\s*$/i;
const ID_CHARS = '0123456789abcdefghijklmnopqrstuvwxyz';
const UNREAD_TOAST_MS = 10000;

function sites() { return window.ZeltoSites || {}; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }

function emptyRecord() {
  return {folders: [], recent: [], pinned: [], order: [], competitors: {}, competitors2: {}};
}

let record = emptyRecord();

function bare(host) { return window.K.siteKey(host); }

function list(v) { return Array.isArray(v) ? v : []; }

// Two lists of hosts as one, each host once in its site key.
function joined(a, b) { return [...new Set(list(a).concat(list(b)).map(bare))]; }

// A map of sites keyed again by the site key; sites saved under two forms of
// one address ("host:port" and "host_port") are merged.
function byKey(map, merge) {
  const out = {};
  for (const [k, v] of Object.entries(map)) {
    const key = bare(k);
    out[key] = key in out ? merge(out[key], v) : merge(v, undefined);
  }
  return out;
}

// Fills in what an older or partial record lacks, so that every operation
// can rely on the lists and maps being there.
function normal(r) {
  const out = Object.assign(emptyRecord(), r && typeof r === 'object' ? r : {});
  for (const k of ['folders', 'recent', 'pinned', 'order']) out[k] = list(out[k]);
  for (const k of ['competitors', 'competitors2']) {
    if (!out[k] || typeof out[k] !== 'object' || Array.isArray(out[k])) out[k] = {};
  }
  out.competitors = byKey(out.competitors, (a, b) => joined(a, b));
  out.competitors2 =
      byKey(out.competitors2, (a, b) => ({
                                secondary: joined((a || {}).secondary, (b || {}).secondary),
                                off: joined((a || {}).off, (b || {}).off)
                              }));
  out.folders = out.folders.filter((f) => f && typeof f === 'object' && f.id)
                    .map((f) => Object.assign({}, f, {sites: list(f.sites).map(bare)}));
  return out;
}

// ---- Colours --------------------------------------------------------------------

function colors() { return Array.isArray(sites().COLORS) ? sites().COLORS : PALETTE; }

// Reds, oranges, yellows and greens mark states (Must Fix, Review, Done).
function stateLike(hex) { return window.K.stateLikeColor(hex); }

function orgColor(f) {
  if (!f) return 'transparent';
  if (/^#[0-9a-f]{6}$/i.test(String(f.color || '')) && !stateLike(f.color)) return f.color;
  const at = Math.max(0, record.folders.indexOf(f));
  return colors()[at % colors().length];
}

function nextColor() {
  const used = new Set(record.folders.map((f) => String(f.color || '').toUpperCase()));
  return colors().find((c) => !used.has(c.toUpperCase())) || colors()[0];
}

// ---- Reading the record --------------------------------------------------------

function byId(id) { return record.folders.find((f) => f.id === id) || null; }
function orgOf(host) {
  const h = bare(host);
  return record.folders.find((f) => f.sites.includes(h)) || null;
}
function parentOrg(f) { return f && f.parent ? byId(f.parent) : null; }
function kidsOf(id) { return record.folders.filter((f) => id && f.parent === id); }
function orgPath(f) {
  if (!f) return '';
  const p = parentOrg(f);
  return p ? `${p.name} › ${f.name}` : f.name;
}
function topLevel() { return record.folders.filter((f) => !f.parent || !byId(f.parent)); }
function orgList() {
  const out = [];
  for (const f of topLevel()) out.push(f, ...kidsOf(f.id));
  return out;
}
function inOrg(host, f) {
  const own = orgOf(host);
  return !!own && !!f && (own.id === f.id || own.parent === f.id);
}
function compFolder(f) { return !!f && (!!f.rivals || COMPETITOR_NAME.test(String(f.name || ''))); }
function isPinned(host) { return record.pinned.includes(bare(host)); }

function competitorsOf(host) { return list(record.competitors[bare(host)]).slice(); }
function secondaryOf(host) {
  return list((record.competitors2[bare(host)] || {}).secondary).slice();
}
function setAsideOf(host) { return list((record.competitors2[bare(host)] || {}).off).slice(); }

// The property that lists the host as a competitor, primary or secondary.
function rivalOf(host) {
  const h = bare(host);
  for (const [owner, hosts] of Object.entries(record.competitors)) {
    if (owner !== h && list(hosts).includes(h)) return owner;
  }
  for (const [owner, more] of Object.entries(record.competitors2)) {
    if (owner !== h && list((more || {}).secondary).includes(h)) return owner;
  }
  return '';
}

function directOwner(host, among) {
  const h = bare(host);
  const f = orgOf(h);
  if (f && !compFolder(f)) return '';
  const owner = bare(f && f.rivals ? f.rivals : rivalOf(h));
  if (!owner || owner === h) return '';
  if (among && !among.has(owner)) return '';
  return owner;
}

// The top owner: direct owners followed until none, or a host seen twice.
function ownerOf(host, among) {
  const seen = new Set([bare(host)]);
  let top = '';
  let at = directOwner(host, among);
  while (at && !seen.has(at)) {
    top = at;
    seen.add(at);
    at = directOwner(at, among);
  }
  return top;
}

function orgMark(f) {
  if (f && /^data:image\/png;base64,/.test(String(f.logo || '')))
    return K.el('img', {class: 'orgmark logo', src: f.logo, alt: ''});
  return K.el(
      'span', {class: 'orgmark', style: `background:${orgColor(f)}`, 'aria-hidden': 'true'});
}

function openOrg(id) {
  if (window.ZeltoShell) window.ZeltoShell.go('org', {org: id});
}

// The portfolio cell of property lists: parent › portfolio +n.
function orgCell(f) {
  if (!f) return K.el('span', {class: 'kdash'}, '–');
  const p = parentOrg(f);
  const kids = kidsOf(f.id);
  const link = (o, cls, ...children) => K.el(
      'button', {type: 'button', class: ['klink', cls], on: {click: () => openOrg(o.id)}},
      ...children);
  return K.el(
      'span', {class: 'orgcell'}, p ? [link(p, 'kmuted', p.name), ' › '] : '',
      link(f, '', orgMark(f), ' ', f.name),
      kids.length ? K.el(
                        'span', {class: 'kmuted', title: kids.map((k) => k.name).join(', ')},
                        ` +${kids.length}`) :
                    '');
}

// ---- Writing --------------------------------------------------------------------

let version = 0;
let chain = Promise.resolve();
// The engine's sentence while the stored record could not be read: the
// record in memory is then an empty one, and writing it would put it over
// the user's portfolios, so nothing is written until a read succeeds.
let unread = '';

function lastLine(e) { return window.K.lastLine(e); }

function afterChange() {
  if (window.ZeltoTree) window.ZeltoTree.draw();
  const sync = window.ZeltoOnlineSync;
  if (sync && typeof sync.soon === 'function') sync.soon();
}

// Reads the record that could not be read before. The change just made was
// made on the empty record, so it is not kept either way: the window shows
// the stored record, or the empty one again, and says so.
async function readUnread() {
  // The writes still queued carry changes made on the empty record too.
  version++;
  try {
    record = await read();
  } catch (e) {
    unread = lastLine(e);
    record = emptyRecord();
    redraw();
    K.toast(`${unread} Your change was not kept.`, UNREAD_TOAST_MS, null, 'bad');
    return;
  }
  unread = '';
  redraw();
  K.toast(
      'Your portfolios, pins and order are read now; the change you made before was not kept, so make it again.',
      UNREAD_TOAST_MS, null, 'bad');
}

// Writes the whole record, one write after another. The answer is the record
// as stored; it replaces the one in memory unless a later change is still
// on its way, which the next write then carries.
function save() {
  version++;
  const mine = version;
  afterChange();
  chain = chain.then(async () => {
    if (mine !== version) return;
    if (unread) return readUnread();
    try {
      const stored = await window.engine.projects('put', record);
      if (mine === version && stored && typeof stored === 'object') record = normal(stored);
    } catch (e) {
      K.toast(lastLine(e), 6000, null, 'bad');
    }
  });
  return chain;
}

function cut(name) { return String(name || '').trim().slice(0, NAME_MAX); }

function newId(random) {
  let id = 'f' + Date.now().toString(36);
  if (random) {
    for (let i = 0; i < 3; i++) id += ID_CHARS[Math.floor(Math.random() * ID_CHARS.length)];
  }
  while (byId(id)) id += ID_CHARS[Math.floor(Math.random() * ID_CHARS.length)];
  return id;
}

async function createOrg(name, parent, more) {
  const f = {id: newId(more && more.random), name: cut(name), color: nextColor(), sites: []};
  const top = parent ? byId(parent) : null;
  if (top) f.parent = top.parent && byId(top.parent) ? top.parent : top.id;
  Object.assign(f, more && more.fields);
  record.folders.push(f);
  await save();
  return f.id;
}

async function setOrg(id, changes) {
  const f = byId(id);
  if (!f) return;
  const c = changes || {};
  if ('name' in c && cut(c.name)) f.name = cut(c.name);
  if ('color' in c && /^#[0-9a-f]{6}$/i.test(String(c.color))) f.color = c.color;
  if ('logo' in c) {
    if (c.logo)
      f.logo = c.logo;
    else
      delete f.logo;
  }
  await save();
}

function renameOrg(id, name) { return setOrg(id, {name}); }

// Its sub-portfolios become top-level and keep their properties; its own
// properties are left in no portfolio.
async function deleteOrg(id) {
  if (!byId(id)) return;
  record.folders = record.folders.filter((f) => f.id !== id);
  for (const f of record.folders) {
    if (f.parent === id) delete f.parent;
  }
  await save();
}

function leaveAll(host) {
  for (const f of record.folders) f.sites = f.sites.filter((s) => s !== host);
}

async function assign(host, id) {
  const h = bare(host);
  leaveAll(h);
  const f = id ? byId(id) : null;
  if (f) f.sites.push(h);
  await save();
}

function pin(host, on) {
  const h = bare(host);
  record.pinned = record.pinned.filter((p) => p !== h);
  if (on) record.pinned.unshift(h);
  return save();
}

async function setOrder(hosts) {
  record.order = list(hosts).map(bare);
  await save();
}

// The host moves to the front of the recently opened list; saved with the
// next write.
function opened(host) {
  const h = bare(host);
  record.recent = [h, ...record.recent.filter((r) => r !== h)].slice(0, RECENT_MAX);
}

// A deleted property leaves every portfolio and list.
function forgetHost(host, keepSaving) {
  const h = bare(host);
  leaveAll(h);
  for (const k of ['recent', 'pinned', 'order']) record[k] = record[k].filter((x) => x !== h);
  delete record.competitors[h];
  delete record.competitors2[h];
  return keepSaving ? Promise.resolve() : save();
}

function cleanHosts(hosts, self, without) {
  const skip = new Set([bare(self), ...(without || [])]);
  const out = [];
  for (const x of list(hosts).map(bare)) {
    if (x && !skip.has(x) && !out.includes(x)) out.push(x);
  }
  return out;
}

async function setCompetitors(host, primary, secondary, setAside) {
  const h = bare(host);
  const main = cleanHosts(primary, h);
  if (main.length)
    record.competitors[h] = main;
  else
    delete record.competitors[h];
  const now = record.competitors2[h] || {};
  let more;
  let off;
  if (secondary !== undefined || setAside !== undefined) {
    more = cleanHosts(secondary === undefined ? now.secondary : secondary, h, main);
    off = cleanHosts(setAside === undefined ? now.off : setAside, h, [...main, ...more]);
  } else {
    more = cleanHosts(now.secondary, h, main);
    off = cleanHosts(now.off, h, main);
  }
  if (more.length || off.length)
    record.competitors2[h] = {secondary: more, off};
  else
    delete record.competitors2[h];
  await save();
  const grouping = window.ZeltoRivals;
  if (grouping && typeof grouping.group === 'function') grouping.group([h]);
  return main.slice();
}

// ---- Reading at start -----------------------------------------------------------

async function read() {
  const answer = await window.engine.projects('get');
  return normal(answer);
}

async function reload() {
  let fresh;
  try {
    fresh = await read();
  } catch (e) {
    return;
  }
  unread = '';
  if (JSON.stringify(fresh) === JSON.stringify(record)) return;
  record = fresh;
  redraw();
}

function redraw() {
  if (window.ZeltoTree) window.ZeltoTree.draw();
  call('drawAll');
}

async function start() {
  try {
    record = await read();
  } catch (e) {
    unread = lastLine(e);
    K.toast(
        `${unread} Changes to your portfolios, pins and order are not kept until it can be read.`,
        UNREAD_TOAST_MS, null, 'bad');
    return;
  }
  const grouping = window.ZeltoRivals;
  const owners = Object.keys(record.competitors).filter((h) => record.competitors[h].length);
  if (grouping && typeof grouping.group === 'function' && owners.length) grouping.group(owners);
  if (App && App.loaded) {
    redraw();
  } else {
    const wait = setInterval(() => {
      if (!App || App.loaded) {
        clearInterval(wait);
        redraw();
      }
    }, 100);
  }
}

const members = {
  projects: () => record,
  reload,
  setOrder,
  save,
  pin,
  opened,
  forgetHost,
  orgOf,
  orgById: byId,
  parentOrg,
  kidsOf,
  orgPath,
  orgList,
  topLevel,
  inOrg,
  orgColor,
  orgMark,
  orgCell,
  openOrg,
  compFolder,
  nextColor,
  createOrg,
  renameOrg,
  setOrg,
  deleteOrg,
  assign,
  competitorsOf,
  secondaryOf,
  setAsideOf,
  rivalOf,
  ownerOf,
  setCompetitors,
  NAME_MAX,
};
// What the sites module gives stays; these fill in where it has none yet.
const fallbacks = {
  COLORS: PALETTE,
  stateLike,
  bare,
  isPinned
};

const target = window.ZeltoSites || (window.ZeltoSites = {});
Object.assign(target, members);
for (const [k, v] of Object.entries(fallbacks)) {
  if (!(k in target)) target[k] = v;
}
// For the logic tests: replace the record without the engine.
window.ZeltoProjects = {
  normal,
  stateLike,
  use: (r) => (record = normal(r))
};

const doc = window.document;
if (doc && window.engine) {
  if (doc.readyState === 'loading')
    doc.addEventListener('DOMContentLoaded', start);
  else
    setTimeout(start, 0);
}
})();
