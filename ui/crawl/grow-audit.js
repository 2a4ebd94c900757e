// grow-audit.js: the audit by category on the live screen, from the check
// progress of a running crawl ("@CHK": the tree of categories, groups and
// their check counts, the page progress per group, the flags per category
// and each check's result). Adds to `ZeltoGrow`: `auditModel` (crawl) → the
// categories with their shares, states, lines and checks; `auditHtml`
// (crawl) → the section "The Audit, by Category"; `audit` (crawl) → the
// section brought up to date on the live screen; `GROUP_NAMES`.
(function() {
'use strict';

const K = window.K;

// Group names, in the default order of the groups.
const GROUP_NAMES = [
  ['indexation', 'Indexation'],
  ['page_basics', 'On-Page'],
  ['markup_outline', 'HTML Structure'],
  ['redirects', 'Redirects'],
  ['hreflang', 'Hreflang'],
  ['sitemaps', 'XML Sitemaps'],
  ['security', 'Security'],
  ['links', 'Links'],
  ['images', 'Images'],
  ['duplicates', 'Duplicates'],
  ['schema_markup', 'Structured Data'],
  ['rendering', 'Rendering'],
  ['amp', 'AMP'],
  ['performance', 'Performance'],
  ['accessibility', 'Accessibility'],
  ['emerging', 'Emerging Standards'],
  ['external', 'External Links'],
  ['browser', 'In Chrome'],
  ['lighthouse', 'Lighthouse'],
  ['fetches', 'Extra Fetches'],
  ['validators', 'Validators'],
  ['language', 'Language'],
  ['history', 'Crawl History'],
  ['rollups', 'Site-Wide Rollups'],
  ['connected', 'Connected Data'],
  ['logs', 'Server Logs'],
  ['services', 'AI Services'],
  ['answer_engines', 'AI Answers'],
  ['reading', 'Local AI Reading'],
];
const GROUP_LABEL = Object.fromEntries(GROUP_NAMES);
const DEFAULT_ORDER = GROUP_NAMES.map(([key]) => key);

const HUES = {
  'Indexability': 262,
  'Accessibility': 190,
  'Content': 330,
  'Links': 145,
  'AI Search': 290,
  'Performance': 35,
  'International': 210,
  'Hreflang': 210,
  'Local SEO': 125,
  'Security': 0,
  'Search Traffic': 225,
  'Search Console': 225,
  'Redirects': 50,
  'Images': 170,
  'Sitemaps': 100,
  'Structured Data': 310,
  'Log Files': 20,
  'Visitor Behavior': 160,
  'Visitor Experience': 160,
};
const HUE_STEP = 47;
const FOLD_KEY = 'zelto-audit-fold';
const SETTLED = new Set(['site', 'done']);

function num(v) { return Number(v) || 0; }
function groupLabel(key) { return GROUP_LABEL[key] || (key ? key : 'Other Checks'); }
function hueOf(name, index) { return name in HUES ? HUES[name] : (index * HUE_STEP) % 360; }
function pct(share) { return Math.floor(share * 100); }

// Largest first; ties keep their first order.
function byCount(entries) {
  return entries.map((e, i) => [e, i])
      .sort((a, b) => b[0][1] - a[0][1] || a[1] - b[1])
      .map((x) => x[0]);
}

// The check ids of a category's group in the needs map, sorted; when they
// outnumber the group's count, the property's turned-off checks go.
function checkIds(category, group, count, off) {
  const map = window.ZELTO_NEEDS || {};
  let ids = Object.keys(map)
                .filter((id) => {
                  const e = map[id] || [];
                  return e[0] === group && e[2] === category;
                })
                .sort();
  if (ids.length > count && off && off.size) ids = ids.filter((id) => !off.has(id));
  return ids;
}

function flagText(n) { return n ? K.count(n, 'flag') : 'No flags'; }

// A check's status after the checks, with its flags for sorting.
function resultOf(ck, id) {
  const res = ck[id];
  if (!res) return {id, flags: -1, text: 'Not run'};
  const [flags, status] = res;
  if (num(flags) > 0) return {id, flags: num(flags), text: K.count(num(flags), 'flag')};
  if (status === 'cant') return {id, flags: -1, text: 'Not run'};
  if (status === 'na') return {id, flags: -1, text: 'Not applicable'};
  return {id, flags: 0, text: 'No flags'};
}

// A check's status while the checks run.
function pendingText(st, group) {
  if (st === 'site') return 'Finishing';
  if (st === 'prep') return group.line;
  if (!st || st === 'start') return 'Waiting';
  if (group.share < 0) return 'Site-wide';
  return group.share >= 1 ? 'URLs read' : 'Reading';
}

function preparing(chk) {
  return chk.st === 'prep' && Array.isArray(chk.prep) && num(chk.prep[1]) > 0;
}

function groupsWhilePreparing(chk, cat, order) {
  const ready = new Set(order.slice(0, num(chk.prep[0])));
  const next = order[num(chk.prep[0])];
  const groups = cat.groups.map((g) => Object.assign(g, {
    share: ready.has(g.key) ? 1 : 0,
    line: ready.has(g.key) ? 'Ready' :
        g.key === next     ? 'Preparing Now' :
                             'Waiting',
  }));
  const readyChecks = groups.filter((g) => g.share === 1).reduce((s, g) => s + g.n, 0);
  const share = cat.n ? readyChecks / cat.n : 0;
  return {
    share,
    state: share >= 1 ? 'read' : 'run',
    line: share >= 1 ? 'Ready' : `${pct(share)}% ready`
  };
}

function groupsWhileChecking(chk, cat) {
  const progress = chk.g || {};
  const settled = SETTLED.has(chk.st);
  let weight = 0;
  let sum = 0;
  for (const g of cat.groups) {
    const p = progress[g.key];
    const paged = Array.isArray(p) && num(p[1]) > 0;
    if (paged) {
      const part = Math.min(1, num(p[0]) / num(p[1]));
      weight += g.n;
      sum += part * g.n;
    }
    g.share = settled ? 1 : paged ? Math.min(1, num(p[0]) / num(p[1])) : -1;
    g.line = g.share < 0 ? 'Site-wide' : `${pct(g.share)}%`;
  }
  const share = settled ? 1 : weight ? sum / weight : 0;
  let state = 'run';
  if (chk.st === 'done')
    state = 'done';
  else if (share >= 1 || (chk.st === 'pages' && !weight))
    state = 'read';
  let line = `${pct(share)}%`;
  if (state === 'done') {
    const flags = (chk.flags || {})[cat.name];
    line = flags === undefined ? '' : flagText(num(flags));
  } else if (state === 'read') {
    line = share >= 1 ? 'URLs read' : 'Site-wide';
  }
  return {share, state, line};
}

// The categories of a crawl's check progress, most checks first.
function auditModel(r, off) {
  const chk = (r && r.chk) || {};
  const tree = chk.tree || {};
  const order = Array.isArray(chk.order) && chk.order.length ? chk.order : DEFAULT_ORDER;
  const names = byCount(Object.entries(tree).map(
      ([name, groups]) => [name, Object.values(groups || {}).reduce((s, n) => s + num(n), 0)]));
  return names.map(([name, n], index) => {
    const groups = byCount(Object.entries(tree[name] || {}).map(([key, c]) => [key, num(c)]))
                       .map(([key, c]) => ({key, label: groupLabel(key), n: c}));
    const cat = {name, n, hue: hueOf(name, index), groups};
    Object.assign(
        cat,
        preparing(chk) ? groupsWhilePreparing(chk, cat, order) : groupsWhileChecking(chk, cat));
    for (const g of groups) {
      const ids = checkIds(name, g.key, g.n, off);
      if (chk.st === 'done') {
        g.checks = ids.map((id) => resultOf(chk.ck || {}, id))
                       .sort((a, b) => b.flags - a.flags || (a.id < b.id ? -1 : 1));
      } else {
        g.checks = ids.map((id) => ({id, text: pendingText(chk.st, g)}));
      }
    }
    return cat;
  });
}

// ---- The property's turned-off checks, asked once per crawl

const offAsked = new Map();  // run → Set of check ids (empty until answered)

function offChecks(r) {
  const run = (r && r.run) || '';
  if (offAsked.has(run)) return offAsked.get(run);
  const off = new Set();
  offAsked.set(run, off);
  const engine = window.engine;
  if (!engine || typeof engine.store !== 'function') return off;
  const host = String((r && (r.url || r.host)) || '')
                   .replace(/^[a-z]+:\/\//i, '')
                   .split(/[/?#]/)[0]
                   .replace(/^www\./, '');
  Promise.resolve().then(() => engine.store('crawlsettings', 'get')).then((answer) => {
    const props = (answer && answer.properties) || {};
    const mine = window.K.siteEntry(props, host) || {};
    const list = (mine.checks && mine.checks.off) || [];
    for (const id of list) off.add(id);
    if (off.size) audit(r);
  }, () => {});
  return off;
}

// ---- Drawing

function summaryText(chk, total) {
  let text = K.count(total, 'check');
  if (preparing(chk)) {
    text += ` · preparing: ${K.n(num(chk.prep[0]))} of ${K.n(num(chk.prep[1]))} parts ready`;
  } else if (Array.isArray(chk.p) && num(chk.p[1]) > 0) {
    text += ` · ${K.n(num(chk.p[0]))} / ${K.n(num(chk.p[1]))} URLs read`;
  }
  if (chk.st === 'done') {
    const flags = Object.values(chk.flags || {}).reduce((s, n) => s + num(n), 0);
    text += ` · ${K.count(flags, 'flag')}`;
  }
  return text;
}

function checkLine(c) {
  const title = (window.ZELTO_LIBRARY || {})[c.id];
  const url = K.checkUrl(c.id);
  const name = title && title[0] ? title[0] : c.id;
  return K.el(
      'li', {class: 'aucheck'}, K.el('code', {}, c.id), ' ',
      url ? K.el('a', {href: url, target: '_blank', rel: 'noopener'}, name) : name, ' ',
      K.el('span', {class: 'austat'}, c.text));
}

function categoryBox(r, cat) {
  const open = !!(r.auditOpen || {})[cat.name];
  const width = `${Math.max(0, Math.min(100, cat.share * 100)).toFixed(1)}%`;
  const head = K.el(
      'button', {
        type: 'button',
        class: 'auhead',
        'aria-expanded': open ? 'true' : 'false',
        'data-aucat': cat.name
      },
      K.el('span', {class: 'auname'}, cat.name), ' ',
      K.el('span', {class: 'aun'}, K.count(cat.n, 'check')), ' ',
      K.el('span', {class: 'auline'}, cat.line),
      K.el(
          'span', {class: 'aubar', 'aria-hidden': 'true'},
          K.el('i', {style: `width:${width};background:hsl(${cat.hue} 55% 45%)`})));
  const body = open ?
      cat.groups.map(
          (g) => K.el(
              'div', {class: 'augroup'},
              K.el('h5', {}, g.label, ' ', K.el('span', {class: 'auline'}, g.line)),
              g.checks.length ? K.el('ul', {class: 'auchecks'}, g.checks.map(checkLine)) : null)) :
      null;
  return K.el('div', {class: ['aucat', `au-${cat.state}`], 'data-state': cat.state}, head, body);
}

function auditHtml(r) {
  const chk = (r && r.chk) || {};
  if (!chk.tree || !Object.keys(chk.tree).length) return null;
  const cats = auditModel(r, offChecks(r));
  const total = cats.reduce((s, c) => s + c.n, 0);
  const folded = K.get(FOLD_KEY, '0') === '1';
  const anyOpen = cats.some((c) => (r.auditOpen || {})[c.name]);
  const head = K.el(
      'div', {class: 'rbh'},
      K.el(
          'button', {
            type: 'button',
            class: 'aufold',
            'aria-expanded': folded ? 'false' : 'true',
            title: folded ? 'Show the categories' : 'Hide the categories',
            'data-aufold': ''
          },
          K.el('h3', {}, 'The Audit, by Category')),
      K.el('span', {class: 'knone ausum'}, summaryText(chk, total)),
      folded ?
          null :
          K.el(
              'button', {type: 'button', class: 'btn small', 'data-auall': anyOpen ? '0' : '1'},
              anyOpen ? 'Close All' : 'Open All'));
  return K.el(
      'section', {class: ['box', 'vaudit', folded ? 'folded' : ''], id: 'vl-audit'}, head,
      folded ? null : cats.map((c) => categoryBox(r, c)));
}

// Brings the section up to date on the live screen of this crawl: in place
// of the old one, else after the images card or the stage list.
function audit(r) {
  const doc = window.document;
  const app = window.App || {};
  if (!doc || !r || app.live !== r) return;
  const slot = doc.querySelector('#studio .livescreen [data-live="grow"]');
  if (!slot) return;
  const fresh = auditHtml(r);
  const old = slot.querySelector('#vl-audit');
  if (old) {
    if (fresh)
      K.morphInto(old, fresh);
    else
      old.remove();
    return;
  }
  if (!fresh) return;
  const after = slot.querySelector('#vl-img') || slot.querySelector('.gstages');
  if (after)
    after.after(fresh);
  else
    slot.prepend(fresh);
}

function onClick(ev) {
  const t = ev.target && ev.target.closest && ev.target.closest('#vl-audit button');
  if (!t) return;
  const r = (window.App || {}).live;
  if (!r) return;
  if (t.hasAttribute('data-aufold')) {
    K.set(FOLD_KEY, K.get(FOLD_KEY, '0') === '1' ? '0' : '1');
  } else if (t.hasAttribute('data-auall')) {
    const open = t.getAttribute('data-auall') === '1';
    r.auditOpen = {};
    if (open)
      for (const c of auditModel(r)) r.auditOpen[c.name] = true;
  } else if (t.hasAttribute('data-aucat')) {
    const name = t.getAttribute('data-aucat');
    r.auditOpen = Object.assign({}, r.auditOpen, {[name]: !(r.auditOpen || {})[name]});
  } else {
    return;
  }
  audit(r);
}

if (window.document && window.document.addEventListener)
  window.document.addEventListener('click', onClick);

if (window.ZeltoGrow) Object.assign(window.ZeltoGrow, {auditModel, auditHtml, audit, GROUP_NAMES});
})();
