// compare.js: Compare Crawls (section "compare"): two stored crawls of the
// open property read through the crawl-data request and compared here, in
// the page: new, removed and changed URLs, new and resolved flags, and the
// changes against search clicks and sessions, over compare-model.js's
// comparison. Nothing is sent to the site. Adds `draw` to `ZeltoCompare`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const M = window.ZeltoCompare;
// Drawn only over the comparison's model.
if (!M) return;
const {
  compare,
  judge,
  partial,
  flagsComparable,
  change,
  firstTab,
  periodOf,
  text,
  JUDGE,
  JUDGE_ORDER,
  DAY_MS
} = M;

const SAME_WITHIN = 0.005;

const st = {
  host: '',
  a: '',
  b: '',
  tab: 'new',
  chosen: false,
  q: '',
  field: 'all',
  judge: '',
  error: '',
  cache: {},
  result: null,
  key: '',
  read: {},
};

function changeCell(v) {
  if (v === null) return K.none ? K.none('None') : 'None';
  if (Math.abs(v) < SAME_WITHIN) return K.el('span', {class: 'pchg same'}, 'Same');
  const pct = Math.round(v * 100);
  return v > 0 ? K.el('span', {class: 'pchg better'}, `▲ +${pct}%`) :
                 K.el('span', {class: 'pchg worse'}, `▼ ${pct}%`);
}

// ---- Choosing the pair ------------------------------------------------------------------

function redraw() {
  if (App.section === 'compare') K.callGlobal('drawAll');
}

function openHost() {
  const meta = K.callGlobal('crawlMeta') || {};
  return String(meta.host || (App.data && App.data.site) || '');
}

function crawlsOf(host) {
  const site = (App.sites || []).find((s) => s.host === host);
  const live = new Set((App.lives || []).map((l) => l.run));
  return ((site && site.crawls) || [])
      .filter((c) => c.state !== 'running' && !live.has(c.run))
      .map((c) => Object.assign({host}, c))
      .sort((x, y) => (Number(y.started_at) || 0) - (Number(x.started_at) || 0));
}

function choosePair(list) {
  const runs = list.map((c) => c.run);
  if (!runs.includes(st.b)) st.b = runs.includes(App.run) ? App.run : runs[0];
  if (!runs.includes(st.a) || st.a === st.b) {
    const i = runs.indexOf(st.b);
    st.a = runs[i + 1] || runs.find((r) => r !== st.b) || '';
  }
}

function resetFor(host) {
  Object.assign(st, {
    host,
    a: '',
    b: '',
    tab: 'new',
    chosen: false,
    q: '',
    field: 'all',
    judge: '',
    error: '',
    result: null,
    key: '',
    read: {}
  });
}

// ---- Loading ----------------------------------------------------------------------------

async function dataOf(run) {
  if (run === App.run && App.data && App.data.pages) return App.data;
  if (st.cache[run]) return st.cache[run];
  const data = await window.engine.crawlData(run);
  st.cache[run] = data;
  return data;
}

// The addresses on other sites a crawl asked when it checked its links to
// other sites (External Links' answer), kept with the crawl's data.
async function askedOf(run) {
  const kept = `${run}\texternal`;
  if (!st.cache[kept]) {
    const answer = await window.engine.store('external', 'get', run, {});
    const urls = (answer && Array.isArray(answer.urls)) ? answer.urls : [];
    st.cache[kept] = new Set(urls.filter((u) => u.kind !== 'unchecked').map((u) => u.url));
  }
  return st.cache[kept];
}

// What each crawl asked of the addresses on other sites that the other
// crawl flagged (a flag on a URL neither crawl holds as a page), or null
// when no such flag asks for it.
async function askedFor(r, a, b) {
  const offSite = (list, own) => list.some((f) => !own.has(f.url));
  const needA = offSite(r.fonly, r.pagesB);
  const needB = offSite(r.fgone, r.pagesA);
  if (!needA && !needB) return null;
  const [setA, setB] = await Promise.all([needA ? askedOf(a) : null, needB ? askedOf(b) : null]);
  return {a: setA, b: setB};
}

