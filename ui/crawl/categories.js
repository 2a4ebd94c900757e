// categories.js: the fifteen check categories of a crawl (plus Other and
// Server Log), which category a check belongs to, the counts per category,
// what a check that could not run needs and the action that would let it
// run, and the page facts the category screens read from the stored HTML
// ("pagefacts get <run>", asked once per crawl). Published through
// `ZeltoShell`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
// Held by category-actions.js, reached when called.
const needGo = K.later('ZeltoShell', 'needGo');

// [key, label, check groups, page-list columns]
const TOPICS = [
  [
    'indexability', 'Indexability', ['indexation', 'amp', 'rendering', 'fetches', 'history'],
    ['url', 'cat_flags', 'status', 'indexability', 'indexability_status', 'canonical', 'robots']
  ],
  [
    'redirects', 'Redirects', ['redirects'],
    ['url', 'cat_flags', 'status', 'redirect_to', 'depth', 'inlinks']
  ],
  [
    'sitemaps', 'Sitemaps', ['sitemaps'],
    ['url', 'cat_flags', 'status', 'in_sitemap', 'indexability', 'depth']
  ],
  [
    'hreflang', 'International', ['hreflang'],
    ['url', 'cat_flags', 'status', 'hl_langs', 'hl_targets', 'indexability']
  ],
  [
    'local', 'Local SEO', ['local'],
    ['url', 'cat_flags', 'status', 'lb_type', 'lb_name', 'lb_phone', 'indexability']
  ],
  [
    'links', 'Internal & External Links', ['links', 'external'],
    [
      'url', 'cat_flags', 'status', 'depth', 'inlinks', 'unique_inlinks', 'inlinks_body',
      'inlinks_nav', 'outlinks', 'external_outlinks', 'link_score'
    ]
  ],
  [
    'content', 'Content', ['page_basics', 'reading', 'duplicates', 'language', 'markup_outline'],
    ['url', 'cat_flags', 'title', 'title_len', 'description', 'description_len', 'h1', 'h1_len']
  ],
  ['images', 'Images', ['images'], ['url', 'status', 'size', 'im_pages', 'im_alt']],
  [
    'accessibility', 'Accessibility', ['accessibility', 'browser'],
    ['url', 'cat_flags', 'status', 'title']
  ],
  [
    'performance', 'Performance', ['performance', 'lighthouse'],
    ['url', 'cat_flags', 'status', 'size', 'ms']
  ],
  ['security', 'Security', ['security'], ['url', 'cat_flags', 'status', 'sec_headers']],
  [
    'structured', 'Structured Data', ['schema_markup', 'validators'],
    ['url', 'cat_flags', 'status', 'sd_types', 'title']
  ],
  ['ai', 'AI Search', ['answer_engines', 'emerging'], ['url', 'cat_flags', 'status', 'title']],
  [
    'gsc', 'Search Traffic', [],
    [
      'url', 'cat_flags', 'status', 'clicks', 'impressions', 'ctr', 'g_pos', 'g_query', 'g_queries',
      'ga_sessions', 'ga_engrate', 'ga_keyev', 'ga_ai', 'g_verdict', 'g_canonical', 'g_lastcrawl',
      'indexability'
    ]
  ],
  [
    'ux', 'Visitor Behavior', ['clarity'],
    [
      'url', 'cat_flags', 'status', 'cl_sessions', 'cl_friction', 'cl_scroll', 'cl_engage',
      'cl_cited', 'cl_aibot', 'indexability'
    ]
  ],
];
const EXTRA = [['other', 'Other'], ['log', 'Server Log']];

// What each category's screen is about, under its name.
const PURPOSE = {
  indexability:
      'Whether each HTML page can be indexed: status code, noindex, canonical, robots.txt.',
  redirects: 'Where redirects go, how many hops they take, and the links that point at them.',
  sitemaps:
      'What the XML Sitemaps list against what the crawl found: missing pages, pages that should not be there.',
  hreflang:
      'Language and region versions of each page: hreflang, html lang, canonicals across languages, and the countries their search clicks come from.',
  local:
      'Location pages and their LocalBusiness markup, and how each location ranks on Google Maps and matches its Google Business Profile.',
  links:
      'Internal and external links: broken links, links to redirects, anchors, and pages few links reach. Every link to other sites, with its answer, is in the External Links tool.',
  content:
      'Titles, descriptions, headings and the main text of each page: missing, too long, duplicated.',
  images: 'Images the pages use: broken, oversized, without alt text or dimensions.',
  accessibility: 'What keeps people using assistive technology from using each page.',
  performance:
      'Page speed: response time, page weight, Core Web Vitals and what slows the first paint.',
  security: 'HTTPS, mixed content and the security headers each page sends.',
  structured: 'Schema markup on each page: valid, with warnings, or with errors.',
  ai: 'What AI crawlers may fetch, what they are served, and how AI answers cite the site. The visits and citations AI assistants send are on the AI Visibility screen.',
  gsc:
      'Checks that use Search Console and Analytics data: the URLs whose clicks, impressions, indexing or visits need a look. The data itself, month by month, is on the Search Console and Analytics screens.',
  ux: 'What real visitors and AI systems do on each page, from Microsoft Clarity: visits, friction, scroll depth, AI citations and AI bot requests.',
  log: "Requests from search engines and AI crawlers, from the site's server log.",
};
// The links of a category's head: [section, label].
const HEAD_LINKS = {
  links: [['external', 'External Links Tool ›']],
  ai: [['aivisibility', 'AI Visibility Report ›']],
  gsc: [['searchconsole', 'Search Console Report ›'], ['analytics', 'Analytics Report ›']],
};
// Heads that carry an info tip.
const HEAD_INFO = {
  gsc: 'catGsc',
  ux: 'catUx'
};

