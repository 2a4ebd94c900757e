// connections.js: the Connections panel, as a modal sheet over the window
// and mounted inside Settings › Connections: the services' tables, the
// panel's state, what is connected (`connections status`) and the key
// tests, the cards' common parts, the groups drawn and folded, the clicks
// and changes handed to the section they belong to, opening, mounting and
// closing, and the status line and the dashboard's list. Each section is a
// script of its own that adds its cards and clicks to `ZeltoConnections`:
// Google (connect/connections-google.js), the key cards
// (connections-keys.js), Clarity (connections-clarity.js), Cloudflare
// logging (connections-cloudflare.js), the chat channels
// (connections-chat.js), the check before a crawl (connections-gate.js) and
// the cards that work by no pasted key (connections-more.js). Publishes
// `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

// ---- Tables ----------------------------------------------------------------

const GROUPS = [
  ['Google', 'google.com', ['google', 'crux', 'entities', 'gemini', 'gdrive']],
  ['Microsoft', 'microsoft.com', ['bing', 'clarity', 'indexnow', 'onedrive']],
  ['SEO Data', '', ['seogets', 'semrush', 'ahrefs', 'majestic', 'moz', 'dataforseo']],
  ['AI', '', ['anthropic', 'openai']],
  ['Tickets', 'atlassian.com', ['jira', 'trackers']],
  ['Server Log', 'cloudflare.com', ['cloudflare', 'logs']],
  ['Import Instead of Connecting', '', ['dataimport']],
  ['Files and Storage', '', ['sftp', 'dropbox', 'proton', 'kdrive', 'icloud', 'tables']],
  // Slack and Teams belong to no group of services: they carry the alerts
  // and crawl ends to chat channels, so they close the list.
  ['Alerts in Chat', '', ['slack', 'teams']],
];

// key: [title, description, key fields, hint]
const KEYS = {
  bing: [
    'Bing Webmaster Tools', 'Clicks, queries, crawl errors and indexed URLs from Bing.',
    ['Paste your API key']
  ],
  indexnow: [
    'IndexNow',
    'After a Full Site Crawl that ends on its own, Zelto sends the HTML pages that changed or are new since the previous one. Only for a site that hosts your key file.',
    ['Your IndexNow key']
  ],
  seogets: [
    'SEO Gets',
    'Your Google Search Console data as SEO Gets groups it: topic clusters, content groups, content decay, striking-distance queries. Core or Pro plan.',
    ['Paste your MCP key'],
    'Sign in, then Settings, API & MCP Keys, Create key. SEO Gets shows the key once: paste it here.'
  ],
  crux: [
    'Chrome UX Report', 'Field Core Web Vitals (CrUX) per origin and URL.', ['Paste your API key']
  ],
  ahrefs: [
    'Ahrefs',
    'URL Rating, referring domains and backlinks per URL, in Tools › Backlinks. Uses your Ahrefs API units.',
    ['Paste your API key']
  ],
  majestic: [
    'Majestic',
    'Trust Flow, Citation Flow, referring domains and backlinks per URL, in Tools › Backlinks.',
    ['Paste your API key']
  ],
  moz: [
    'Moz',
    'Page Authority, Domain Authority, Spam Score and linking domains per URL, in Tools › Backlinks.',
    ['Paste your API token']
  ],
  semrush: [
    'Semrush',
    'Authority Score, referring domains and backlinks per URL, in Tools › Backlinks. 40 Semrush API units per URL.',
    ['Paste your API key']
  ],
  dataforseo: [
    'DataForSEO', 'Rankings and AI answers that name the site. Paid per request.',
    ['API login', 'API password'],
    'API Access page: the API login and the API password made there, not your sign-in password.'
  ],
  // Each description whole, so that it is translated whole.
  anthropic: [
    'Anthropic (Claude)',
    'Your own prompts on each HTML page, in Tools › AI prompts. Page text is sent to Anthropic.',
    ['Paste your API key']
  ],
  openai: [
    'OpenAI',
    'Your own prompts on each HTML page, in Tools › AI prompts. Page text is sent to OpenAI.',
    ['Paste your API key']
  ],
  gemini: [
    'Google Gemini',
    'Your own prompts on each HTML page, in Tools › AI prompts. Page text is sent to Google.',
    ['Paste your API key']
  ],
  cloudflare: [
    'Cloudflare',
    'The server log of sites behind Cloudflare, without access to their server: only search engine and AI crawler requests, kept in your own Cloudflare account and read on this computer.',
    ['Paste your API token']
  ],
  entities: [
    'Google Natural Language', 'Entities in the key HTML pages, for the content checks.',
    ['Paste your API key']
  ],
  slack: [
    'Slack', 'Alerts about your properties and how each crawl ends, posted to a Slack channel.',
    ['Paste the webhook URL']
  ],
  teams: [
    'Microsoft Teams',
    'Alerts about your properties and how each crawl ends, posted to a Teams channel.',
    ['Paste the webhook URL']
  ],
};
const KEY_ORDER = [
  'bing', 'indexnow', 'seogets', 'crux', 'ahrefs', 'majestic', 'moz', 'semrush', 'dataforseo',
  'anthropic', 'openai', 'gemini', 'cloudflare', 'entities', 'slack', 'teams'
];
const WEBHOOKS = ['slack', 'teams'];
// How long the note of a damaged choices file stays.
const TROUBLE_TOAST_MS = 10000;
// The engine keeps the SEO Gets key under its own word.
const ENGINE_KEY = {
  seogets: 'zodaduv'
};