async function load(list) {
  const [a, b] = [st.a, st.b];
  const key = `${a}|${b}`;
  st.key = key;
  Object.assign(st, {error: '', result: null, read: {}});
  for (const kept of Object.keys(st.cache)) {
    const run = kept.split('\t')[0];
    if (run !== a && run !== b) delete st.cache[kept];
  }
  const metaOf = (run) => list.find((c) => c.run === run);
  try {
    const got = await Promise.all([a, b].map((run) => dataOf(run).then((data) => {
      if (st.key === key) {
        st.read[run] = (data.pages || []).length;
        redraw();
      }
      return data;
    })));
    if (st.key !== key) return;
    let r = compare(metaOf(a), got[0], metaOf(b), got[1]);
    const asked = await askedFor(r, a, b);
    if (st.key !== key) return;
    if (asked) r = compare(metaOf(a), got[0], metaOf(b), got[1], asked);
    st.result = r;
    st.result.dataA = got[0];
    st.result.dataB = got[1];
    if (!st.chosen) st.tab = firstTab(st.result);
  } catch (e) {
    if (st.key !== key) return;
    st.error = K.lastLine(e);
    st.key = '';
  }
  redraw();
}

// ---- Drawing ----------------------------------------------------------------------------

function recrawlButton(host) {
  const bare = K.siteAddress(host);
  return K.btn(`Re-Crawl ${bare}…`, {'data-cp-recrawl': bare});
}

function picker(id, label, value, skip, list) {
  return K.el(
      'div', {class: 'kf'},
      K.el(
          'label',
          {for: id
          },
          label),
      K.el(
          'select', {id},
          list.filter((c) => c.run !== skip)
              .map(
                  (c) => K.el(
                      'option', {value: c.run, selected: c.run === value, title: K.crawlOption(c)},
                      K.crawlOption(c)))));
}

function pickers(list) {
  return K.el(
      'div', {class: 'cpbar'}, picker('cp-a', 'Crawl A (Baseline)', st.a, st.b, list),
      K.el('span', {class: 'cparrow', 'aria-hidden': 'true'}, '→'),
      picker('cp-b', 'Crawl B', st.b, st.a, list),
      K.btn('Swap Crawls', {id: 'cp-swap', class: 'btn small'}));
}

function loadingBox(list) {
  const say = 'Reading 2 crawls stored on this computer. No request is sent to the site.';
  const x = window.ZeltoExtras;
  if (!x || !x.waitSteps) return K.busy(say);
  const step = (run, label) => {
    const c = list.find((m) => m.run === run) || {};
    const n = st.read[run];
    return [
      label, n !== undefined ? 'done' : 'now',
      n !== undefined ? `${K.crawlDate(c)} · ${K.count(n, 'URL')}` : ''
    ];
  };
  const both = st.read[st.a] !== undefined && st.read[st.b] !== undefined;
  return x.waitSteps(say, [
    step(st.a, 'Crawl A'), step(st.b, 'Crawl B'), ['Compare URLs and Flags', both ? 'now' : '']
  ]);
}

function chg(a, b, better, tip) {
  const P = window.ZeltoProperty;
  const mark = P && P.chg ? P.chg(b, a, better, tip) : null;
  return mark ? K.el('span', {class: ['pchg', mark.cls], title: mark.tip || null}, mark.text) :
                null;
}

function figure(l, info, a, b, better) {
  const n = (v) => (typeof v === 'number' ? K.n(v) : v);
  return K.el(
      'div', {class: 'k'}, K.el('b', {}, `${n(a)} → ${n(b)}`), K.el('span', {}, l, K.info(info)),
      typeof a === 'number' && typeof b === 'number' ?
          K.el('span', {class: 'ksub'}, chg(a, b, better, 'Crawl B against Crawl A')) :
          null);
}