// A library category name to its key.
const BY_CATEGORY = {
  Indexability: 'indexability',
  Links: 'links',
  Content: 'content',
  Images: 'images',
  International: 'hreflang',
  Hreflang: 'hreflang',
  'Local SEO': 'local',
  Sitemaps: 'sitemaps',
  Redirects: 'redirects',
  'Structured Data': 'structured',
  Accessibility: 'accessibility',
  Performance: 'performance',
  Security: 'security',
  'AI Search': 'ai',
  'Search Traffic': 'gsc',
  'Search Console': 'gsc',
  'Log Files': 'log',
  'Visitor Behavior': 'ux',
  'Visitor Experience': 'ux',
};
// A check id's family prefix to its key.
const BY_PREFIX = {
  ON: 'content',
  DU: 'content',
  RD: 'content',
  HT: 'content',
  CO: 'content',
  IM: 'images',
  IN: 'indexability',
  AM: 'indexability',
  ME: 'indexability',
  RO: 'indexability',
  RE: 'redirects',
  SM: 'sitemaps',
  XM: 'sitemaps',
  HL: 'hreflang',
  HR: 'hreflang',
  LO: 'local',
  LI: 'links',
  EX: 'links',
  AC: 'accessibility',
  PE: 'performance',
  LH: 'performance',
  SE: 'security',
  SD: 'structured',
  RI: 'structured',
  AI: 'ai',
  TE: 'ai',
  OR: 'gsc',
  LG: 'log',
  UX: 'ux',
};
const ID_FORM = /^([A-Z][A-Z0-9])-\d{3}/;

// Needs whose reason is the engine's own words (a read that failed says
// why), shown as they stand on the check's page.
const OWN_WORDS = new Set(['other', 'crux', 'column']);

// [button, explanation]
const ACT = {
  connect: ['Connect…', 'The check runs on the next crawl.'],
  'recheck-google': [
    'Run These Checks',
    'Connected now: Zelto reads Google Search Console and Google Analytics 4 for this crawl, then runs the checks again.'
  ],
  'recheck-bing': [
    'Run These Checks',
    'Connected now: Zelto reads Bing Webmaster Tools for this crawl, then runs the checks again.'
  ],
  'recheck-entities': ['Run These Checks', 'Connected now: the checks run again on this crawl.'],
  'recheck-indexnow': ['Run These Checks', 'Connected now: the checks run again on this crawl.'],
  'recheck-dataforseo': [
    'Read DataForSEO…',
    'Connected now: Zelto reads DataForSEO for this crawl, within the cap you set, then runs the checks again.'
  ],
  render: ['Re-Crawl With JavaScript Rendering…', ''],
  renderleft: [
    'Re-Crawl With JavaScript Rendering…',
    'Rendering was on for this crawl, but it ended before its first page: a new crawl renders the pages.'
  ],
  lighthouse: ['Configure…', 'Enable Lighthouse in Settings, Crawl. It runs on the next crawl.'],
  lhstopped: [
    'Resume',
    'Lighthouse was asked for this crawl, but the crawl was stopped before it: Resume runs it, then the checks again.'
  ],
  external:
      ['Configure…', 'Enable external link checks in Settings, Crawl. They run on the next crawl.'],
  probes: ['Configure…', 'Enable extra requests in Settings, Crawl. They run on the next crawl.'],
  botview: [
    'Run AI Bot Test',
    'Zelto asks for a sample of pages as the AI crawlers do, then runs the checks again on this crawl.'
  ],
  offhost: [
    '',
    'The crawl fetches only what is on this host, so resources elsewhere have no response to read.'
  ],
  full: ['New Crawl…', 'This crawl covered part of the site: a sample, a folder or a list.'],
  stopped: ['Re-Crawl…', 'This crawl was stopped before it fetched every URL.'],
  compare: ['Re-Crawl…', 'It compares this crawl with a previous crawl, when both ran to the end.'],
  bingai: [
    'Add the Export…',
    "Download the AI Performance report in Bing Webmaster Tools and add it under Connections, Import Instead of Connecting; the checks then run on it."
  ],
  log: ['Add a server log…', 'A server log shows verified Googlebot and AI crawler requests.'],
  ai: [
    'Run AI review',
    'A local AI model reads HTML pages for the checks that need judgment. It needs the local model server Ollama ' +
        '(http://127.0.0.1:11434), runs locally, and its flags stay apart from Must fix and Review.'
  ],
  sitemaps: ['', 'No XML Sitemap was found on this site.'],
  other: ['', ''],
};

