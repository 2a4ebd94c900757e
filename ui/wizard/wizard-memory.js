// The New Crawl wizard's memory, which draws nothing: each site's remembered
// setup, the Settings defaults, the options of the site's last crawl, the
// cached property crawl settings of the engine ("crawlsettings"), their
// merge into one effective setup, the saved profiles, and the platform
// profiles the wizard offers. Local storage only ever holds setting fields:
// nothing typed into the authentication box is among them.
(function() {
'use strict';

const SETUP_PREFIX = 'zelto-setup:';
const DEFAULTS_KEY = 'zelto-setup-defaults';
const PROFILES_KEY = 'zelto-profiles';
const DECLINED_PREFIX = 'zelto-platform-no:';
const LAST_PREFIX = 'zelto-crawlopts:';
const PRIME_AFTER_MS = 1200;

// The fields a remembered setup keeps, and the ones that make a site's
// crawl settings its own.
const REMEMBERED = [
  'aiReview',  'client',   'level',      'scope',   'sections', 'sample', 'sitemaps', 'reader',
  'renderHow', 'speed',    'ownSite',    'agent',   'chrome',   'max',    'subsMode', 'c',
  'ua',        'external', 'lighthouse', 'lhPages', 'start',    'comps'
];
const OWN = [
  'reader', 'renderHow', 'speed', 'ownSite', 'agent', 'chrome', 'max', 'c', 'ua', 'external',
  'lighthouse', 'lhPages', 'sitemaps', 'aiReview'
];
const PROFILE_FIELDS = [
  'c', 'agent', 'ua', 'speed', 'max', 'sitemaps', 'reader', 'chrome', 'renderHow', 'external',
  'lighthouse', 'lhPages', 'scope', 'sample', 'sections', 'level'
];
// What every setup starts from before the Settings defaults.
const BASE = {
  speed: 3,
  max: 0,
  sitemaps: true,
  ownSite: false,
  aiReview: false
};
// The last crawl options that resetSetup drops (the scope's in SCOPE_DROPS).
const LAST_DROPS = ['rps', 'max', 'render', 'external', 'lighthouse', 'agent', 'ua', 'chrome'];
const SCOPE_DROPS = ['include', 'exclude', 'maxDepth'];

// Category names of older versions and what they mean now.
const ALIASES = {
  indexability: ['Indexability', 'Redirects', 'Sitemaps', 'International'],
  links: ['Links'],
  content: ['Content', 'Images'],
  accessibility: ['Accessibility'],
  performance: ['Performance'],
  security: ['Security'],
  structured: ['Structured Data'],
  'Structured data': ['Structured Data'],
  ai: ['AI Search'],
  'AI search': ['AI Search'],
  data: ['Search Traffic', 'Log Files'],
  'Log files': ['Log Files'],
  Hreflang: ['International'],
  'Search Console': ['Search Traffic'],
  'Visitor Experience': ['Visitor Behavior'],
};

const LEVEL_SAY = {
  full: 'Full Audit',
  audit: 'Site Audit',
  crawl: 'Crawl Only'
};
const SCOPE_SAY = {
  sample: 'Sample per Page Group',
  sections: 'Specific Folders',
  all: 'Full Site'
};

// The platform profiles: name, what applying does, whether a stricter
// variant leaves out filter and sort URLs too, and the speed cap.
const PLAT = {
  shopify: {
    name: 'Shopify',
    apply: 'Apply Shopify Settings',
    show: 'Show Shopify Settings',
    says:
        'Leaves out cart, checkout, account and data URLs, and sets the speed to 1 URL/s. Filter and sort URLs are still crawled and reported.',
    strict: true,
    cap: 1,
  },
  woocommerce: {
    name: 'WooCommerce',
    apply: 'Apply WooCommerce Settings',
    show: 'Show WooCommerce Settings',
    says:
        'Leaves out add-to-cart, cart, checkout and account URLs, and WordPress\'s REST API, admin, feed and comment-reply URLs. Sort and filter URLs are still crawled and reported.',
    strict: true,
    cap: null,
  },
  wordpress: {
    name: 'WordPress',
    apply: 'Apply WordPress Settings',
    show: 'Show WordPress Settings',
    says:
        'Leaves out the REST API, admin, feed, embed and comment-reply URLs, and reads WordPress\'s own XML Sitemap when no other is named.',
    strict: false,
    cap: null,
  },
};
const MONTHS = [
  'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'
];

function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

function readJson(key, fallback) {
  try {
    const raw = storage().getItem(key);
    if (!raw) return fallback;
    const v = JSON.parse(raw);
    return v === null || v === undefined ? fallback : v;
  } catch (e) {
    return fallback;
  }
}

function writeJson(key, value) {
  try {
    storage().setItem(key, JSON.stringify(value));
  } catch (e) {
    // A failed write is ignored: the values in memory go on.
  }
}

function drop(key) {
  try {
    storage().removeItem(key);
  } catch (e) {
    // Nothing stored to remove.
  }
}

function isRecord(v) { return !!v && typeof v === 'object' && !Array.isArray(v); }

function copy(v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); }

// A site as the memory keys it: its address as people write it ("host:port",
// K.siteAddress), the key the crawl controls keep its last options under, so
// the sites list's folder key ("host_port") and a typed address are one site.
function siteKey(host) {
  const K = window.K;
  if (K && typeof K.siteAddress === 'function') return K.siteAddress(host);
  return String(host || '').trim().toLowerCase().replace(/^www\./, '');
}

// The key an older memory kept a site under: its folder key ("host_port").
function folderKey(host) {
  const K = window.K;
  return K && typeof K.siteKey === 'function' ? K.siteKey(host) : siteKey(host);
}

// ---- Categories turned off ------------------------------------------------------

function currentCategories() {
  const needs = window.ZeltoNeeds;
  return needs && Array.isArray(needs.CATEGORIES) ? needs.CATEGORIES.map((c) => c[0]) : null;
}

// A stored list of categories turned off, older names mapped, and only
// current categories kept (all names when the category list is not loaded).
function readOff(list) {
  const out = [];
  for (const name of Array.isArray(list) ? list : []) {
    for (const n of ALIASES[name] || [name]) {
      if (!out.includes(n)) out.push(n);
    }
  }
  const current = currentCategories();
  return current ? out.filter((n) => current.includes(n)) : out;
}

// ---- Reading the records ----------------------------------------------------------

function remembered(key) {
  const v = readJson(SETUP_PREFIX + siteKey(key), null);
  if (isRecord(v)) return v;
  const older = readJson(SETUP_PREFIX + folderKey(key), null);
  return isRecord(older) ? older : null;
}

function defaults() {
  const v = readJson(DEFAULTS_KEY, null);
  return isRecord(v) ? v : {};
}

// The Settings keys New Crawl starts from: rendering, external links and
// Lighthouse as Settings stores them, the agent and Chrome of the access
// module (each as it reads when the module or Settings is missing).
function settingsKeys() {
  const render = typeof window.ZeltoRender === 'function' ? String(window.ZeltoRender()) : 'g5';
  const access = window.ZeltoAccess;
  return {
    reader: render === 'off' ? 'html' : 'render',
    renderHow: render === 'off' || render === '100' ? 'g5' : render,
    external: typeof window.ZeltoExternal === 'function' ? !!window.ZeltoExternal() : true,
    lighthouse: typeof window.ZeltoLighthouse === 'function' ? !!window.ZeltoLighthouse() : true,
    agent: access ? access.agent() : 'zeltobot',
    ua: access ? access.custom() : '',
    chrome: access ? !!access.chromeOn() : false,
  };
}

// Whether Settings holds a rendering someone chose (not its default).
function renderChosen() { return window.K.get('zelto-render', null) !== null; }

// The defaults of every property as one setup: the fixed starting values,
// the Settings keys, then the defaults record; its `c` over an empty
// include and exclude and depth 0.
function settingsDefaults() {
  const defs = defaults();
  const file = fromFile(fileDefaults());
  const out = Object.assign({}, BASE, settingsKeys(), copy(defs), file.r);
  out.c = Object.assign(
      {include: '', exclude: '', depth: 0}, isRecord(defs.c) ? copy(defs.c) : {}, file.c);
  return out;
}

// The crawl settings file's keys that fileKeys writes.
const FILE_KEYS = [
  'rps', 'max_urls', 'from_sitemaps', 'ai_review', 'render', 'external', 'lighthouse', 'chrome',
  'own_site', 'agent', 'user_agent'
];

// The Settings defaults as the crawl settings file keeps them, for every
// front end's crawl (the window, the terminal command, the assistant): the
// fields of a defaults patch as file keys, each present field once.
function fileKeys(patch) {
  const set = {};
  const has = (k) => patch[k] !== undefined;
  if (has('speed')) set.rps = Number(patch.speed);
  if (has('max')) set.max_urls = Math.max(0, Math.floor(Number(patch.max) || 0));
  if (has('sitemaps')) set.from_sitemaps = !!patch.sitemaps;
  if (has('aiReview')) set.ai_review = !!patch.aiReview;
  if (has('reader') || has('renderHow'))
    set.render = patch.reader === 'html' ? 'off' : String(patch.renderHow || 'g5');
  for (const k of ['external', 'lighthouse', 'chrome']) {
    if (has(k)) set[k] = !!patch[k];
  }
  if (has('ownSite')) set.own_site = !!patch.ownSite;
  if (has('agent')) set.agent = String(patch.agent || 'zeltobot');
  if (has('ua')) set.user_agent = String(patch.ua || '');
  return set;
}

function lastOptions(key) {
  const v = readJson(LAST_PREFIX + siteKey(key), null);
  return isRecord(v) ? v : null;
}

function number(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

function renderFields(render, r) {
  const v = String(render === null || render === undefined ? '' : render);
  if (v === '' || v === 'off' || v === '0') {
    r.reader = 'html';
  } else {
    r.reader = 'render';
    r.renderHow = v === '100' ? 'g5' : v;
  }
}

function present(o, k) { return o[k] !== undefined && o[k] !== null; }

// A property's crawl settings as wizard values: {r: top-level, c: scope}.
function fromFile(entry) {
  const r = {};
  const c = {};
  if (!isRecord(entry)) return {r, c};
  const e = entry;
  if (present(e, 'rps') && Number(e.rps) > 0) r.speed = Number(e.rps);
  if (present(e, 'own_site')) r.ownSite = !!e.own_site;
  if (present(e, 'max_urls')) r.max = number(e.max_urls);
  const sections = Array.isArray(e.sections) ? e.sections.filter(Boolean) : [];
  if (Number(e.sample) > 0) {
    r.scope = 'sample';
    r.sample = Number(e.sample);
  } else if (sections.length) {
    r.scope = 'sections';
    r.sections = sections.join(', ');
  } else if (present(e, 'sample') || present(e, 'sections')) {
    r.scope = 'all';
  }
  if (present(e, 'render')) renderFields(e.render, r);
  if (present(e, 'agent')) r.agent = String(e.agent);
  if (present(e, 'user_agent')) r.ua = String(e.user_agent);
  const flags = [
    ['chrome', 'chrome'], ['from_sitemaps', 'sitemaps'], ['external', 'external'],
    ['lighthouse', 'lighthouse'], ['ai_review', 'aiReview']
  ];
  for (const [from, to] of flags) {
    if (present(e, from)) r[to] = !!e[from];
  }
  if (Array.isArray(e.include) && e.include.length) c.include = e.include.join('\n');
  if (present(e, 'max_depth')) c.depth = number(e.max_depth);
  if (present(e, 'drop_params')) c.params = e.drop_params ? 'drop' : 'keep';
  if (present(e, 'follow_nofollow')) c.nofollow = !!e.follow_nofollow;
  if (present(e, 'lowercase')) c.lower = !!e.lowercase;
  if (present(e, 'max_url_length')) c.maxLen = number(e.max_url_length);
  if (present(e, 'max_query')) c.maxQuery = number(e.max_query);
  if (present(e, 'max_per_folder')) c.maxFolder = number(e.max_per_folder);
  if (present(e, 'robots')) c.robots = e.robots;
  return {r, c};
}

// The options of the site's last crawl as wizard values: {r, c}.
function fromLast(opts) {
  const r = {};
  const c = {};
  if (!isRecord(opts)) return {r, c};
  if (present(opts, 'rps') && Number(opts.rps) > 0) r.speed = Number(opts.rps);
  if (present(opts, 'max')) r.max = number(opts.max);
  if (present(opts, 'render')) renderFields(opts.render, r);
  for (const k of ['external', 'lighthouse', 'agent', 'chrome']) {
    if (present(opts, k)) r[k] = opts[k];
  }
  if (opts.ua) r.ua = opts.ua;
  const scope = isRecord(opts.scope) ? opts.scope : {};
  const joined = (v) => (Array.isArray(v) ? v.join('\n') : String(v));
  if (present(scope, 'include')) c.include = joined(scope.include);
  if (present(scope, 'exclude')) c.exclude = joined(scope.exclude);
  if (present(scope, 'maxDepth')) c.depth = number(scope.maxDepth);
  return {r, c};
}

// ---- The property crawl settings cache --------------------------------------------

let cache = null;  // {props, defaults, at}
let priming = null;

let pendingDefaults = 0;  // defaults saves not yet answered

function props(answer) {
  if (isRecord(answer)) {
    const whole = isRecord(answer.properties);
    const keep = !whole || !isRecord(answer.defaults) || pendingDefaults > 0;
    cache = {
      props: whole ? answer.properties : answer,
      defaults: keep ? (cache ? cache.defaults : {}) : answer.defaults,
      at: Date.now()
    };
  }
  return cache ? cache.props : {};
}

// The cached defaults of every property in the crawl settings file.
function fileDefaults() { return cache && isRecord(cache.defaults) ? cache.defaults : {}; }

// A change of the file's defaults being saved (`saving`) is laid over the
// cache at once, and answers that come while one is saved keep the cached
// defaults, so that an earlier save's late answer cannot show older values;
// called again without `saving` when the save has its answer.
function noteDefaults(set, saving) {
  pendingDefaults = Math.max(0, pendingDefaults + (saving ? 1 : -1));
  if (!cache || !saving) return;
  const next = Object.assign({}, fileDefaults());
  for (const [k, v] of Object.entries(set)) {
    if (v === null)
      delete next[k];
    else
      next[k] = v;
  }
  cache.defaults = next;
}

// Asks the engine for the crawl settings; a failure keeps the old cache.
function primeProps() {
  const eng = window.engine;
  if (!eng || typeof eng.store !== 'function') return Promise.resolve(props(null));
  if (priming) return priming;
  priming = Promise.resolve()
                .then(() => eng.store('crawlsettings', 'get'))
                .then((answer) => props(answer), () => props(null))
                .finally(() => {
                  priming = null;
                });
  return priming;
}

function primed() { return !!cache; }

// The cached crawl settings of a site, under its key or its "www." form.
function propertyOf(key) {
  const all = props(null);
  const k = siteKey(key);
  const entry = all[k] || all[`www.${k}`] ||
      (window.K && window.K.siteEntry ? window.K.siteEntry(all, key) : null);
  return isRecord(entry) ? entry : null;
}

// ---- The effective setup ------------------------------------------------------------

function freshC() {
  const rules = window.ZeltoWizardRules;
  return rules ? rules.freshC() : {include: '', exclude: '', depth: 0};
}

// The merge, later winning: the Settings defaults (settingsDefaults), the
// last crawl's options, the property crawl settings, the remembered setup;
// with own (the site keeps crawl settings of its own over the defaults: its
// remembered setup holds some, or the options of its last crawl do, which
// win over the defaults as well and which Reset to Defaults drops too) and
// fromFile (the keys the property settings give and the remembered setup
// leaves).
function setupOf(host) {
  const key = siteKey(host);
  if (!cache && !priming) primeProps();
  const defs = settingsDefaults();
  const last = fromLast(lastOptions(key));
  const file = fromFile(propertyOf(key));
  const mine = remembered(key) || {};
  const out = Object.assign({}, defs, last.r, file.r, copy(mine));
  out.c = Object.assign(defs.c, last.c, file.c, isRecord(mine.c) ? copy(mine.c) : {});
  out.own = OWN.some((k) => k in mine) || Object.keys(last.r).length > 0 ||
      Object.keys(last.c).length > 0;
  out.fromFile = Object.keys(file.r)
                     .filter((k) => !(k in mine))
                     .concat(Object.keys(file.c).filter((k) => !(isRecord(mine.c) && k in mine.c)));
  return out;
}

function saveSetup(host, patch) {
  const key = siteKey(host);
  if (!key || !isRecord(patch)) return;
  const mine = remembered(key) || {};
  const next = Object.assign({}, mine, copy(patch));
  if (isRecord(patch.c)) next.c = Object.assign({}, isRecord(mine.c) ? mine.c : {}, copy(patch.c));
  writeJson(SETUP_PREFIX + key, next);
}

// The whole remembered setup of a site, as the wizard's start writes it.
function rememberSetup(host, record) {
  const key = siteKey(host);
  if (key && isRecord(record)) writeJson(SETUP_PREFIX + key, record);
}

// Drops the site's own crawl settings from its remembered setup and from
// its last crawl options; what else it remembers stays.
function resetSetup(host) {
  const key = siteKey(host);
  if (!key) return;
  const mine = remembered(key);
  if (folderKey(host) !== key) drop(SETUP_PREFIX + folderKey(host));
  if (mine) {
    for (const k of OWN) delete mine[k];
    if (Object.keys(mine).length)
      writeJson(SETUP_PREFIX + key, mine);
    else
      drop(SETUP_PREFIX + key);
  }
  const last = lastOptions(key);
  if (last) {
    for (const k of LAST_DROPS) delete last[k];
    if (isRecord(last.scope)) {
      for (const k of SCOPE_DROPS) delete last.scope[k];
    }
    writeJson(LAST_PREFIX + key, last);
  }
}

// ---- Saved profiles ------------------------------------------------------------------

function profiles() {
  const list = readJson(PROFILES_KEY, []);
  return Array.isArray(list) ?
      list.filter((p) => isRecord(p) && typeof p.name === 'string' && p.name.trim()) :
      [];
}

function sameName(a, b) { return String(a).toLowerCase() === String(b).toLowerCase(); }

// The profile fields of a wizard state (unset ones left out).
function profileValues(state) {
  const v = {};
  for (const k of PROFILE_FIELDS) {
    if (state[k] !== undefined && state[k] !== null) v[k] = copy(state[k]);
  }
  return v;
}

// Saves a profile; one of the same name (case aside) is replaced, and the
// new one goes to the end of the list. Returns the saved profile.
function saveProfile(name, values, off) {
  const n = String(name || '').trim();
  if (!n) throw new Error('Name the profile');
  const p = {name: n, v: copy(values || {}), off: [...(off || [])]};
  const list = profiles().filter((x) => !sameName(x.name, n));
  list.push(p);
  writeJson(PROFILES_KEY, list);
  return p;
}

function renameProfile(from, to) {
  const n = String(to || '').trim();
  const list = profiles();
  const p = list.find((x) => x.name === from);
  if (!p || !n) return false;
  if (list.some((x) => x !== p && sameName(x.name, n))) return false;
  p.name = n;
  writeJson(PROFILES_KEY, list);
  return true;
}

function deleteProfile(name) { writeJson(PROFILES_KEY, profiles().filter((x) => x.name !== name)); }

// Deletes a saved profile once the person says so, the question opening
// with the keyboard on Cancel: true when it is deleted.
async function askDeleteProfile(name) {
  const en = window.engine;
  const ask = `Delete the profile ${name}? Crawls made with it keep their settings.`;
  if (!en || typeof en.confirmDestructive !== 'function') return false;
  if (!(await en.confirmDestructive(ask, 'Delete'))) return false;
  deleteProfile(name);
  return true;
}

function profileSay(profile) {
  const v = isRecord(profile) && isRecord(profile.v) ? profile.v : {};
  const parts = [LEVEL_SAY[v.level], SCOPE_SAY[v.scope]];
  if (v.speed !== undefined && v.speed !== null) parts.push(`${v.speed} URL/s`);
  if (v.chrome)
    parts.push('Fetch With Chrome');
  else if (v.reader === 'render')
    parts.push('JavaScript Rendering');
  return parts.filter(Boolean).join(' · ');
}

// ---- Platforms ----------------------------------------------------------------------

// "2026-03-05" as "March 5, 2026"; any other text unchanged.
function platDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || ''));
  if (!m) return text;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  if (Number.isNaN(d.getTime()) || d.getMonth() !== Number(m[2]) - 1) return text;
  return `${MONTHS[d.getMonth()]} ${d.getDate()}, ${d.getFullYear()}`;
}