function figures(r, ma, mb) {
  const html = (data) =>
      (data.pages || [])
          .filter(
              (p) => Number(p.status) === 200 && /^text\/html/i.test(String(p.content_type || '')))
          .length;
  const urls = (m, data) => Number(m.urls) || (data.pages || []).length;
  const either = r.partialA || r.partialB;
  // The flags on like ground: the pages both crawls' checks read alike.
  const sa = r.ground.a;
  const sb = r.ground.b;
  const flag = (k) => (r.flagsOK ? [sa[k], sb[k]] : ['Not Compared', 'Not Compared']);
  return K.el(
      'div', {class: 'kstrip'},
      figure('URLs (A → B)', 'cmpUrls', urls(ma, r.dataA), urls(mb, r.dataB), 'up'),
      figure('HTML Pages (A → B)', 'cmpHtml', html(r.dataA), html(r.dataB), 'up'),
      // A crawl of part of the site compares flags on the URLs both hold.
      figure(
          either ? 'Must Fix Flags on URLs in Both (A → B)' : 'Must Fix Flags (A → B)', 'cmpFix',
          ...flag('fix'), 'down'),
      figure(
          either ? 'Review Flags on URLs in Both (A → B)' : 'Review Flags (A → B)', 'cmpRev',
          ...flag('rev'), 'down'));
}

// What the head's flag figures leave out: the flags on pages the other
// crawl's checks did not read, or read rendered otherwise.
function groundNote(r) {
  const n = r.offGround.a + r.offGround.b;
  if (!r.flagsOK || !(n > 0)) return null;
  return K.el(
      'p', {class: 'knone cpground'},
      n === 1 ?
          '1 flag is left out of these figures: its page was not read by the other crawl\'s check, or was rendered in Chrome by one crawl only.' :
          `${K.n(n)} flags are left out of these figures: their pages were not read by the other crawl's checks, or were rendered in Chrome by one crawl only.`);
}

function warning(r, ma, mb) {
  const parts = [];
  const say = (c) => {
    const name = c.kind === 'watch' ? 'Monitoring Crawl' : K.crawlType(c);
    const state = K.crawlState(c);
    return `${/ ^[AEIOU] /.test(name) ? 'an' : 'a'} ${name}${
        state !== 'Complete' ? ` (${state})` : ''}`;
  };
  if (r.partialB)
    parts.push(
        `Crawl B is ${say(mb)}: a URL missing from it is not necessarily removed from the site.`);
  if (r.partialA)
    parts.push(`Crawl A is ${say(ma)}: a URL missing from it is not necessarily new on the site.`);
  if (!r.flagsOK) parts.push('Flags not compared: checks not run on both crawls.');
  return parts.length ? K.el('p', {class: 'cpwarn', role: 'note'}, parts.join(' ')) : null;
}

function countButton(n, tab, word, tone) {
  if (!n) return '0';
  return K.el(
      'button', {type: 'button', class: 'klink', 'data-cp-tab': tab, title: 'List them'}, K.n(n),
      word ? K.el('span', {class: ['ktag', tone]}, ` ${word}`) : null);
}

function flagTable(r, ma, mb) {
  if (!r.flagsOK) return null;
  const rows = [
    {
      side: 'Crawl A',
      date: K.crawlDate(ma),
      total: r.sev.a.all,
      same: r.same,
      diff: countButton(r.fres.length, 'fres', 'resolved', 'ok'),
      other: countButton(r.fgone.length, 'fgone')
    },
    {
      side: 'Crawl B',
      date: K.crawlDate(mb),
      total: r.sev.b.all,
      same: r.same,
      diff: countButton(r.fnew.length, 'fnew', 'new', 'bad'),
      other: countButton(r.fonly.length, 'fonly')
    },
  ];
  const cell = (k) => (row) => row[k];
  return K.el(
      'section', {class: 'cbox pcard'}, K.el('h3', {}, 'Flags'),
      K.el(
          'div', {class: 'cpflagsw'},
          K.el(
              'table', {class: 'ktbl cpflags'},
              K.el(
                  'thead', {},
                  K.el(
                      'tr', {}, K.el('th', {}, 'Crawl'),
                      K.el('th', {class: 'n'}, 'Total', K.info('cmpTotal')),
                      K.el('th', {class: 'n'}, '= In Both Crawls', K.info('cmpBoth')),
                      K.el('th', {class: 'n'}, '+ Resolved or New', K.info('cmpNewRes')),
                      K.el(
                          'th', {class: 'n'}, '+ On URLs Not in the Other Crawl',
                          K.info('cmpOther')))),
              K.el(
                  'tbody', {},
                  rows.map(
                      (row) => K.el(
                          'tr', {},
                          K.el(
                              'th', {scope: 'row'}, row.side,
                              K.el('span', {class: 'knone'}, ` ${row.date}`)),
                          ['total', 'same', 'diff', 'other'].map(
                              (k) => K.el(
                                  'td', {class: 'n'},
                                  typeof row[k] === 'number' ? K.n(cell(k)(row)) : row[k]))))))),
      r.oneSide > 0 ?
          K.el(
              'p', {class: 'knone'},
              r.oneSide === 1 ?
                  '1 check ran on one crawl only and is not counted.' :
                  `${K.n(r.oneSide)} checks ran on one crawl only and are not counted.`) :
                  null,
      apartNote(r), unreadNote(r), unrenderedNote(r));
}