function needsEntry(id) {
  const map = window.ZELTO_NEEDS;
  return map && map[id] ? map[id] : null;
}

// The category key of a check record ({check_id, group?, category?}).
function topicOf(check) {
  const id = String((check && check.check_id) || '');
  const entry = needsEntry(id);
  const category = (check && check.category) || (entry && entry[2]) || '';
  const group = (check && check.group) || (entry && entry[0]) || '';
  if (BY_CATEGORY[category]) return BY_CATEGORY[category];
  if (group === 'logs') return 'log';
  const byGroup = TOPICS.find((t) => t[2].includes(group));
  if (byGroup) return byGroup[0];
  const m = ID_FORM.exec(id);
  if (m && BY_PREFIX[m[1]]) return BY_PREFIX[m[1]];
  return 'other';
}

// The state group of a check of the crawl's checks list.
function hgroup(c) {
  if (c.count > 0) return c.type === 'Fix' ? 'fix' : 'rev';
  if (c.aiCount > 0) return 'ai';
  if (c.state === 'cant') return c.why === 'render' ? 'render' : 'cant';
  if (c.state === 'na' || c.state === 'not_applicable') return 'na';
  return 'none';
}

function topicStats(list) {
  const checks = list || App.issues || [];
  const stats = {};
  for (const key of [...TOPICS.map((t) => t[0]), 'other', 'log'])
    stats[key] = {fix: 0, rev: 0, ran: 0, all: 0, cant: 0, na: 0};
  for (const c of checks) {
    const g = hgroup(c);
    if (g === 'ai') continue;
    const s = stats[topicOf(c)];
    s.all++;
    if (g === 'fix') s.fix++;
    if (g === 'rev') s.rev++;
    if (g === 'cant' || g === 'render')
      s.cant++;
    else if (g === 'na')
      s.na++;
    else
      s.ran++;
  }
  return stats;
}

// The need of a check that could not run: {kind, label, family}, or null.
function needOf(c) {
  const needs = window.ZeltoNeeds;
  if (!needs || !c) return null;
  const g = hgroup(c);
  if (g !== 'cant' && g !== 'render') return null;
  return needs.of(g === 'render' ? 'render' : c.needs || c.why || '');
}

function actKey(need) {
  if (!need) return 'other';
  if (need.family === 'connect') {
    const needs = window.ZeltoNeeds;
    return needs && needs.connected(need.kind) ? `recheck-${need.kind}` : 'connect';
  }
  return need.kind;
}

// An empty cell of a catalogue column: its sentence, the row's own where the
// column words it by row.
function emptyOf(col, spec, row) {
  const text = (col && col.eOf && col.eOf(row)) || spec[2];
  return text ? K.none(text) : null;
}

// A cell of a copy of a page showing its bare address's figure, marked as
// All URLs marks it.
function borrowed(shown, row, key) { return K.borrowedCell(shown, K.borrowedFrom(row, key)); }

// Whether the open crawl read the need's source, and the check's own
// words say what it lacks besides.
function readWords(need, stated, checkId) {
  const needs = window.ZeltoNeeds;
  return !!(needs && needs.readWithOwnWords && needs.readWithOwnWords(need.kind, stated, checkId));
}

// The action of a need whose check states its reason: none to connect a
// source the crawl read already; the others' as they stand.
function actKeyRead(need, stated, checkId) {
  if (need && need.family === 'connect' && readWords(need, stated, checkId)) return 'none';
  return actKey(need);
}

// The action button of a need's key, or null for a key without one.
function actButton(key, small) {
  const act = ACT[key];
  if (!act || !act[0]) return null;
  return K.btn(act[0], {'data-need': key}, !small);
}

// ---- Page facts
// ----------------------------------------------------------------------------------

const EMPTY_FACTS = () => ({hreflang: {}, schema: {}, images: {}, local: {}});
const facts = {
  run: null,
  value: null,
  asking: null
};

// The page facts of the open crawl, or null while they are being read;
// `onReady` runs when they arrive for the crawl still open.
function pageFacts(run, onReady) {
  if (facts.run === run && facts.value) return facts.value;
  if (facts.run === run && facts.asking) return null;
  facts.run = run;
  facts.value = null;
  facts.asking =
      window.engine.store('pagefacts', 'get', run)
          .then((answer) => Object.assign(EMPTY_FACTS(), answer || {}), () => EMPTY_FACTS())
          .then((value) => {
            if (facts.run !== run) return;
            facts.value = value;
            facts.asking = null;
            if (typeof onReady === 'function') onReady(value);
          });
  return null;
}

