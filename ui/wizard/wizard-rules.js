// The rules of the New Crawl wizard that draw nothing: reading a typed start
// address, the pasted URL count, testing a URL against the patterns, what
// blocks a step, the crawl options a finished state hands on, and the
// remembered setup of a site (which never holds a typed secret).
(function() {
'use strict';

const OWN_MAX = 50;
// What a speed above OWN_MAX is told.
const TOO_FAST = 'The highest speed is 50 URL/s';
const SAFE_MAX = 3;
const SPEED_MIN = 0.1;

const LABELS = {
  speed: ['Speed', 'Reduced automatically when the server slows down.'],
  max: [
    'URL Limit',
    'Maximum HTML pages to crawl. The images, CSS and scripts they load are fetched on top.'
  ],
  depth: ['Crawl Depth Limit', 'Maximum crawl depth from the start URL.'],
  maxFolder: ['Max URLs per Folder', 'Per first folder, for example /products/.'],
  maxLen: ['Max URL Length', 'In characters. Longer URLs are not crawled.'],
  maxQuery:
      ['Max Query Parameters', 'URLs with more parameters are not crawled (faceted navigation).'],
  include: ['Include', 'URL patterns to crawl, one regex per line.'],
  exclude: ['Exclude', 'URL patterns to skip, one regex per line.'],
  rewrite: ['URL Rewriting', 'One rule per line: regex => replacement.'],
  test: ['Test a URL', 'Against the Include and Exclude patterns above.'],
  params: ['URL Parameters', 'Query strings (?param=value).'],
  nofollow: ['Follow Internal Nofollow', 'Crawl internal links with rel="nofollow".'],
  lower: ['Lowercase URLs', 'Treat /Page and /page as one URL.'],
  resources: ['Resources', 'Crawled in addition to HTML pages.'],
  order: ['Crawl Order', 'HTML pages first, then the resources they use.'],
  positions: [
    'Follow Links In', 'Links elsewhere are recorded, not followed. Body links are always followed.'
  ],
  sitemaps: ['XML Sitemaps', 'Crawl URLs listed in XML Sitemaps.'],
  robots: ['robots.txt', ''],
  external: [
    'Check External Links', 'Requests each external URL once and reports 4xx, 5xx and no response.'
  ],
  render: ['JavaScript Rendering', 'Rendered after the crawl and compared with the raw HTML.'],
  lighthouse: [
    'Lighthouse', 'Lab speed checks on one HTML page per page group. Requires Chrome and Node.js.'
  ],
  chrome: ['Fetch With Chrome', 'For sites with bot protection. You solve any CAPTCHA yourself.'],
  agent: ['User Agent', 'Sent with every request.'],
  aiReview: ['AI Review', 'Requires Ollama. Results are shown apart from Must Fix and Review.'],
};
const FILES = {
  images: 'Images',
  css: 'CSS',
  js: 'JavaScript',
  pdf: 'PDFs'
};
const POSITIONS = {
  menu: 'Menu',
  footer: 'Footer',
  filters: 'Filters'
};
const ROBOTS = {
  respect: 'Respect',
  ignore: 'Ignore',
  draft: 'Use Draft'
};
const ORDER = {
  pages: 'Pages First',
  depth: 'By Depth'
};
const LEVELS = {
  crawl: 'Crawl Only',
  audit: 'Site Audit',
  full: 'Full Audit'
};
const SCOPES = {
  all: 'Full Site',
  sample: 'Sample per Page Group',
  sections: 'Specific Folders'
};
// The rendering choices as Settings lists them ([key, label] pairs), or as
// it would list them while Settings is missing.
const RENDER_CHOICES = [
  ['off', 'Off'],
  ['g3', '3 HTML Pages per Page Group'],
  ['g5', '5 HTML Pages per Page Group'],
  ['g10', '10 HTML Pages per Page Group'],
  ['all', 'All HTML Pages'],
];
function renderChoices() {
  const menu = window.ZeltoRenderMenu;
  return Array.isArray(menu) && menu.length ? menu : RENDER_CHOICES;
}
const CHROME_RENDERS = 'Fetch With Chrome renders every HTML page.';
// What the crawl job of this engine cannot do yet, by option: the wizard
// offers none of it and says so, and never asks the engine for it. Every
// option of the crawl form is answered now.
const NOT_IN_ENGINE = {};
const CHROME_UA = 'Fetch With Chrome is on: Chrome sends this user agent with every request.';
const BOT_AGENTS = new Set([
  'googlebot', 'googlebot-desktop', 'bingbot', 'bingbot-mobile', 'applebot', 'duckduckbot',
  'yandexbot', 'baiduspider', 'gptbot', 'oai-searchbot', 'chatgpt-user', 'claudebot', 'claude-user',
  'perplexitybot', 'perplexity-user', 'meta-externalagent', 'ccbot'
]);
const STEPS = {
  site: ['kind', 'site', 'scope', 'fetch', 'checks', 'summary'],
  list: ['kind', 'list', 'fetch', 'checks', 'summary'],
  import: ['kind'],
};
const TITLES = {
  kind: 'Crawl Mode',
  site: 'Start URL',
  list: 'URL List',
  scope: 'Scope and Limits',
  fetch: 'Speed and Rendering',
  checks: 'Checks and Data Sources',
  summary: 'Review',
};
const SAMPLE_SITE = 'https://www.example.com/';
const SAMPLE_HOST = 'www.example.com';
const SAMPLE_SITEMAP = 'https://www.example.com/sitemap.xml';

// The site's remembered setup and the defaults of every new crawl live in
// local storage; these are the state keys they keep. Nothing typed into
// the authentication box is among them: those values go to the system
// keyring through the engine and nowhere else.
const SETUP_PREFIX = 'zelto-setup:';
const DEFAULTS_KEY = 'zelto-setup-defaults';
const SETUP_FIELDS = [
  'level',   'scope',    'sections', 'sample', 'sitemaps', 'reader',   'renderHow',
  'speed',   'ownSite',  'agent',    'ua',     'chrome',   'external', 'lighthouse',
  'lhPages', 'aiReview', 'max',      'c',      'subsMode', 'client'
];

function robotsLine(mode) {
  if (mode === 'draft')
    return 'Respects the draft saved in robots.txt tester; checks still use the live file.';
  if (mode === 'ignore')
    return 'Crawls what robots.txt disallows, for a staging site; checks still use the live file.';
  return 'Respects the live file for the crawl\'s user agent.';
}

function orderLine(order) {
  return order === 'depth' ?
      'Pages and resources together, nearest the start URL first.' :
      'HTML pages first, then the resources they use. Once every page is fetched, Stop can skip the rest.';
}

const SITEMAPS_NAMED = 3;

// The help line of Add XML Sitemaps, from the pre-crawl reading: what the
// crawl will read by itself, or why it could not be known.
function sitemapHelp(info) {
  if (!info || info.loading || info.skipped)
    return 'Read besides the ones robots.txt declares. One URL per line.';
  const files = Array.isArray(info.sitemap_files) ? info.sitemap_files : [];
  // The files read are listed under the field.
  if (files.some((f) => Number(f.status) === 200 && !f.error))
    return 'The crawl reads the sitemaps below. Add others, one URL per line.';
  const robots = info.robots || {};
  if (info.error || robots.error || (robots.status && Number(robots.status) !== 200)) {
    const slow = /time/i.test(String(robots.error || info.error || ''));
    return `robots.txt did not answer while Zelto read the site${
        slow ?
            ' (the site answered slowly)' :
            ''}: the crawl reads it again when it starts and follows its Sitemap lines. Add sitemaps here to be sure, one URL per line.`;
  }
  if (files.some((f) => !Number(f.status) && /time/i.test(String(f.error || ''))))
    return 'The sitemaps did not answer in time while Zelto read the site: the crawl reads them again when it starts. Add them here to be sure, one URL per line.';
  const found = Array.isArray(info.sitemaps) ? info.sitemaps : [];
  const declared = Number(info.sitemaps_declared) || 0;
  if (!found.length && !declared)
    return 'robots.txt declares no sitemap, and none is at /sitemap.xml or /sitemap_index.xml. Add yours, one URL per line.';
  if (!declared)
    return 'The crawl reads the sitemaps at their usual address. Add others, one URL per line.';
  const paths = found.slice(0, SITEMAPS_NAMED).map((u) => {
    try {
      return new URL(u).pathname;
    } catch (e) {
      return String(u);
    }
  });
  const named = paths.join(', ') + (found.length > SITEMAPS_NAMED ? '…' : '');
  const said = `robots.txt declares ${plural(declared, 'sitemap', 'sitemaps')}`;
  // An index declared in robots.txt stands for the sitemaps it lists.
  if (!paths.length) return `${said}. Add others, one URL per line.`;
  if (found.length === declared) return `${said}: ${named}. Add others, one URL per line.`;
  return `${said}; the crawl reads ${named}. Add others, one URL per line.`;
}

// The line of a crawl's own settings under Scope and Limits: limits, the
// resources fetched, XML Sitemaps, robots.txt and which URL rules are set,
// as [label, values] pairs.
function scopeParts(st) {
  const c = st.c;
  const limit = (n) => (Number(n) > 0 ? Number(n).toLocaleString('en-US') : 'No limit');
  const fetched = Object.entries(FILES).filter(([k]) => !c.skip.includes(k)).map(([, l]) => l);
  const rules = [[c.include, 'Include'], [c.exclude, 'Exclude'], [c.rewrite, 'URL Rewriting']]
                    .filter(([text]) => String(text || '').trim())
                    .map(([, label]) => label);
  return [
    ['URL Limit', [limit(st.max)]],
    ['Crawl Depth Limit', [limit(c.depth)]],
    ['Resources', fetched.length ? fetched : ['None']],
    ['XML Sitemaps', [st.sitemaps ? 'On' : 'Off']],
    ['robots.txt', [ROBOTS[c.robots]]],
    ['URL Rules', rules.length ? rules : ['None']],
  ];
}

function scopeSummary(st) {
  return scopeParts(st).map(([label, values]) => `${label}: ${values.join(', ')}`).join(' · ');
}

// The same line as texts of their own, each label and value translated.
function scopeNodes(st) {
  return scopeParts(st).flatMap(
      ([label, values],
       i) => [i ? ' · ' : '', label, ': ', ...values.flatMap((v, k) => (k ? [', ', v] : [v]))]);
}

function freshC() {
  return {
    include: '',
    exclude: '',
    depth: 0,
    skip: [],
    order: 'pages',
    nopos: [],
    sitemapsAdd: '',
    params: 'keep',
    nofollow: false,
    rewrite: '',
    lower: false,
    maxLen: 0,
    maxQuery: 0,
    maxFolder: 0,
    robots: 'respect',
    outside: false,
  };
}

function freshState() {
  return {
    kind: 'site',
    level: 'audit',
    host: '',
    start: '',
    info: null,
    subs: null,
    picked: new Set(),
    subsMode: 'main',
    client: '',
    newClient: '',
    scope: 'all',
    sections: '',
    sample: 2,
    sitemaps: true,
    list: '',
    listTitle: null,
    paste: '',
    log: '',
    reader: 'html',
    renderHow: 'g5',
    speed: 3,
    ownSite: false,
    agent: 'zeltobot',
    ua: '',
    chrome: false,
    external: true,
    lighthouse: false,
    lhPages: 0,
    aiReview: false,
    max: 0,
    off: new Set(),
    c: freshC(),
    seeds: '',
    seedsPaste: '',
    seedsTitle: null,
    seedsFirst: null,
    answered: new Set(),
    seen: new Set(),
    allSet: false,
    acc: null,
    acc2: {},
    accOpen: false,
    profile: '',
    dirty: false,
    autoNote: '',
    recalledFrom: false,
    testUrl: '',
    step: 'kind',
  };
}

// ---- The typed start address -------------------------------------------------

const LOCAL_HOST =
    /^(localhost|\[[0-9a-f:.]+\]|\d{1,3}(\.\d{1,3}){3}|[a-z0-9.-]*\.localhost)(:\d+)?$/i;
const NAME_HOST =
    /^([a-z0-9]([a-z0-9-]*[a-z0-9])?\.)*[a-z0-9]([a-z0-9-]*[a-z0-9])?\.[a-z0-9-]{2,}$/;

// The parsed start address, or null when it cannot be crawled.
function parseStart(text) {
  const t = String(text === undefined || text === null ? '' : text).trim();
  if (!t) return null;
  const scheme = /^([a-z][a-z0-9+.-]*):\/\//i.exec(t);
  const rest = scheme ? t.slice(scheme[0].length) : t;
  const hostPart = rest.split(/[/?#]/)[0];
  const local = LOCAL_HOST.test(hostPart);
  const full = scheme ? t : `${local ? 'http' : 'https'}://${t}`;
  let u;
  try {
    u = new URL(full);
  } catch (e) {
    return null;
  }
  if (u.protocol !== 'http:' && u.protocol !== 'https:') return null;
  const hostname = u.hostname.toLowerCase();
  const ok = hostname === 'localhost' || hostname.endsWith('.localhost') ||
      /^\[[0-9a-f:.]+\]$/.test(hostname) || /^\d{1,3}(\.\d{1,3}){3}$/.test(hostname) ||
      NAME_HOST.test(hostname);
  if (!ok) return null;
  const path = u.pathname + u.search;
  const folder = u.pathname.replace(/[^/]*$/, '') || '/';
  return {
    href: u.href,
    hostname,
    port: u.port,
    path,
    folder,
    local,
    exact: !!scheme || !!u.port || local || path !== '/',
    key: hostname.replace(/^www\./, '') + (u.port ? `:${u.port}` : ''),
  };
}

// ---- Pasted URL lists ----------------------------------------------------------

// The first http or https address of each non-empty line, duplicates left out.
function pastedUrls(text, property) {
  const urls = [];
  const seen = new Set();
  let dups = 0;
  const hosts = new Map();
  for (const line of String(text || '').split('\n')) {
    const m = /https?:\/\/[^\s,;"'<>]+/i.exec(line);
    if (!m) continue;
    if (seen.has(m[0])) {
      dups++;
      continue;
    }
    seen.add(m[0]);
    urls.push(m[0]);
    const p = parseStart(m[0]);
    const h = p ? p.key : '';
    hosts.set(h, (hosts.get(h) || 0) + 1);
  }
  const byCount = [...hosts.entries()].sort((a, b) => b[1] - a[1]).map(([h]) => h);
  const prop = String(property || byCount[0] || '').toLowerCase().replace(/^www\./, '');
  const outside = urls.filter((u) => {
                        const p = parseStart(u);
                        return !p || p.key !== prop;
                      })
                      .length;
  return {urls, dups, hosts: byCount, property: prop, outside};
}

function plural(n, one, many) {
  return `${Number(n).toLocaleString('en-US')} ${n === 1 ? one : many}`;
}

function pastedLine(text, property) {
  const p = pastedUrls(text, property);
  let line =
      `${plural(p.urls.length, 'URL', 'URLs')} on ${plural(p.hosts.length, 'host', 'hosts')}`;
  if (p.dups) line += `, ${plural(p.dups, 'duplicate', 'duplicates')}`;
  line += p.outside ? `. ${plural(p.outside, 'URL', 'URLs')} outside ${p.property} left out.` : '.';
  return line;
}

// ---- Patterns ------------------------------------------------------------------

function lines(text) { return String(text || '').split('\n').map((l) => l.trim()).filter(Boolean); }

function regexOf(pattern) {
  try {
    return new RegExp(pattern);
  } catch (e) {
    return null;
  }
}

// ---- Sitemaps of another site, and the rewriting that brings them here ----------

// An added sitemap line the crawl can read: http or https, a host, a path,
// no spaces.
function fullUrl(line) {
  if (/\s/.test(line) || !/^https?:\/\//i.test(line)) return false;
  try {
    const u = new URL(line);
    return !!u.hostname && u.pathname.length > 1;
  } catch (e) {
    return false;
  }
}

// Two hosts are one site when equal without case, or one is "www." plus the other.
function sameSiteH(a, b) {
  const x = String(a || '').toLowerCase();
  const y = String(b || '').toLowerCase();
  return x === y || x === `www.${y}` || y === `www.${x}`;
}

// The host of an address with its port, when it names one: another port of
// a host is another site.
function hostOf(url) {
  try {
    return new URL(url).host.toLowerCase();
  } catch (e) {
    return '';
  }
}

// The rewriting line that moves a host's addresses onto the start URL's site.
function ruleFor(host, start) {
  const p = parseStart(start);
  let origin = '';
  try {
    const u = new URL(p ? p.href : start);
    origin = `${u.protocol}//${u.host}/`;
  } catch (e) {
    origin = '';
  }
  return `^https?://${escapeRegex(host)}/ => ${origin}`;
}

// True when one of the rewriting lines, applied once to an address of host,
// lands on the start URL's site. Lines without "=>" or that fail count for
// nothing.
function moves(host, rules, start) {
  const p = parseStart(start);
  if (!p) return false;
  const probe = `https://${host}/x`;
  return lines(rules).some((line) => {
    const at = line.indexOf('=>');
    if (at < 0) return false;
    const re = regexOf(line.slice(0, at).trim());
    if (!re) return false;
    try {
      return sameSiteH(hostOf(probe.replace(re, line.slice(at + 2).trim())), hostOf(p.href));
    } catch (e) {
      return false;
    }
  });
}

// The hosts of the added sitemaps that are another site and that no rule
// moves onto this one, lower case, each once.
function offHosts(sitemaps, rules, start) {
  const p = parseStart(start);
  if (!p) return [];
  const out = [];
  for (const line of lines(sitemaps)) {
    if (!fullUrl(line)) continue;
    const h = hostOf(line);
    if (!h || sameSiteH(h, hostOf(p.href)) || out.includes(h) || moves(h, rules, start)) continue;
    out.push(h);
  }
  return out;
}

const anotherSite = (host) => `This XML Sitemap lists the pages of ${
    host}, another site: none of them is crawled unless URL Rewriting moves them onto this site.`;

// The status line under Add XML Sitemaps.
function addedLine(text) {
  const all = lines(text);
  const bad = all.find((l) => !fullUrl(l));
  if (bad !== undefined) return {tone: 'warn', text: `Not a full URL: ${bad}`};
  return {tone: '', text: all.length ? plural(all.length, 'sitemap added', 'sitemaps added') : ''};
}

// A URL tested against the Include and Exclude lines: {tone, text}. A
// pattern that is not a valid regular expression matches nothing.
function testUrl(url, include, exclude) {
  for (const p of lines(exclude)) {
    const rx = regexOf(p);
    if (rx && rx.test(url)) return {tone: 'warn', text: `Excluded by ${p}`};
  }
  const inc = lines(include);
  if (inc.length && !inc.some((p) => {
        const rx = regexOf(p);
        return rx && rx.test(url);
      })) {
    return {tone: 'warn', text: 'Matches no Include pattern'};
  }
  return {tone: 'ok', text: 'Crawled'};
}

function escapeRegex(text) { return String(text).replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'); }

// ---- Blocking reasons and field errors -----------------------------------------

function stillReading(s) {
  const p = parseStart(s.start);
  return !!p && !s.recalledFrom && (!s.info || (s.info.loading && !s.info.pick));
}

// The reason the step's Continue is disabled, or ''.
function blocking(s, step) {
  if (step === 'site') {
    const p = parseStart(s.start);
    if (!p) return 'Type a Start URL to continue';
    if (stillReading(s)) return `Reading ${p.key}: Continue is available after its first response`;
    if (s.client === '+' && !String(s.newClient).trim())
      return 'Name the new portfolio, or choose one';
  }
  if (step === 'list') {
    if (!s.list && !pastedUrls(s.paste).urls.length) return 'Choose a file of URLs, or paste URLs';
    if (s.list && s.listTitle === null) return 'Choose whether the first line is a header';
    if (!parseStart(s.host)) return `Type the property, for example ${SAMPLE_HOST}`;
    if (s.client === '+' && !String(s.newClient).trim())
      return 'Name the new portfolio, or choose one';
  }
  if (step === 'scope') {
    const off = s.kind === 'site' ? offHosts(s.c.sitemapsAdd, s.c.rewrite, s.start) : [];
    if (off.length) return anotherSite(off[0]);
    if (s.scope === 'sections' && !String(s.sections).trim()) {
      return 'List at least one folder, for example /blog/';
    }
    if (s.kind === 'site' && lines(s.c.sitemapsAdd).some((l) => !fullUrl(l))) {
      return `Type each sitemap as a full URL, for example ${SAMPLE_SITEMAP}`;
    }
    if (s.seeds && s.seedsTitle === null) return 'Choose whether the seed list has a header';
  }
  if (step === 'fetch') {
    if (Number(s.speed) > OWN_MAX) return TOO_FAST;
    if (Number(s.speed) > SAFE_MAX && !s.ownSite) {
      return 'Confirm the site is yours to crawl above 3 URL/s, or lower the speed';
    }
  }
  return '';
}

// The first error of a step at Continue: {field, text} (field null: the
// footer), or null. Still reading refuses without a message.
function validate(s, step) {
  if (step === 'site') {
    if (!parseStart(s.start)) {
      return {field: 'wz-host', text: `Type a domain or a URL, for example ${SAMPLE_SITE}`};
    }
    if (stillReading(s)) return {field: null, text: ''};
    if (s.client === '+' && !String(s.newClient).trim()) {
      return {field: 'wz-newclient', text: 'Name the new portfolio, or choose one'};
    }
  }
  if (step === 'list') {
    if (!s.list && !pastedUrls(s.paste).urls.length) {
      return {field: 'wz-paste', text: 'Choose a file of URLs, or paste URLs'};
    }
    if (s.list && s.listTitle === null) {
      return {field: null, text: 'Choose whether the first line is a header'};
    }
    if (!parseStart(s.host)) {
      return {field: 'wz-lhost', text: `Type the property, for example ${SAMPLE_HOST}`};
    }
    if (s.client === '+' && !String(s.newClient).trim()) {
      return {field: 'wz-newclient', text: 'Name the new portfolio, or choose one'};
    }
  }
  if (step === 'scope') {
    const off = s.kind === 'site' ? offHosts(s.c.sitemapsAdd, s.c.rewrite, s.start) : [];
    if (off.length) return {field: 'wz-smadd', text: anotherSite(off[0])};
    if (s.scope === 'sections' && !String(s.sections).trim()) {
      return {field: 'wz-sections', text: 'List at least one folder, for example /blog/'};
    }
    const bad = lines(s.c.sitemapsAdd).find((l) => !fullUrl(l));
    if (s.kind === 'site' && bad) {
      return {
        field: 'wz-smadd',
        text: `Type each sitemap as a full URL, for example ${SAMPLE_SITEMAP}`
      };
    }
    if (s.seeds && s.seedsTitle === null) {
      return {field: null, text: 'Choose whether the seed list has a header'};
    }
    for (const [key, field] of [['include', 'wz-include'], ['exclude', 'wz-exclude']]) {
      const wrong = lines(s.c[key]).find((p) => !regexOf(p));
      if (wrong !== undefined) return {field, text: `Invalid regex: ${wrong}`};
    }
    const rule = lines(s.c.rewrite).find((l) => !regexOf(l.split('=>')[0].trim()));
    if (rule !== undefined) return {field: 'wz-rewrite', text: `Invalid regex: ${rule}`};
  }
  if (step === 'fetch') {
    if (Number(s.speed) > OWN_MAX) {
      return {field: 'wz-speed', text: TOO_FAST};
    }
    if (Number(s.speed) > SAFE_MAX && !s.ownSite) {
      return {
        field: 'wz-own',
        text: 'Confirm the site is yours to crawl above 3 URL/s, or lower the speed'
      };
    }
  }
  return null;
}

// A typed speed: a number of at least 0.1 (anything else reads as 0.1).
function speedOf(text) {
  const n = Number(text);
  return Number.isFinite(n) && n >= SPEED_MIN ? n : SPEED_MIN;
}

// ---- What a finished state hands on ---------------------------------------------

function renderOf(s) {
  if (s.chrome || s.level === 'full') return 'all';
  if (s.reader === 'render') return s.renderHow === '100' ? 'g5' : s.renderHow || 'all';
  return 'off';
}

// The start address: the exact typed one, else the analysis's pick, else
// the parsed one.
function startOf(s) {
  const p = parseStart(s.kind === 'list' ? s.host : s.start);
  if (!p) return '';
  if (s.kind === 'site' && !p.exact && s.info && s.info.pick) return s.info.pick;
  return p.href;
}

// The options record the crawl start reads.
function optsOf(s) {
  const site = s.kind === 'site';
  const p = parseStart(site ? s.start : s.host);
  const include = lines(s.c.include);
  if (site && p && p.folder !== '/' && !s.c.outside) {
    include.push(`^https?://[^/]+${escapeRegex(p.folder)}`);
  }
  return {
    fromSitemaps: site && !!s.sitemaps,
    seeds: site ? s.seeds || '' : '',
    onlyList: s.kind === 'list' ? s.list : '',
    listTitle: s.kind === 'list' && s.listTitle === true,
    ua: s.agent === 'custom' ? String(s.ua || '').trim() : '',
    scope: {
      include,
      exclude: lines(s.c.exclude),
      maxDepth: Number(s.c.depth) || 0,
      skip: [...s.c.skip],
      order: s.c.order === 'depth' ? 'depth' : 'pages',
      nopos: [...s.c.nopos],
      sitemaps: site ? lines(s.c.sitemapsAdd).filter((l) => /^https?:\/\//i.test(l)) : [],
      dropParams: s.c.params === 'drop',
      followNofollow: !!s.c.nofollow,
      rewrite: lines(s.c.rewrite).filter((l) => l.includes('=>')),
      lower: !!s.c.lower,
      maxUrlLength: Number(s.c.maxLen) || 0,
      maxQuery: Number(s.c.maxQuery) || 0,
      maxPerFolder: Number(s.c.maxFolder) || 0,
      robotsDraft: site && s.c.robots === 'draft' && !NOT_IN_ENGINE.robotsDraft,
      ignoreRobots: site && s.c.robots === 'ignore',
      ownSite: Number(s.speed) > SAFE_MAX && !!s.ownSite,
    },
    seedsTitle: s.seedsTitle === true,
    log: NOT_IN_ENGINE.log ? '' : s.log || '',
    aiReview: !!s.aiReview,
    skipGroups: [...s.off],
    render: renderOf(s),
    agent: s.agent,
    chrome: !!s.chrome,
    external: !!s.external || s.level === 'full',
    lighthouse: !!s.lighthouse || s.level === 'full',
    lighthousePages: (!!s.lighthouse || s.level === 'full') && Number(s.lhPages) > 0 ?
        Math.floor(Number(s.lhPages)) :
        0,
    dataforseo: NOT_IN_ENGINE.dataforseo ? 0 : Number(s.dfs) || 0,
  };
}

// The crawl request the crawl start takes: the address, speed, limit and
// scope with the options over them.
function requestOf(s) {
  const o = optsOf(s);
  const site = s.kind === 'site';
  const sections = site && s.scope === 'sections' ?
      String(s.sections).split(/[\s,]+/).filter(Boolean).map((f) => {
        let x = f.startsWith('/') ? f : `/${f}`;
        if (!x.endsWith('/')) x += '/';
        return x;
      }) :
      [];
  return Object.assign({}, o, {
    wizard: o,
    url: startOf(s),
    rps: Number(s.speed),
    max: Math.max(0, Math.floor(Number(s.max) || 0)),
    kind: site ? s.scope : 'all',
    sample: site && s.scope === 'sample' ? Math.max(1, Math.floor(Number(s.sample) || 1)) : null,
    sections,
  });
}

// ---- Setup memory ----------------------------------------------------------------

function plain(v) {
  if (v instanceof Set) return [...v];
  if (v && typeof v === 'object' && !Array.isArray(v)) return Object.assign({}, v);
  return v;
}

// The remembered part of a state: its setting fields only.
function setupOf(s) {
  const out = {};
  for (const k of SETUP_FIELDS) out[k] = plain(s[k]);
  out.c = Object.assign(freshC(), s.c);
  out.off = [...s.off];
  return out;
}

// Lays a remembered setup over a state; unknown or mistyped fields are
// left as they were.
function applySetup(s, setup) {
  if (!setup || typeof setup !== 'object') return s;
  const fresh = freshState();
  for (const k of SETUP_FIELDS) {
    if (!(k in setup)) continue;
    if (k === 'c') {
      const c = Object.assign(freshC(), s.c);
      for (const [ck, cv] of Object.entries(setup.c || {})) {
        if (ck in c && typeof cv === typeof c[ck]) c[ck] = Array.isArray(c[ck]) ? [...cv] : cv;
      }
      if (c.robots === 'live') c.robots = 'respect';
      s.c = c;
    } else if (typeof setup[k] === typeof fresh[k]) {
      s[k] = setup[k];
    }
  }
  if (Array.isArray(setup.off)) s.off = new Set(setup.off);
  return s;
}

window.ZeltoWizardRules = {
  OWN_MAX,
  SAFE_MAX,
  LABELS,
  FILES,
  POSITIONS,
  ROBOTS,
  ORDER,
  LEVELS,
  SCOPES,
  CHROME_RENDERS,
  NOT_IN_ENGINE,
  renderChoices,
  CHROME_UA,
  BOT_AGENTS,
  STEPS,
  TITLES,
  SETUP_PREFIX,
  DEFAULTS_KEY,
  SAMPLE_SITE,
  SAMPLE_HOST,
  robotsLine,
  orderLine,
  scopeSummary,
  scopeNodes,
  sitemapHelp,
  fullUrl,
  sameSiteH,
  ruleFor,
  moves,
  offHosts,
  anotherSite,
  addedLine,
  freshC,
  freshState,
  parseStart,
  pastedUrls,
  pastedLine,
  plural,
  lines,
  testUrl,
  blocking,
  validate,
  speedOf,
  renderOf,
  startOf,
  optsOf,
  requestOf,
  setupOf,
  applySetup,
};
})();
