// external.js: External Links (section "external"): the links from the
// crawl's HTML pages to other sites, read from the crawl (`external get`),
// with the result of checking each external URL when the crawl checked
// them: a summary, the URLs, the top domains and every link, filtered by
// result, type, crawl depth and subdomain. Publishes `ZeltoExternalLinks`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Result kinds in order: [kind, label, tone, depth-table tip].
const KINDS = [
  ['not_found', 'Not Found', 'bad', 'txNotFound'], ['error', 'Error', 'bad', 'txError'],
  ['timeout', 'Timeout', 'bad', 'txTimeout'], ['refused', 'Blocked', 'warn', 'txDomBlocked'],
  ['redirect', 'Redirect', 'warn', 'txDomRedirect'], ['success', 'Success', 'ok', 'txSuccess'],
  ['unchecked', 'Not Checked', 'off', 'txUnchecked']
];
const KIND = Object.fromEntries(KINDS.map(([k, l, t]) => [k, {l, t}]));
const BROKEN = new Set(['not_found', 'error', 'timeout']);
const TYPES = [
  ['html', 'HTML'], ['download', 'Download'], ['image', 'Image'], ['other', 'Other'],
  ['unknown', 'Unknown']
];
const TYPE = Object.fromEntries(TYPES);
const TOP_BROKEN = 10;
const SAVED_TOAST_MS = 8000;
const FAILED_TOAST_MS = 6000;

const st = {
  run: null,
  answer: null,
  busy: false,
  error: '',
  tab: 'summary',
  kind: '',
  type: '',
  depth: null,
  sub: false,
  q: ''
};