// The flags of checks that read the page Chrome rendered, on pages one crawl
// rendered and the other did not (a rendering skipped, ended as stuck, or
// given up on the page): the rendering, not the site, would read as changed.
function unrenderedNote(r) {
  if (!(r.unrendered > 0)) return null;
  return K.el(
      'p', {class: 'knone'},
      r.unrendered === 1 ?
          '1 flag is neither new nor resolved: its check reads the page Chrome rendered, and Chrome rendered that page in one crawl only.' :
          `${K.n(r.unrendered)} flags are neither new nor resolved: their checks read the page Chrome rendered, and Chrome rendered those pages in one crawl only.`);
}

// The flags on pages the other crawl's check could not read (a page whose
// fetch failed, one a source failed for), neither new nor resolved.
function unreadNote(r) {
  if (!(r.unread > 0)) return null;
  return K.el(
      'p', {class: 'knone'},
      r.unread === 1 ?
          '1 flag is neither new nor resolved: the other crawl\'s check could not read its page.' :
          `${K.n(r.unread)} flags are neither new nor resolved: the other crawl's checks could not read their pages.`);
}

// The flags of checks that judge a page by the other pages, which a crawl of
// part of the site, or one that could not read a page they stand on, cannot
// call new or resolved.
function apartNote(r) {
  if (!(r.apart > 0)) return null;
  if (r.apartUnread) {
    return K.el(
        'p', {class: 'knone'},
        r.apart === 1 ?
            '1 flag of a check that judges a page by the other pages of the site is neither new nor resolved: one crawl could not read a page it stands on.' :
            `${K.n(r.apart)} flags of checks that judge a page by the other pages of the site are neither new nor resolved: one crawl could not read a page they stand on.`);
  }
  return K.el(
      'p', {class: 'knone'},
      r.apart === 1 ?
          '1 flag of a check that judges a page by the other pages of the site is neither new nor resolved: a crawl of part of the site lacks the pages it reads.' :
          `${K.n(r.apart)} flags of checks that judge a page by the other pages of the site are neither new nor resolved: a crawl of part of the site lacks the pages they read.`);
}

function tabs(r) {
  const x = window.ZeltoExtras;
  const flags = (list) => (r.flagsOK ? list.length : undefined);
  const items = [
    ['new', r.partialA ? 'URLs Not in Crawl A' : 'New URLs', r.new.length],
    ['removed', r.partialB ? 'URLs Not in Crawl B' : 'Removed URLs', r.removed.length],
    ['changed', 'Changed URLs', new Set(r.changed.map((c) => c.url)).size],
    ['fnew', 'New Flags', flags(r.fnew)],
    ['fres', 'Resolved Flags', flags(r.fres)],
    r.fgone.length ? ['fgone', 'Flags on URLs Not in Crawl B', r.fgone.length] : null,
    r.fonly.length ? ['fonly', 'Flags on URLs Not in Crawl A', r.fonly.length] : null,
    r.traffic.rows.length ? ['traffic', 'Changes Against Traffic', r.traffic.rows.length] : null,
  ].filter(Boolean);
  return x && x.segN ? x.segN(items, st.tab, 'data-cp-tab') :
                       K.seg(items.map(([k, l]) => [k, l]), st.tab, 'data-cp-tab');
}