// service key -> pattern of a check's needs text
const NEEDS = {
  google: /Search Console|Google Analytics|GA4/i,
  seogets: /SEO Gets/i,
  bing: /Bing/i,
  ahrefs: /Ahrefs/i,
  semrush: /Semrush/i,
  majestic: /Majestic/i,
  moz: /\bMoz\b/i,
  anthropic: /Anthropic/i,
  openai: /OpenAI/i,
  gemini: /Gemini/i,
  dataforseo: /DataForSEO/i,
  clarity: /Microsoft Clarity/i,
  crux: /Chrome UX Report|CrUX/i,
  indexnow: /IndexNow/i,
  entities: /Natural Language/i,
};
const INFO = {
  google: 'gsc',
  ahrefs: 'backlinks',
  majestic: 'backlinks',
  moz: 'backlinks',
  semrush: 'backlinks',
  anthropic: 'aiprompts',
  openai: 'aiprompts',
  gemini: 'aiprompts',
  logs: 'serverlog',
};
const LEVEL_WORD = {
  ok: 'Connected',
  warn: 'Partial',
  bad: 'Error',
  busy: 'Not verified',
  saved: 'Not verified'
};
const GOOGLE_TITLE = 'Google Search Console and Google Analytics 4';
const FOOTER =
    'Zelto reads only what you allow. Sign-ins and keys stay in the system keychain. Data stays with your crawls on this computer.';

// ---- State -----------------------------------------------------------------

const S = {
  ctx: {},
  status: null,
  at: 0,
  tests: {},
  said: {},
  open: new Set(),
  props: null,
  propsLoading: false,
  addingBing: false,
  addingClarity: false,
  addingChat: '',
  signing: '',
  signCount: 0,
  cf: null,
  cfHost: '',
  chat: null,
  target: null,
  mode: '',
};

function eng() { return window.engine; }
function last(e) { return K.lastLine(e) || ''; }
function online() { return !!window.ZELTO_ONLINE; }

async function guarded(call) {
  try {
    const a = await call();
    return a && typeof a === 'object' ? a : {ok: false, error: ''};
  } catch (e) {
    return {ok: false, error: last(e)};
  }
}

// A site as the connections key it: its port kept, so two sites on one host
// are two sites.
function bare(host) { return K.siteKey(host); }

// The caller's host, else the open crawl's.
function currentHost() {
  if (S.ctx.host) return K.siteKey(S.ctx.host);
  const App = window.App;
  if (!App || !App.run) return '';
  for (const site of App.sites || []) {
    for (const c of site.crawls || [])
      if (c.run === App.run) return K.siteKey(site.host || c.host || '');
  }
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return meta && meta.host ? K.siteKey(meta.host) : '';
}

