// structure.js: Site Structure (section "structure"): the open crawl's
// HTML pages by crawl depth and by folder, as a folder tree with its
// figures, and the URLs of a chosen depth or folder. Everything comes from
// the crawl the page holds; nothing is asked of the site. Publishes
// `ZeltoStructure` (`draw`, and the pure `folderAt`, `bucketOf`, `tree`).
(function() {
'use strict';

const K = window.K;
const App = window.App;

function goTo(...args) {
  if (window.ZeltoShell) window.ZeltoShell.go(...args);
}

// Depth buckets: [first depth, last depth, label].
const BUCKETS = [
  [0, 0, '0'],
  [1, 1, '1'],
  [2, 2, '2'],
  [3, 3, '3'],
  [4, 4, '4'],
  [5, 5, '5'],
  [6, 10, '6–10'],
  [11, 20, '11–20'],
  [21, 50, '21–50'],
  [51, Infinity, '51+'],
];
const ALWAYS = 4;  // buckets 0 to 3 always show
const INDENT_PX = 16;
const SHALLOW = 3;

const st = {
  run: null,
  pick: null,
  open: new Set(),
  fq: '',
  uq: ''
};

function isHtml(p) { return /^text\/html/i.test(String(p.content_type || '')); }
function num(v) { return v === null || v === undefined || v === '' ? null : Number(v); }

function bucketOf(depth) { return BUCKETS.findIndex(([a, b]) => depth >= a && depth <= b); }
function bucketTone(i) {
  const low = BUCKETS[i][0];
  return low > 10 ? 'bad' : low > SHALLOW ? 'warn' : 'ok';
}

// The folder of a URL at level L ("/" and the first L segments).
function folderAt(url, level) {
  let path;
  try {
    path = new URL(String(url)).pathname;
  } catch (e) {
    return '/';
  }
  let segs = path.split('/').filter(Boolean);
  if (!path.endsWith('/')) segs = segs.slice(0, -1);
  segs = segs.slice(0, level);
  return segs.length ? `/${segs.join('/')}/` : '/';
}

function figures(pages) {
  const fx = App.findingsByUrl || {};
  const f = {n: 0, e4: 0, e5: 0, nr: 0, fix: 0, rev: 0, avg: null, max: null, html: pages.length};
  let sum = 0, counted = 0;
  for (const p of pages) {
    const s = num(p.status);
    if (s === 200)
      f.n++;
    else if (s >= 400 && s < 500)
      f.e4++;
    else if (s >= 500)
      f.e5++;
    else if (!s)
      f.nr++;
    for (const x of fx[p.url] || []) {
      if (x.severity === 'fail')
        f.fix++;
      else
        f.rev++;
    }
    const d = num(p.depth);
    if (d !== null && !Number.isNaN(d)) {
      sum += d;
      counted++;
      f.max = f.max === null ? d : Math.max(f.max, d);
    }
  }
  if (counted) f.avg = sum / counted;
  return f;
}

// Every folder row of the HTML pages, each level under its parent.
function tree(pages) {
  const rows = new Map();
  const html = pages.filter(isHtml);
  const add = (folder, level, parent, page) => {
    let r = rows.get(folder);
    if (!r) {
      r = {folder, level, parent, pages: [], kids: new Set()};
      rows.set(folder, r);
    }
    r.pages.push(page);
    if (parent && rows.has(parent)) rows.get(parent).kids.add(folder);
  };
  for (const p of html) {
    let parent = null;
    for (let level = 1;; level++) {
      const folder = folderAt(p.url, level);
      if (folder === parent || (level > 1 && folder === folderAt(p.url, level - 1))) break;
      add(folder, level, parent, p);
      parent = folder;
      if (level > 64) break;
    }
  }
  return [...rows.values()].map((r) => Object.assign(r, figures(r.pages)));
}

function pick(key) {
  st.pick = key;
  st.uq = '';
  K.callGlobal('drawAll');
}

// ---- Left pane ---------------------------------------------------------------------------

function depthPane(html) {
  const ok = html.filter((p) => num(p.status) === 200);
  const recorded = html.some((p) => num(p.depth) > 0);
  const counts = BUCKETS.map(() => 0);
  let max = 0, deep = 0;
  for (const p of ok) {
    const d = num(p.depth);
    if (d === null || Number.isNaN(d)) continue;
    counts[bucketOf(d)]++;
    max = Math.max(max, d);
    if (d > SHALLOW) deep++;
  }
  const top = Math.max(1, ...counts);
  const bars = recorded ?
      K.el(
          'div', {class: 'stbars'}, K.el('div', {class: 'sthead'}, 'HTML Pages'),
          BUCKETS.map(
              ([, , label], i) => (
                  i < ALWAYS || counts[i] ? K.el(
                                                'button', {
                                                  type: 'button',
                                                  class: ['stbar', st.pick === `d${i}` && 'on'],
                                                  disabled: !counts[i],
                                                  'aria-pressed': String(st.pick === `d${i}`),
                                                  'data-st-bucket': i
                                                },
                                                K.el('span', {class: 'stl'}, label),
                                                K.el('span', {class: 'stt'}, K.el('span', {
                                                  class: ['stf', bucketTone(i)],
                                                  style:
                                                      `width:${(counts[i] / top * 100).toFixed(1)}%`
                                                })),
                                                K.el('span', {class: 'stn'}, K.n(counts[i]))) :
                                            null)),
          K.el(
              'ul', {class: 'stlegend'}, K.el('li', {class: 'ok'}, 'Depth 0 to 3: Easy to Reach'),
              K.el('li', {class: 'warn'}, 'Depth 4 to 10: Deep'),
              K.el('li', {class: 'bad'}, 'Depth 11 and More: Hard to Reach'))) :
      null;
  const help = !recorded ?
      'Crawl depth is recorded by full crawls; this crawl did not follow links from a start URL.' :
      deep === 1 ?
      `1 HTML page is deeper than crawl depth 3. Max crawl depth: ${K.n(max)}.` :
      deep ?
      `${K.n(deep)} HTML pages are deeper than crawl depth 3. Max crawl depth: ${K.n(max)}.` :
      `Max crawl depth: ${K.n(max)}.`;
  const seg = K.el('div', {id: 'st-seg'});
  if (window.ZeltoExtras && window.ZeltoExtras.segmentBox)
    seg.append(window.ZeltoExtras.segmentBox(() => K.callGlobal('drawAll')));
  return [
    K.el(
        'div', {class: 'kf'}, K.el('label', {}, 'Crawl Depth', ' ', K.info('tsDepth', true)), bars,
        K.el('p', {class: 'khelp'}, help)),
    seg
  ];
}

// ---- Result -------------------------------------------------------------------------------

function urlTable(pages) {
  let rows, label;
  if (st.pick.startsWith('d')) {
    const i = Number(st.pick.slice(1));
    rows = pages.filter(
        (p) => isHtml(p) && num(p.status) === 200 && num(p.depth) !== null &&
            bucketOf(num(p.depth)) === i);
    label = `Crawl Depth ${BUCKETS[i][2]}`;
  } else {
    const [level, folder] = [Number(st.pick.split('\t')[0]), st.pick.split('\t')[1]];
    rows = pages.filter(
        (p) => isHtml(p) && /^https?:\/\//i.test(p.url) && folderAt(p.url, level) === folder);
    label = folder;
  }
  const q = st.uq.trim().toLowerCase();
  if (q) rows = rows.filter((p) => `${p.url} ${p.title || ''}`.toLowerCase().includes(q));
  return K.table({
    id: 'st-urls',
    cols: [
      {k: 'url', l: 'URL', info: 'tUrl', w: 380, h: (p) => K.urlCell(p.url)},
      {k: 'status', l: 'Status Code', n: true, info: 'tStatus', h: (p) => K.code(p.status)},
      {k: 'depth', l: 'Crawl Depth', n: true, info: 'col_depth'},
      {k: 'inlinks', l: 'Inlinks', n: true, info: 'tbInlinks'},
      {k: 'title', l: 'Title', info: 'tTitle', w: 280},
    ],
    rows,
    count: ['URL', 'URLs'],
    file: 'site-structure-urls',
    sort: {k: 'inlinks', dir: -1},
    bar: [
      K.back('All Folders', 'st-back'), K.el('b', {class: 'stpick'}, label), K.grow(),
      K.filter('st-uq', st.uq, 'Filter URLs')
    ],
    attrs: (p) => ({'data-url': p.url, class: App.sel && App.sel.key === p.url ? 'sel' : null}),
  });
}

function figureCell(key, tone) {
  return (r) => (r[key] ? K.el('b', {class: tone || null}, K.n(r[key])) : K.none('0'));
}

function treeCols() {
  return [
    {
      k: 'folder',
      l: 'Folder',
      info: 'tsFolder',
      w: 300,
      h: (r) => K.el(
          'span', {class: 'sttree', style: `padding-left:${(r.level - 1) * INDENT_PX}px`},
          r.kids.size ?
              K.el(
                  'button', {
                    type: 'button',
                    class: 'sttog',
                    'data-st-toggle': r.folder,
                    'aria-expanded': String(st.open.has(r.folder) || !!st.fq),
                    'aria-label': `${st.open.has(r.folder) ? 'Collapse' : 'Expand'} ${r.folder}`
                  },
                  K.chevron(st.open.has(r.folder) || st.fq ? 'down' : 'right')) :
              K.el('span', {class: 'sttog0'}),
          K.el('code', {class: 'kmono'}, r.folder))
    },
    {k: 'html', l: 'HTML Pages', n: true, info: 'tsHtml', h: figureCell('html')},
    {
      k: 'e4',
      l: 'Client Error (4xx)',
      n: true,
      info: 'tsE4',
      tip: 'Client errors: 404, 410 and other 4xx status codes',
      h: figureCell('e4', 'bad')
    },
    {
      k: 'e5',
      l: 'Server Error (5xx)',
      n: true,
      info: 'tsE5',
      tip: 'Server errors: 500, 503 and other 5xx status codes',
      h: figureCell('e5', 'bad')
    },
    {
      k: 'nr',
      l: 'No Response',
      n: true,
      info: 'tsNr',
      tip: 'No status code: a timeout, a DNS or a connection error',
      h: figureCell('nr', 'bad')
    },
    {k: 'fix', l: 'Must Fix Flags', n: true, info: 'tsFix', h: figureCell('fix', 'bad')},
    {k: 'rev', l: 'Review Flags', n: true, info: 'tsRev', h: figureCell('rev', 'warn')},
    {
      k: 'avg',
      l: 'Avg. Depth',
      n: true,
      info: 'tsAvg',
      csv: (r) => r.avg === null ? '' : r.avg.toFixed(1),
      h: (r) => (r.avg === null ? K.none('Not Recorded') : r.avg.toFixed(1))
    },
    {
      k: 'max',
      l: 'Max Depth',
      n: true,
      info: 'tsMax',
      h: (r) => (r.max === null ? K.none('Not Recorded') : K.n(r.max))
    },
  ];
}

function treeTable(rows) {
  const q = st.fq.trim().toLowerCase();
  const byFolder = new Map(rows.map((r) => [r.folder, r]));
  const keep = new Set();
  if (q) {
    for (const r of rows) {
      if (!r.folder.toLowerCase().includes(q)) continue;
      for (let f = r.folder; f; f = (byFolder.get(f) || {}).parent) keep.add(f);
    }
  }
  const shown = (r) => {
    if (q) return keep.has(r.folder);
    for (let f = r.parent; f; f = (byFolder.get(f) || {}).parent)
      if (!st.open.has(f)) return false;
    return true;
  };
  return K.table({
    id: 'st-tree',
    cols: treeCols(),
    rows,
    key: 'folder',
    under: 'parent',
    hide: (r) => !shown(r),
    count: ['folder', 'folders'],
    sort: {k: 'html', dir: -1},
    bar: [
      K.el('span', {class: 'knone'}, 'Select a folder or a crawl depth to list its URLs'), K.grow(),
      K.filter('st-fq', st.fq, 'Filter folders'),
      K.el('button', {type: 'button', class: 'btn', id: 'st-csv'}, 'Export CSV')
    ],
    attrs: (r) => ({'data-st-folder': `${r.level}\t${r.folder}`}),
  });
}

function treeCsv(rows) {
  const t = K.orderRows({
    cols: treeCols(),
    rows,
    key: 'folder',
    under: 'parent',
    id: 'st-tree',
    sort: {k: 'html', dir: -1}
  });
  const cols = treeCols();
  return K.saveCsv(
      'site-structure', cols.map((c) => c.l),
      t.rows.map(
          (r) => cols.map(
              (c) =>
                  (c.csv               ? c.csv(r) :
                       r[c.k] === null ? '' :
                                         r[c.k]))));
}

function wire(root, rows) {
  root.addEventListener('click', (ev) => {
    const t = ev.target;
    const toggle = t.closest('[data-st-toggle]');
    if (toggle) {
      const f = toggle.getAttribute('data-st-toggle');
      if (st.open.has(f))
        st.open.delete(f);
      else
        st.open.add(f);
      K.callGlobal('drawAll');
      return;
    }
    const bucket = t.closest('[data-st-bucket]');
    if (bucket) return pick(`d${bucket.getAttribute('data-st-bucket')}`);
    if (t.closest('#st-back')) return pick(null);
    if (t.closest('#st-csv')) return treeCsv(rows);
    const row = t.closest('tr[data-st-folder]');
    if (row && !t.closest('button, a, input')) return pick(row.getAttribute('data-st-folder'));
    const url = t.closest('tr[data-url]');
    if (url && !t.closest('button, a, input')) K.callGlobal('inspectUrl', url.dataset.url, false);
  });
  K.wireFilter('st-fq', (v) => {
    st.fq = v;
  }, () => K.callGlobal('drawAll'));
  K.wireFilter('st-uq', (v) => {
    st.uq = v;
  }, () => K.callGlobal('drawAll'));
}

function draw(studio) {
  if (st.run !== App.run)
    Object.assign(st, {run: App.run, pick: null, open: new Set(), fq: '', uq: ''});
  const pages = (App.data && App.data.pages) || [];
  const html = pages.filter(isHtml);
  let res;
  let rows = [];
  if (!html.length) {
    res = K.empty(
        'No HTML Pages in This Crawl', 'Site structure needs HTML pages. This crawl fetched none.',
        K.el(
            'button', {type: 'button', class: 'btn go', on: {click: () => goTo('overview')}},
            'Open Overview'));
  } else if (st.pick) {
    res = urlTable(pages);
  } else {
    rows = tree(pages);
    res = treeTable(rows);
  }
  const view = K.tool(
      'Site Structure',
      'Your HTML pages by crawl depth and by folder, from what this crawl stored.', 'wpane',
      depthPane(html), res);
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'structure'}, view));
  K.wireTable(studio, () => K.callGlobal('drawAll'));
  wire(view, rows.length ? rows : tree(pages));
}

window.ZeltoStructure = {
  draw,
  folderAt,
  bucketOf,
  tree,
  state: () => st
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('structure', draw);
})();