// The page-fact columns of one page row.
function enrich(row, f) {
  const out = Object.assign({}, row);
  const pairs = (f.hreflang || {})[row.url] || [];
  if (pairs.length) {
    out.hl_langs = [...new Set(pairs.map((p) => p[0]))].join(', ');
    out.hl_targets = pairs.length;
    out.hl_tip = pairs.map((p) => `${p[0]}: ${p[1]}`).join('\n');
  }
  const types = (f.schema || {})[row.url] || [];
  if (types.length) out.sd_types = types.join(', ');
  const local = ((f.local || {})[row.url] || [])[0];
  if (local) Object.assign(out, {lb_type: local.type, lb_name: local.name, lb_phone: local.phone});
  const image = (f.images || {})[row.url];
  if (image) Object.assign(out, {im_alt: image.alt, im_pages: image.pages});
  return out;
}

// ---- The category screen
// -------------------------------------------------------------------------

// Column labels of the category page lists: [label, numeric, empty text].
const COLUMNS = {
  url: ['URL'],
  cat_flags: ['Flags', true],
  status: ['Status Code', true],
  indexability: ['Indexability'],
  indexability_status: ['Indexability Status'],
  canonical: ['Canonical'],
  robots: ['Meta Robots'],
  redirect_to: ['Redirects To'],
  depth: ['Crawl Depth', true],
  inlinks: ['Internal Inlinks', true],
  unique_inlinks: ['Unique Inlinks', true],
  inlinks_body: ['Body Inlinks', true],
  inlinks_nav: ['Menu and Footer Inlinks', true],
  outlinks: ['Outlinks', true],
  external_outlinks: ['External Outlinks', true],
  in_sitemap: ['In Sitemap'],
  hl_langs: ['Hreflang Languages', false, 'No hreflang on this URL'],
  hl_targets: ['Hreflang Targets', true, 'No hreflang on this URL'],
  lb_type: ['LocalBusiness Type'],
  lb_name: ['Business Name'],
  lb_phone: ['Phone'],
  title: ['Title'],
  title_len: ['Title Length', true],
  description: ['Meta Description'],
  description_len: ['Description Length', true],
  h1: ['H1'],
  h1_len: ['H1 Length', true],
  size: ['Size', true],
  ms: ['Response Time', true],
  sec_headers: ['Security Headers'],
  sd_types: ['Schema Types', false, 'No structured data on this URL'],
  im_pages:
      ['Inlinks', true, 'Not used by an HTML page of this crawl', 'HTML pages that use this image'],
  im_alt: ['Alt Text'],
};
// Screens whose rows need the page facts, with what the waiting state reads.
const FACT_SCREENS = {
  images: 'images and alt text',
  hreflang: 'hreflang annotations',
  local: 'LocalBusiness markup',
  structured: 'schema types',
};
const GROUP_ORDER = [
  ['fix', 'Must Fix'],
  ['rev', 'Review'],
  ['ai', 'AI Review, Unverified'],
  ['none', 'Passed'],
  ['na', 'Not Applicable'],
  ['cant', 'Not Run'],
];

function topicRow(key) { return TOPICS.find((t) => t[0] === key) || null; }

function isHtml200(p) {
  return Number(p.status) === 200 && /^text\/html/i.test(String(p.content_type || ''));
}

function categoryFlags(key) {
  const out = {};
  for (const f of (App.data && App.data.findings) || []) {
    if (topicOf({check_id: f.check_id}) !== key) continue;
    out[f.url] = (out[f.url] || 0) + 1;
  }
  return out;
}