function siteOf(host) {
  const sites = (S.status && S.status.sites) || {};
  return sites[host] || {gsc: '', ga4: '', account: ''};
}

function rivalOf(host) {
  const sites = window.ZeltoSites;
  return sites && typeof sites.rivalOf === 'function' ? sites.rivalOf(host) || '' : '';
}

function simple() {
  const set = window.ZeltoSettings;
  return S.target && S.target.mounted && set && typeof set.mode === 'function' &&
      set.mode() === 'simple';
}

// ---- Names, states and counts ---------------------------------------------

function name(k) {
  if (k === 'google') return GOOGLE_TITLE;
  if (k === 'jira') return 'Jira Cloud';
  if (k === 'clarity') return 'Microsoft Clarity';
  return KEYS[k] ? KEYS[k][0] : k;
}

function info(k) { return INFO[k] || k; }

function saved(k) {
  const keys = (S.status && S.status.keys) || {};
  return !!keys[ENGINE_KEY[k] || k];
}

function builtin(k) {
  const list = (S.status && S.status.builtin) || [];
  return !saved(k) && list.includes(ENGINE_KEY[k] || k);
}

function googleOn() {
  const g = (S.status && S.status.google) || {};
  return !!g.connected && !g.expired;
}

// Whether a service is connected: true, false, or null for no state.
function connected(k) {
  if (!S.status || !S.status.ok) return null;
  if (k === 'google') return googleOn();
  if (k === 'clarity') return ((S.status && S.status.clarity) || []).length > 0;
  if (KEYS[k]) return saved(k) || builtin(k);
  const more = C.moreState;
  return typeof more === 'function' ? more(k) : null;
}

function each() {
  if (!S.status || !S.status.ok || !S.status.google) return [];
  const on = (k) => !!connected(k);
  return ['google', ...KEY_ORDER, 'clarity'].map((k) => ({k, key: k, name: name(k), on: on(k)}));
}

function issues() {
  const App = window.App;
  return (App && Array.isArray(App.issues)) ? App.issues : [];
}

// Whether the check `i` waits on a card's connection: it did not run, or
// ran on part of its pages, and its reason names the card's service (`re`).
// A check the library says needs the crawl alone waits on no connection,
// whatever its reason names: LI-021 reads Search Console's pages where
// connected, and no crawl again runs it where every listed page is linked.
function waitsOn(i, re) {
  if (!i || (i.state !== 'cant' && i.state !== 'partial') || !re.test(String(i.needs || '')))
    return false;
  return ((window.ZELTO_NEEDS || {})[i.check_id] || [])[1] !== 'crawl';
}

function waiting(k) {
  const re = NEEDS[k];
  if (!re) return 0;
  return issues().filter((i) => waitsOn(i, re)).length;
}

function waitingAll() { return Object.keys(NEEDS).reduce((n, k) => n + waiting(k), 0); }

// The engine's words for the sources behind a card, as the open crawl's
// record names its failed reads.
const CARD_SOURCES = {
  google: ['gsc', 'ga4'],
  bing: ['bing'],
  dataforseo: ['dataforseo', 'dataforseo_ai'],
  crux: ['crux'],
};
// Bing's AI Performance comes as a downloaded export, never through the
// connection: a crawl again runs none of the checks that wait for it.
const EXPORT_ONLY = /ai performance/i;

// The open crawl's failed reads of a card's sources: [{name, said, checks}].
function failuresOf(k) {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const failed = K.sourcesFailed(meta);
  const words = CARD_SOURCES[k] || [];
  return failed.filter((f) => f && words.includes(f.source));
}

// ---- Reading ---------------------------------------------------------------