function has(q, ...values) {
  if (!q) return true;
  const low = q.toLowerCase();
  return values.some((v) => text(v).toLowerCase().includes(low));
}

function selAttrs(url) { return {class: App.sel && App.sel.key === url ? 'sel' : null}; }

function urlTable(r, which) {
  const isNew = which === 'new';
  const notIn = isNew ? r.partialA : r.partialB;
  const rows = r[which].filter((p) => has(st.q, p.url, p.title));
  const file = isNew ? (notIn ? 'compare-urls-not-in-crawl-a' : 'compare-new-urls') :
                       (notIn ? 'compare-urls-not-in-crawl-b' : 'compare-removed-urls');
  return K.table({
    id: isNew ? 'cp-new' : 'cp-removed',
    cols: [
      {k: 'url', l: 'URL', w: 360, info: 'cmpUrl', h: (p) => K.urlCell(p.url)},
      {k: 'status', l: 'Status Code', info: 'cmpCode', h: (p) => K.code(p.status)},
      {k: 'title', l: 'Title', w: 280, info: 'cmpTitle'},
      {
        k: 'inlinks',
        l: 'Inlinks',
        n: true,
        info: 'cmpInlinks',
        h: (p) => (typeof p.inlinks === 'number' ? K.n(p.inlinks) : 'Not Recorded')
      },
    ],
    rows,
    count: 'URL',
    file,
    sort: {k: 'inlinks', dir: -1},
    none: isNew ? K.empty('No New URLs', 'Every URL of Crawl B is in Crawl A.') :
                  K.empty('No Removed URLs', 'Every URL of Crawl A is in Crawl B.'),
    attrs: (p) => selAttrs(p.url),
  });
}

function valueCell(c, side) {
  const v = side === 'a' ? c.a : c.b;
  if (v === '')
    return K.el(
        'span', {class: side === 'b' && c.judge === 'worse' ? 'cpempty worse' : 'knone'}, 'Empty');
  if (c.key === 'status' && /^\d+$/.test(v)) return K.code(v);
  if (c.key === 'depth' || c.key === 'inlinks') {
    const n = K.n(Number(v));
    if (side === 'b' && c.a !== '')
      return K.el(
          'span', {}, n, ' ',
          chg(Number(c.a), Number(v), c.key === 'depth' ? 'down' : 'up', 'Against Crawl A'));
    return n;
  }
  return v;
}

function changedPane(r) {
  const either = r.partialA || r.partialB;
  const byField = new Map();
  for (const c of r.changed) byField.set(c.field, (byField.get(c.field) || 0) + 1);
  if (st.field !== 'all' && !byField.has(st.field)) st.field = 'all';
  const inField = r.changed.filter((c) => st.field === 'all' || c.field === st.field);
  const n = (j) => inField.filter((c) => c.judge === j).length;
  const rows = inField.filter((c) => !st.judge || c.judge === st.judge)
                   .filter((c) => has(st.q, c.url, c.a, c.b))
                   .map((c) => Object.assign({order: JUDGE_ORDER[c.judge]}, c));
  const none = either ?
      'URLs in both crawls have the same status code, redirect target, title, meta description, canonical, meta robots, H1 and indexability.' :
      'URLs in both crawls have the same status code, redirect target, title, meta description, canonical, meta robots, H1, indexability, crawl depth and inlinks.';
  return [
    K.el(
        'div', {class: 'cpchips', role: 'group', 'aria-label': 'Changed Field'},
        K.el('span', {class: 'klbl'}, 'Changed Field'),
        K.chip('All', r.changed.length, st.field === 'all', {'data-cp-field': 'all'}),
        [...byField].map(([f, count]) => K.chip(f, count, st.field === f, {'data-cp-field': f}))),
    either ? K.el(
                 'p', {class: 'knone'},
                 'Crawl depth and inlinks are compared only between two complete crawls.') :
             null,
    K.el(
        'div', {class: 'cpchips', role: 'group', 'aria-label': 'Change'},
        K.el('span', {class: 'klbl'}, 'Change'),
        K.chip('All', inField.length, !st.judge, {'data-cp-judge': ''}),
        K.chip('Worse', n('worse'), st.judge === 'worse', {'data-cp-judge': 'worse'}, 'bad'),
        K.chip('Better', n('better'), st.judge === 'better', {'data-cp-judge': 'better'}, 'ok')),
    K.table({
      id: 'cp-changed',
      cols: [
        {k: 'url', l: 'URL', w: 320, info: 'cmpUrl', h: (c) => K.urlCell(c.url)},
        {k: 'field', l: 'Field', info: 'cmpField'},
        {
          k: 'order',
          l: 'Change',
          info: 'cmpJudge',
          h: (c) => K.tag(...JUDGE[c.judge]),
          csv: (c) => JUDGE[c.judge][0]
        },
        {k: 'a', l: 'Crawl A', w: 220, info: 'cmpValA', h: (c) => valueCell(c, 'a')},
        {k: 'b', l: 'Crawl B', w: 220, info: 'cmpValB', h: (c) => valueCell(c, 'b')},
      ],
      rows,
      count: 'change',
      file: 'compare-changed-urls',
      sort: {k: 'order', dir: 1},
      none: K.empty('No Changed URLs', none),
      attrs: (c) => selAttrs(c.url),
    }),
  ];
}

