// map-model.js: the Crawl Map's model, drawing nothing: every URL of a
// crawl's graph (`graph get`) hung from the page where the crawl first
// found it, URLs no crawled link reaches hung from a hub that says how they
// were found, the walk order and levels from the start URL, the top page
// groups; a node's class in each colouring, the key of a colouring, the
// colours of the classes and a node's size. Publishes `ZeltoMap` (the
// screen, tools/map.js, adds to it).
(function() {
'use strict';

const App = window.App;

const HUBS = {
  sitemap: ['Only in XML Sitemaps', 'No link on the crawled pages reaches them'],
  limit: ['Linked From Beyond the Map', 'Their linking page is past the URLs shown'],
  other: ['Found Without a Link', 'Found through a redirect, a canonical or the start'],
};
const DEPTH_PALETTE = [
  '#2F6FEB', '#3C8DF0', '#3FA7D6', '#3BBFAE', '#4CC38A', '#8BC34A', '#C9B800', '#E0A100', '#E5794D',
  '#E5484D'
];
const GROUP_PALETTE = [
  '#5B8DEF', '#E5794D', '#3BBFAE', '#C77DDB', '#E0A100', '#4CC38A', '#E5484D', '#8E7CF0', '#3FA7D6',
  '#B8A04A', '#D45D9A'
];
const CLICK_PALETTE = ['#9AA3B5', '#7FB0F5', '#3F7DF0', '#1F3FB8'];
const GREY = '#8A8E9A';
const ORPHAN = '#A78BFA';
const THEME = {
  ok: ['--ok', '#22A35A'],
  warn: ['--warn', '#F97316'],
  bad: ['--bad', '#E5484D'],
  accent: ['--accent', '#5B4BDB']
};
const TOP_GROUPS = 11;

function groupName(row) {
  const fam = window.ZeltoFamilies;
  const name = fam && typeof fam.famOfUrl === 'function' ? fam.famOfUrl(row) : row && row.group;
  return name ? String(name).replace(/^Page group /, '') : '';
}

// The node list with its hubs, the root, the walk order and levels.
function build(graph, byUrl) {
  const rows = byUrl || {};
  const nodes = (graph.nodes || []).map(([url, depth, status, kind, inlinks, parent, via]) => ({
                                          url,
                                          depth,
                                          status,
                                          kind,
                                          inlinks: Number(inlinks) || 0,
                                          parent,
                                          via: via || '',
                                          children: [],
                                        }));
  const n = nodes.length;
  let root = nodes.findIndex((x) => x.depth === 0);
  if (root < 0) root = n ? 0 : -1;
  const hubs = {};
  const hub = (key) => {
    if (hubs[key] === undefined) {
      hubs[key] = nodes.length;
      nodes.push({
        hub: key,
        url: '',
        label: HUBS[key][0],
        depth: 1,
        status: 0,
        kind: 'hub',
        inlinks: 0,
        parent: root,
        via: '',
        children: []
      });
    }
    return hubs[key];
  };
  for (let i = 0; i < n; i++) {
    if (i === root) continue;
    const p = nodes[i].parent;
    if (Number.isInteger(p) && p >= 0 && p < n && p !== i) continue;
    const via = nodes[i].via;
    nodes[i].parent =
        hub(via === 'sitemap'         ? 'sitemap' :
                /^https?:/i.test(via) ? 'limit' :
                                        'other');
  }
  if (root >= 0) nodes[root].parent = -1;
  for (let i = 0; i < nodes.length; i++)
    if (i !== root && nodes[i].parent >= 0) nodes[nodes[i].parent].children.push(i);
  const level = new Array(nodes.length).fill(-1);
  const order = [];
  if (root >= 0) {
    level[root] = 0;
    order.push(root);
    for (let at = 0; at < order.length; at++) {
      for (const c of nodes[order[at]].children) {
        if (level[c] >= 0) continue;
        level[c] = level[order[at]] + 1;
        order.push(c);
      }
    }
  }
  for (let i = 0; i < nodes.length; i++) {
    if (level[i] >= 0) continue;
    const other = hub('other');
    if (level[other] < 0) {
      level[other] = 1;
      order.push(other);
      nodes[root].children.push(other);
    }
    const old = nodes[i].parent;
    if (old >= 0) nodes[old].children = nodes[old].children.filter((c) => c !== i);
    nodes[i].parent = other;
    nodes[other].children.push(i);
    level[i] = 2;
    order.push(i);
  }
  const counts = {};
  let clicks = false;
  for (const x of nodes) {
    if (x.kind !== 'html') continue;
    const row = rows[x.url] || {};
    x.row = row;
    x.group = groupName(row);
    if (x.group) counts[x.group] = (counts[x.group] || 0) + 1;
    if (typeof row.clicks === 'number') clicks = true;
  }
  const top = Object.entries(counts)
                  .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1))
                  .slice(0, TOP_GROUPS)
                  .map(([g]) => g);
  const hubOf = new Set(Object.values(hubs));
  return {
    nodes,
    root,
    order,
    level,
    hubs,
    hubOf,
    top,
    clicks,
    orphan: (i) => hubOf.has(nodes[i].parent)
  };
}