async function readStatus() {
  const a = await guarded(() => eng().connections('status'));
  S.status = a.ok === false ? {ok: false, error: a.error} : Object.assign({ok: true}, a);
  S.at = Date.now();
  // A damaged choices file is told once a page, in the engine's words.
  if (a.say && S.toldSay !== a.say) {
    S.toldSay = a.say;
    K.toast(a.say, TROUBLE_TOAST_MS, null, 'bad');
  }
  if (C.readMore) C.readMore(false);
  for (const k of WEBHOOKS) {
    if (saved(k) && !S.tests[k])
      S.tests[k] = {
        level: 'ok',
        text: 'Connected. Test Connection posts a message to the channel.'
      };
  }
  redraw();
  statusLine();
  if (!S.status.ok) return S.status;
  for (const k of KEY_ORDER) {
    if (WEBHOOKS.includes(k) || S.tests[k]) continue;
    if (saved(k) || builtin(k)) testKey(k);
  }
  return S.status;
}

async function testKey(k) {
  S.tests[k] = {level: 'busy', text: '', at: Date.now()};
  redraw();
  const a = await guarded(() => eng().connections('key-test', ENGINE_KEY[k] || k, currentHost()));
  // A service whose live test is not built yet stays saved, not failed.
  const notYet = a.ok === false && eng().notYet(a.error);
  if (notYet) {
    S.tests[k] = {level: 'saved', text: notYet.text, at: Date.now()};
    redraw();
    return;
  }
  const level = a.ok === false ? 'bad' : a.level === 'warn' ? 'warn' : 'ok';
  const text = a.said || a.error || (a.ok === false ? 'No response.' : 'Connected.');
  S.tests[k] = {level, text, at: Date.now()};
  redraw();
  statusLine();
}

async function readProps() {
  const host = currentHost();
  const g = (S.status && S.status.google) || {};
  if (!g.connected || !host) return;
  S.propsLoading = true;
  redraw();
  S.props = await guarded(() => eng().connections('google-properties', siteOf(host).account, host));
  S.propsLoading = false;
  redraw();
}

function say(k, ok, text) {
  S.said[k] = {ok, text};
  redraw();
}

// ---- Small parts -----------------------------------------------------------

function favicon(host) {
  const sites = window.ZeltoSites;
  const icon = host && sites && typeof sites.favicon === 'function' ? sites.favicon(host) : null;
  // A site without an icon shows its initial, which is no word to translate.
  return el('span', {class: 'cn-logo', 'aria-hidden': 'true', translate: 'no'}, icon || null);
}

function line(text, cls) { return text ? el('p', {class: ['cn-line', cls]}, text) : null; }

// What the open crawl left of a card's checks and how to run them: a
// failed read's checks as the engine lists them, in its own sentence (what
// failed and what to do); then the others by the way each runs (WAYS), a
// plain crawl again only for those a crawl reads.
function notRunLine(k, on) {
  const failures = failuresOf(k);
  const re = NEEDS[k];
  const all = re ? issues().filter((i) => waitsOn(i, re)) : [];
  const left = new Set(failures.flatMap((f) => f.checks || []));
  const rest = all.filter((i) => !left.has(i.check_id));
  const lines = [];
  for (const f of failures) {
    const said = String(f.said || '').replace(/\.$/, '');
    const count = (f.checks || []).length;
    lines.push(
        count ? `Not run on this crawl: ${K.count(count, 'check', 'checks')}, because ${
                    f.name} failed: ${said}.` :
                `${f.name} failed on this crawl: ${said}.`);
  }
  const counted = new Map();
  for (const i of rest) {
    const way = WAYS.find((w) => w.of(i, k)) || CRAWLED;
    counted.set(way, (counted.get(way) || 0) + 1);
  }
  for (const way of [...WAYS, CRAWLED]) {
    const n = counted.get(way);
    if (n) lines.push(way.say(n, on));
  }
  if (!lines.length) return null;
  return el(
      'p', {class: 'cn-line cn-wait'}, lines.flatMap((line) => [el('span', {}, line), ' ']),
      el('a', {href: '#', class: 'klink', 'data-cn-flags': true}, 'All Flags'));
}