function redraw() {
  if (App.section === 'external') K.callGlobal('drawAll');
}
function clearFilters() { Object.assign(st, {kind: '', type: '', depth: null, sub: false, q: ''}); }
function bare(url) { return String(url || '').replace(/^https?:\/\//i, ''); }
function kindOf(k) { return KIND[k] || {l: k, t: 'off'}; }
function typeLabel(t, checked) {
  return t === 'unknown' && !checked ? 'Not Checked' : TYPE[t] || t;
}
function site() {
  return (st.answer && st.answer.host) || K.siteAddress((App.data && App.data.site) || '');
}
function hostOf(url) {
  try {
    return new URL(url).hostname.toLowerCase().replace(/^www\./, '');
  } catch (e) {
    return '';
  }
}
function onSub(url) {
  const h = hostOf(url);
  const s = String(site()).replace(/:\d+$/, '');
  return !!s && h !== s && h.endsWith(`.${s}`);
}

async function load() {
  const run = App.run;
  clearFilters();
  Object.assign(st, {run, busy: true, error: '', answer: null, tab: 'summary'});
  try {
    const answer = await window.engine.store('external', 'get', run, {});
    if (st.run === run) st.answer = answer;
  } catch (e) {
    if (st.run === run) st.error = K.lastLine(e);
  }
  if (st.run === run) st.busy = false;
  redraw();
}

async function exportLinks() {
  try {
    const got = await window.engine.store('external', 'get', App.run, {csv: 1});
    const file = String((got && got.file) || '');
    K.toast(
        `Saved to Downloads: ${file.split('/').pop()}`, SAVED_TOAST_MS,
        {label: 'Show in Finder', fn: () => window.engine.reveal && window.engine.reveal(file)});
  } catch (e) {
    K.toast(`Export failed: ${K.lastLine(e)}`, FAILED_TOAST_MS);
  }
}

// ---- Filters ------------------------------------------------------------------------------

function urlPasses(u) {
  if (st.kind === 'broken' ? !BROKEN.has(u.kind) : st.kind && u.kind !== st.kind) return false;
  if (st.type && u.type !== st.type) return false;
  if (st.depth !== null && Number(u.depth) !== st.depth) return false;
  if (st.sub && !onSub(u.url)) return false;
  return true;
}

function searched(q, ...values) {
  if (!q) return true;
  const low = q.toLowerCase();
  return values.some((v) => String(v || '').toLowerCase().includes(low));
}

function chipRow(label, items, attr) {
  return K.el(
      'div', {class: 'kf'}, K.el('h3', {}, label),
      K.el(
          'div', {class: 'cpchips', role: 'group', 'aria-label': label},
          items.map(([key, l, n, on, tone]) => K.chip(l, n, on, {[attr]: key}, tone))));
}

function pane(a) {
  const parts = [];
  if (a.checked) {
    const kinds = a.kinds || {};
    const broken = KINDS.filter(([k]) => BROKEN.has(k)).reduce((n, [k]) => n + (kinds[k] || 0), 0);
    parts.push(chipRow(
        'Result',
        [
          ['', 'All', a.total, !st.kind],
          broken ? ['broken', 'Broken', broken, st.kind === 'broken', 'bad'] : null,
          ...KINDS.filter(([k]) => kinds[k]).map(([k, l, t]) => [k, l, kinds[k], st.kind === k, t])
        ].filter(Boolean),
        'data-ex-kind'));
    if (kinds.refused)
      parts.push(K.el(
          'p', {class: 'khelp'},
          'Blocked: the site returned 401, 403, 429 or 999 to an automated request. These URLs usually open in a browser, so they are kept apart from broken ones.'));
  } else {
    parts.push(
        K.el('h3', {}, 'Result'), K.el('p', {}, 'Not Checked'),
        K.el(
            'p', {class: 'khelp'},
            'External URLs were not requested in this crawl, so there is no result to filter by.'));
  }
  const types = a.types || {};
  parts.push(chipRow(
      'Type',
      [
        ['', 'All', a.total, !st.type],
        ...TYPES.filter(([t]) => types[t] && (t !== 'unknown' || a.checked))
            .map(([t]) => [t, typeLabel(t, a.checked), types[t], st.type === t])
      ],
      'data-ex-type'));
  if (a.insecure)
    parts.push(
        K.el('h3', {}, 'Insecure Links'),
        K.el(
            'p', {class: 'khelp'},
            `${
                K.count(
                    a.insecure,
                    'link')} use http:// for a site that redirects to https://. Link to the https:// URL.`));
  return parts;
}

function filterChips() {
  const out = [];
  if (st.depth !== null)
    out.push(K.el(
        'button',
        {type: 'button', class: 'mgc on', 'data-ex-clear': 'depth', title: 'Every crawl depth'},
        `Crawl Depth ${st.depth} ×`));
  if (st.sub)
    out.push(K.el(
        'button',
        {type: 'button', class: 'mgc on', 'data-ex-clear': 'sub', title: 'Every external URL'},
        `On Subdomains of ${site()} ×`));
  out.push(K.el('input', {
    id: 'ex-q',
    type: 'search',
    class: 'kin',
    placeholder: 'Filter',
    'aria-label': 'Filter the rows',
    value: st.q
  }));
  return out;
}

// ---- Tabs ---------------------------------------------------------------------------------

function tile(v, l, info, tone, go, title) {
  return {
    v,
    l,
    info,
    tone: typeof v === 'number' ? tone : 'knc',
    to: go === undefined ? undefined : go,
    title
  };
}

function summary(a) {
  const kinds = a.kinds || {};
  const types = a.types || {};
  const broken = [...BROKEN].reduce((n, k) => n + (kinds[k] || 0), 0);
  const checked = !!a.checked;
  const nc = 'Not Checked';
  const tiles = [
    checked ? tile(broken, 'Broken URLs', 'txBroken', broken ? 'bad' : null, 'urls|broken') :
              tile(nc, 'Broken URLs', 'txBroken'),
    tile(
        a.total, 'External URLs', 'txUrls', null, 'urls|',
        `${K.count(a.link_total || 0, 'link')} from ${
            K.count(a.pages_linking || 0, 'linking HTML page')}`),
    tile((a.domains || []).length, 'External Domains', 'txDomains', null, 'domains|'),
    tile(
        a.subdomains || 0, 'URLs on Subdomains', 'txSub', null,
        a.subdomains ? 'urls|sub' : undefined, `URLs on subdomains of ${site()}`),
    checked ? tile(types.html || 0, 'External HTML Pages', 'txHtml', null, 'urls|type:html') :
              tile(nc, 'External HTML Pages', 'txHtml'),
    checked ? tile(
                  types.download || 0, 'Download URLs', 'txDownload', null, 'urls|type:download',
                  'PDF, archives, media') :
              tile(nc, 'Download URLs', 'txDownload'),
  ];
  const x = window.ZeltoExtras;
  const strip = x && x.tiles ? x.tiles(tiles, 'data-ex-tile') : K.strip(tiles);
  const present = KINDS.filter(([k]) => kinds[k]);
  const depthRows =
      Object.entries(a.depth || {})
          .map(([d, counts]) => Object.assign({d: Number(d)}, counts))
          .sort((p, q) => p.d - q.d)
          .map((r) => Object.assign(r, {total: present.reduce((n, [k]) => n + (r[k] || 0), 0)}));
  const open = (r, k) => {
    const n = k === 'total' ? r.total : r[k] || 0;
    if (!n) return '';
    return K.el(
        'button', {
          type: 'button',
          class: 'klink',
          'data-ex-depth': `${r.d}|${k === 'total' || k === 'unchecked' ? '' : k}`,
          title: 'List these external URLs'
        },
        K.n(n));
  };
  const depthTable = K.table({
    id: 'ex-depth',
    cols: [
      {k: 'd', l: 'Crawl Depth', n: true},
      ...present.map(
          ([k, l, , tip]) =>
              ({k, l, n: true, info: tip, h: (r) => open(r, k), csv: (r) => r[k] || 0})),
      {k: 'total', l: 'External URLs', n: true, h: (r) => open(r, 'total')},
    ],
    rows: depthRows,
    count: ['crawl depth', 'crawl depths'],
    file: `external-by-crawl-depth-${site()}`,
    sort: {k: 'd', dir: 1},
  });
  const worst = (a.urls || [])
                    .filter((u) => BROKEN.has(u.kind))
                    .sort((p, q) => q.pages - p.pages)
                    .slice(0, TOP_BROKEN);
  return [
    strip,
    K.el(
        'section', {class: 'cbox pcard'},
        K.el('h3', {}, 'Result by Crawl Depth of Linking HTML Page'), depthTable),
    worst.length ? K.el(
                       'section', {class: 'cbox pcard'},
                       K.el('h3', {}, 'Broken URLs on the Most HTML Pages'), K.table({
                         id: 'ex-worst',
                         cols: [
                           {k: 'url', l: 'External URL', w: 380, h: (u) => urlCell(u)},
                           {k: 'kind', l: 'Result', h: (u) => resultTag(u)},
                           {k: 'pages', l: 'Linking HTML Pages', n: true},
                         ],
                         rows: worst,
                         sort: {k: 'pages', dir: -1},
                       })) :
                   null,
  ];
}

function urlCell(u) {
  return K.el('a', {href: '#', class: 'kurl', 'data-ex-url': u.url, title: u.url}, bare(u.url));
}
function resultTag(u) {
  const k = kindOf(u.kind);
  const code = u.final_status || u.status;
  return K.el(
      'span', {class: ['ktag', k.t], title: u.error || null}, k.l,
      code && u.kind !== 'success' ? ` ${code}` : '');
}
function rels(u) {
  return ['nofollow', 'sponsored', 'ugc'].filter((r) => Number(u[r]) > 0).join(' ');
}
function statusCell(u) {
  if (!u.status) return K.el('span', {class: 'knone'}, 'Not Checked');
  const moved = u.final_status && u.final_status !== u.status;
  return K.el(
      'span', {}, K.code(u.status), moved ? [' → ', K.code(u.final_status)] : null,
      moved && u.final_url ? K.el('span', {class: 'ksub'}, bare(u.final_url)) : null);
}

function urlsTab(a) {
  const rows =
      (a.urls || []).filter(urlPasses).filter((u) => searched(st.q, u.url, u.final_url, u.anchor));
  const checked = !!a.checked;
  const cols = [
    {k: 'url', l: 'External URL', w: 340, info: 'txUrls', h: urlCell},
    checked ?
        {k: 'kind', l: 'Result', info: 'txResult', h: resultTag, csv: (u) => kindOf(u.kind).l} :
        null,
    checked ? {k: 'status', l: 'Status Code', h: statusCell, csv: (u) => u.status || ''} : null,
    checked ? {k: 'final_url', l: 'Final URL', hide: true} : null,
    checked ? {k: 'type', l: 'Type', info: 'txType', h: (u) => typeLabel(u.type, true)} : null,
    {
      k: 'pages',
      l: 'Linking HTML Pages',
      n: true,
      info: 'txPages',
      h: (u) => K.el(
          'button', {
            type: 'button',
            class: ['klink', BROKEN.has(u.kind) && 'bad'],
            'data-ex-links': u.url,
            title: 'List the links to this URL'
          },
          K.n(u.pages))
    },
    {k: 'links', l: 'Links', n: true, info: 'txLinks'},
    {k: 'rel', l: 'rel', info: 'txRel', v: rels, h: rels},
    {k: 'depth', l: 'Crawl Depth of Linking HTML Page', n: true, info: 'txDepth'},
  ].filter(Boolean);
  const table = K.table({
    id: 'ex-urls',
    cols: cols.filter((c) => !c.hide),
    rows,
    count: ['External URL', 'External URLs'],
    file: `external-urls-${site()}`,
    sort: {k: 'pages', dir: -1},
    bar: filterChips(),
  });
  // The final URL goes to the CSV only: the export reads the kept columns.
  const t = K.TABLES['ex-urls'];
  if (t) t.o = Object.assign({}, t.o, {cols});
  return table;
}

function domainsTab(a) {
  const rows = (a.domains || []).filter((d) => searched(st.q, d.domain));
  const zeroEmpty = (k, l, tone) => ({
    k,
    l,
    n: true,
    h: (d) =>
        (Number(d[k]) ? (tone ? K.el('span', {class: ['ktag', tone]}, K.n(d[k])) : K.n(d[k])) : ''),
  });
  const cols = [
    {k: 'domain', l: 'Domain', w: 260, info: 'txDomain', h: (d) => K.el('code', {}, d.domain)},
    {k: 'urls', l: 'External URLs', n: true},
    {k: 'links', l: 'Links', n: true},
    {k: 'pages', l: 'Linking HTML Pages', n: true},
    Object.assign(zeroEmpty('broken', 'Broken', 'bad'), {info: 'txDomBroken'}),
    Object.assign(zeroEmpty('refused', 'Blocked', 'warn'), {info: 'txDomBlocked'}),
    Object.assign(zeroEmpty('redirect', 'Redirect', 'warn'), {info: 'txDomRedirect'}),
    zeroEmpty('nofollow', 'nofollow'),
    zeroEmpty('sponsored', 'sponsored'),
    zeroEmpty('ugc', 'ugc'),
  ];
  return K.table({
    id: 'ex-domains',
    cols,
    rows,
    count: ['domain', 'domains'],
    file: `external-domains-${site()}`,
    sort: {k: 'links', dir: -1},
    bar: filterChips(),
    attrs: (d) => ({'data-ex-domain': d.domain, class: 'kclick'}),
  });
}

function linksTab(a) {
  const types = new Map((a.urls || []).map((u) => [u.url, u.type]));
  const urlOk = new Map((a.urls || []).map((u) => [u.url, urlPasses(u)]));
  const rows = (a.links || [])
                   .filter((l) => urlOk.get(l.dst) !== false)
                   .filter((l) => !st.type || types.get(l.dst) === st.type)
                   .filter((l) => searched(st.q, l.dst, l.src, l.anchor));
  const bar = [...filterChips(), K.btn('Export CSV', {id: 'ex-csv', class: 'btn ktcsv'})];
  return K.table({
    id: 'ex-links',
    cols: [
      {k: 'dst', l: 'External URL', w: 320, h: (l) => urlCell({url: l.dst})},
      {
        k: 'anchor',
        l: 'Anchor Text',
        w: 200,
        info: 'txAnchor',
        h: (l) => (l.anchor ? l.anchor : K.el('span', {class: 'knone'}, 'No anchor text'))
      },
      {k: 'rel', l: 'rel', info: 'txRel'},
      {k: 'kind', l: 'Result', h: (l) => K.tag(kindOf(l.kind).l, kindOf(l.kind).t)},
      {k: 'src', l: 'Linking HTML Page', w: 300, info: 'txSrc', h: (l) => K.urlCell(l.src)},
    ],
    rows,
    count: ['link', 'links'],
    sort: {k: 'dst', dir: 1},
    bar,
  });
}

// Appends the not-checked sentence to the title of the kit's crawl-state
// banner, where the tool shows one.
function notCheckedInLine(studio) {
  const title = studio.querySelector('.kcrawlline .kbanner-t > b');
  if (!title) return;
  title.after(K.el(
      'span', {class: 'ex-notchecked'},
      ' External URLs not checked: turn on Check External Links in Settings › Crawl before you re-crawl.'));
}

function notCheckedBanner() {
  return K.banner(
      'warn', 'External URLs not checked in this crawl.',
      'Turn on Check External Links in Settings › Crawl, then re-crawl.', [
        K.btn('Crawl Settings…', {id: 'ex-settings'}),
        K.btn(`Re-Crawl ${site()}…`, {id: 'ex-recrawl'}),
      ]);
}

function result() {
  if (st.error)
    return K.error(
        'External Links Failed',
        `${K.clause(st.error)}. Try again; if it fails again, re-crawl this property.`,
        K.btn('Run Again', {id: 'ex-again'}));
  if (st.busy || !st.answer)
    return K.busy('Reading the links to other sites stored in this crawl. No request is sent.');
  const a = st.answer;
  if (!a.total)
    return K.empty(
        'No External Links', 'The HTML pages of this crawl do not link to any other site.');
  const x = window.ZeltoExtras;
  const items = [
    ['summary', 'Summary'], ['urls', 'URLs', a.total],
    ['domains', 'Top Domains', (a.domains || []).length],
    ['links', 'External Outlinks', a.link_total || 0]
  ];
  const tabs =
      x && x.segN ? x.segN(items, st.tab, 'data-ex-tab') : K.seg(items, st.tab, 'data-ex-tab');
  const body = st.tab === 'urls' ? urlsTab(a) :
      st.tab === 'domains'       ? domainsTab(a) :
      st.tab === 'links'         ? linksTab(a) :
                                   summary(a);
  // The kit's crawl-state banner, when it shows, carries the sentence instead.
  return [a.checked || K.crawlLine() ? null : notCheckedBanner(), tabs, body];
}

function draw(into) {
  const studio = into || window.document.getElementById('studio');
  if (!studio) return;
  if (st.run !== App.run && !st.busy) load();
  const a = st.answer;
  const cross = K.el(
      'p', {class: 'khelp'},
      'The checks of every link, internal and external, are in the Internal & External Links category. ',
      K.btn('Internal & External Links Checks ›', {id: 'ex-cat', class: 'btn small'}));
  const view = K.tool(
      'External Links', 'URLs on other sites linked from the HTML pages of this crawl.', 'wpane',
      a && a.total && !st.error ? pane(a) : null, result(), cross);
  K.fill(studio, K.el('div', {class: 'ov exview', 'data-screen': 'external'}, view));
  if (a && a.total && !a.checked) notCheckedInLine(studio);
  wire(studio);
}

// The page detail of an external URL, from what the check found.
function inspectExternal(url) {
  const u = ((st.answer && st.answer.urls) || []).find((x) => x.url === url) || {url};
  const moved = u.final_url && u.final_url !== url;
  K.inspect(url, {
    url,
    status: u.final_status || u.status || null,
    content_type: typeLabel(u.type || 'unknown', st.answer && st.answer.checked),
    redirect_to: moved ? u.final_url : ''
  });
}

function wire(studio) {
  K.wireTable(studio, redraw);
  K.wireUrls(studio);
  K.wire(studio);
  const on = (sel, fn) =>
      studio.querySelectorAll(sel).forEach((el) => el.addEventListener('click', (ev) => {
        ev.preventDefault();
        fn(el, ev);
      }));
  on('[data-ex-tab]', (el) => {
    st.tab = el.getAttribute('data-ex-tab');
    st.q = '';
    if (st.tab === 'summary') Object.assign(st, {depth: null, sub: false});
    redraw();
  });
  const toUrls = () => {
    if (st.tab === 'summary' || st.tab === 'domains') st.tab = 'urls';
  };
  on('[data-ex-kind]', (el) => {
    st.kind = el.getAttribute('data-ex-kind');
    toUrls();
    redraw();
  });
  on('[data-ex-type]', (el) => {
    st.type = el.getAttribute('data-ex-type');
    toUrls();
    redraw();
  });
  on('[data-ex-tile]', (el) => {
    const [tab, what] = el.getAttribute('data-ex-tile').split('|');
    clearFilters();
    st.tab = tab;
    if (what === 'broken') st.kind = 'broken';
    if (what === 'sub') st.sub = true;
    if (what.startsWith('type:')) st.type = what.slice(5);
    redraw();
  });
  on('[data-ex-depth]', (el) => {
    const [d, k] = el.getAttribute('data-ex-depth').split('|');
    clearFilters();
    Object.assign(st, {tab: 'urls', depth: Number(d), kind: k});
    redraw();
  });
  on('[data-ex-clear]', (el) => {
    if (el.getAttribute('data-ex-clear') === 'depth')
      st.depth = null;
    else
      st.sub = false;
    redraw();
  });
  on('[data-ex-links]', (el) => {
    Object.assign(st, {tab: 'links', q: el.getAttribute('data-ex-links')});
    redraw();
  });
  on('[data-ex-domain]', (el) => {
    Object.assign(st, {tab: 'urls', q: el.getAttribute('data-ex-domain')});
    redraw();
  });
  on('[data-ex-url]', (el) => inspectExternal(el.getAttribute('data-ex-url')));
  on('#ex-again', () => {
    st.run = null;
    redraw();
  });
  on('#ex-csv', exportLinks);
  on('#ex-cat', () => window.ZeltoShell && window.ZeltoShell.go('links'));
  on('#ex-settings', () => {
    const S = window.ZeltoSettings;
    if (S && typeof S.open === 'function') S.open('Crawl');
  });
  on('#ex-recrawl', () => K.callGlobal('newCrawl', site()));
  K.wireFilter('ex-q', (v) => (st.q = v), redraw);
}

window.ZeltoExternalLinks = {
  draw,
  onSub,
  state: () => st
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('external', draw);
})();