const FLAG_TABS = {
  fnew: [
    'cp-fnew', 'compare-new-flags', 'No New Flags',
    'On URLs in both crawls, Crawl B has no flag that Crawl A did not have.', ''
  ],
  fres: [
    'cp-fres', 'compare-resolved-flags', 'No Resolved Flags',
    'On URLs in both crawls, every flag of Crawl A is still in Crawl B.', ''
  ],
  fgone: [
    'cp-fgone', 'compare-flags-urls-not-in-crawl-b', '', '',
    'Crawl B did not fetch these URLs, so these flags are neither resolved nor confirmed.'
  ],
  fonly: [
    'cp-fonly', 'compare-flags-urls-not-in-crawl-a', '', '',
    'Crawl A did not fetch these URLs, so these flags cannot be called new.'
  ],
};

function flagPane(r, tab) {
  if (!r.flagsOK)
    return K.empty('Flags Not Compared', 'Checks not run on both crawls. Re-Crawl to run them.');
  const [id, file, emptyTitle, emptyText, note] = FLAG_TABS[tab];
  const rows = r[tab]
                   .filter((f) => has(st.q, f.url, f.check, f.title, f.evidence))
                   .map((f) => Object.assign({sev: f.severity === 'fail' ? 0 : 1}, f));
  return [
    note ? K.el('p', {class: 'knone'}, note) : null,
    K.table({
      id,
      cols: [
        {
          k: 'check',
          l: 'Check',
          w: 260,
          info: 'cmpCheck',
          h: (f) => K.el('span', {}, K.el('b', {}, f.check), ` ${f.title} `, K.checkLink(f.check)),
          csv: (f) => `${f.check} ${f.title}`
        },
        {
          k: 'sev',
          l: 'Severity',
          info: 'cmpSeverity',
          h: (f) => (f.sev ? K.tag('Review', 'warn') : K.tag('Must Fix', 'bad')),
          csv: (f) => (f.sev ? 'Review' : 'Must Fix')
        },
        {k: 'url', l: 'URL', w: 300, h: (f) => K.urlCell(f.url)},
        {k: 'evidence', l: 'Evidence', w: 300, info: 'cmpEvidence'},
      ],
      rows,
      count: 'flag',
      file,
      sort: {k: 'sev', dir: 1},
      none: emptyTitle ? K.empty(emptyTitle, emptyText) : null,
      attrs: (f) => selAttrs(f.url),
    }),
  ];
}