// The checks a card's connection leaves that a crawl does not run by
// itself, by how each runs: {of(check, card), say(count, on)}, the first
// that holds wins. Each sentence is written whole, its count inside it, so
// the translator finds it as one text.
const WAYS = [
  {
    // Bing's AI Performance comes as a downloaded export, never through the
    // connection.
    of: (i) => EXPORT_ONLY.test(String(i.needs || '')),
    say: (n) => `Not run on this crawl: ${
        K.count(
            n, 'check',
            'checks')} waiting for Bing's AI Performance export: download it in Bing Webmaster Tools and add it with Import a File… under Search Console, Analytics, Bing and Clarity by File.`,
  },
  {
    // A check of the server log names the bots it judges ("the bots of
    // Bing not judged"), yet no crawl reads a log.
    of: (i) => /server log/i.test(String(i.needs || '')) ||
        ((window.ZELTO_NEEDS || {})[i.check_id] || [])[0] === 'logs',
    say: (n) => `Not run on this crawl: ${
        K.count(
            n, 'check',
            'checks')} of the server log: Tools, Server Log reads a log for this crawl and updates the bots' address lists.`,
  },
  {
    // A check that waits for the user's own decision names a service in it
    // ("Google UCP and OpenAI ACP"), yet no connection or crawl writes it.
    of: (i) => /written decision/i.test(String(i.needs || '')),
    say: (n) => `Not run on this crawl: ${
        K.count(
            n, 'check',
            'checks')} waiting for your written decision: write it in the Crawl menu's Written Decisions, then run the checks again.`,
  },
  {
    // Local SEO's Listings Check is a run of its own over DataForSEO.
    of: (i) => /listings check/i.test(String(i.needs || '')),
    say: (n) => `Not run on this crawl: ${
        K.count(n, 'check', 'checks')} of the Listings Check: Local SEO, Listings Check runs it.`,
  },
  {
    // A crawl asks DataForSEO only when told to, connected or not.
    of: (i, k) => k === 'dataforseo' || /dataforseo/i.test(String(i.needs || '')),
    say: (n, on) => on ?
        `Not run on this crawl: ${
            K.count(
                n, 'check',
                'checks')}. DataForSEO is read only when asked: Read DataForSEO… in a category's Not Run on This Crawl box reads it for this crawl, and Use DataForSEO in This Crawl in New Crawl for a new one.` :
        `Not run on this crawl: ${K.count(n, 'check', 'checks')}.`,
  },
];
// The others: a crawl again reads the connection.
const CRAWLED = {
  say: (n, on) => n === 1 && on ? 'Not run on this crawl: 1 check. Re-crawl to run it.' :
      on                        ? `Not run on this crawl: ${K.n(n)} checks. Re-crawl to run them.` :
                                  `Not run on this crawl: ${K.count(n, 'check', 'checks')}.`,
};

function message(k) {
  const m = S.said[k];
  return m && m.text ? el('p', {class: ['cn-said', m.ok ? 'ok' : 'bad'], role: 'status'}, m.text) :
                       null;
}

function field(id, label, type, value, placeholder) {
  return el('div', {class: 'kf cn-f'}, el('label', {for: id
            }, label), el('input', {
              id,
              type: type || 'text',
              value: value || '',
              placeholder: placeholder || null,
              autocomplete: 'off',
              spellcheck: 'false'
            }));
}

// A card: logo, title, info, lines, stamp, tag and its one button.
function card(k, o) {
  const isOpen = S.open.has(k);
  const word = o.word;
  const when = (S.tests[k] && S.tests[k].at) || S.at;
  const stamp = o.verifying ? el('span', {class: 'kstamp'}, 'Verifying…') :
                              K.connStamp(k, word, word === 'Connected' ? when : 0);
  const button = isOpen ? 'Close' : o.on ? 'Manage…' : 'Connect…';
  const hasDetail = o.detail && [].concat(o.detail).some(Boolean);
  return el(
      'div', {class: ['cn-card', isOpen && 'open'], 'data-svc': k},
      el('div', {class: 'cn-row'}, favicon(o.logo),
         el('div', {class: 'cn-main'},
            el('div', {class: 'cn-title'}, el('b', {}, o.title || name(k)), K.info(info(k))),
            o.lines),
         el('div', {class: 'cn-side'}, stamp, K.svcTag(word),
            o.noButton ? null :
                         K.btn(button, {'data-cn-toggle': k, 'aria-expanded': String(isOpen)}))),
      isOpen && hasDetail ? el('div', {class: 'cn-detail'}, o.detail) : null);
}
// ---- Drawing ---------------------------------------------------------------

