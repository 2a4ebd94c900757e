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
  lighthouse: ['Configure…', 'Enable Lighthouse in Settings, Crawl. It runs on the next crawl.'],
  external:
      ['Configure…', 'Enable external link checks in Settings, Crawl. They run on the next crawl.'],
  probes: ['Configure…', 'Enable extra requests in Settings, Crawl. They run on the next crawl.'],
  offhost: [
    '',
    'The crawl fetches only what is on this host, so resources elsewhere have no response to read.'
  ],
  full: ['New Crawl…', 'This crawl covered part of the site: a sample, a folder or a list.'],
  stopped: ['Re-Crawl…', 'This crawl was stopped before it fetched every URL.'],
  compare: ['Re-Crawl…', 'It compares this crawl with a previous crawl, when both ran to the end.'],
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

// The markup of an action button, or '' for a key without one.
function actButton(key, small) {
  const act = ACT[key];
  if (!act || !act[0]) return '';
  return `<button type="button" class="btn${small ? '' : ' go'}" data-need="${K.esc(key)}">${
      K.esc(act[0])}</button>`;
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
  pageFacts,
  enrich,
});
})();
