// migrate.js: Migration and Staging (section "migrate"): two stored crawls
// compared by the engine (`compare2 redirects|diff`): a redirect map of an
// old site's HTML pages onto the new site's, with the live redirects of a
// URL-list crawl checked against it, or staging against production, path
// by path. The page picks the crawls and shows the answer. Publishes
// `ZeltoMigrate`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The engine's own not-yet line, its subject starting the sentence.
function notYetBox(ny) {
  const what = String(ny.what || '');
  return K.notYetState(Object.assign({}, ny, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}

const CONF = {
  high: ['High', 'ok'],
  medium: ['Medium', 'warn'],
  low: ['Low', 'warn'],
  none: ['No Match', 'bad']
};
const DIFF = {
  status: ['Status Code', 'bad'],
  noindex: ['Noindex', 'bad'],
  canonical: ['Canonical', 'bad'],
  title: ['Title', 'warn'],
  'meta description': ['Meta Description', 'warn'],
  H1: ['H1', 'warn'],
  'only in A': ['Only in Staging', 'warn'],
  'only in B': ['Only in Production', 'warn'],
};
// The empty result's line by mode: [too few crawls, crawls to choose].
const EMPTY_LINE = {
  redirects: [
    'This needs two crawls: the old site and the new one. For staging, set Authentication and headers in New Crawl.',
    'Choose the old site crawl and the new site crawl at the left (steps 1 and 2), then run (step 3).'
  ],
  staging: [
    'This needs two crawls: staging and production. For staging, set Authentication and headers in New Crawl.',
    'Choose the staging crawl and the production crawl at the left (steps 1 and 2), then run (step 3).'
  ],
};
const STEPS = {
  redirects: ['Old Site Crawl', 'New Site Crawl'],
  diff: ['Staging Crawl', 'Production Crawl'],
};
// What Run asks for before it runs, each a whole sentence of the window.
const CHOOSE = {
  redirects: ['Choose the old site crawl first (step 1).', 'Choose the new site crawl (step 2).'],
  diff: ['Choose the staging crawl first (step 1).', 'Choose the production crawl (step 2).'],
};

const st = {
  mode: 'redirects',
  a: '',
  b: '',
  verify: '',
  answer: null,
  busy: false,
  error: '',
  filter: 'all',
  q: '',
  setFor: null
};

function redraw() {
  if (App.section === 'migrate') K.callGlobal('drawAll');
}
function allCrawls() {
  const out = [];
  for (const site of App.sites || []) {
    for (const c of site.crawls || []) {
      const live = (App.lives || []).some((l) => l.run === c.run);
      if (!live && c.state !== 'running') out.push(Object.assign({host: site.host}, c));
    }
  }
  return out;
}
function crawlOf(run) { return allCrawls().find((c) => c.run === run) || null; }
function crawlLabel(c) { return K.crawlOption ? K.crawlOption(c) : `${c.host} · ${c.run}`; }

function select(id, value, skip, onlyLists, none, label) {
  const groups = new Map();
  for (const c of allCrawls()) {
    if (c.run === skip || (onlyLists && c.kind === 'import')) continue;
    const host = K.siteAddress(c.host);
    if (!groups.has(host)) groups.set(host, []);
    groups.get(host).push(c);
  }
  return K.el(
      'select', {id, 'aria-label': label || null}, K.el('option', {value: ''}, none || 'Choose…'),
      [...groups.keys()].sort().map(
          (h) => K.el(
              'optgroup', {label: h},
              groups.get(h).map(
                  (c) =>
                      K.el('option', {value: c.run, selected: c.run === value}, crawlLabel(c))))));
}

function describe(step) {
  const run = step === 1 ? st.a : st.b;
  const c = crawlOf(run);
  const redirects = st.mode === 'redirects';
  if (!c) {
    return step === 1 ? (redirects ? 'The site before the move.' : 'The site under test.') :
                        (redirects ? 'The site after the move, on the same domain or another one.' :
                                     'The live site.');
  }
  const say = K.crawlSay ? K.crawlSay(c) : '';
  const partial = !!say || ['sample', 'sections', 'list'].includes(c.kind);
  const base =
      `${K.siteAddress(c.host)} · ${say || `Complete: ${K.count(c.urls || c.pages || 0, 'URL')}.`}`;
  if (!partial) return base;
  const more = step === 1 ?
      (redirects ? 'Old URLs it did not fetch are not in the map.' :
                   'Paths it did not fetch read as Only in Production.') :
      (redirects ? 'An old URL can find no match only because this crawl did not fetch it.' :
                   'Paths it did not fetch read as Only in Staging.');
  return `${base} ${more}`;
}

function pane() {
  const [l1, l2] = STEPS[st.mode];
  const next = !st.a ? 1 : !st.b ? 2 : 3;
  const step = (n, title, body) => K.el(
      'div', {class: ['kf', 'mgstep', next === n && 'now']},
      K.el('label', {}, K.el('span', {class: 'kstepn'}, n < next ? '✓' : String(n)), ` ${title}`),
      body);
  const again =
      st.answer && st.answer.mode === st.mode && st.answer.a === st.a && st.answer.b === st.b;
  const why = !st.a ? CHOOSE[st.mode][0] : !st.b ? CHOOSE[st.mode][1] : null;
  const run = K.run(
      st.mode === 'redirects' ? 'Run Redirect Map' : 'Run Comparison', st.busy, !!why, why, again);
  run.id = 'mg-run';
  return [
    K.field(
        'Mode',
        K.seg(
            [['redirects', 'Redirect Map'], ['diff', 'Staging vs. Production']], st.mode,
            'data-mg-mode'),
        st.mode === 'redirects' ?
            'Matches each HTML page of the old site to its best HTML page on the new site: the same path, else the closest URL words, title and H1.' :
            'Pairs the URLs of two crawls by path and lists each difference: status code, noindex, canonical, title, meta description, H1, and URLs only one crawl has.'),
    step(
        1, l1,
        [select('mg-a', st.a, st.b, false, '', l1), K.el('p', {class: 'khelp'}, describe(1))]),
    step(
        2, l2,
        [select('mg-b', st.b, st.a, false, '', l2), K.el('p', {class: 'khelp'}, describe(2))]),
    st.a && st.b ?
        K.el('button', {type: 'button', class: 'btn small', id: 'mg-swap'}, 'Swap Crawls') :
        null,
    step(
        3, 'Run',
        [
          st.mode === 'redirects' ?
              K.el(
                  'div', {class: 'kf'},
                  K.el(
                      'label',
                      {for: 'mg-verify'
                      },
                      'Live Redirect Check (Optional)'),
                  select('mg-verify', st.verify, '', true, 'None'),
                  K.el(
                      'p', {class: 'khelp'},
                      'After launch: choose a URL-list crawl of the old URLs, and each live redirect is checked against the map.' +
                          (st.answer && st.answer.mode === 'redirects' ?
                               ' The Old URL column of this map\'s Export CSV is that list.' :
                               ''))) :
              null,
          run
        ]),
  ];
}

async function runIt() {
  if (!st.a || !st.b || st.busy) return;
  Object.assign(st, {busy: true, answer: null, error: '', notYet: null, filter: 'all', q: ''});
  redraw();
  const [a, b, mode] = [st.a, st.b, st.mode];
  try {
    const answer = await window.engine.store(
        'compare2', mode, a, {other: b, verify: mode === 'redirects' ? st.verify : ''});
    st.answer = Object.assign({}, answer, {a, b, mode});
  } catch (e) {
    st.error = K.lastLine(e);
    st.notYet = window.engine.notYet(e);
  }
  st.busy = false;
  redraw();
}

function tiles(items) {
  const x = window.ZeltoExtras;
  return x && x.tiles ? x.tiles(items, 'data-mg-filter') : K.strip(items);
}

function mapResult(ans) {
  const rows0 = ans.rows || [];
  const c = ans.counts || {};
  const badLive = rows0.filter((r) => r.live && !String(r.live).startsWith('ok')).length;
  const tone = (n, t) => (n > 0 ? t : null);
  const strip = tiles([
    {v: rows0.length, l: 'Old URLs', info: 'tgOld', to: 'all', on: st.filter === 'all'},
    {
      v: c.high || 0,
      l: 'High Confidence',
      info: 'tgHigh',
      tone: tone(c.high, 'ok'),
      to: 'high',
      on: st.filter === 'high'
    },
    {
      v: c.medium || 0,
      l: 'Medium Confidence',
      info: 'tgMedium',
      tone: tone(c.medium, 'warn'),
      to: 'medium',
      on: st.filter === 'medium'
    },
    {
      v: c.low || 0,
      l: 'Low Confidence',
      info: 'tgLow',
      tone: tone(c.low, 'warn'),
      to: 'low',
      on: st.filter === 'low'
    },
    {
      v: c.none || 0,
      l: 'No Match',
      info: 'tgNone',
      tone: c.none ? 'bad' : 'ok',
      to: 'none',
      on: st.filter === 'none'
    },
    ans.verified ? {
      v: badLive,
      l: 'Live Redirect Wrong or Missing',
      info: 'tgLive',
      tone: badLive ? 'bad' : 'ok',
      to: 'bad',
      on: st.filter === 'bad'
    } :
                   null,
  ]);
  let rows = rows0.filter(
      (r) => st.filter === 'all' ||
          (st.filter === 'bad' ? r.live && !String(r.live).startsWith('ok') :
                                 r.confidence === st.filter));
  const q = st.q.trim().toLowerCase();
  if (q) rows = rows.filter((r) => `${r.old} ${r.new}`.toLowerCase().includes(q));
  const cross = ans.old && ans.new && ans.old !== ans.new;
  const cols = [
    {k: 'old', l: 'Old URL', info: 'tgOld', w: 320, h: (r) => K.urlCell(r.old)},
    {
      k: 'new',
      l: 'New URL',
      info: 'tgNew',
      w: 320,
      h: (r) =>
          (r.new ? K.el(
                       'span', {class: 'kmono'},
                       cross ? r.new.replace(/^https?:\/\//, '') : K.short(r.new)) :
                   K.tag('No Match', 'bad'))
    },
    {
      k: 'how',
      l: 'Match',
      info: 'tgMatch',
      h: (r) => String(r.how || '').replace(/^./, (m) => m.toUpperCase())
    },
    {
      k: 'score',
      l: 'Confidence',
      info: 'tgConf',
      n: true,
      csv: (r) => CONF[r.confidence][0],
      h: (r) => K.tag(CONF[r.confidence][0], CONF[r.confidence][1])
    },
  ];
  if (ans.verified) {
    cols.push({
      k: 'live',
      l: 'Live Redirect',
      info: 'tgLive',
      w: 260,
      h: (r) =>
          (r.live ?
               K.el('span', {class: String(r.live).startsWith('ok') ? 'good' : 'kbad'}, r.live) :
               K.none('Not in the URL-List Crawl'))
    });
  }
  const labels = {
    high: 'High Confidence',
    medium: 'Medium Confidence',
    low: 'Low Confidence',
    none: 'No Match',
    bad: 'Live Redirect Wrong or Missing'
  };
  return [
    strip, K.table({
      id: 'mg-map',
      file: 'redirect-map',
      rows,
      cols,
      count: ['old URL', 'old URLs'],
      sort: {k: 'score', dir: 1},
      bar: [
        st.filter !== 'all' ?
            K.el(
                'button',
                {type: 'button', class: 'mgc on', id: 'mg-unfilter', title: 'Show every old URL'},
                `${labels[st.filter]} ×`) :
            null,
        K.grow(), K.filter('mg-q', st.q, 'Search URLs')
      ],
    })
  ];
}

function diffResult(ans) {
  const c = ans.counts || {};
  const n = (k) => c[k] || 0;
  const content = n('title') + n('meta description') + n('H1');
  const only = n('only in A') + n('only in B');
  const strip = tiles([
    {
      v: ans.total || 0,
      l: 'Differences',
      info: 'tgDiff',
      tone: ans.total ? null : 'ok',
      to: 'all',
      on: st.filter === 'all'
    },
    {
      v: n('status'),
      l: 'Status Code',
      info: 'tgDStatus',
      tone: n('status') ? 'bad' : 'ok',
      to: 'status',
      on: st.filter === 'status'
    },
    {
      v: n('noindex'),
      l: 'Noindex',
      info: 'tgDNoindex',
      tone: n('noindex') ? 'bad' : 'ok',
      to: 'noindex',
      on: st.filter === 'noindex'
    },
    {
      v: n('canonical'),
      l: 'Canonical',
      info: 'tgDCanonical',
      tone: n('canonical') ? 'bad' : 'ok',
      to: 'canonical',
      on: st.filter === 'canonical'
    },
    {
      v: content,
      l: 'Title, Meta Description, H1',
      info: 'tgDContent',
      tone: content ? 'warn' : 'ok',
      to: 'content',
      on: st.filter === 'content'
    },
    {
      v: only,
      l: 'Only in One Crawl',
      info: 'tgDOnly',
      tone: only ? 'warn' : 'ok',
      to: 'only',
      on: st.filter === 'only'
    },
  ]);
  const pass = (r) => st.filter === 'all' || r.what === st.filter ||
      (st.filter === 'content' && ['title', 'meta description', 'H1'].includes(r.what)) ||
      (st.filter === 'only' && r.what.startsWith('only in'));
  let rows = (ans.rows || []).filter(pass);
  const q = st.q.trim().toLowerCase();
  if (q) rows = rows.filter((r) => `${r.path} ${r.a} ${r.b}`.toLowerCase().includes(q));
  const value = (v, side) => {
    if (v === '' || v === undefined || v === null)
      return K.none(side === 'a' ? 'Not in Staging' : 'Not in Production');
    if (/^\d{3}$/.test(String(v))) return K.code(v);
    return K.el('span', {title: v}, v);
  };
  return [
    strip, K.table({
      id: 'mg-diff',
      file: 'staging-vs-production',
      rows,
      count: ['difference', 'differences'],
      sort: {k: 'what', dir: 1},
      cols: [
        {
          k: 'path',
          l: 'URL',
          info: 'tgPath',
          w: 300,
          h: (r) => K.el('span', {class: 'kmono'}, r.path)
        },
        {
          k: 'what',
          l: 'Difference',
          info: 'tgDiff',
          csv: (r) => DIFF[r.what][0],
          h: (r) => K.tag(DIFF[r.what][0], DIFF[r.what][1])
        },
        {k: 'a', l: 'Staging', info: 'tgStaging', w: 240, h: (r) => value(r.a, 'a')},
        {k: 'b', l: 'Production', info: 'tgProd', w: 240, h: (r) => value(r.b, 'b')},
      ],
      bar: [
        st.filter !== 'all' ? K.el(
                                  'button', {
                                    type: 'button',
                                    class: 'mgc on',
                                    id: 'mg-unfilter',
                                    title: 'Show every difference'
                                  },
                                  '× ') :
                              null,
        K.el('span', {class: 'knone'}, `${K.count(ans.paired || 0, 'path')} in both crawls`),
        K.grow(), K.filter('mg-q', st.q, 'Search paths')
      ],
    })
  ];
}

function result() {
  const map = st.mode === 'redirects';
  if (st.busy) {
    const d = (run, dflt) => {
      const c = crawlOf(run);
      return c && K.crawlDate ? K.crawlDate(c) : dflt;
    };
    return K.busy(`Reading ${d(st.a, 'the first crawl')} and ${
        d(st.b, 'the second crawl')} stored on this computer. No request is sent to the site.`);
  }
  if (st.error)
    return K.error(
        map ? 'Redirect Map Failed' : 'Comparison Failed',
        `${K.clause(st.error)}. Check both crawls, then run again (step 3).`);
  const ans = st.answer && st.answer.mode === st.mode ? st.answer : null;
  if (!ans) {
    const few = allCrawls().length < 2;
    return K.empty(
        map ? 'No Redirect Map Yet' : 'No Comparison Yet',
        EMPTY_LINE[st.mode === 'redirects' ? 'redirects' : 'staging'][few ? 0 : 1],
        few ? K.el(
                  'button',
                  {type: 'button', class: 'btn go', on: {click: () => K.callGlobal('newCrawl')}},
                  'New Crawl…') :
              null);
  }
  return ans.mode === 'redirects' ? mapResult(ans) : diffResult(ans);
}

function wire(view) {
  view.addEventListener('click', (ev) => {
    const t = ev.target;
    const m = t.closest('[data-mg-mode]');
    if (m) {
      st.mode = m.getAttribute('data-mg-mode');
      st.filter = 'all';
      st.q = '';
      return redraw();
    }
    const f = t.closest('[data-mg-filter]');
    if (f) {
      st.filter = f.getAttribute('data-mg-filter');
      return redraw();
    }
    const id = t.closest('button') && t.closest('button').id;
    if (id === 'mg-run') return runIt();
    if (id === 'mg-unfilter') {
      st.filter = 'all';
      return redraw();
    }
    if (id === 'mg-swap') {
      Object.assign(st, {a: st.b, b: st.a, answer: null, error: '', filter: 'all', q: ''});
      return redraw();
    }
  });
  const on = (sel, fn) => {
    const el = view.querySelector(sel);
    if (el) el.addEventListener('change', fn);
  };
  const change = (key) => (ev) => {
    Object.assign(st, {[key]: ev.target.value, answer: null, error: '', filter: 'all', q: ''});
    redraw();
  };
  on('#mg-a', change('a'));
  on('#mg-b', change('b'));
  on('#mg-verify', change('verify'));
  K.wireFilter('mg-q', (v) => {
    st.q = v;
  }, redraw);
}

function draw(studio) {
  if (st.setFor !== App.run)
    Object.assign(st, {
      setFor: App.run,
      a: App.run || '',
      b: '',
      verify: '',
      answer: null,
      filter: 'all',
      error: ''
    });
  const view = K.tool(
      'Migration and Staging',
      'Compare two crawls: a redirect map for a migration, or staging against production.', 'wpane',
      pane(), result());
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'migrate'}, view));
  K.wireTable(studio, redraw);
  wire(view);
}

window.ZeltoMigrate = {
  draw,
  state: () => st
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('migrate', draw);
})();