function cardOf(k) {
  if (k === 'google') return C.googleCard ? C.googleCard() : null;
  if (k === 'clarity') return C.clarityCard ? C.clarityCard() : null;
  if (KEYS[k]) return C.keyCard ? C.keyCard(k) : null;
  const more = C.moreCard;
  return typeof more === 'function' ? more(k) : null;
}

function groupBlock([title, logo, services]) {
  const foldKey = 'zelto-conn-fold:' + title;
  const folded = K.get(foldKey, '1') === '0';
  const shown = services.filter((k) => !(online() && C.isDrive && C.isDrive(k) && k !== 'gdrive'));
  const stated = shown.filter((k) => connected(k) !== null);
  const on = stated.filter((k) => connected(k) === true).length;
  const cards = folded ? [] : shown.map(cardOf).filter(Boolean);
  if (!folded && !cards.length) return null;
  const count = stated.length ?
      el('span', {class: ['cn-count', on && 'on']}, `${on} / ${stated.length} Connected`) :
      el('span', {class: 'cn-count'}, 'By File');
  return el(
      'section', {class: 'cn-group', 'data-group': title},
      el('h3', {class: 'cn-gh'},
         el('button', {
           type: 'button',
           class: 'cn-ghb',
           'data-cn-fold': title,
           'aria-expanded': String(!folded)
         },
            K.chevron(folded ? 'right' : 'down'), logo ? favicon(logo) : null,
            el('span', {class: 'cn-gname'}, title), count)),
      cards);
}

function content() {
  const out = [];
  if (S.target && !S.target.mounted) {
    out.push(K.sheetHead(S.ctx.label || null, 'Connections', summary(), 'cn-close'));
  }
  if (!S.status) {
    out.push(K.busy('Reading your connections…'));
    return out;
  }
  const notYet = !S.status.ok && eng().notYet(S.status.error);
  if (notYet) {
    out.push(K.notYetState(notYet));
    return out;
  }
  if (!S.status.ok) {
    out.push(K.error(
        'Reading Your Connections Failed', S.status.error || 'The engine returned no response.'));
    return out;
  }
  if (C.needsStrip) out.push(C.needsStrip());
  const sync = window.ZeltoOnlineSync;
  if (!online() && sync && typeof sync.banner === 'function') out.push(sync.banner());
  for (const g of GROUPS) out.push(groupBlock(g));
  out.push(el(
      'p', {class: 'cn-foot'},
      online() ?
          'Zelto reads only what you allow. Sign-ins and keys stay in your Zelto Online account, which only you can open. Data stays with your crawls in your account.' :
          FOOTER));
  return out;
}

// Redraws keep typed values, the focus and the scroll position.
function redraw() {
  const t = S.target;
  if (!t || !t.el || !t.el.isConnected) return;
  const root = t.el;
  const typed = {};
  root.querySelectorAll('input[id], select[id], textarea[id]').forEach((i) => {
    if (i.type !== 'checkbox' && i.value) typed[i.id] = [i.value, i.type];
  });
  const active = window.document.activeElement;
  const focusId = active && root.contains(active) ? active.id : '';
  const scroller = t.mounted ? root.closest('.spanes') || root.parentElement : root;
  const top = scroller ? scroller.scrollTop : 0;
  K.fill(root, el('div', {class: 'cn-panel'}, content()));
  for (const [id, [value, type]] of Object.entries(typed)) {
    const i = root.querySelector('#' + CSS.escape(id));
    if (i && i.tagName !== 'SELECT' && !i.value) {
      i.value = value;
      if (type === 'text') i.type = 'text';
    }
  }
  if (focusId) {
    const f = root.querySelector('#' + CSS.escape(focusId));
    if (f) f.focus();
  }
  if (scroller) scroller.scrollTop = top;
  K.wire(root);
}

// ---- Wiring ----------------------------------------------------------------

