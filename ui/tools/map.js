// map.js: the Crawl Map (section "map"): every URL of a crawl as a dot on
// a canvas, placed by the model and the layouts of map-model.js and
// map-layout.js. The graph read once per crawl (`graph get`), colours and
// sizes by a field of the page rows, zoom, pan, hover paths, selection,
// branch focus, search, the side pane with the key and the depths, and CSV
// and PNG exports (`csvfile put`). Nothing is asked of the site. Adds
// `draw` and `state` to `ZeltoMap`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const M = window.ZeltoMap;
if (!M || !M.layout) return;
const {
  DEPTH_PALETTE,
  GREY,
  HUBS,
  ORPHAN,
  build,
  classOf,
  colourOf,
  isHub,
  keyOf,
  layout,
  radiusOf,
  relax,
  themeColour
} = M;

// The engine's own not-yet line, its subject starting the sentence.
function notYetBox(ny) {
  const what = String(ny.what || '');
  return K.notYetState(Object.assign({}, ny, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}

function goTo(...args) {
  if (window.ZeltoShell) window.ZeltoShell.go(...args);
}

const COLOURINGS = [
  ['depth', 'Crawl Depth'], ['status', 'Status Code'], ['group', 'Page Group'],
  ['index', 'Indexability'], ['flags', 'Flags'], ['clicks', 'Search Clicks']
];
const LIMITS = [500, 1000, 2500, 5000];
const ALL_LIMIT = 6000;
const LABEL_CAP_AT = 70;

const KEYS = {
  color: 'zelto-map-color',
  size: 'zelto-map-size',
  shape: 'zelto-map-shape',
  res: 'zelto-map-res',
  limit: 'zelto-map-limit'
};

const st = {
  run: null,
  loading: false,
  graph: null,
  error: '',
  model: null,
  pos: null,
  vel: null,
  rest: null,
  alpha: 0,
  view: {k: 1, x: 0, y: 0, auto: true, w: 0, h: 0},
  hover: -1,
  sel: -1,
  focus: -1,
  filter: '',
  q: '',
  order: null,
  orderKey: '',
  raf: 0,
  drag: null,
};

function pref(key, fallback) {
  const v = K.getJson(KEYS[key], fallback);
  return v === null || v === undefined ? fallback : v;
}
function setPref(key, v) { K.set(KEYS[key], JSON.stringify(v)); }
function redraw() {
  if (App.section === 'map') K.callGlobal('drawAll');
}

// ---- Loading --------------------------------------------------------------------------------

async function load() {
  const run = App.run;
  Object.assign(st, {
    run,
    loading: true,
    graph: null,
    model: null,
    error: '',
    notYet: null,
    filter: '',
    sel: -1,
    focus: -1,
    hover: -1,
    q: '',
    order: null
  });
  redraw();
  try {
    const graph = await window.engine.store(
        'graph', 'get', run,
        {limit: Number(pref('limit', 2500)) || 2500, resources: pref('res', '0') === '1'});
    if (App.run !== run) return;
    st.graph = graph;
    st.model = build(graph, App.byUrl);
    relayout();
  } catch (e) {
    if (App.run === run) {
      st.error = K.lastLine(e);
      st.notYet = window.engine.notYet(e);
    }
  }
  st.loading = false;
  redraw();
}

function colouring() {
  const c = pref('color', 'depth');
  return c === 'clicks' && !(st.model && st.model.clicks) ? 'depth' : c;
}
function sizing() {
  const s = pref('size', 'inlinks');
  return s === 'clicks' && !(st.model && st.model.clicks) ? 'inlinks' : s;
}
function shaping() { return pref('shape', 'organic') === 'rings' ? 'rings' : 'organic'; }

// The layout switch; marked so its "Organic" reads as a layout, not as search traffic.
function layoutSwitch() {
  const seg =
      K.seg([['organic', 'Organic'], ['rings', 'Depth Rings']], shaping(), 'data-map-shape');
  seg.setAttribute('data-i18n', 'maplayout');
  return seg;
}

function relayout() {
  const L = layout(st.model, shaping(), sizing());
  Object.assign(st, {pos: L.pos, vel: L.vel, rest: L.rest, alpha: L.alpha, rings: L, order: null});
  st.view.auto = true;
  st.needFit = true;
}

// ---- Visibility, filters, drawing ------------------------------------------------------------

function inBranch(i) {
  if (st.focus < 0) return true;
  for (let j = i; j >= 0; j = st.model.nodes[j].parent)
    if (j === st.focus) return true;
  return false;
}

function passes(i) {
  const m = st.model;
  const f = st.filter;
  if (!f) return true;
  if (f.startsWith('hub:')) {
    const h = m.hubs[f.slice(4)];
    return i === h || m.nodes[i].parent === h;
  }
  if (f.startsWith('lv:')) return !m.orphan(i) && !isHub(m, i) && m.level[i] === Number(f.slice(3));
  if (f === 'orph') return m.orphan(i) || isHub(m, i);
  return classOf(m, i, colouring()) === f;
}

function matches(i) {
  const q = st.q.trim().toLowerCase();
  return !!q && String(st.model.nodes[i].url).toLowerCase().includes(q);
}

function visible() {
  const out = [];
  for (let i = 0; i < st.model.nodes.length; i++)
    if (inBranch(i)) out.push(i);
  return out;
}

function fit(canvas) {
  const idx = visible();
  if (!idx.length) return;
  const xs = idx.map((i) => st.pos[i][0]).sort((a, b) => a - b);
  const ys = idx.map((i) => st.pos[i][1]).sort((a, b) => a - b);
  const q = (arr, f) => arr[Math.round((arr.length - 1) * f)];
  const x0 = q(xs, 0.005) - 80, x1 = q(xs, 0.995) + 80, y0 = q(ys, 0.005) - 80,
        y1 = q(ys, 0.995) + 80;
  const w = canvas.clientWidth || 600, h = canvas.clientHeight || 400;
  const k = Math.min(6, w / Math.max(1, x1 - x0), h / Math.max(1, y1 - y0));
  Object.assign(st.view, {k, x: w / 2 - k * (x0 + x1) / 2, y: h / 2 - k * (y0 + y1) / 2, w, h});
}

function shortUrl(url) {
  const s = String(url).replace(/^https?:\/\/[^/]+/i, '') || '/';
  return s.length > 40 ? `…${s.slice(-39)}` : s;
}

function pathTo(i) {
  const out = [];
  for (let j = i; j >= 0 && out.length < 500; j = st.model.nodes[j].parent) out.unshift(j);
  return out;
}

function paint(canvas) {
  const m = st.model;
  if (!m || !canvas.isConnected) return;
  const dpr = window.devicePixelRatio || 1;
  const w = canvas.clientWidth, h = canvas.clientHeight;
  if (canvas.width !== Math.round(w * dpr)) canvas.width = Math.round(w * dpr);
  if (canvas.height !== Math.round(h * dpr)) canvas.height = Math.round(h * dpr);
  if (st.view.auto && (st.alpha > 0.03 || st.needFit || st.view.w !== w || st.view.h !== h)) {
    fit(canvas);
    st.needFit = false;
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, w, h);
  const bg = getComputedStyle(canvas.parentElement).backgroundColor;
  const rgb = (bg.match(/\d+/g) || [255, 255, 255]).map(Number);
  const dark = 0.3 * rgb[0] + 0.59 * rgb[1] + 0.11 * rgb[2] < 128;
  const ink = dark ? '255,255,255' : '20,24,40';
  const accent = themeColour('accent');
  const {k, x: tx, y: ty} = st.view;
  const sx = (i) => tx + st.pos[i][0] * k, sy = (i) => ty + st.pos[i][1] * k;
  const active = !!(st.filter || st.q.trim());
  const shown = (i) => inBranch(i);
  if (shaping() === 'rings' && st.rings) {
    ctx.font = 'bold 11px sans-serif';
    for (let lv = 1; lv <= st.rings.deepest; lv++) {
      ctx.strokeStyle = `rgba(${ink},0.1)`;
      ctx.beginPath();
      ctx.arc(tx, ty, lv * st.rings.spacing * k, 0, 2 * Math.PI);
      ctx.stroke();
      ctx.fillStyle = `rgba(${ink},0.45)`;
      ctx.fillText(`Depth ${lv}`, tx + 4, ty - lv * st.rings.spacing * k - 4);
    }
  }
  ctx.lineWidth = Math.max(0.5, Math.min(1.2, 0.5 * Math.sqrt(k)));
  ctx.strokeStyle = `rgba(${ink},${active ? 0.07 : 0.16})`;
  ctx.beginPath();
  for (let i = 0; i < m.nodes.length; i++) {
    const p = m.nodes[i].parent;
    if (p < 0 || i === m.root || isHub(m, i) || m.orphan(i) || !shown(i)) continue;
    ctx.moveTo(sx(p), sy(p));
    ctx.lineTo(sx(i), sy(i));
  }
  ctx.stroke();
  ctx.save();
  ctx.setLineDash([5, 5]);
  ctx.lineWidth = 1.4;
  ctx.strokeStyle = accent;
  ctx.globalAlpha = 0.7;
  for (const h of Object.values(m.hubs)) {
    if (!shown(h) || m.root < 0) continue;
    ctx.beginPath();
    ctx.moveTo(sx(m.root), sy(m.root));
    ctx.lineTo(sx(h), sy(h));
    ctx.stroke();
    if (shaping() === 'organic') {
      let far = 0;
      for (const c of m.nodes[h].children)
        far = Math.max(far, Math.hypot(st.pos[c][0] - st.pos[h][0], st.pos[c][1] - st.pos[h][1]));
      ctx.beginPath();
      ctx.arc(sx(h), sy(h), (far + 10) * k, 0, 2 * Math.PI);
      ctx.stroke();
    }
  }
  if (shaping() === 'rings' && st.rings && Object.keys(m.hubs).length) {
    ctx.beginPath();
    ctx.arc(tx, ty, st.rings.band * k, 0, 2 * Math.PI);
    ctx.stroke();
  }
  ctx.restore();
  const lead = st.hover >= 0 ? st.hover : st.sel;
  if (lead >= 0) {
    const path = pathTo(lead);
    ctx.strokeStyle = accent;
    ctx.lineWidth = 3;
    ctx.lineJoin = 'round';
    ctx.beginPath();
    path.forEach((j, n) => (n ? ctx.lineTo(sx(j), sy(j)) : ctx.moveTo(sx(j), sy(j))));
    ctx.stroke();
  }
  const key = `${m.nodes.length}:${sizing()}`;
  if (st.orderKey !== key || !st.order) {
    st.order = m.nodes.map((x, i) => i)
                   .sort((a, b) => radiusOf(m, a, sizing()) - radiusOf(m, b, sizing()));
    st.orderKey = key;
  }
  const scaleR = Math.max(0.6, Math.min(2.4, Math.sqrt(k)));
  const drawn = [];
  for (const i of st.order) {
    if (!shown(i)) continue;
    const r = radiusOf(m, i, sizing()) * scaleR;
    const X = sx(i), Y = sy(i);
    if (X < -r - 4 || Y < -r - 4 || X > w + r + 4 || Y > h + r + 4) continue;
    const faded = active && !passes(i) && !matches(i);
    ctx.globalAlpha = faded ? 0.15 : 1;
    const cls = classOf(m, i, colouring());
    if (cls === 'hub') {
      ctx.fillStyle = accent;
      ctx.beginPath();
      ctx.moveTo(X, Y - r - 3);
      ctx.lineTo(X + r + 3, Y);
      ctx.lineTo(X, Y + r + 3);
      ctx.lineTo(X - r - 3, Y);
      ctx.closePath();
      ctx.fill();
    } else if (cls === 'ring') {
      ctx.strokeStyle = GREY;
      ctx.lineWidth = 1.6;
      ctx.beginPath();
      ctx.arc(X, Y, r, 0, 2 * Math.PI);
      ctx.stroke();
    } else {
      ctx.fillStyle = colourOf(cls);
      ctx.beginPath();
      ctx.arc(X, Y, r, 0, 2 * Math.PI);
      ctx.fill();
    }
    if (i === m.root || i === st.sel || i === st.hover || matches(i)) {
      ctx.strokeStyle = i === m.root ? (dark ? '#fff' : '#111') : accent;
      ctx.lineWidth = 2.5;
      ctx.beginPath();
      ctx.arc(X, Y, r + 3.5, 0, 2 * Math.PI);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
    drawn.push({i, X, Y, r, faded});
  }
  labels(ctx, m, drawn, w, h, dark, k);
  if (st.alpha > 0.03 && shaping() === 'organic') {
    st.alpha = relax(m, st, sizing());
    st.raf = requestAnimationFrame(() => paint(canvas));
  }
}

function labels(ctx, m, drawn, w, h, dark, k) {
  ctx.font = '12px sans-serif';
  const boxes = [];
  const place = (d, text, bold) => {
    ctx.font = `${bold ? 'bold ' : ''}12px sans-serif`;
    const tw = ctx.measureText(text).width + 8;
    const bx = d.X + d.r + 6, by = d.Y - 9;
    if (bx + tw > w || by < 0 || by + 18 > h) return false;
    if (boxes.some((b) => bx < b[0] + b[2] && b[0] < bx + tw && by < b[1] + b[3] && b[1] < by + 18))
      return false;
    boxes.push([bx, by, tw, 18]);
    ctx.fillStyle = dark ? 'rgba(20,22,34,0.78)' : 'rgba(255,255,255,0.85)';
    ctx.fillRect(bx, by, tw, 18);
    ctx.fillStyle = dark ? 'rgba(255,255,255,0.92)' : 'rgba(20,24,40,0.92)';
    ctx.fillText(text, bx + 4, by + 13);
    return true;
  };
  const root = drawn.find((d) => d.i === m.root);
  if (root) place(root, shortUrl(m.nodes[m.root].url), true);
  for (const d of drawn.filter((x) => isHub(m, x.i)))
    place(d, `${m.nodes[d.i].label} · ${K.n(m.nodes[d.i].children.length)}`, true);
  const searching = !!st.q.trim();
  let left = drawn.length > LABEL_CAP_AT ? Math.round(10 + 8 * k) : Infinity;
  const rest =
      drawn
          .filter(
              (d) => d.i !== m.root && !isHub(m, d.i) && !d.faded && (!searching || matches(d.i)) &&
                  (searching || !m.orphan(d.i) || k >= 2.2))
          .sort((a, b) => b.r - a.r);
  for (const d of rest) {
    if (left <= 0) break;
    if (place(d, shortUrl(m.nodes[d.i].url))) left--;
  }
}

// ---- Pane and bar ----------------------------------------------------------------------------

function countsBy(fn) {
  const out = {};
  for (let i = 0; i < st.model.nodes.length; i++) {
    const c = fn(i);
    out[c] = (out[c] || 0) + 1;
  }
  return out;
}

function pane() {
  const m = st.model;
  const colour = colouring();
  const classes = countsBy((i) => classOf(m, i, colour));
  const keyRows = keyOf(m, colour).filter(([c]) => colour === 'status' || classes[c]);
  const opt = (value, text, on, disabled) =>
      K.el('option', {value, selected: on, disabled: !!disabled}, text);
  const levels = {};
  let orphans = 0;
  for (let i = 0; i < m.nodes.length; i++) {
    if (isHub(m, i)) continue;
    if (m.orphan(i))
      orphans++;
    else
      levels[m.level[i]] = (levels[m.level[i]] || 0) + 1;
  }
  const most = Math.max(1, orphans, ...Object.values(levels));
  const total = Number(st.graph.total) || 0;
  const limit = Number(pref('limit', 2500)) || 2500;
  const res = st.graph.with_resources;
  const out = [
    K.field(['Layout ', K.info('tmLayout', true)], layoutSwitch()),
    K.el(
        'div', {class: 'kf'},
        K.el(
            'label',
            {for: 'map-color'
            },
            'Color By ', K.info('tmColor', true)),
        K.el(
            'select', {id: 'map-color'},
            COLOURINGS.map(([k, l]) => opt(k, l, k === colour, k === 'clicks' && !m.clicks))),
        K.el(
            'div', {class: 'mapkey'},
            keyRows.map(
                ([c, l]) => K
                                .el('button', {
                                  type: 'button',
                                  class: ['mapk', st.filter === c && 'on'],
                                  'data-map-only': c,
                                  disabled: !classes[c],
                                  'aria-pressed': String(st.filter === c)
                                },
                                    K.el('span', {
                                      class: ['mapsw', c === 'ring' && 'ring'],
                                      style: c === 'ring' ? null : `background:${colourOf(c)}`
                                    }),
                                    K.el('span', {}, l), K.el('b', {}, K.n(classes[c] || 0))))),
        K.el('p', {class: 'khelp'}, 'Select a line of the key to light only those dots.')),
    K.field(
        ['Dot Size ', K.info('tmSize', true)],
        K.seg(
            [['inlinks', 'Internal Inlinks'], ...(m.clicks ? [['clicks', 'Search Clicks']] : [])],
            sizing(), 'data-map-size')),
    Object.keys(m.hubs).length ?
        K.el(
            'div', {class: 'kf'},
            K.el('label', {}, 'Pages No Link Reaches ', K.info('tmOrphans', true)),
            Object.entries(m.hubs).map(
                ([key, h]) =>
                    K.el(
                        'button', {
                          type: 'button',
                          class: ['maphub', st.filter === `hub:${key}` && 'on'],
                          'data-map-only':
                              `hub:${key}`,
                          'aria-pressed': String(st.filter === `hub:${key}`)
                        },
                        K.el('b', {}, HUBS[key][0]), K.el('span', {}, HUBS[key][1]),
                        K.el('span', {class: 'mapn'}, K.n(m.nodes[h].children.length))))) :
        null,
    K.el(
        'div', {class: 'kf'}, K.el('label', {}, 'Pages by Crawl Depth ', K.info('tmDepths', true)),
        Object.keys(levels)
            .map(Number)
            .sort((a, b) => a - b)
            .map(
                (lv) => depthBar(
                    `lv:${lv}`, lv ? `Depth ${lv}` : 'Start URL', levels[lv], most,
                    DEPTH_PALETTE[Math.min(lv, 9)])),
        orphans ? depthBar('orph', 'No Link', orphans, most, ORPHAN) : null),
    K.el(
        'label', {class: 'mapres'},
        K.el('input', {type: 'checkbox', id: 'map-res', checked: pref('res', '0') === '1'}),
        ' Images, CSS and JavaScript',
        res ? K.el('span', {class: 'knone'}, ` (${K.count(st.graph.resources || 0, 'file')})`) :
              null),
    total > 500 ?
        K
            .el('div', {class: 'kf'},
                K
                    .el('label',
                        {for: 'map-limit'
                        },
                        'URLs on the Map ', K.info('tmShown', true)),
                K.el(
                    'select', {id: 'map-limit'},
                    LIMITS.filter((n) => n < total)
                        .map((n) => opt(n, `Nearest ${K.n(n)} to the Start URL`, limit === n)),
                    total <= ALL_LIMIT ? opt(ALL_LIMIT, `All ${K.n(total)}`, limit >= ALL_LIMIT) :
                                         null)) :
        null,
    selection(),
    K.el(
        'p', {class: 'khelp'},
        'Scroll to zoom, drag to move. Hover a dot for its path from the start URL; select it to keep it.'),
  ];
  return out;
}

function depthBar(filter, label, count, most, colour) {
  return K.el(
      'button', {
        type: 'button',
        class: ['mapbar', st.filter === filter && 'on'],
        'data-map-only': filter,
        'aria-pressed': String(st.filter === filter)
      },
      K.el('span', {class: 'mapbl'}, label), K.el('span', {class: 'mapbt'}, K.el('span', {
        style: `width:${Math.max(2, Math.round(count / most * 100))}%;background:${colour}`
      })),
      K.el('b', {}, K.n(count)));
}

function selection() {
  const m = st.model;
  const i = st.sel;
  if (i < 0 || !m.nodes[i]) return null;
  const x = m.nodes[i];
  if (isHub(m, i)) {
    return K.el(
        'div', {class: 'kf mapsel'}, K.el('label', {}, 'Selected Hub'),
        K.el('p', {}, K.el('b', {}, x.label), ` · ${K.count(x.children.length, 'page')}`));
  }
  const row = x.row || {};
  const flags = ((App.findingsByUrl || {})[x.url] || []).length;
  const dl = (pairs) => K.el(
      'dl', {class: 'mapdl'},
      pairs.filter(Boolean).map(([k, v]) => [K.el('dt', {}, k), K.el('dd', {}, v)]));
  const path = pathTo(i);
  return K.el(
      'div', {class: 'kf mapsel'}, K.el('label', {}, 'Selected URL'), dl([
        ['URL', K.el('span', {class: 'kmono'}, x.url)],
        ['Status Code', x.status ? K.code(x.status) : 'No Response'],
        ['Crawl Depth', m.orphan(i) ? m.nodes[x.parent].label : K.n(m.level[i])],
        ['Internal Inlinks', K.n(x.inlinks)],
        row.indexability ? ['Indexability', row.indexability] : null,
        x.group ? ['Page Group', x.group] : null,
        typeof row.clicks === 'number' ? ['Search Clicks', K.n(row.clicks)] : null,
        flags ? ['Flags', K.n(flags)] : null
      ]),
      K.el('label', {}, `Path From the Start URL (${K.count(path.length - 1, 'click')})`),
      K.el(
          'div', {class: 'mappath'},
          path.map(
              (j) => K.el(
                  'button', {type: 'button', class: 'btn small', 'data-map-sel': j},
                  isHub(m, j) ? m.nodes[j].label : shortUrl(m.nodes[j].url)))),
      K.el(
          'div', {class: 'kbtns'},
          x.children.length ? K.el(
                                  'button', {type: 'button', class: 'btn small', id: 'map-focus'},
                                  st.focus === i ? 'Show the Whole Map' : 'Focus This Branch') :
                              null,
          K.el(
              'button', {type: 'button', class: 'btn small', id: 'map-open'}, 'Open in All URLs')));
}

function filterLabel() {
  const f = st.filter;
  if (f.startsWith('hub:')) return HUBS[f.slice(4)][0];
  if (f.startsWith('lv:')) return Number(f.slice(3)) ? `Depth ${f.slice(3)}` : 'Start URL';
  if (f === 'orph') return 'No Link';
  return (keyOf(st.model, colouring()).find(([c]) => c === f) || [f, f])[1];
}

function bar() {
  const g = st.graph;
  const shown = Number(g.shown) || 0, total = Number(g.total) || 0;
  const unit = g.with_resources ? 'URL' : 'page';
  const matched = st.q.trim() ? st.model.nodes.filter((x, i) => matches(i)).length : null;
  return K.el(
      'div', {class: 'ktbar mapbar0'},
      K.el(
          'span', {class: 'ktcount'},
          shown < total ? `${K.n(shown)} / ${K.count(total, unit)}` : K.count(shown, unit)),
      K.info('tmShown'),
      g.unfetched ?
          K.el(
              'span', {class: 'knone'}, `${K.n(g.unfetched)} found but not fetched are not shown`) :
          null,
      matched !== null ? K.el('span', {}, K.count(matched, 'match', 'matches')) : null,
      st.filter ?
          K.el(
              'button',
              {type: 'button', class: 'mgc on', id: 'map-unfilter', title: 'Show every dot'},
              `Only ${filterLabel()} ×`) :
          null,
      st.focus >= 0 ?
          K.el('button', {type: 'button', class: 'mgc on', id: 'map-unfocus'}, 'One Branch ×') :
          null,
      K.grow(), K.el('input', {
        type: 'search',
        class: 'tq ktq',
        id: 'map-q',
        value: st.q,
        placeholder: 'Find URL',
        'aria-label': 'Find URL'
      }),
      K.el(
          'button', {type: 'button', class: 'btn small', id: 'map-in', 'aria-label': 'Zoom in'},
          '+'),
      K.el(
          'button', {type: 'button', class: 'btn small', id: 'map-out', 'aria-label': 'Zoom out'},
          '−'),
      K.el('button', {type: 'button', class: 'btn small', id: 'map-fit'}, 'Fit'),
      K.el('button', {type: 'button', class: 'btn small', id: 'map-png'}, 'Export PNG'),
      K.el('button', {type: 'button', class: 'btn small', id: 'map-csv'}, 'Export CSV'));
}

// ---- Exports ----------------------------------------------------------------------------------

function host() {
  const x = window.ZeltoExtras;
  return (x && x.openHost && x.openHost()) || 'crawl';
}

function exportCsv() {
  const m = st.model;
  const rows = [];
  m.nodes.forEach((x, i) => {
    if (isHub(m, i)) return;
    const p = x.parent;
    const hub = p >= 0 && isHub(m, p);
    rows.push([
      x.url, x.status || '', x.depth === null || x.depth === undefined ? '' : x.depth, x.inlinks,
      p >= 0 && !hub ? m.nodes[p].url : '', hub ? m.nodes[p].label : ''
    ]);
  });
  return K.saveCsv(
      `crawl-map-${host()}`,
      [
        'URL', 'Status Code', 'Crawl Depth', 'Internal Inlinks', 'First Found On',
        'Found Without a Link'
      ],
      rows);
}

async function exportPng(canvas) {
  const kept = Object.assign({}, st.view);
  fit(canvas);
  st.view.auto = false;
  const alpha = st.alpha;
  st.alpha = 0;
  paint(canvas);
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext('2d');
  ctx.fillStyle = getComputedStyle(canvas.parentElement).backgroundColor || '#fff';
  ctx.fillRect(0, 0, copy.width, copy.height);
  ctx.drawImage(canvas, 0, 0);
  Object.assign(st.view, kept);
  st.alpha = alpha;
  paint(canvas);
  try {
    const answer = await window.engine.store(
        'csvfile', 'put', `crawl-map-${host()}`, copy.toDataURL('image/png'));
    K.toast(`Saved to Downloads: ${answer.name}`, 6000);
  } catch (e) {
    K.toast(`Export failed: ${K.lastLine(e)}`, 6000);
  }
}

// ---- Wiring ------------------------------------------------------------------------------------

function nearest(canvas, ev) {
  const rect = canvas.getBoundingClientRect();
  const zoom = Number(getComputedStyle(document.body).zoom) || 1;
  const px = (ev.clientX - rect.left) / zoom, py = (ev.clientY - rect.top) / zoom;
  let best = -1, bestD = 14;
  for (let i = 0; i < st.model.nodes.length; i++) {
    if (!inBranch(i)) continue;
    const d = Math.hypot(
        st.view.x + st.pos[i][0] * st.view.k - px, st.view.y + st.pos[i][1] * st.view.k - py);
    if (d <= bestD) {
      best = i;
      bestD = d;
    }
  }
  return {best, px, py};
}

function tipText(i) {
  const m = st.model;
  const x = m.nodes[i];
  if (isHub(m, i)) return [K.el('b', {}, x.label), ` ${K.count(x.children.length, 'page')}`];
  const row = x.row || {};
  const flags = ((App.findingsByUrl || {})[x.url] || []).length;
  return [
    K.el('b', {}, shortUrl(x.url)), K.el('br'), x.status ? `${x.status} · ` : 'No response · ',
    m.orphan(i) ? m.nodes[x.parent].label : `Depth ${m.level[i]}`,
    ` · ${K.count(x.inlinks, 'internal inlink')}`,
    typeof row.clicks === 'number' ? ` · ${K.count(row.clicks, 'Search click')}` : '',
    flags ? ` · ${K.count(flags, 'flag')}` : ''
  ];
}

function wireCanvas(canvas, tip) {
  canvas.addEventListener('wheel', (ev) => {
    ev.preventDefault();
    const {px, py} = nearest(canvas, ev);
    zoomAt(Math.exp(-ev.deltaY * 0.0015), px, py);
    paint(canvas);
  }, {passive: false});
  canvas.addEventListener('pointerdown', (ev) => {
    st.drag = {x: ev.clientX, y: ev.clientY, vx: st.view.x, vy: st.view.y, moved: false};
  });
  canvas.addEventListener('pointermove', (ev) => {
    if (st.drag) {
      const dx = ev.clientX - st.drag.x, dy = ev.clientY - st.drag.y;
      if (Math.abs(dx) + Math.abs(dy) > 3) st.drag.moved = true;
      if (st.drag.moved) {
        Object.assign(st.view, {x: st.drag.vx + dx, y: st.drag.vy + dy, auto: false});
        paint(canvas);
        return;
      }
    }
    const {best, px, py} = nearest(canvas, ev);
    canvas.style.cursor = best >= 0 ? 'pointer' : 'grab';
    if (best !== st.hover) {
      st.hover = best;
      paint(canvas);
    }
    tip.hidden = best < 0;
    if (best >= 0) {
      K.fill(tip, tipText(best));
      const w = canvas.clientWidth, h = canvas.clientHeight;
      tip.style.left = `${Math.min(px + 14, w - 280)}px`;
      tip.style.top = `${Math.min(py + 14, h - 70)}px`;
    }
  });
  canvas.addEventListener('pointerup', (ev) => {
    const moved = st.drag && st.drag.moved;
    st.drag = null;
    if (moved) return;
    const {best} = nearest(canvas, ev);
    st.sel = best;
    redraw();
  });
  canvas.addEventListener('pointerleave', () => {
    st.drag = null;
    st.hover = -1;
    tip.hidden = true;
    paint(canvas);
  });
  canvas.addEventListener('dblclick', () => {
    st.view.auto = true;
    fit(canvas);
    paint(canvas);
  });
}

function zoomAt(f, px, py) {
  const k = Math.max(0.03, Math.min(40, st.view.k * f));
  const r = k / st.view.k;
  Object.assign(
      st.view, {x: px - (px - st.view.x) * r, y: py - (py - st.view.y) * r, k, auto: false});
}

function wire(view) {
  const canvas = view.querySelector('#mapc');
  view.addEventListener('click', (ev) => {
    const t = ev.target;
    const only = t.closest('[data-map-only]');
    if (only) {
      const f = only.getAttribute('data-map-only');
      st.filter = st.filter === f ? '' : f;
      return redraw();
    }
    const shape = t.closest('[data-map-shape]');
    if (shape) {
      setPref('shape', shape.getAttribute('data-map-shape'));
      relayout();
      return redraw();
    }
    const size = t.closest('[data-map-size]');
    if (size) {
      setPref('size', size.getAttribute('data-map-size'));
      if (shaping() === 'organic') st.alpha = Math.max(st.alpha, 0.35);
      st.order = null;
      return redraw();
    }
    const sel = t.closest('[data-map-sel]');
    if (sel) {
      st.sel = Number(sel.getAttribute('data-map-sel'));
      return redraw();
    }
    const id = t.closest('button') && t.closest('button').id;
    if (id === 'map-unfilter') {
      st.filter = '';
      return redraw();
    }
    if (id === 'map-unfocus' || (id === 'map-focus' && st.focus === st.sel)) {
      st.focus = -1;
      st.view.auto = true;
      st.needFit = true;
      return redraw();
    }
    if (id === 'map-focus') {
      st.focus = st.sel;
      st.view.auto = true;
      st.needFit = true;
      return redraw();
    }
    if (id === 'map-open') {
      const url = st.model.nodes[st.sel].url;
      goTo('urls', {urlset: 'internal'});
      return K.callGlobal('inspectUrl', url, false);
    }
    if (!canvas) return;
    const w = canvas.clientWidth / 2, h = canvas.clientHeight / 2;
    if (id === 'map-in') {
      zoomAt(1.4, w, h);
      paint(canvas);
    }
    if (id === 'map-out') {
      zoomAt(1 / 1.4, w, h);
      paint(canvas);
    }
    if (id === 'map-fit') {
      st.view.auto = true;
      st.needFit = true;
      fit(canvas);
      paint(canvas);
    }
    if (id === 'map-csv') exportCsv();
    if (id === 'map-png') exportPng(canvas);
    if (id === 'map-retry') load();
  });
  const on = (sel, type, fn) => {
    const el = view.querySelector(sel);
    if (el) el.addEventListener(type, fn);
  };
  on('#map-color', 'change', (ev) => {
    setPref('color', ev.target.value);
    const key = keyOf(st.model, colouring()).map(([c]) => c);
    if (st.filter && !st.filter.includes(':') && st.filter !== 'orph' && !key.includes(st.filter))
      st.filter = '';
    redraw();
  });
  on('#map-res', 'change', (ev) => {
    setPref('res', ev.target.checked ? '1' : '0');
    load();
  });
  on('#map-limit', 'change', (ev) => {
    setPref('limit', Number(ev.target.value));
    load();
  });
  on('#map-q', 'input', (ev) => {
    st.q = ev.target.value;
    if (canvas) paint(canvas);
  });
  on('#map-q', 'keydown', (ev) => {
    if (ev.key !== 'Enter' || !canvas) return;
    const i = st.model.nodes.findIndex((x, j) => matches(j));
    if (i < 0) return;
    const k = Math.max(2.5, st.view.k);
    Object.assign(st.view, {
      k,
      x: canvas.clientWidth / 2 - st.pos[i][0] * k,
      y: canvas.clientHeight / 2 - st.pos[i][1] * k,
      auto: false
    });
    st.sel = i;
    redraw();
  });
  if (canvas) {
    wireCanvas(canvas, view.querySelector('#maptip'));
    cancelAnimationFrame(st.raf);
    requestAnimationFrame(() => paint(canvas));
    if (typeof ResizeObserver === 'function')
      new ResizeObserver(() => paint(canvas)).observe(canvas.parentElement);
  }
}

function result() {
  if (st.notYet) return notYetBox(st.notYet);
  if (st.error) {
    return K.error(
        'Crawl Map Failed',
        `${K.clause(st.error)}. Try again; if it fails again, re-crawl this property.`,
        K.el('button', {type: 'button', class: 'btn go', id: 'map-retry'}, 'Run Again'));
  }
  if (st.loading || !st.model) {
    const n = ((App.data && App.data.pages) || []).length;
    return K.busy(`Reading ${
        K.count(
            n,
            'URL')} stored in this crawl and laying out the map. No request is sent to the site.`);
  }
  if (!st.model.nodes.length) {
    return K.empty(
        'No URLs on the Map', 'This crawl has no URLs linked from its start URL.',
        K.el(
            'button', {type: 'button', class: 'btn go', on: {click: () => goTo('overview')}},
            'Open Overview'));
  }
  return [
    bar(),
    K.el(
        'div', {class: 'mapwrap'}, K.el('canvas', {
          id: 'mapc',
          role: 'img',
          'aria-label': `Crawl map of ${K.count(st.model.nodes.length, 'dot')}`
        }),
        K.el('div', {id: 'maptip', class: 'maptip', hidden: true}))
  ];
}

function draw(studio) {
  if (st.run !== App.run && !st.loading) load();
  const ready = st.model && st.model.nodes.length && !st.loading && !st.error;
  const view = K.tool(
      'Crawl Map',
      'Every page from the start URL, linked to the page where the crawl first found it: the shortest click path. Pages no link reaches hang from the hub that says how they were found.',
      'maptool fill', ready ? pane() : null, result());
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'map'}, view));
  wire(view);
}

Object.assign(M, {draw, state: () => st});
if (window.ZeltoScreens && window.ZeltoScreens.register) window.ZeltoScreens.register('map', draw);
})();
