// urls.js: the kit's URLs (short forms, cells and outside links),
// connection stamps and the server log's texts. Adds to `K`.
(function() {
'use strict';

const K = window.K;

function app() { return window.App || {}; }

// ---- Robots directives -----------------------------------------------------

// A directive named as a whole token of a stored robots value: at its start
// or after a space, comma or semicolon, and before its end, another of
// those or the colon of a rule's value ("max-snippet:0" names
// "max-snippet"), in any case. One expression a word, made once: the page
// reads the value of every page of a crawl, and a million of them split
// into lists of words left a quarter of a gigabyte of garbage behind.
const DIRECTIVES = new Map();
const SPECIAL = /[.*+?^${}()|[\]\\]/g;

function directive(word) {
  let re = DIRECTIVES.get(word);
  if (!re) {
    re = new RegExp(`(?:^|[\\s,;])${word.replace(SPECIAL, '\\$&')}(?=[:\\s,;]|$)`, 'i');
    DIRECTIVES.set(word, re);
  }
  return re;
}

// Whether a stored robots value keeps its page out of the index: "noindex"
// anywhere in it, or "none", which stands for noindex and nofollow both.
K.robotsNoindex = function(robots) {
  const text = String(robots || '');
  return /noindex/i.test(text) || directive('none').test(text);
};

// Whether a page row is kept out of the index: by the engine's noindex
// reason, which reads the robots meta and the X-Robots-Tag headers both
// ("meta", "header", "header:googlebot", "unavailable_after:meta" or
// "unavailable_after:header" for a date that has passed, '' for none), or
// for a row without one, by its robots meta alone.
K.pageNoindex = (page) =>
    typeof page.noindex === 'string' ? page.noindex !== '' : K.robotsNoindex(page.robots);

// Whether a page row asks for its links not to be followed: by the
// engine's nofollow reason, read from the robots meta and the X-Robots-Tag
// headers both, or for a row without one, by its robots meta alone.
K.pageNofollow = (page) =>
    typeof page.nofollow === 'string' ? page.nofollow !== '' : K.robotsHas(page.robots, 'nofollow');

// Whether a stored robots value holds the directive `word` ("noindex",
// "nofollow" or another), "none" counting as both noindex and nofollow.
K.robotsHas = function(robots, word) {
  const text = String(robots || '');
  return directive(word).test(text) ||
      ((word === 'noindex' || word === 'nofollow') && directive('none').test(text));
};

// ---- URLs ----------------------------------------------------------------

// The scheme and host an address starts with, and what may follow them.
const ORIGIN = /^(https?):\/\/([^/?#]+)/i;
const ORIGIN_END = /^[/?#]?$/;

function originOf(url) {
  const m = ORIGIN.exec(String(url || ''));
  return m ? `${m[1].toLowerCase()}://${m[2].toLowerCase()}` : '';
}

let originCache = {data: null, value: ''};

// The crawl's main origin: the scheme and host most of its HTML pages with
// status 200 have; else the origin of its start address.
K.origin = function() {
  const App = app();
  const data = App.data || null;
  if (originCache.data === data && data) return originCache.value;
  const counts = new Map();
  const rows = (data && (data.pages || data.rows)) || App.rows || [];
  // The origin as the last address wrote it: the next one that starts the
  // same way has it too, and is counted with no text made for it.
  let written = '';
  let origin = '';
  for (const r of rows) {
    if (!r || Number(r.status) !== 200 || !/html/i.test(String(r.content_type || ''))) continue;
    const url = String(r.url || '');
    if (!written || !url.startsWith(written) || !ORIGIN_END.test(url.charAt(written.length))) {
      const m = ORIGIN.exec(url);
      written = m ? m[0] : '';
      origin = m ? `${m[1].toLowerCase()}://${m[2].toLowerCase()}` : '';
    }
    if (origin) counts.set(origin, (counts.get(origin) || 0) + 1);
  }
  let best = '';
  let most = 0;
  for (const [o, n] of counts) {
    if (n > most) {
      best = o;
      most = n;
    }
  }
  if (!best) best = originOf((data && (data.start || data.url)) || App.startUrl || '');
  originCache = {data, value: best};
  return best;
};

K.urlForm = () => (K.get('zelto-urlform', 'path') === 'full' ? 'full' : 'path');

K.short = function(url) {
  const u = String(url === undefined || url === null ? '' : url);
  if (!u) return '/';
  if (K.urlForm() === 'full') return u;
  const origin = K.origin();
  if (!origin || u.slice(0, origin.length).toLowerCase() !== origin) return u;
  const rest = u.slice(origin.length);
  if (!rest) return '/';
  return /^[/?#]/.test(rest) ? rest : u;
};

K.urlSeg = function() {
  const form = K.urlForm();
  const b = (key, label) => K.el(
      'button', {
        type: 'button',
        'data-urlform': key,
        'aria-pressed': String(form === key),
        class: form === key ? 'on' : null
      },
      label);
  return K.el(
      'div', {class: 'kurlseg seg', role: 'group', 'aria-label': 'URLs'}, b('path', 'Path'),
      b('full', 'Full URL'));
};

// ---- Connected figures -----------------------------------------------------

// The member that names the bare address a page took a source's figures
// from, when the page is a copy of it that adds a query: [source, member].
const BORROWED = {
  ga: 'ga_of',
  cl: 'cl_of'
};

// The bare address a copy of a page took the figure of column `key` from
// (its Analytics, Clarity and top searches columns), '' for a figure of its
// own or a column of no such source.
K.borrowedFrom = function(p, key) {
  if (!p) return '';
  const k = String(key || '');
  const member = k.startsWith('ga_')       ? 'ga_of' :
      k.startsWith('cl_')                  ? 'cl_of' :
      k === 'g_query' || k === 'g_queries' ? 'g_q_of' :
                                             '';
  return (member && p[member]) || '';
};

// A copy's cell showing its bare address's figure (`bare`, '' for a figure
// of its own): marked, and its title naming whose figure it is.
K.borrowedCell = function(shown, bare) {
  if (!bare) return shown;
  return K.el(
      'span', {
        class: 'kborrowed',
        title: `The figure of ${bare}: this address adds a query or fragment to it.`
      },
      shown, K.el('sup', {'aria-hidden': 'true'}, '↩'));
};

// The address whose stored row a page's figures of `source` ('ga' or 'cl')
// are: its bare address for a copy, else its own.
K.figureAddress = (p, source) => (p && p[BORROWED[source]]) || (p && p.url) || '';

// The sum of member `key` of source `source` over rows, each stored row
// counted once however many copies of its page are among them.
K.figureSum = function(rows, source, key) {
  const seen = new Set();
  let n = 0;
  for (const p of rows) {
    if (!p || seen.has(K.figureAddress(p, source))) continue;
    seen.add(K.figureAddress(p, source));
    n += Number(p[key]) || 0;
  }
  return n;
};

// What the crawl holds of Google Analytics' AI-referred sessions, for a
// tile: {value} the sessions summed over the crawl's pages, or {word, said}
// when the crawl holds no such figure, which is never told as a 0: "Read
// Failed" (the read, or its AI-referred report, failed), "Not in the
// Import" (the imported export has no AI-referred table), "Not Read" (the
// crawl did not read Analytics, connected or not now, `on`), "Not
// Connected". `said` is the crawl's own sentence of Analytics, or ''.
K.aiSessions = function(d, on) {
  const sums = ((d && d.connected_sums) || {}).ga4;
  const word = ((d && d.connected) || {}).ga4 || null;
  const said = word && typeof word.said === 'string' ? word.said : '';
  if (sums && typeof sums.ai_sessions === 'number') return {value: sums.ai_sessions, said};
  const failed = /^(the read failed|the last read failed|failed: )|; the last read failed/i;
  if (sums)
    return {word: /^imported from /i.test(said) ? 'Not in the Import' : 'Read Failed', said};
  if (!word) return {word: on ? 'Not Read' : 'Not Connected', said};
  if (word.state === 'failed' || failed.test(said)) return {word: 'Read Failed', said};
  if (word.state === 'not connected') return {word: 'Not Connected', said};
  if (/ was not read: /i.test(said)) return {word: 'Not Read', said};
  // Read, and Analytics answered with no landing page at all.
  return {value: 0, said};
};

// ---- Readiness for AI search -------------------------------------------------

const SNIPPETS_OFF = /(^|[\s,])(nosnippet|max-snippet\s*:\s*0)(?![\w-])/i;

// What keeps a page out of AI answers, in order: [text, tone] each.
K.aiBlockers = function(p) {
  const out = [];
  if (Number(p.status) !== 200) {
    out.push(
        [`Answers ${p.status === null || p.status === undefined ? 'Nothing' : p.status}`, 'bad']);
  } else if (p.indexability && p.indexability !== 'Indexable') {
    out.push(['Not Indexable', 'bad']);
  }
  for (const agent of Array.isArray(p.ai_blocked) ? p.ai_blocked : [])
    out.push([`Blocks ${agent}`, 'bad']);
  if (SNIPPETS_OFF.test(String(p.robots || ''))) out.push(['Snippets Restricted', 'warn']);
  if (p.render_need === 'javascript') out.push(['Needs JavaScript', 'warn']);
  return out;
};

// How many of the HTML pages nothing keeps out of AI answers: the one count
// of pages ready for AI search every screen gives.
K.aiReadyCount = (pages) => (pages || []).filter((p) => !K.aiBlockers(p).length).length;

// The rows without the copies that show only their bare address's figures
// when that page, or an earlier copy of it, already stands for them.
K.ownFigures = function(rows) {
  const kept = new Set(rows.filter((p) => p && !p.ga_of && !p.cl_of).map((p) => p.url));
  return rows.filter((p) => {
    if (!p) return false;
    if (!p.ga_of && !p.cl_of) return true;
    const bare = p.cl_of || p.ga_of;
    if (kept.has(bare)) return false;
    kept.add(bare);
    return true;
  });
};

K.urlCell = (url, text) => K.el(
    'a', {href: '#', class: 'kurl', 'data-kurl': url, title: url, translate: 'no'},
    text !== undefined && text !== null ? text : K.short(url));

K.outLink = (url) => /^https?:\/\//i.test(String(url || '')) ? K.el(
                                                                   'a', {
                                                                     href: '#',
                                                                     class: 'kout',
                                                                     'data-ourl': url,
                                                                     title: 'Open in Browser',
                                                                     'aria-label': 'Open in Browser'
                                                                   },
                                                                   '↗') :
                                                               null;

K.inspect = function(url, row) {
  const App = window.App;
  if (!App) return;
  const byUrl = App.byUrl;
  const found = byUrl && (typeof byUrl.get === 'function' ? byUrl.get(url) : byUrl[url]);
  App.sel = {kind: 'url', key: url, row: found || row || { url }};
  if (App.dtab === 'log') App.dtab = 'details';
  const shell = window.ZeltoShell;
  if (shell && typeof shell.place === 'function') shell.place();
  const doc = window.document;
  if (doc) doc.querySelectorAll('.kres tr.sel').forEach((tr) => tr.classList.remove('sel'));
  if (typeof window.drawDetail === 'function') window.drawDetail();
};

K.wireUrls = function(container, rowFn) {
  if (!container) return;
  container.querySelectorAll('[data-kurl]').forEach((a) => {
    if (a.__kwired) return;
    a.__kwired = true;
    a.addEventListener('click', (ev) => {
      ev.preventDefault();
      ev.stopPropagation();
      const tr = a.closest('tr');
      const url = a.getAttribute('data-kurl');
      K.inspect(url, rowFn ? rowFn(url, tr) : undefined);
      if (tr) tr.classList.add('sel');
    });
  });
};
// ---- Connections -------------------------------------------------------

const SVC_TONES = {
  Connected: 'live',
  Partial: 'warn',
  'Choose an Account': 'warn',
  'Not verified': 'warn',
  Error: 'bad',
  'Not Connected': 'bad',
};
K.svcTag = (state) => K.tag(state, SVC_TONES[state] || 'off');

function stamp(text, tone) { return K.el('span', {class: ['kstamp', tone]}, text); }

K.connStamp = function(service, state, time) {
  const key = 'zelto-conn-ok:' + service;
  if (state === 'Connected') {
    if (time) {
      K.set(key, String(time));
      return stamp(`Verified ${K.dt(time)}`);
    }
    const kept = K.get(key, '');
    return kept ? stamp(`Last verified ${K.dt(kept)}`) : null;
  }
  if (['Partial', 'Error', 'Not verified'].includes(state)) {
    const kept = K.get(key, '');
    return kept ? stamp(`Last worked ${K.dt(kept)}`) :
                  stamp('Not seen working on this computer yet', 'warn');
  }
  return null;
};
// ---- Server log texts ----------------------------------------------------

K.rawLogBanner = function(cloudflare) {
  let text =
      'A crawl shows what search engines could find. The server log shows what Googlebot, Bingbot and AI crawlers really requested: which URLs, how often, which they never visit, and the errors they got. It is the only first-hand record of crawling, and it stays on this computer.';
  if (cloudflare)
    text +=
        ' This site is behind Cloudflare: connect it once and every crawl reads its crawler requests, with no file to ask for.';
  return K.banner('', 'Raw Data, Straight From the Bots', text);
};

K.logLetter = function(host, cdn) {
  const h = host || 'the site';
  return [
    'Hello,',
    '',
    `Could you send me the web server access logs of ${h} for the last 30 days?`,
    '',
    '- Format: the log as the server or CDN writes it (Apache or Nginx combined, IIS, a load balancer\'s or the CDN\'s JSON), plain text, .gz or .zip.',
    '- Only the requests of search engine and AI crawlers are needed, so no visitor data: the lines whose user agent contains Googlebot, bingbot, GPTBot, OAI-SearchBot, ChatGPT-User, ClaudeBot, PerplexityBot or Applebot. For example:',
    '  grep -iE \'googlebot|bingbot|gptbot|oai-searchbot|chatgpt-user|claudebot|perplexitybot|applebot\' access.log > crawlers.log',
    cdn ?
        `- The site is behind ${
            cdn}: its request logs are better than the server's, since pages served from the cache never reach the server.` :
        '- If the site is behind a CDN (Cloudflare, Fastly, Akamai), its request logs are better, since pages served from the cache never reach the server.',
    '',
    'For IT and security:',
    '- Nothing is installed and no access to the server is needed: you export a file.',
    '- Only crawler lines, so no visitor IP addresses or other personal data.',
    '- The file stays on my computer. Zelto SEO Platform reads it there and does not upload it anywhere: no cloud, no third party.',
    '- It is used to see which URLs search engines and AI crawlers request, how often, and with which status codes.',
    '',
    'Thank you!',
  ].join('\n');
};

K.askLog = function(host, cdn) {
  const letter = K.logLetter(host, cdn);
  const d = K.dialog({
    title: 'Ask for the Server Log',
    wide: true,
    body: [
      K.el(
          'p', {},
          `Send this to whoever runs the server, the hosting or the CDN of ${
              host ||
              'the site'}. Nothing is installed: they export a file, you choose it in Zelto.`),
      K.el('textarea', {readonly: true, class: 'kletter'}, letter),
    ],
    actions: [
      K.btn('Close', {'data-kclose': true}),
      K.btn('Copy', {'data-kcopy': true}, true),
    ],
  });
  const copyBtn = d.el.querySelector('[data-kcopy]');
  copyBtn.addEventListener('click', () => {
    K.copy(letter);
    K.toast('Copied. Paste it in an email or a ticket.');
  });
  return d;
};

K.cfSteps = function() {
  const steps = [
    'In Cloudflare, open My Profile › API Tokens and choose Create Token, then Create Custom Token.',
    'Permissions: Account · Workers R2 Storage · Edit; Zone · Logs · Edit; Zone · Zone · Read.',
    'Zone Resources: Include · Specific zone · the site (or All zones of the account). Account Resources: your account.',
    'Create the token, copy it, paste it here. Zelto keeps it in the system keychain.',
    'Then Turn on for each site: Zelto makes a bucket named zelto-crawler-logs and a log export that keeps only search engine and AI crawler requests, in your own Cloudflare account. Logging starts then: there is no log of the time before.',
  ];
  return [
    K.el('ol', {class: 'kcfsteps'}, steps.map((s) => K.el('li', {}, s))),
    K.el(
        'p', {class: 'knone'},
        'Cost in Cloudflare: log exports include 25 GB a month and R2 storage includes 10 GB; crawler requests alone stay far below on most sites.'),
  ];
};
})();