// The first platform of a site-facts answer that has a profile.
function detected(info) {
  const list = info && Array.isArray(info.platforms) ? info.platforms : [];
  const hit = list.find((p) => p && PLAT[p.key]);
  return hit ? hit.key : '';
}

// The platform profile the property already has: {key, applied}, or null.
function propertyPlatform(key) {
  const entry = propertyOf(key);
  const p = entry && isRecord(entry.platform) ? entry.platform : null;
  return p && PLAT[p.name] ? {key: p.name, applied: p.applied || ''} : null;
}

function declined(key) {
  try {
    return storage().getItem(DECLINED_PREFIX + siteKey(key)) || '';
  } catch (e) {
    return '';
  }
}

function setDeclined(key, platform) {
  try {
    if (platform)
      storage().setItem(DECLINED_PREFIX + siteKey(key), platform);
    else
      storage().removeItem(DECLINED_PREFIX + siteKey(key));
  } catch (e) {
    // Not kept: the question shows again next time.
  }
}

function primeLater() {
  setTimeout(() => {
    if (!cache && !priming) primeProps();
  }, PRIME_AFTER_MS);
}
if (window.document && window.document.readyState !== 'loading') {
  primeLater();
} else if (window.addEventListener) {
  window.addEventListener('DOMContentLoaded', primeLater, {once: true});
}

window.ZeltoWizardMemory = {
  SETUP_PREFIX,
  DEFAULTS_KEY,
  PROFILES_KEY,
  REMEMBERED,
  OWN,
  PROFILE_FIELDS,
  PLAT,
  siteKey,
  readOff,
  remembered,
  defaults,
  settingsKeys,
  renderChosen,
  settingsDefaults,
  FILE_KEYS,
  fileKeys,
  fileDefaults,
  noteDefaults,
  lastOptions,
  fromFile,
  fromLast,
  props,
  primeProps,
  primed,
  propertyOf,
  setupOf,
  saveSetup,
  rememberSetup,
  resetSetup,
  profiles,
  profileValues,
  saveProfile,
  renameProfile,
  deleteProfile,
  askDeleteProfile,
  profileSay,
  platDate,
  detected,
  propertyPlatform,
  declined,
  setDeclined,
  freshC,
};
})();
