// connections.js: the Connections panel, as a modal sheet over the window
// and mounted inside Settings › Connections. It reads what is connected
// (`connections status`), signs in with Google and chooses a site's
// properties, saves, tests and removes keys, lists Clarity projects, turns
// Cloudflare logging on and off, keeps the chat channels of Slack and
// Teams, draws the status line and the dashboard's list, and checks a
// property's Google connection before a crawl. The Jira, export server,
// drive, import and by-file cards and the needs strip are
// connect/connections-more.js's. Publishes `ZeltoConnections`.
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

const AI_SENT = 'Your own prompts on each HTML page, in Tools › AI prompts. Page text is sent to ';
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
  anthropic: ['Anthropic (Claude)', AI_SENT + 'Anthropic.', ['Paste your API key']],
  openai: ['OpenAI', AI_SENT + 'OpenAI.', ['Paste your API key']],
  gemini: ['Google Gemini', AI_SENT + 'Google.', ['Paste your API key']],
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
// The engine keeps the SEO Gets key under its own word.
const ENGINE_KEY = {
  seogets: 'zodaduv'
};

const STEPS = {
  slack: [
    'In the Slack developer pages, make a new app from scratch, named Zelto, in your workspace.',
    'Turn on Incoming Webhooks.',
    'Add a webhook to the workspace for the channel you choose, and allow it.',
    'Copy the webhook URL, paste it here and Save. Zelto posts one test message in the channel.',
  ],
  teams: [
    'Open Workflows in Teams.',
    'Find the template that sends webhook alerts to a channel (or to a chat).',
    'Name it Zelto, choose a Teams team and its channel, and save.',
    'Copy the URL it shows, paste it here and Save. Zelto posts one test message.',
  ],
  bing: [
    'Open Bing Webmaster Tools with the account that verified the site.',
    'Settings, API access.',
    'Generate or copy the API key. One key covers every site of that Bing account.',
    'Paste it and Save. Zelto checks it with Bing and says how many sites the account has.',
  ],
  indexnow: [
    'The key is one you make: use Make a Key.',
    'Host a text file named after the key, holding only the key, at the root of the site (or use the key of a site plug-in that already hosts one).',
    'Save, then Test Connection. One key works for Bing, Yandex, Seznam, Naver and Yep.',
  ],
  entities: [
    'Enable the Cloud Natural Language API in a Google Cloud project of your own.',
    'Create an API key under Credentials.',
    'Restrict it to the Cloud Natural Language API, with no application restriction.',
    'Paste it here and Save.',
  ],
};
const WHERE_WORDS = {
  slack: 'Slack\'s own help',
  teams: 'Microsoft\'s own help',
  bing: 'Open Bing Webmaster Tools',
  indexnow: 'IndexNow\'s own help',
  entities: 'Open the Natural Language API',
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
const GATE_MS = 3600000;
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
const wentOn = new Map();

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

function bare(host) {
  return String(host || '')
      .trim()
      .toLowerCase()
      .replace(/^[a-z]+:\/\//, '')
      .replace(/^www\./, '')
      .replace(/[/:].*$/, '');
}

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

function waiting(k) {
  const re = NEEDS[k];
  if (!re) return 0;
  return issues()
      .filter(
          (i) =>
              i && (i.state === 'cant' || i.state === 'partial') && re.test(String(i.needs || '')))
      .length;
}

function waitingAll() { return Object.keys(NEEDS).reduce((n, k) => n + waiting(k), 0); }

// ---- Reading ---------------------------------------------------------------

async function readStatus() {
  const a = await guarded(() => eng().connections('status'));
  S.status = a.ok === false ? {ok: false, error: a.error} : Object.assign({ok: true}, a);
  S.at = Date.now();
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

function notRunLine(k, on) {
  const n = waiting(k);
  if (!n) return null;
  const text = on ? `Not run on this crawl: ${K.count(n, 'check', 'checks')}. Re-crawl to run ${
                        n === 1 ? 'it' : 'them'}.` :
                    `Not run on this crawl: ${K.count(n, 'check', 'checks')}.`;
  return el(
      'p', {class: 'cn-line cn-wait'}, text, ' ',
      el('a', {href: '#', class: 'klink', 'data-cn-flags': true}, 'All Flags'));
}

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

// ---- Google ----------------------------------------------------------------

// The maker's support address, when this build names one.
function supportAddress() {
  const up = window.ZeltoUpdate;
  const links = up && typeof up.links === 'function' ? up.links() || {} : {};
  return links.support || '';
}

function signInBlock() {
  if (S.signing === 'google')
    return el(
        'div', {class: 'cn-block'}, el('span', {class: 'kspin', 'aria-hidden': 'true'}),
        el('p', {}, 'Waiting for Google in your browser. Finish there, or cancel.'),
        K.btn('Cancel', {'data-cn-gcancel': true}));
  return el(
      'div', {class: 'cn-block'},
      el('p', {},
         'Sign in in your browser and allow access. Zelto reads clicks, queries, indexing and sessions for the properties you choose, and writes only the exports you send to Google Drive.'),
      K.btn('Sign in with Google', {'data-cn-gsign': true}, true));
}

// A GA4 property as the chooser names it: its account, its name and its id.
function ga4Label(answer, id) {
  if (!id) return '';
  const p = (answer.ga4 || []).find((x) => String(x.id) === String(id));
  return p ? `${p.account} › ${p.name} (${p.id})` : String(id);
}

function chooser(host, g) {
  const out = [];
  if (!host) {
    out.push(line('Open a crawl to choose the properties of its site.'));
  } else if (S.propsLoading) {
    out.push(K.busy(
        'Reading your Google Search Console and Google Analytics 4 properties from Google…'));
  } else if (S.props && S.props.ok === false) {
    out.push(line(S.props.error || 'Google returned no response.', 'bad'));
  } else if (S.props) {
    const site = siteOf(host);
    const p = S.props;
    out.push(el('h4', {}, `Properties for ${host}`));
    const accounts = g.accounts || [];
    if (accounts.length > 1) {
      const current = site.account || p.account || g.email;
      out.push(
          el('div', {class: 'kf cn-f'},
             el('label',
                {for: 'c-acct'
                },
                'Google account'),
             el('select', {id: 'c-acct'},
                accounts.map((a) => el('option', {value: a, selected: a === current}, a)))));
    }
    out.push(
        el('div', {class: 'kf cn-f'},
           el('label',
              {for: 'c-gsc'
              },
              'Google Search Console property'),
           el('select', {id: 'c-gsc'}, el('option', {value: ''}, 'None'),
              (p.gsc || []).map((v) => el('option', {value: v, selected: v === site.gsc}, v)))));
    out.push(
        el('div', {class: 'kf cn-f'},
           el('label',
              {for: 'c-ga4'
              },
              'Google Analytics 4 property'),
           el('select', {id: 'c-ga4'}, el('option', {value: ''}, 'None'),
              (p.ga4 || [])
                  .map(
                      (v) =>
                          el('option', {value: v.id, selected: String(v.id) === String(site.ga4)},
                             `${v.account} › ${v.name} (${v.id})`)))));
    const sug = p.suggest || {};
    if (!site.gsc && !site.ga4 && (sug.gsc || sug.ga4)) {
      out.push(
          el('p', {class: 'cn-line'},
             'Suggested: ' + [sug.gsc, ga4Label(p, sug.ga4)].filter(Boolean).join(' · '), ' ',
             K.btn('Use Suggestion', {'data-cn-gsuggest': true})));
    }
    if ((p.errors || []).length) out.push(line(p.errors.join('; '), 'bad'));
  }
  out.push(message('google'));
  const accounts = g.accounts && g.accounts.length ? g.accounts : [''];
  for (const a of accounts) {
    out.push(
        el('div', {class: 'cn-item'}, el('span', {}, a || 'Your Google account'),
           accounts.length > 1 && a === g.email ? K.tag('default') : null, K.grow(),
           K.btn('Remove', {'data-cn-gremove': a})));
  }
  out.push(
      el('div', {class: 'cn-acts'}, K.btn('Test Connection', {'data-cn-gtest': true}),
         S.signing ? null : K.btn('Add Account…', {'data-cn-gsign': true})));
  return out;
}

function googleCard() {
  const g = (S.status && S.status.google) || {};
  const host = currentHost();
  const site = siteOf(host);
  const revoked = g.revoked || (g.expired ? g.accounts || [] : []);
  const account = site.account || (site.gsc || site.ga4 ? g.email : '');
  const named = account || g.email;
  const desc = 'Clicks, queries, indexing and sessions. Read-only.';
  const chosen = !!(site.gsc || site.ga4);
  const owner = host && !chosen ? rivalOf(host) : '';
  if (!g.client)
    return card('google', {
      word: 'Error',
      on: false,
      logo: 'google.com',
      lines: [
        line('Google sign-in is not configured in this build.'),
        supportAddress() ? K.btn('Contact Support', {'data-cn-support': true}) : null,
      ],
      detail: null,
      noButton: true,
    });
  if (owner && g.connected && !g.expired)
    return card('google', {
      word: 'Not Needed',
      on: true,
      logo: 'google.com',
      lines: [
        line(`${host} is a competitor of ${
            owner}: its Google Search Console and Analytics belong to its owner. Nothing to connect for it.`),
        revoked.length ?
            line(`Revoked by Google: ${revoked.join(', ')}. Sign in again with it to use it.`) :
            null
      ],
      detail: chooser(host, g),
    });
  if (g.expired || (account && revoked.includes(account)))
    return card('google', {
      word: 'Error',
      on: false,
      logo: 'google.com',
      lines: [
        line(
            `Google revoked the sign-in of ${
                named ||
                'your Google account'}. Sign in again with that account to read this data.`,
            'bad'),
        notRunLine('google', false)
      ],
      detail: [signInBlock(), message('google')],
    });
  if (!g.connected)
    return card('google', {
      word: 'Not Connected',
      on: false,
      logo: 'google.com',
      lines: [simple() ? null : line(desc), notRunLine('google', false)],
      detail: [signInBlock(), message('google')],
    });
  const many = (g.accounts || []).length > 1;
  const who = many ? `${g.accounts.length} accounts` : g.email || 'Your Google account';
  const rest = host && !chosen ? `. Choose the properties for ${host}.` :
      simple() ? '' :
                 `. ${desc}`;
  const others = revoked.filter((r) => r !== named);
  return card('google', {
    word: host && !chosen ? 'Partial' : 'Connected',
    on: true,
    logo: 'google.com',
    lines: [
      line(who + rest),
      others.length ?
          line(`Revoked by Google: ${others.join(', ')}. Sign in again with it to use it.`) :
          null,
      notRunLine('google', true)
    ],
    detail: chooser(host, g),
  });
}

async function googleSignIn() {
  const n = ++S.signCount;
  S.signing = 'google';
  delete S.said.google;
  redraw();
  const a = await guarded(() => eng().connections('google-connect'));
  if (n !== S.signCount) {
    await readStatus();
    return readProps();
  }
  S.signing = '';
  S.said.google = {
    ok: a.ok !== false,
    text: a.ok !== false ? 'Connected.' : a.error || 'Google returned no response.'
  };
  await readStatus();
  if (a.ok !== false) readProps();
}

function googleCancel() {
  S.signCount++;
  S.signing = '';
  say('google', true, 'Sign-in cancelled. If you already finished in the browser, it counts.');
}

async function googleTest() {
  const host = currentHost();
  const a = await guarded(() => eng().connections('google-properties', siteOf(host).account, host));
  if (a.ok === false) return say('google', false, a.error || 'Google returned no response.');
  const n = (a.gsc || []).length;
  const m = (a.ga4 || []).length;
  say('google', true,
      `Google responded: ${
          K.count(n, 'Google Search Console property', 'Google Search Console properties')}, ${
          K.count(m, 'Google Analytics 4 property', 'Google Analytics 4 properties')}.`);
}

async function googleRemove(account) {
  const who = account || 'this Google account';
  const ok = await eng().confirm(
      `Remove ${
          who}? Zelto's access is removed at Google; properties that used this account read nothing from it until you choose another.`,
      'Remove');
  if (!ok) return;
  await guarded(() => eng().connections('google-disconnect', account));
  S.props = null;
  S.said.google = {
    ok: true,
    text: `Removed ${account || 'the account'}. Zelto's access was removed at Google.`
  };
  await readStatus();
  readProps();
}

async function siteSet(choice, said) {
  const host = currentHost();
  await guarded(() => eng().connections('site-set', host, '', choice));
  if (S.status && S.status.ok) {
    S.status.sites = S.status.sites || {};
    S.status.sites[host] = Object.assign({gsc: '', ga4: '', account: ''}, choice);
  }
  say('google', true, said);
  statusLine();
}

// ---- Key cards -------------------------------------------------------------

function keyForm(k) {
  const [, , fields, hint] = KEYS[k];
  const where = ((S.status && S.status.where) || {})[ENGINE_KEY[k] || k];
  const ids = fields.length > 1 ? fields.map((_, i) => `c-key-${k}-${i}`) : [`c-key-${k}`];
  return [
    STEPS[k] ? el('ol', {class: 'cn-steps'}, STEPS[k].map((s) => el('li', {}, s))) : null,
    fields.map(
        (label, i) =>
            el('div', {class: 'kf cn-f cn-key'},
               el('label',
                  {for: ids[i]
                  },
                  label),
               el('input', {
                 id: ids[i],
                 type: 'password',
                 autocomplete: 'off',
                 spellcheck: 'false',
                 placeholder: label
               }),
               el('button', {
                 type: 'button',
                 class: 'btn cn-eye',
                 'data-cn-eye': ids[i],
                 title: 'Show',
                 'aria-label': `Show ${label}`
               },
                  '👁'))),
    k === 'indexnow' ? K.btn('Make a Key', {'data-cn-make': true}) : null,
    el('div', {class: 'cn-acts'}, K.btn('Save', {'data-cn-save': k}, true)),
    where ? el('a', {href: where, class: 'klink', 'data-ourl': where},
               WHERE_WORDS[k] || 'Where to find this') :
            null,
    hint ? line(hint, 'cn-hint') : null,
  ];
}

function keyCard(k) {
  const [title, desc] = KEYS[k];
  const isSaved = saved(k);
  const isBuiltin = builtin(k);
  const on = isSaved || isBuiltin;
  const test = S.tests[k] || {level: 'saved', text: ''};
  const host = currentHost();
  if (!on) {
    return card(k, {
      word: 'Not Connected',
      on: false,
      lines: [simple() ? null : line(desc), notRunLine(k, false)],
      detail: [k === 'cloudflare' ? K.cfSteps() : null, keyForm(k), message(k)],
    });
  }
  const owner = k === 'bing' && host && !siteOf(host).gsc && !siteOf(host).ga4 ? rivalOf(host) : '';
  if (owner && test.level !== 'bad' && test.level !== 'busy')
    return card(k, {
      word: 'Not Needed',
      on: true,
      lines: line(`${host} is a competitor of ${
          owner}: its Bing data belongs to its owner. Nothing to connect for it.`),
      detail: keyDetail(k, isSaved, isBuiltin, test),
    });
  const word = isBuiltin && !S.tests[k] ? 'Connected' : LEVEL_WORD[test.level];
  const testText = test.level === 'busy' ? 'Testing the connection…' : test.text;
  return card(k, {
    word,
    on: true,
    verifying: word === 'Not verified' && test.level === 'busy',
    lines: [
      simple() ? null : line(desc + (isBuiltin ? ' Built-in key.' : '')),
      simple() && isBuiltin ? line('Built-in key.') : null,
      line(testText, test.level === 'bad' ? 'bad' : ''),
      notRunLine(k, true),
    ],
    detail: keyDetail(k, isSaved, isBuiltin, test),
  });
}

function keyDetail(k, isSaved, isBuiltin, test) {
  const testBtn = K.btn('Test Connection', {'data-cn-test': k, disabled: test.level === 'busy'});
  if (!isSaved && isBuiltin)
    return [
      line('Built-in key, no setup needed. Add your own key to use your own quota.'), keyForm(k),
      message(k), testBtn
    ];
  const out = [];
  if (k === 'bing') {
    for (const n of (S.status && S.status.bing) || [])
      out.push(
          el('div', {class: 'cn-item'}, el('span', {}, n || 'Bing key'), K.grow(),
             K.btn('Remove', {'data-cn-bremove': n})));
    out.push(line('Each site uses the key of the Bing account that verified it.'));
    if (S.addingBing)
      out.push(
          el('ol', {class: 'cn-steps'}, STEPS.bing.map((s) => el('li', {}, s))),
          el('div', {class: 'cn-addrow'}, field('c-bname', 'Account name'),
             field('c-key-bing2', 'API key', 'password'),
             K.btn('Save', {'data-cn-bsave': true}, true),
             K.btn('Cancel', {'data-cn-bcancel': true})));
  } else {
    const hook = WEBHOOKS.includes(k);
    const text = online() ?
        (hook ? 'Webhook saved in your Zelto Online account' :
                'Key saved in your Zelto Online account') :
        (hook ? 'Webhook saved in the system keychain' : 'Key saved in the system keychain');
    out.push(
        el('div', {class: 'cn-item'}, el('span', {}, text), K.grow(),
           K.btn('Remove', {'data-cn-remove': k})));
    if (hook) out.push(chatBlock(k));
  }
  out.push(message(k));
  out.push(
      el('div', {class: 'cn-acts'}, testBtn,
         k === 'bing' && !S.addingBing ? K.btn('Add Key…', {'data-cn-badd': true}) : null));
  if (k === 'cloudflare') out.push(cloudflareBlock());
  return out;
}

async function saveKey(k) {
  const root = S.target && S.target.el;
  const [, , fields] = KEYS[k];
  const ids = fields.length > 1 ? fields.map((_, i) => `c-key-${k}-${i}`) : [`c-key-${k}`];
  const inputs = ids.map((id) => root.querySelector('#' + id));
  const empty = inputs.find((i) => !i || !i.value.trim());
  if (empty) {
    if (empty.focus) empty.focus();
    return say(
        k, false,
        fields.length > 1        ? 'Both fields are needed.' :
            WEBHOOKS.includes(k) ? 'Paste the webhook URL first.' :
                                   'Paste the key first.');
  }
  const value = inputs.map((i) => i.value.trim()).join(':');
  inputs.forEach((i) => {
    i.value = '';
  });
  const a = await guarded(() => eng().connections('key-set', ENGINE_KEY[k] || k, '', value));
  if (a.ok === false) {
    S.said[k] = {ok: false, text: a.error || 'The key was not saved.'};
  } else {
    delete S.said[k];
    if (WEBHOOKS.includes(k))
      S.tests[k] = {
        level: 'ok',
        text: a.said || 'Connected. A test message was posted to the channel.',
        at: Date.now()
      };
    else
      delete S.tests[k];
  }
  await readStatus();
}

async function removeKey(k) {
  if (!(await eng().confirm(`Remove the ${name(k)} key from this computer?`, 'Remove'))) return;
  await guarded(() => eng().connections('key-delete', ENGINE_KEY[k] || k));
  delete S.tests[k];
  S.said[k] = {ok: true, text: 'Removed from the keychain.'};
  await readStatus();
}

async function saveBing() {
  const root = S.target.el;
  const key = root.querySelector('#c-key-bing2');
  const nm = root.querySelector('#c-bname');
  if (!key || !key.value.trim()) return key && key.focus();
  const input = {name: nm ? nm.value.trim() : '', key: key.value.trim()};
  key.value = '';
  const a = await guarded(() => eng().connections('key-set', 'bing', '', input));
  if (a.ok === false)
    S.said.bing = {ok: false, text: a.error || 'The key was not saved.'};
  else
    S.addingBing = false;
  delete S.tests.bing;
  await readStatus();
}

async function removeBing(n) {
  if (!(await eng().confirm(`Remove the Bing key "${n}" from this computer?`, 'Remove'))) return;
  await guarded(() => eng().connections('key-delete', 'bing', n));
  delete S.tests.bing;
  await readStatus();
}

function makeIndexNowKey() {
  const bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  const key = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const input = S.target.el.querySelector('#c-key-indexnow');
  if (input) {
    input.type = 'text';
    input.value = key;
  }
  const note = `Key made. The file to host: ${key}.txt, holding only ${
      key}. Then Save, and Test Connection once the file is on the site.`;
  S.said.indexnow = {ok: true, text: note};
  redraw();
}

// ---- Clarity ---------------------------------------------------------------

function clarityForm(hasProjects) {
  return [
    el('ol', {class: 'cn-steps'},
       [
         'Open the site\'s project in Microsoft Clarity.',
         'Settings, Data Export, Generate New API Token (only a project admin can make one).',
         'Name it, copy the token and paste it here: Clarity shows it once.',
       ].map((s) => el('li', {}, s))),
    el('div', {class: 'kf cn-f cn-key'},
       el('label',
          {for: 'c-key-clarity'
          },
          'Paste the Data Export token'),
       el('input',
          {id: 'c-key-clarity', type: 'password', autocomplete: 'off', spellcheck: 'false'})),
    el('div', {class: 'cn-acts'}, K.btn('Save', {'data-cn-csave': true}, true),
       hasProjects ? K.btn('Cancel', {'data-cn-ccancel': true}) : null),
    el('a', {
      href: '#',
      class: 'klink',
      'data-ourl':
          'https://learn.microsoft.com/en-us/clarity/setup-and-installation/clarity-data-export'
    },
       'How to Connect Clarity'),
  ];
}

function clarityCard() {
  const projects = (S.status && S.status.clarity) || [];
  const site = bare(currentHost());
  const desc =
      'Visits, dead and rage clicks, quick backs, scrolling and script errors per page, with pages cited in AI answers and AI bot requests. They change what Zelto flags and which tickets come first.';
  if (!projects.length)
    return card('clarity', {
      word: 'Not Connected',
      on: false,
      logo: 'clarity.microsoft.com',
      lines: [simple() ? null : line(desc), notRunLine('clarity', false)],
      detail: [clarityForm(false), message('clarity')],
    });
  const test = S.tests.clarity || {level: 'saved', text: ''};
  const mine = site && projects.some((p) => bare(p.host) === site);
  const text = test.text ||
      (mine ? `${site} is connected.` :
           site ? `No Clarity project is connected for ${site}.` :
                  '');
  const word =
      test.level === 'saved' ? (site && !mine ? 'Partial' : 'Connected') : LEVEL_WORD[test.level];
  return card('clarity', {
    word,
    on: true,
    logo: 'clarity.microsoft.com',
    lines: [simple() ? null : line(desc), line(text, test.level === 'bad' ? 'bad' : '')],
    detail: [
      projects.map(
          (p) =>
              el('div', {class: 'cn-item'}, el('span', {}, p.host || p.name),
                 p.name && p.name !== p.host ? el('small', {class: 'knone'}, ' ' + p.name) : null,
                 K.grow(), K.btn('Remove', {'data-cn-cremove': p.name || p.host}))),
      line(
          'One token per Clarity project. Zelto reads each project once a day, keeps the days on this computer, and each crawl uses the last 28.'),
      S.addingClarity ? clarityForm(true) : null,
      message('clarity'),
      el('div', {class: 'cn-acts'}, K.btn('Test Connection', {'data-cn-test': 'clarity'}),
         S.addingClarity ? null : K.btn('Add a Project…', {'data-cn-cadd': true})),
    ],
  });
}

async function saveClarity() {
  const input = S.target.el.querySelector('#c-key-clarity');
  if (!input || !input.value.trim()) return say('clarity', false, 'Paste the token first.');
  const key = input.value.trim();
  input.value = '';
  const a = await guarded(() => eng().connections('key-set', 'clarity', '', {key}));
  if (a.ok === false) {
    S.said.clarity = {ok: false, text: a.error || 'The token was not saved.'};
  } else {
    S.addingClarity = false;
    S.tests.clarity = {level: 'ok', text: a.said || 'Connected.', at: Date.now()};
  }
  await readStatus();
}

async function removeClarity(project) {
  if (!(await eng().confirm(
          `Remove the Clarity token of "${
              project}" from this computer? The days already read stay.`,
          'Remove')))
    return;
  await guarded(() => eng().connections('key-delete', 'clarity', project));
  delete S.tests.clarity;
  await readStatus();
}

// ---- Cloudflare logging ----------------------------------------------------

function cloudflareBlock() {
  const host = currentHost();
  if (!host) return line('Open a crawl of a site behind Cloudflare to turn its logs on.');
  if (S.cfHost !== host) {
    S.cfHost = host;
    S.cf = null;
    guarded(() => eng().store('cloudflare', 'status', host)).then((a) => {
      if (S.cfHost !== host) return;
      S.cf = a;
      redraw();
    });
  }
  if (!S.cf) return K.busy(`Reading the Cloudflare logs of ${host}…`);
  const cf = S.cf;
  if (cf.ok === false) return line(cf.error || 'Cloudflare did not answer.', 'bad');
  if (!cf.set)
    return el(
        'div', {class: 'cn-block'}, line(`${host}: not logged yet.`),
        K.btn(`Turn On for ${host}`, {'data-cn-cfon': true}, true));
  const parts = [host];
  if (cf.since) parts.push(` since ${K.day(cf.since)}`);
  if (cf.last_complete) parts.push(`, last export ${K.dt(cf.last_complete)}`);
  if (cf.files) parts.push(`, ${K.count(cf.files, 'file', 'files')} on this computer`);
  return el(
      'div', {class: 'cn-block'},
      el('p', {class: 'cn-line'},
         cf.enabled === false ? K.tag('Paused', 'warn') : K.tag('Logging', 'live'), ' ',
         parts.join('') + '.'),
      cf.error_message ? line(cf.error_message, 'bad') : null,
      K.btn('Turn Off', {'data-cn-cfoff': true}));
}

async function cloudflareOn(btn) {
  const host = currentHost();
  btn.textContent = 'Turning on…';
  btn.disabled = true;
  const a = await guarded(() => eng().store('cloudflare', 'setup', host));
  if (!a.ok)
    K.toast(a.error || 'Cloudflare did not answer.', 8000);
  else
    K.toast(
        `Cloudflare logs on for ${a.zone || host}. Crawler requests are logged from now on.`, 6000);
  S.cfHost = '';
  redraw();
}

async function cloudflareOff() {
  const host = currentHost();
  if (!(await eng().confirm(
          `Stop logging the crawler requests of ${
              host} in Cloudflare? The files already on this computer and the bucket in Cloudflare stay.`,
          'Turn Off')))
    return;
  await guarded(() => eng().store('cloudflare', 'remove', host));
  S.cfHost = '';
  redraw();
}

// ---- Chat channels ---------------------------------------------------------

function readChat() {
  if (S.chat) return;
  S.chat = {channels: [], routes: {}};
  guarded(() => eng().store('chat', 'get')).then((a) => {
    if (a.ok !== false) S.chat = {channels: a.channels || [], routes: a.routes || {}};
    redraw();
  });
}

function chatBlock(k) {
  readChat();
  const mine =
      (S.chat.channels || []).filter((c) => (c.service === 'teams' ? 'teams' : 'slack') === k);
  const box = (c, f, label, title) =>
      el('label', {class: 'cn-check', title: title || null}, el('input', {
           type: 'checkbox',
           'data-cn-chan': c.id,
           'data-field': f,
           checked: f === 'default' ? !!c.default : c[f] !== false
         }),
         ' ' + label);
  return el(
      'div', {class: 'cn-block'},
      line(
          'Channels and the messages each gets. Each portfolio and property can pick its own channels, on its own screen.'),
      mine.map(
          (c) => el(
              'div', {class: 'cn-item'}, el('span', {}, c.id === k ? c.name || name(k) : c.name),
              c.default ? K.tag('Default') : null, K.grow(), box(c, 'alerts', 'Alerts'),
              box(c, 'crawls', 'Crawl Ends'),
              box(c, 'default', 'Default',
                  'A default channel gets the messages of every property whose portfolio or property names no channel'),
              c.id === k ? null : K.btn('Remove', {'data-cn-chremove': c.id}))),
      S.addingChat === k ? el('div', {class: 'cn-addrow'},
                              field('c-chname', 'Channel name, for example #client-acme'),
                              field('c-churl', 'Paste the webhook URL', 'password'),
                              K.btn('Test and Add', {'data-cn-chadd': k}, true),
                              K.btn('Cancel', {'data-cn-chcancel': true}),
                              el('ol', {class: 'cn-steps'}, STEPS[k].map((s) => el('li', {}, s)))) :
                           K.btn('Add Another Channel…', {'data-cn-chnew': k}));
}

async function chatChange(box) {
  const channel = {id: box.getAttribute('data-cn-chan')};
  channel[box.getAttribute('data-field')] = box.checked;
  const a = await guarded(() => eng().store('chat', 'put', '', {channels: [channel]}));
  if (a.ok === false) {
    box.checked = !box.checked;
    return;
  }
  S.chat = {channels: a.channels || [], routes: a.routes || {}};
  redraw();
}

async function chatAdd(k) {
  const root = S.target.el;
  const nm = root.querySelector('#c-chname');
  const url = root.querySelector('#c-churl');
  const input = {service: k, name: nm ? nm.value.trim() : '', url: url ? url.value.trim() : ''};
  if (url) url.value = '';
  try {
    const a = await eng().store('chat', 'add', '', input);
    S.chat = {channels: a.channels || [], routes: a.routes || {}};
    S.addingChat = '';
    K.toast('Channel added: a test message was posted in it.', 4000);
  } catch (e) {
    K.toast(last(e), 6000);
  }
  redraw();
}

async function chatRemove(id) {
  if (!(await eng().confirm(
          'Remove this channel? Its webhook is deleted from the keychain, and portfolios and properties that named it stop sending to it.',
          'Remove')))
    return;
  const a = await guarded(() => eng().store('chat', 'remove', id));
  if (a.ok !== false) S.chat = {channels: a.channels || [], routes: a.routes || {}};
  redraw();
}

// ---- Drawing ---------------------------------------------------------------

function cardOf(k) {
  if (k === 'google') return googleCard();
  if (k === 'clarity') return clarityCard();
  if (KEYS[k]) return keyCard(k);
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
  ['data-cn-gsign', () => googleSignIn()],
  [
    'data-cn-support',
    () => {
      const to = supportAddress();
      if (to) eng().openUrl(`mailto:${to}?subject=${encodeURIComponent('Google sign-in')}`);
    }
  ],
  ['data-cn-gcancel', () => googleCancel()],
  ['data-cn-gtest', () => googleTest()],
  ['data-cn-gremove', (v) => googleRemove(v)],
  [
    'data-cn-gsuggest',
    () => {
      const s = (S.props && S.props.suggest) || {};
      const g = (S.status && S.status.google) || {};
      const acct = s.account || siteOf(currentHost()).account || (S.props && S.props.account) ||
          g.email || '';
      siteSet(
          {gsc: s.gsc || '', ga4: s.ga4 || '', account: acct},
          `Saved for ${currentHost()}. Read after its next crawl.`);
    }
  ],
  ['data-cn-save', (v) => saveKey(v)],
  ['data-cn-remove', (v) => removeKey(v)],
  ['data-cn-test', (v) => testKey(v)],
  [
    'data-cn-badd',
    () => {
      S.addingBing = true;
      redraw();
    }
  ],
  [
    'data-cn-bcancel',
    () => {
      S.addingBing = false;
      redraw();
    }
  ],
  ['data-cn-bsave', () => saveBing()],
  ['data-cn-bremove', (v) => removeBing(v)],
  ['data-cn-make', () => makeIndexNowKey()],
  ['data-cn-csave', () => saveClarity()],
  [
    'data-cn-cadd',
    () => {
      S.addingClarity = true;
      redraw();
    }
  ],
  [
    'data-cn-ccancel',
    () => {
      S.addingClarity = false;
      redraw();
    }
  ],
  ['data-cn-cremove', (v) => removeClarity(v)],
  ['data-cn-cfon', (v, b) => cloudflareOn(b)],
  ['data-cn-cfoff', () => cloudflareOff()],
  [
    'data-cn-chnew',
    (v) => {
      S.addingChat = v;
      redraw();
    }
  ],
  [
    'data-cn-chcancel',
    () => {
      S.addingChat = '';
      redraw();
    }
  ],
  ['data-cn-chadd', (v) => chatAdd(v)],
  ['data-cn-chremove', (v) => chatRemove(v)],
  [
    'data-cn-eye',
    (v, b) => {
      const i = S.target.el.querySelector('#' + CSS.escape(v));
      if (!i) return;
      i.type = i.type === 'password' ? 'text' : 'password';
      b.title = i.type === 'password' ? 'Show' : 'Hide';
    }
  ],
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
  for (const [attr, fn] of CLICKS.concat(C.moreClicks || [])) {
    const b = ev.target.closest(`[${attr}]`);
    if (b && S.target.el.contains(b)) {
      ev.preventDefault();
      fn(b.getAttribute(attr), b, ev);
      return;
    }
  }
}

function onChange(ev) {
  if (!S.target || !S.target.el.contains(ev.target)) return;
  const t = ev.target;
  const host = currentHost();
  if (t.matches('[data-cn-chan]')) return chatChange(t);
  if (t.id === 'c-acct') {
    siteSet(
        {gsc: '', ga4: '', account: t.value},
        `${host} now reads from ${t.value}. Choose its properties.`)
        .then(readProps);
    return;
  }
  if (t.id === 'c-gsc' || t.id === 'c-ga4') {
    const root = S.target.el;
    const acct = root.querySelector('#c-acct');
    siteSet(
        {
          gsc: root.querySelector('#c-gsc').value,
          ga4: root.querySelector('#c-ga4').value,
          account: acct ? acct.value : siteOf(host).account,
        },
        `Saved for ${host}. Read after its next crawl.`);
    return;
  }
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
    K.fill(
        node, el('span', {class: ['cn-dot', !on && 'off'], 'aria-hidden': 'true'}), ' ',
        el('b', {}, `${on} / ${list.length}`), ' Services Connected');
    if (id === 'st-conn') {
      node.title = 'Connections';
    } else {
      node.title = list.map((c) => `${c.name} ${c.on ? 'connected' : 'not connected'}`).join('\n');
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

// ---- Before a crawl --------------------------------------------------------

async function problemsFor(host) {
  const h = bare(host);
  const st = await readStatus();
  if (!st || !st.ok) return [];
  const g = st.google || {};
  const site = (st.sites || {})[h] || {};
  if (!site.gsc && !site.ga4) return [];
  const acct = site.account || g.email || '';
  const who = acct || 'the Google account';
  const gone = ' This crawl would have no Google Search Console or Google Analytics 4 data.';
  if (!g.connected || !(g.accounts || []).includes(acct))
    return [{k: 'google', text: `${GOOGLE_TITLE}: ${who} is not signed in to Zelto.${gone}`}];
  if (g.expired || (g.revoked || []).includes(acct))
    return [{
      k: 'google',
      text: `${GOOGLE_TITLE}: Google ended the sign-in of ${who}.${
          gone} Google ends a sign-in after 7 days while Zelto's Google app is in testing.`
    }];
  return [];
}

function needCount(k) {
  const needs = window.ZELTO_NEEDS;
  const re = NEEDS[k];
  if (!needs || !re) return 0;
  return Object.values(needs).filter((n) => re.test(String((n && n.needs) || n || ''))).length;
}

function wentOnLately(h) {
  const when = wentOn.get(h);
  return !!when && Date.now() - when < GATE_MS;
}

// Whether the gate would ask about this host now, without asking: for the
// starts nobody watches (the queue's own), which wait for the user instead.
async function held(host) {
  const h = bare(host);
  if (wentOnLately(h)) return false;
  return (await problemsFor(h)).length > 0;
}

async function gate(host, kind, onFix) {
  const h = bare(host);
  const audit = kind === 'audit';
  if (wentOnLately(h)) return true;
  const problems = await problemsFor(h);
  if (!problems.length) return true;
  const checks = needCount(problems[0].k);
  const word = audit ? 'audit' : 'crawl';
  const goLabel = audit ? 'Run Without It' : 'Crawl Without It';
  return new Promise((resolve) => {
    let done = false;
    const finish = (v) => {
      if (done) return;
      done = true;
      resolve(v);
    };
    const d = K.dialog({
      title: `Connections of ${h} Not Ready`,
      wide: true,
      body: [
        el('p', {}, `Zelto checked the connections this property uses before the ${word} starts:`),
        el('ul', {class: 'cn-probs'},
           problems.map(
               (p) =>
                   el('li', {}, K.tag('Error', 'bad'), ' ',
                      el('b', {}, K.count(needCount(p.k), 'check', 'checks')), K.info('gateChecks'),
                      ' ', p.text))),
        el('dl', {class: 'cn-choices'}, el('dt', {}, goLabel),
           el('dd', {},
              checks ?
                  `The ${word} starts now. ${
                      K.count(
                          checks, 'check',
                          'checks')} say Not run on it, with the reason, and no clicks show beside the flags. Asked again in an hour.` :
                  'Its data is missing from this crawl.'),
           el('dt', {}, 'Sign In Again…'),
           el('dd', {},
              `Opens Connections at the service. Nothing starts: start the ${
                  word} again once it is connected.`),
           el('dt', {}, 'Cancel'), el('dd', {}, 'Nothing starts and nothing changes.')),
      ],
      actions: [
        K.btn('Cancel', {'data-kclose': true}),
        K.btn(goLabel, {'data-cn-go': true}),
        K.btn('Sign In Again…', {'data-cn-fix': true}, true),
      ],
      onclose: () => finish(false),
    });
    d.el.querySelector('[data-cn-go]').addEventListener('click', () => {
      wentOn.set(h, Date.now());
      finish(true);
      d.close();
    });
    d.el.querySelector('[data-cn-fix]').addEventListener('click', () => {
      finish(false);
      d.close();
      if (typeof onFix === 'function') onFix();
      open({label: 'Back', go: () => {}, focus: problems[0].k, host: h});
    });
  });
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
  problemsFor,
  gate,
  held,
  reload,
  redraw,
  name,
  info,
  // Shared with connect/connections-more.js.
  state: S,
  currentHost,
  guarded,
  field,
  line,
  message,
  card,
  say,
  readStatus,
  GROUPS,
  KEYS,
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