function trafficPane(r) {
  const t = r.traffic;
  const pa = {clicks: periodOf(r.dataA, 'clicks'), sessions: periodOf(r.dataA, 'sessions')};
  const pb = {clicks: periodOf(r.dataB, 'clicks'), sessions: periodOf(r.dataB, 'sessions')};
  const kind = t.clicks ? 'clicks' : 'sessions';
  const [a, b] = [pa[kind], pb[kind]];
  const notes = [];
  const day = (ms) => new Date(ms).toISOString().slice(0, 10);
  if (a && b) {
    notes.push(`Crawl A's period: ${day(a.from)} to ${day(a.to)}. Crawl B's period: ${
        day(b.from)} to ${day(b.to)}.`);
    const shared = Math.max(0, (Math.min(a.to, b.to) - Math.max(a.from, b.from)) / DAY_MS + 1);
    if (shared > Math.min(a.days, b.days) / 2)
      notes.push(`The two periods share ${
          K.count(shared, 'day')}: a change made between the crawls shows only in part.`);
    if (a.days !== b.days) notes.push('The periods differ in length: each change is per day.');
  }
  const withChange = t.rows.filter((row) => has(st.q, row.url, ...row.changes.map((c) => c.field)))
                         .map((row) => Object.assign({}, row, {
                           clicksChg: change(row.clicksA, row.clicksB, pa.clicks, pb.clicks),
                           sessChg: change(row.sessionsA, row.sessionsB, pa.sessions, pb.sessions),
                         }));
  const side = (v) => (v === null ? 'None' : K.n(v));
  const four = (v) => (v === null ? '' : v.toFixed(4));
  const cols = [
    {k: 'url', l: 'URL', w: 320, h: (row) => K.urlCell(row.url)},
    {
      k: 'what',
      l: 'What Changed',
      info: 'cmpTrWhat',
      nosort: true,
      h: (row) => K.el(
          'span', {class: 'cptags'},
          row.changes.map(
              (c) => K
                         .el('span', {
                           class: ['ktag', JUDGE[c.judge][1]],
                           title: `${c.field}: ${c.a || 'Empty'} → ${c.b || 'Empty'}`
                         },
                             c.field))),
      csv: (row) => row.changes.map((c) => `${c.field}: ${c.a} → ${c.b}`).join('; ')
    },
  ];
  if (t.clicks)
    cols.push(
        {
          k: 'clicksB',
          l: 'Clicks (A → B)',
          info: 'cmpTrClicks',
          h: (row) => `${side(row.clicksA)} → ${side(row.clicksB)}`,
          csv: (row) => `${side(row.clicksA)} → ${side(row.clicksB)}`
        },
        {
          k: 'clicksChg',
          l: 'Clicks Change',
          n: true,
          info: 'cmpTrClicksChg',
          h: (row) => changeCell(row.clicksChg),
          csv: (row) => four(row.clicksChg)
        });
  if (t.sessions)
    cols.push(
        {
          k: 'sessionsB',
          l: 'Sessions (A → B)',
          info: 'cmpTrSess',
          h: (row) => `${side(row.sessionsA)} → ${side(row.sessionsB)}`,
          csv: (row) => `${side(row.sessionsA)} → ${side(row.sessionsB)}`
        },
        {
          k: 'sessChg',
          l: 'Sessions Change',
          n: true,
          info: 'cmpTrSessChg',
          h: (row) => changeCell(row.sessChg),
          csv: (row) => four(row.sessChg)
        });
  return [
    notes.length ? K.el('p', {class: 'knone'}, notes.join(' ')) : null,
    K.table({
      id: 'cp-traffic',
      cols,
      rows: withChange,
      count: 'changed URL',
      file: 'compare-changes-against-traffic',
      sort: {k: t.clicks ? 'clicksChg' : 'sessChg', dir: 1},
      none: K.empty(
          'No Changed URLs',
          'URLs in both crawls have the same status code, title, meta description, canonical, meta robots, H1 and indexability.'),
      attrs: (row) => selAttrs(row.url),
    }),
  ];
}

function tabBody(r) {
  if (st.tab === 'new' || st.tab === 'removed') return urlTable(r, st.tab);
  if (st.tab === 'changed') return changedPane(r);
  if (st.tab === 'traffic') return trafficPane(r);
  return flagPane(r, FLAG_TABS[st.tab] ? st.tab : 'fnew');
}