function pageRows(key, f) {
  const pages = (App.data && App.data.pages) || [];
  const flags = categoryFlags(key);
  if (key === 'images') {
    const images = pages.filter(
        (p) => /^image\//i.test(String(p.content_type || '')) || (f.images || {})[p.url]);
    return images.map((p) => enrich(p, f))
        .sort(
            (a, b) => (Number(b.im_pages) || 0) - (Number(a.im_pages) || 0) ||
                String(a.url).localeCompare(String(b.url)));
  }
  const base = key === 'redirects' ? pages.filter((p) => /^3/.test(String(p.status))) :
                                     pages.filter(isHtml200);
  return base.map((p) => Object.assign(enrich(p, f), {cat_flags: flags[p.url] || 0}))
      .sort((a, b) => b.cat_flags - a.cat_flags);
}

// The check list at the left: its own module draws it.
// The AI reader's checks that did not run stay out of the counted checks
// and their figures; the list names them under Not Run, and its summary
// counts apart those the AI review would run.
function checkList(key) {
  const checks = (App.issues || []).filter((c) => topicOf(c) === key);
  const waiting = (App.aiWaiting || []).filter((c) => topicOf(c) === key);
  const review = waiting.filter((c) => window.ZeltoApp.waitsForReview(c)).length;
  const stats = Object.assign({}, topicStats()[key], {aiWaiting: waiting.length, aiReview: review});
  const listed = checks.concat(waiting);
  return window.ZeltoCheckList.draw(key, listed, stats, notRunBox(listed), false);
}

// A page table of a category screen: the category's pages, or an open
// check's flagged URLs (`o`: id, keys, labels, all, file).
function pageTable(key, rows, o) {
  const opts = o || {};
  const id = opts.id || `${key}:pages:url`;
  const grid = window.ZeltoGrid;
  const labels = opts.labels || {};
  const own = {};
  const numeric = [];
  for (const [k, c] of Object.entries(COLUMNS)) {
    own[k] = c[0];
    if (c[1]) numeric.push(k);
  }
  Object.assign(own, labels);
  const wanted = opts.keys || topicRow(key)[3];
  // The connected sources' columns come from the page's column catalogue,
  // with its label, empty cell's text and look, as All URLs draws them.
  const catalogue = (grid && grid.COL) || {};
  for (const k of wanted) {
    if (own[k] || !catalogue[k]) continue;
    own[k] = catalogue[k].l;
    if (catalogue[k].n) numeric.push(k);
  }
  const defaults = wanted.filter((k) => own[k]);
  const keys = grid ? grid.keys(id, defaults, rows, 'url', own, numeric) : defaults;
  const cols = keys.filter((k) => own[k]).map((k) => {
    const col = COLUMNS[k] ? null : catalogue[k];
    const spec = COLUMNS[k] || (col ? [col.l, col.n, col.e] : [own[k]]);
    const show = col && col.show ? (r) => col.show(r[k], r) :
        spec[1]                  ? (r) => (typeof r[k] === 'number' ? K.n(r[k]) : r[k]) :
                                   (r) => r[k];
    return {
      k,
      l: own[k],
      n: !!spec[1],
      h: k === 'url'       ? (r) => K.el('span', {title: r.url}, K.short(r.url)) :
          k === 'evidence' ? (r) => window.ZeltoEvidence.link(r.evidence, r.url) :
                             (r) =>
                                 (r[k] === undefined || r[k] === null || r[k] === '' ?
                                      emptyOf(col, spec, r) :
                                      [borrowed(show(r), r, k)]),
      title: k === 'hl_langs' ? (r) => r.hl_tip || '' :
          spec[3]             ? () => spec[3] :
                                undefined,
    };
  });
  const all = opts.all === undefined ? rows.length : opts.all;
  const total = rowsCounted(key, !!opts.id, all);
  const count = rows.length === all ? total : [K.n(rows.length), ' / ', total];
  const bar = grid ? grid.bar({
    id,
    kind: 'url',
    views: opts.views,
    view: opts.view,
    setView: opts.setView,
    q: App.q || '',
    setQ: (q) => {
      App.q = q;
    },
    count,
    file: opts.file,
  }) :
                     '';
  const tabs = window.ZeltoTabs;
  const figuresOf = tabs && tabs.figuresOfCols ? tabs.figuresOfCols(keys) : [];
  return K.table({
    id,
    cols,
    csvCols: figuresOf.length ? [...cols, ...figuresOf] : undefined,
    rows,
    bar,
    none: opts.none || 'No URLs match',
    file: opts.file || (grid ? grid.fileName(id, `${key}-pages`) : `${key}-pages`),
    attrs: (r) =>
        ({'data-url': r.url, class: App.sel && App.sel.key === r.url ? 'sel' : undefined}),
  });
}

// ---- A check's own page
// ---------------------------------------------------------------------------

// [severity label, tag tone] of a check's state group.
const SEVERITY = {
  fix: ['Must Fix', 'bad'],
  rev: ['Review', 'warn'],
  ai: ['AI Review', 'off'],
  none: ['Passed', 'ok'],
  na: ['Not Applicable', 'off'],
  cant: ['Not Run', 'off'],
  render: ['Not Run', 'off'],
};

function capital(text) {
  const t = String(text || '').trim();
  return t ? t[0].toUpperCase() + t.slice(1) : '';
}

// The rule of a check as the category screens draw it.
function ruleOf(c) { return window.ZeltoRuleText.shortRule(c && c.acceptance); }

// A finding's evidence on one line.
function evidenceText(text) { return String(text || '').replace(/\s+/g, ' ').trim(); }

// The distinct URLs a check flags (its aliases' with them), each merged
// with its page row; the evidence is the first finding's, with how many
// more the URL has.
function flaggedRows(id, f) {
  const byUrl = new Map();
  for (const finding of (App.byCheck || {})[id] || []) {
    if (!byUrl.has(finding.url)) byUrl.set(finding.url, []);
    byUrl.get(finding.url).push(finding);
  }
  const pages = App.byUrl || {};
  return [...byUrl].map(([url, list]) => {
    const more = list.length > 1 ? ` (+${K.n(list.length - 1)} more)` : '';
    return Object.assign(
        enrich(pages[url] || {url}, f), {url, evidence: evidenceText(list[0].evidence) + more});
  });
}

function searchRows(rows, q, keys) {
  const text = String(q || '').trim().toLowerCase();
  if (!text) return rows;
  return rows.filter((r) => keys.some((k) => String(r[k] || '').toLowerCase().includes(text)));
}

// A screen's rows counted in its own noun.
function rowsCounted(key, ofCheck, n) {
  if (key === 'redirects') return K.count(n, 'redirect', 'redirects');
  if (key === 'images') return K.count(n, 'image', 'images');
  if (ofCheck) return K.count(n, 'URL', 'URLs');
  return K.count(n, 'HTML Page', 'HTML Pages');
}

// The "Not Run on This Crawl" box: one line per need kind, most checks first.
function notRunBox(checks) {
  // A need whose source this crawl read is told in each check's own words.
  const byKind = new Map();
  for (const c of checks) {
    const need = needOf(c);
    if (!need || (window.ZeltoNeeds && window.ZeltoNeeds.notYet(c.needs))) continue;
    const stated = String(c.needs || c.why || '').trim();
    const own = readWords(need, stated, c.check_id);
    // The checks a failed read left are told apart, with that failure.
    const failure = window.ZeltoNeeds.failureOf ? window.ZeltoNeeds.failureOf(c.check_id) : null;
    const key = own ? `${need.kind}\t${stated}` :
        failure ? `${need.kind}\tfailed ${failure.source}` :
                  need.kind;
    if (!byKind.has(key)) byKind.set(key, {need, stated: own ? stated : '', id: c.check_id, n: 0});
    byKind.get(key).n++;
  }
  if (!byKind.size) return null;
  const total = [...byKind.values()].reduce((n, x) => n + x.n, 0);
  const lines = [...byKind.values()].sort((a, b) => b.n - a.n).map(({need, stated, id, n}) => {
    const reason =
        window.ZeltoNeeds ? window.ZeltoNeeds.why(need.kind, false, stated, id) : need.label;
    return K.el(
        'li', {class: 'cneed'}, K.el('span', {}, reason), ' ',
        K.el('span', {class: 'knone'}, K.count(n, 'check')), ' ',
        actButton(actKeyRead(need, stated, id), true));
  });
  return K.el(
      'section', {class: 'cnotrun', 'aria-label': 'Not Run on This Crawl'},
      K.el(
          'h3', {}, 'Not Run on This Crawl ',
          K.el('span', {class: 'knone'}, K.count(total, 'check'))),
      K.el('ul', {}, lines));
}

// The empty state of an open check without flagged URLs.
function checkEmpty(c) {
  const g = hgroup(c);
  if (g === 'cant' || g === 'render') {
    const need = needOf(c);
    const stated = String(c.needs || c.why || '').trim();
    const notYet = window.ZeltoNeeds && window.ZeltoNeeds.notYet(c.needs);
    const own = !notYet && !!need && readWords(need, stated, c.check_id);
    const key = actKeyRead(need, stated, c.check_id);
    const title = notYet ?
        'Not Available Yet' :
        !need || need.kind === 'other' ?
        'Not Run' :
        (window.ZeltoNeeds ? window.ZeltoNeeds.why(need.kind, false, stated, c.check_id) :
                             need.label);
    const text = own                                ? '' :
        notYet || !need || OWN_WORDS.has(need.kind) ? capital(stated) :
                                                      (ACT[key] || ['', ''])[1];
    return K.el(
        'div', {class: 'kstate cempty', role: 'status'}, K.el('h3', {}, title),
        text ? K.el('p', {}, text) : null, notYet ? null : actButton(key));
  }
  if (g === 'na') {
    const why = capital(c.why && c.why !== 'na' ? c.why : c.needs) ||
        'No URLs in this crawl match this check';
    return K.el(
        'div', {class: 'kstate cempty', role: 'status'}, K.el('h3', {}, 'Not Applicable'),
        K.el('p', {}, /[.!?]$/.test(why) ? why : `${why}.`));
  }
  const judged = Number(c.judged) || 0;
  const notCheckable = Number(c.not_checkable) || 0;
  const source = String(c.source || '').replace(/\s*\(.*$/, '').trim();
  const text = `Passed on all ${K.count(judged, 'URL')} checked.` +
      (notCheckable > 0 ? ` Not run on ${K.count(notCheckable, 'URL')}.` : '') +
      (source ? ` Read from: ${source}.` : '');
  return K.el(
      'div', {class: 'kstate cempty', role: 'status'}, K.el('h3', {}, 'No Flags'),
      K.el('p', {}, text));
}

function checkColumns(key, f) {
  if (key === 'images') return ['status', 'title'];
  const facts = new Set(Object.keys(FACT_KEYS));
  return topicRow(key)[3].filter((k) => k !== 'url' && k !== 'cat_flags' && (f || !facts.has(k)));
}
// Page-fact columns: shown only once the page facts are read.
const FACT_KEYS = {
  hl_langs: 1,
  hl_targets: 1,
  sd_types: 1,
  lb_type: 1,
  lb_name: 1,
  lb_phone: 1
};

function checkHead(c) {
  const g = hgroup(c);
  const [label, tone] = SEVERITY[g] || SEVERITY.none;
  const flagged = Number(c.count || c.aiCount) || 0;
  const judged = Number(c.judged) || ((App.data && App.data.pages) || []).filter(isHtml200).length;
  // A check that did not run checked no URL: its tag says so, with no figures.
  const figures = g === 'cant' || g === 'render' ?
      null :
      K.el(
          'span', {title: `${K.n(flagged)} URLs flagged, ${K.n(judged)} URLs checked`},
          K.el('b', {}, `${K.n(flagged)} / ${K.n(judged)}`), ' URLs flagged / checked');
  const switches = window.ZeltoSwitches;
  const sw = switches && !c.guess ? switches.button(c) : null;
  const verify = window.ZeltoVerify && !c.guess ? window.ZeltoVerify.button(c) : null;
  return K.el(
      'div', {class: 'chead'},
      K.el(
          'div', {class: 'chead-t'},
          K.el('h3', {title: c.title || c.check_id}, c.title || c.check_id),
          K.el(
              'button', {
                type: 'button',
                class: 'btn cclose',
                title: 'Close this check',
                'aria-label': 'Close this check',
                'data-close-check': ''
              },
              '×')),
      K.el(
          'p', {class: 'chead-f'}, K.tag(label, tone), ' ', figures, ' ',
          K.checkLink(c.check_id, {text: true}), ' ', verify, ' ', sw));
}

function ruleBox(c) {
  const rule = ruleOf(c);
  const means = String(c.means || '').trim();
  const fix = String(c.fix || '').trim();
  const source = String(c.source || '').trim();
  return K.el(
      'dl', {class: 'crule'},
      c.guess ?
          K.el(
              'p', {},
              K.el('b', {}, 'A local model\'s reading, not verified: not counted in flags.')) :
          null,
      rule ? [K.el('dt', {}, 'Flagged When'), K.el('dd', {}, rule)] : null,
      means ? [K.el('dt', {}, 'What This Usually Means'), K.el('dd', {}, means)] : null,
      K.el('dt', {}, 'What You Could Do'),
      K.el(
          'dd', {}, fix ? K.el('p', {class: 'crule-fix'}, fix) : null,
          K.el('p', {class: 'crule-review'}, K.REVIEW || '')),
      K.el('dt', {}, 'Check ID'),
      K.el(
          'dd', {}, c.check_id,
          source && /^https?:\/\//i.test(source) ?
              [' · ', K.el('a', {href: source, target: '_blank', rel: 'noopener'}, 'Source ↗')] :
              null));
}

// The page side of a screen with a check open: its rule and its flagged URLs with the columns of
// its category `key`; the table is kept under the screen's `section`.
function checkPage(key, c, f, section) {
  const id = `${section || key}:check:url`;
  const rows = flaggedRows(c.check_id, f || EMPTY_FACTS());
  let body;
  if (!rows.length) {
    body = checkEmpty(c);
  } else {
    const grid = window.ZeltoGrid;
    const keys = ['url', 'evidence', ...checkColumns(key, f)];
    const shown = searchRows(rows, App.q, ['url', 'title', 'evidence']);
    const filtered = grid ? grid.apply(id, shown) : shown;
    body = pageTable(key, filtered, {
      id,
      keys,
      all: rows.length,
      file: (window.ZeltoGrid ? window.ZeltoGrid.fileName(id, c.title || c.check_id) : c.check_id),
      labels: {evidence: 'Evidence'},
    });
  }
  const sw = window.ZeltoSwitches;
  const page =
      K.el('div', {class: 'cpage', 'data-open-check': c.check_id}, checkHead(c), ruleBox(c), body);
  if (sw && !c.guess) setTimeout(() => sw.wire(c), 0);
  return page;
}

// The head of a category screen: its name, what it is about, the links to
// the reports and tools beside it, and the crawl's status line.
function categoryHead(key, label) {
  const links =
      (HEAD_LINKS[key] ||
       []).map(([go,
                 text]) => K.el('button', {type: 'button', class: 'klink', 'data-go': go}, text));
  return K.el(
      'div', {class: 'chead-box'},
      K.head(
          label, PURPOSE[key] || null, links.length ? links : null, undefined, undefined,
          HEAD_INFO[key] ? K.info(HEAD_INFO[key], true) : undefined),
      K.crawlLine());
}

// The counts of every check of the crawl, for All Flags' check list.
function allStats() {
  const total = {fix: 0, rev: 0, ran: 0, all: 0, cant: 0, na: 0};
  for (const s of Object.values(topicStats()))
    for (const k of Object.keys(total)) total[k] += s[k];
  return total;
}

// The check of All Flags' own list that is open, or null: the table shows
// while none is, and its other tabs (tickets, alerts, every check) draw
// their own.
function openFlagsCheck() {
  if (App.section !== 'issues' || !App.issue || !App.data) return null;
  if (['tickets', 'alerts', 'issues'].includes(App.tab)) return null;
  if (typeof window.checksRan === 'function' && !window.checksRan(App.data)) return null;
  const checks = App.issues || [];
  const resolved = window.ZeltoAllFlags ? window.ZeltoAllFlags.resolvedChecks() : [];
  return checks.find((c) => c.check_id === App.issue) ||
      resolved.find((c) => c.check_id === App.issue) || null;
}

// All Flags with a check open: every check of the crawl listed at the left
// as a category lists its own, the open check's page at the right.
function drawFlagsCheck(grid) {
  const open = openFlagsCheck();
  if (!open) return false;
  const key = topicOf(open);
  const f = pageFacts(App.run, () => {
    if (App.section === 'issues' && App.issue === open.check_id) window.drawAll();
  });
  const list = window.ZeltoCheckList.draw('issues', App.issues || [], allStats(), null, true);
  K.fill(
      grid, categoryHead('issues', 'All Flags'),
      K.el(
          'div', {class: 'cscreen'}, list,
          K.el('div', {class: 'cpages'}, checkPage(key, open, f, 'issues'))));
  K.wireTable(grid);
  K.wire(grid);
  wireScreen(grid, 'issues');
  return true;
}

// Draws the category screen of the open section into the grid; false when
// the section is not a category.
function drawCategory(grid) {
  if (drawFlagsCheck(grid)) return true;
  const row = topicRow(App.section);
  if (!row || !App.data) return false;
  const key = row[0];
  const head = categoryHead(key, row[1]);
  if (window.ZeltoNotRun.applies()) {
    K.fill(grid, head, window.ZeltoNotRun.state());
    return true;
  }
  const f = pageFacts(App.run, () => {
    if (App.section === key && FACT_SCREENS[key]) window.drawAll();
  });
  const open = App.issue ? listedCheck(App.issue) : null;
  // A topic with views of its own (ZeltoIntl) shows the chosen one; its
  // "pages" view is the page table below, with the view switch.
  const intl = window.ZeltoIntl && window.ZeltoIntl.has(key) ? window.ZeltoIntl : null;
  const own = intl && !(open && topicOf(open) === key) ? intl.view(key) : null;
  const viewOpts =
      intl ? {views: intl.views(key), view: 'pages', setView: (v) => intl.setView(key, v)} : {};
  let pages;
  if (open && topicOf(open) === key) {
    pages = checkPage(key, open, f);
  } else if (own && own !== 'pages' && (f || !FACT_SCREENS[key])) {
    // A view that needs no page facts (AI Bots) draws before they arrive.
    pages = intl.draw(key, f || EMPTY_FACTS());
  } else if (!f && FACT_SCREENS[key]) {
    pages = K.busy(`Reading ${FACT_SCREENS[key]} from the HTML this crawl stored`);
  } else {
    const rows = pageRows(key, f || EMPTY_FACTS());
    const searched = searchRows(
        rows, App.q, key === 'images' ? ['url', 'im_alt'] : ['url', 'title', 'description', 'h1']);
    const grid = window.ZeltoGrid;
    const shown = grid ? grid.apply(`${key}:pages:url`, searched) : searched;
    pages = rows.length ?
        pageTable(
            key, shown,
            Object.assign(
                {all: rows.length, none: key === 'images' ? 'No images match' : 'No URLs match'},
                viewOpts)) :
        K.el(
            'p', {class: 'knone'},
            key === 'redirects'  ? 'No redirects in this crawl' :
                key === 'images' ? 'No images in this crawl' :
                                   'No HTML Pages in this crawl');
  }
  K.fill(
      grid, head,
      K.el('div', {class: 'cscreen'}, checkList(key), K.el('div', {class: 'cpages'}, pages)));
  K.wireTable(grid);
  K.wire(grid);
  wireScreen(grid, key);
  if (own) intl.wire(grid, key, f || {});
  return true;
}

// The check of a category screen's list by its id: a counted one, or one
// of the AI reader's that did not run.
function listedCheck(id) {
  return (App.issues || []).find((c) => c.check_id === id) ||
      (App.aiWaiting || []).find((c) => c.check_id === id) || null;
}

// Check rows open and close the check's page; need buttons act.
function wireScreen(grid, key) {
  // All Flags keeps its filter under the check it opens and closes.
  const keep = key === 'issues' ? {filter: App.filter, flagType: App.flagType} : {};
  const go = (issue) => window.ZeltoShell.go(key, Object.assign({issue}, keep));
  window.ZeltoCheckList.wire(grid, () => window.drawAll());
  grid.querySelectorAll('.ccheck').forEach((li) => {
    li.addEventListener('click', (ev) => {
      if (ev.target.closest('a,button,.kcklink')) return;
      ev.stopPropagation();
      go(App.issue === li.dataset.check ? null : li.dataset.check);
    });
    li.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' || ev.key === ' ') {
        ev.preventDefault();
        li.click();
      }
    });
  });
  const openRow = grid.querySelector('.ccheck.open');
  if (openRow && openRow.scrollIntoView) openRow.scrollIntoView({block: 'nearest'});
  grid.querySelectorAll('[data-close-check]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    go(null);
  }));
  grid.querySelectorAll('[data-need]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    needGo(b.getAttribute('data-need'));
  }));
}

window.drawCategory = drawCategory;

const shell = window.ZeltoShell || (window.ZeltoShell = {});
Object.assign(shell, {
  TOPICS,
  TOPIC_EXTRA: EXTRA,
  topicOf,
  topicStats,
  hgroup,
  needOf,
  actKey,
  actButton,
  ACT,
  PURPOSE,
  pageFacts,
  enrich,
  ruleOf,
  flaggedRows,
});
})();