function isHub(m, i) { return m.nodes[i].kind === 'hub'; }

// The class of a node in a colouring (the first rule that applies).
function classOf(m, i, colour) {
  const x = m.nodes[i];
  if (x.kind === 'hub') return 'hub';
  const html = x.kind === 'html';
  const row = x.row || {};
  const s = Number(x.status) || 0;
  switch (colour) {
    case 'status':
      if (!html && s >= 200 && s <= 299) return 'ring';
      if (!s) return 'none';
      return s < 300 ? '2xx' : s < 400 ? '3xx' : s < 500 ? '4xx' : '5xx';
    case 'group':
      if (!html) return 'nothtml';
      if (!x.group) return 'gnone';
      return m.top.includes(x.group) ? `g${m.top.indexOf(x.group)}` : 'gother';
    case 'index':
      if (!html) return 'nothtml';
      return row.indexability === 'Indexable' ? 'idx' : 'nonidx';
    case 'flags': {
      if (!html) return 'nothtml';
      const f = (App.findingsByUrl || {})[x.url] || [];
      return f.some((y) => y.severity === 'fail') ? 'fail' : f.length ? 'warn' : 'ok';
    }
    case 'clicks': {
      if (!html) return 'nothtml';
      const c = row.clicks;
      if (typeof c !== 'number') return 'cna';
      return c === 0 ? 'c0' : c < 10 ? 'c1' : c < 100 ? 'c10' : 'c100';
    }
    default:
      return m.orphan(i) ? 'orph' : `d${Math.min(m.level[i], 9)}`;
  }
}

// The key of a colouring: [class, label] in key order.
function keyOf(m, colour) {
  if (colour === 'status')
    return [
      ['2xx', '2xx'], ['3xx', '3xx'], ['4xx', '4xx'], ['5xx', '5xx'], ['none', 'No Response'],
      ['ring', 'Not HTML']
    ];
  if (colour === 'group')
    return [
      ...m.top.map((g, i) => [`g${i}`, g]), ['gother', 'Other Page Groups'],
      ['gnone', 'No Page Group'], ['nothtml', 'Not HTML']
    ];
  if (colour === 'index')
    return [['idx', 'Indexable'], ['nonidx', 'Non-Indexable'], ['nothtml', 'Not HTML']];
  if (colour === 'flags')
    return [['fail', 'Must Fix'], ['warn', 'Review'], ['ok', 'No Flags'], ['nothtml', 'Not HTML']];
  if (colour === 'clicks')
    return [
      ['c100', '100+ Clicks'], ['c10', '10 to 99 Clicks'], ['c1', '1 to 9 Clicks'],
      ['c0', 'No Clicks'], ['cna', 'Not in Search Console'], ['nothtml', 'Not HTML']
    ];
  const out = [];
  for (let d = 0; d <= 9; d++)
    out.push([`d${d}`, d === 0 ? 'Start URL' : d === 9 ? 'Depth 9+' : `Depth ${d}`]);
  out.push(['orph', 'No Link to Them']);
  return out;
}

function themeColour(name) {
  const [variable, fallback] = THEME[name];
  const g = document.getElementById('grid') || document.documentElement;
  const v = getComputedStyle(g).getPropertyValue(variable).trim();
  return v || fallback;
}

function colourOf(cls) {
  if (/^d\d$/.test(cls)) return DEPTH_PALETTE[Number(cls.slice(1))];
  if (/^g\d+$/.test(cls)) return GROUP_PALETTE[Number(cls.slice(1))];
  const fixed = {
    orph: ORPHAN,
    none: GREY,
    nothtml: GREY,
    gother: GREY,
    gnone: GREY,
    cna: GREY,
    c0: CLICK_PALETTE[0],
    c1: CLICK_PALETTE[1],
    c10: CLICK_PALETTE[2],
    c100: CLICK_PALETTE[3]
  };
  if (fixed[cls]) return fixed[cls];
  const tone = {
    '2xx': 'ok',
    '3xx': 'warn',
    '4xx': 'bad',
    '5xx': 'bad',
    idx: 'ok',
    nonidx: 'warn',
    fail: 'bad',
    warn: 'warn',
    ok: 'ok',
    hub: 'accent'
  }[cls];
  return tone ? themeColour(tone) : GREY;
}

function radiusOf(m, i, size) {
  const x = m.nodes[i];
  if (x.kind === 'hub' || i === m.root) return 8;
  if (size === 'clicks') {
    const c = Number((x.row || {}).clicks) || 0;
    return Math.max(2.4, Math.min(15, 2.2 + Math.sqrt(c) * 0.85));
  }
  return Math.max(2.4, Math.min(15, 2.2 + Math.sqrt(x.inlinks) * 0.5));
}

window.ZeltoMap = {
  HUBS,
  DEPTH_PALETTE,
  GREY,
  ORPHAN,
  build,
  isHub,
  classOf,
  keyOf,
  themeColour,
  colourOf,
  radiusOf
};
})();