function toggle(k) {
  if (S.open.has(k))
    S.open.delete(k);
  else
    S.open.add(k);
  redraw();
  if (S.open.has(k)) {
    const first = S.target.el.querySelector(
        `[data-svc="${k}"] .cn-detail input, [data-svc="${k}"] .cn-detail select`);
    if (first) first.focus();
  }
}

// The panel's own clicks, then each section's (its script's list on
// `ZeltoConnections`).
const CLICKS = [
  ['data-cn-toggle', (v) => toggle(v)],
  [
    'data-cn-fold',
    (v) => {
      const key = 'zelto-conn-fold:' + v;
      K.set(key, K.get(key, '1') === '0' ? '1' : '0');
      redraw();
    }
  ],
  ['data-cn-test', (v) => testKey(v)],
  [
    'data-cn-flags',
    () => {
      close();
      if (window.ZeltoSettings && window.ZeltoSettings.close) window.ZeltoSettings.close();
      if (window.ZeltoShell) window.ZeltoShell.go('issues');
    }
  ],
  ['data-cn-close', () => close()],
];

const SECTION_CLICKS = [
  'googleClicks', 'keyClicks', 'clarityClicks', 'cloudflareClicks', 'chatClicks', 'moreClicks',
  'needsClicks'
];

function onClick(ev) {
  if (!S.target || !S.target.el.contains(ev.target)) return;
  if (ev.target.closest('#cn-close')) return close();
  const back = ev.target.closest('[data-back]');
  if (back && !S.target.mounted) {
    const go = S.ctx.go;
    close();
    if (typeof go === 'function') go();
    return;
  }
  for (const [attr, fn] of CLICKS.concat(...SECTION_CLICKS.map((n) => C[n] || []))) {
    const b = ev.target.closest(`[${attr}]`);
    if (b && S.target.el.contains(b)) {
      ev.preventDefault();
      fn(b.getAttribute(attr), b, ev);
      return;
    }
  }
}

// A change goes to the section whose field it is: a chat channel's box,
// Google's account and property choosers, the other cards' fields.
function onChange(ev) {
  if (!S.target || !S.target.el.contains(ev.target)) return;
  const t = ev.target;
  if (C.chatChange && C.chatChange(t)) return;
  if (C.googleChange && C.googleChange(t)) return;
  if (C.moreChange) C.moreChange(t);
}

function listenOn(node) {
  if (node.__cnWired) return;
  node.__cnWired = true;
  node.addEventListener('click', onClick);
  node.addEventListener('change', onChange);
}

// ---- Open, mount, close ----------------------------------------------------

function reset(ctx) {
  S.ctx = ctx && (ctx.go || ctx.host) ? ctx : {label: ctx && ctx.label};
  S.status = null;
  S.props = null;
  S.tests = {};
  S.said = {};
  S.cfHost = '';
  S.cf = null;
  if (C.resetMore) C.resetMore();
  const focus = ctx && ctx.focus;
  if (focus) {
    S.open.add(focus);
    const g = GROUPS.find(([, , list]) => list.includes(focus));
    if (g) K.set('zelto-conn-fold:' + g[0], '1');
  }
}

function modal() { return window.document.getElementById('cm'); }

function makeModal() {
  const doc = window.document;
  if (!doc || !doc.body || modal()) return;
  const m =
      el('div', {
        id: 'cm',
        class: 'modal',
        role: 'dialog',
        'aria-modal': 'true',
        'aria-label': 'Connections',
        hidden: true
      },
         el('div', {id: 'csheet', class: 'sheet'}));
  doc.body.appendChild(m);
  K.backdropClose(m, close);
  doc.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && m.classList.contains('on')) close();
  });
  listenOn(m);
}

async function open(ctx) {
  makeModal();
  const m = modal();
  if (!m) return;
  reset(ctx || {});
  S.target = {el: window.document.getElementById('csheet'), mounted: false};
  m.classList.add('on');
  m.hidden = false;
  redraw();
  await readStatus();
  readProps();
  if (C.readMore) C.readMore(true);
  if (ctx && ctx.focus) scrollTo(ctx.focus);
}