function blockedPair(list) {
  for (const [run, side] of [[st.b, 'B'], [st.a, 'A']]) {
    const c = list.find((m) => m.run === run);
    if (!c || (c.state !== 'blocked' && c.state !== 'empty')) continue;
    const why = c.state === 'blocked' ?
        `was blocked${c.blocked_status ? ` (status code ${c.blocked_status})` : ''}` :
                                         'fetched no URLs';
    return K.empty(
        'No Comparison for This Pair',
        `Crawl ${side} ${
            why}, so it has nothing to compare. Choose another crawl, or re-crawl this property.`,
        recrawlButton(st.host));
  }
  return null;
}

function body(list) {
  if (st.error)
    return K.error(
        'Compare Crawls Failed', `${K.clause(st.error)}. Try again, or choose another crawl.`,
        K.btn('Run Again', {id: 'cp-again'}));
  const blocked = blockedPair(list);
  if (blocked) return blocked;
  if (!st.result) return loadingBox(list);
  const r = st.result;
  const ma = list.find((c) => c.run === st.a) || {};
  const mb = list.find((c) => c.run === st.b) || {};
  return [
    figures(r, ma, mb),
    groundNote(r),
    warning(r, ma, mb),
    flagTable(r, ma, mb),
    K.el('div', {class: 'cptabs'}, tabs(r), K.el('input', {
      id: 'cp-t',
      type: 'search',
      class: 'kin',
      placeholder: 'Filter',
      'aria-label': 'Filter the rows',
      value: st.q
    })),
    tabBody(r),
  ];
}

const PURPOSE =
    'New, removed and changed URLs, and new and resolved flags, between two crawls of this property.';

function draw(studio) {
  const host = openHost();
  if (host !== st.host) resetFor(host);
  const list = crawlsOf(host);
  let content;
  if (list.length < 2) {
    content = K.empty(
        'No Comparison Yet',
        `Compare Crawls needs two crawls of this property. This property has ${
            K.count(list.length, 'crawl')}.`,
        recrawlButton(host));
  } else {
    choosePair(list);
    if (!st.error && st.key !== `${st.a}|${st.b}` && !blockedPair(list)) load(list);
    content = [pickers(list), body(list)];
  }
  K.fill(
      studio,
      K.el(
          'div', {class: 'ov cpview', 'data-screen': 'compare'}, K.head('Compare Crawls', PURPOSE),
          K.crawlLine(), content));
  wire(studio, list);
}

function wire(studio, list) {
  K.wireTable(studio, redraw);
  K.wireUrls(
      studio,
      (url) =>
          (st.result && (st.result.pagesB.get(url) || st.result.pagesA.get(url))) || undefined);
  K.wire(studio);
  const on = (sel, fn) =>
      studio.querySelectorAll(sel).forEach((el) => el.addEventListener('click', fn));
  const picked = () => {
    Object.assign(st, {error: '', chosen: false, key: '', result: null});
    redraw();
  };
  const a = studio.querySelector('#cp-a');
  const b = studio.querySelector('#cp-b');
  if (a) a.addEventListener('change', () => ((st.a = a.value), picked()));
  if (b) b.addEventListener('change', () => ((st.b = b.value), picked()));
  on('#cp-swap', () => {
    [st.a, st.b] = [st.b, st.a];
    picked();
  });
  on('#cp-again', () => {
    st.error = '';
    st.key = '';
    redraw();
  });
  on('[data-cp-recrawl]', (ev) => {
    const bare = ev.currentTarget.getAttribute('data-cp-recrawl');
    K.callGlobal('newCrawl', bare);
  });
  on('[data-cp-tab]', (ev) => {
    st.tab = ev.currentTarget.getAttribute('data-cp-tab');
    st.chosen = true;
    st.q = '';
    redraw();
  });
  on('[data-cp-field]', (ev) => {
    st.field = ev.currentTarget.getAttribute('data-cp-field');
    redraw();
  });
  on('[data-cp-judge]', (ev) => {
    st.judge = ev.currentTarget.getAttribute('data-cp-judge');
    redraw();
  });
  K.wireFilter('cp-t', (v) => (st.q = v), redraw);
  void list;
}

M.draw = draw;
})();