function scrollTo(k) {
  const c = S.target && S.target.el.querySelector(`[data-svc="${k}"]`);
  if (c && c.scrollIntoView) c.scrollIntoView({block: 'start'});
}

async function mount(node, options) {
  if (!node) return;
  reset({focus: options && options.focus});
  S.target = {el: node, mounted: true};
  listenOn(node);
  redraw();
  await readStatus();
  readProps();
  if (C.readMore) C.readMore(true);
  if (options && options.focus) scrollTo(options.focus);
}

function close() {
  const m = modal();
  if (m) {
    m.classList.remove('on');
    m.hidden = true;
  }
  if (S.target && !S.target.mounted) S.target = null;
  statusLine();
}

function reload() {
  S.tests = {};
  if (S.target && S.target.el && S.target.el.isConnected) return readStatus();
  S.status = null;
  return readStatus();
}

// ---- Status line and the dashboard's list ---------------------------------

function connList() {
  const list = each();
  if (!list.length) return el('p', {class: 'knone'}, 'Checking the connections…');
  return el(
      'div', {class: 'cn-list'},
      el('ul', {},
         list.map(
             (c) => el(
                 'li', {}, el('span', {class: ['cn-dot', !c.on && 'off'], 'aria-hidden': 'true'}),
                 el('span', {}, c.name), K.grow(),
                 el('span', {class: 'knone'}, c.on ? 'Connected' : 'Not Connected')))),
      K.btn('Connections', {'data-act': 'connections'}));
}

function statusLine() {
  const doc = window.document;
  if (!doc) return;
  const list = each();
  const on = list.filter((c) => c.on).length;
  for (const id of ['st-conn', 'side-conn']) {
    const node = doc.getElementById(id);
    if (!node) continue;
    node.hidden = !list.length;
    if (!list.length) continue;
    // The words after the count give way in a narrow status bar (index.html),
    // where the button's name still says them.
    K.fill(
        node, el('span', {class: ['cn-dot', !on && 'off'], 'aria-hidden': 'true'}), ' ',
        el('b', {}, `${on} / ${list.length}`),
        el('span', {class: 'cn-words'}, ' Services Connected'));
    if (id === 'st-conn') {
      node.title = 'Connections';
      node.setAttribute('aria-label', `Connections, ${on} of ${list.length} connected`);
    } else {
      // One whole text the window's language words (a list of services in
      // one attribute is never one text its tables hold); the panel it
      // opens names each service.
      node.title = `Connections, ${on} of ${list.length} connected`;
      node.setAttribute('aria-label', `Connections, ${on} of ${list.length} connected`);
      node.setAttribute('role', 'button');
      node.tabIndex = 0;
    }
    if (!node.__cnOpen) {
      node.__cnOpen = true;
      node.addEventListener('click', () => open());
    }
  }
  doc.querySelectorAll('.blk[data-b="connections"] .cbody').forEach((b) => K.fill(b, connList()));
}

function summary() {
  const more = C.summaryText;
  return typeof more === 'function' ? more() : '';
}

const C = {
  open,
  close,
  mount,
  waiting,
  waitingAll,
  NEEDS,
  summary,
  statusLine,
  connList,
  each,
  connected: (k) => !!connected(k),
  reload,
  redraw,
  name,
  info,
  // For the panel's other scripts (connect/connections-*.js).
  state: S,
  currentHost,
  guarded,
  field,
  line,
  message,
  card,
  say,
  readStatus,
  readProps,
  testKey,
  siteOf,
  rivalOf,
  simple,
  online,
  bare,
  saved,
  builtin,
  notRunLine,
  GROUPS,
  KEYS,
  WEBHOOKS,
  ENGINE_KEY,
  LEVEL_WORD,
};
window.ZeltoConnections = C;

function start() {
  makeModal();
  setTimeout(() => {
    if (!S.status && eng() && eng().available && eng().available()) {
      guarded(() => eng().connections('status')).then((a) => {
        if (!S.status)
          S.status = a.ok === false ? {ok: false, error: a.error} : Object.assign({ok: true}, a);
        statusLine();
      });
    }
  }, 1500);
}
if (window.document && window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else if (window.document)
  start();
})();
