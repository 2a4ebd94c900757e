// logs.js: the Server Log section ("log"): a web server's access log read
// against the open crawl by the engine's "logs" job (bots named and
// verified by their published address lists), shown from the crawl's
// stored analysis: which verified bots requested what, the HTML pages
// Googlebot never requested, and the requested URLs the crawl lacks.
// Publishes `ZeltoLogs`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const ROWS_MAX = 2000;
const EXTENSIONS = ['gz', 'log', 'txt', 'zip', 'json', 'ndjson', 'jsonl', 'csv', 'tsv'];
const FAILED_TOAST_MS = 6000;
const TABS = ['bots', 'never', 'orphans'];
const METHODS = [
  [
    'cPanel or Plesk',
    'cPanel: Metrics › Raw Access, then the domain\'s archive (.gz). Plesk: Websites & Domains › Logs › Log Files, then download access_log.'
  ],
  [
    'Your Own Nginx or Apache',
    'Usually /var/log/nginx/access.log or /var/log/apache2/access.log (older ones end in .1 or .gz). Zelto can fetch them over SFTP once set up in Settings › Connections.'
  ],
  [
    'Managed WordPress (Kinsta, WP Engine, SiteGround and Others)',
    'The host\'s dashboard has a Logs or Access Logs page; download the access log of the site, or ask support for the last 30 days.'
  ],
  [
    'Cloudflare in Front',
    'With Cloudflare before the site, the server only sees Cloudflare. Connect Cloudflare once in Settings › Connections › Cloudflare; Zelto then reads the crawler requests Cloudflare logs.'
  ],
  [
    'Shopify, Wix, Squarespace',
    'These hosts give no server log. Search Console\'s Crawl Stats report (Settings › Crawl stats) is the closest view of what Googlebot requested.'
  ],
];

const st = {
  tab: 'bots',
  q: '',
  lists: null,
  listsAsked: false,
  cf: {},
  updating: false,
  // The path as typed, spaces at its ends too: the file is the path
  // trimmed, and the field is drawn again with what was typed.
  typed: '',
};

function redraw() {
  if (App.section === 'log') K.callGlobal('drawAll');
}
function stored() { return (App.data && App.data.logs) || null; }
function meta() { return K.callGlobal('crawlMeta') || {}; }
// The open crawl's site as the engine keys it, port and all: the Cloudflare
// logs of 127.0.0.1:8000 are not those of 127.0.0.1.
function siteHost() { return K.siteKey(meta().host || (App.data && App.data.site) || ''); }
function shownHost() { return K.siteAddress(meta().host || (App.data && App.data.site) || ''); }
function busy() { return !!App.busy || (App.lives || []).length > 0; }
function pct(a, b) { return b ? ` (${Math.round((a / b) * 100)}%)` : ''; }
function share(a, b) {
  return `${K.n(Number(a) || 0)} / ${K.n(Number(b) || 0)}${pct(Number(a) || 0, Number(b) || 0)}`;
}
function baseName(p) { return String(p || '').split(/[\\/]/).pop(); }

// ---- Requests asked once ---------------------------------------------------------------

function askLists() {
  if (st.listsAsked) return;
  st.listsAsked = true;
  Promise.resolve()
      .then(() => window.engine.ranges('status'))
      .then((answer) => {
        st.lists = (answer && answer.lists) || [];
        redraw();
      })
      .catch(() => {});
}

function askCloudflare(host) {
  if (!host || host in st.cf) return;
  st.cf[host] = false;
  Promise.resolve()
      .then(() => window.engine.store('cloudflare', 'status', host))
      .then((answer) => {
        st.cf[host] = !!(answer && (answer.set || answer.on || answer.logpush));
        if (st.cf[host]) redraw();
      })
      .catch(() => {});
}

function listsLine() {
  const lists = st.lists || [];
  const dated = lists.filter((l) => l.iso).map((l) => l.iso).sort();
  const newest = dated[dated.length - 1];
  const byOp = new Map();
  for (const l of lists) {
    if (!byOp.has(l.operator)) byOp.set(l.operator, new Set());
    if (l.iso) byOp.get(l.operator).add(l.iso);
  }
  const title =
      [...byOp].map(([op, dates]) => `${op}: ${[...dates].join(', ') || 'missing'}`).join('; ');
  return K.el(
      'span', {class: 'lglists', title: title || null},
      newest ? `Bot IP lists from ${K.day(`${newest}T12:00:00`)}` : 'Bot IP lists');
}

// Before any list was downloaded (none ships with Zelto), the offer to
// download them, naming where each comes from.
function listsOffer() {
  const lists = st.lists || [];
  if (!lists.length || lists.some((l) => l.copy && l.copy !== 'missing')) return null;
  const hosts = [...new Set(lists
                                .map((l) => {
                                  try {
                                    return new URL(l.source).host;
                                  } catch (e) {
                                    return '';
                                  }
                                })
                                .filter(Boolean))];
  return K.banner(
      'warn', 'The bot address lists are not on this computer yet.',
      [
        'Bots are verified against the address lists their operators publish. Update the Lists downloads each one from its source, and sends no log data:',
        ' ',
        K.el('span', {class: 'lgsources', translate: 'no'}, hosts.join(', ')),
      ],
      K.btn(st.updating ? 'Updating…' : 'Update the Lists', {
        id: 'lg-update-first',
        class: 'btn go',
        disabled: busy() || st.updating,
        title: lists.map((l) => `${l.operator}: ${l.source}`).join('\n')
      }));
}

// The stored analysis read without some bots' address lists: which, and
// that their bots were not verified by them.
function unreadNote(log) {
  if (!log || !log.lists_note) return null;
  return K.banner('warn', 'Some bots were not verified by their address lists.', log.lists_note);
}

async function updateLists() {
  st.updating = true;
  redraw();
  const n = (st.lists || []).length;
  try {
    const answer = await window.engine.ranges('update');
    st.lists = (answer && answer.lists) || st.lists;
    const failed = Object.keys((answer && answer.failed) || {}).length;
    const all = (st.lists || []).length || n;
    K.toast(
        failed ? `${failed} of ${K.count(all, 'list')} failed to update. The others are current.` :
                 `${K.count(all, 'list')} updated from each provider.`);
  } catch (e) {
    K.toast(`${n} of ${K.count(n, 'list')} failed to update. The others are current.`);
  }
  st.updating = false;
  redraw();
}

// ---- Jobs ----------------------------------------------------------------------------------

async function chooseFile() {
  try {
    const path = await window.engine.pickFile(`Access log of ${shownHost()}`, EXTENSIONS);
    if (path) {
      App.logFile = path;
      redraw();
    }
    return path;
  } catch (e) {
    K.toast(`Choosing the file failed: ${K.lastLine(e)}`, FAILED_TOAST_MS);
    return null;
  }
}

// After a log job the crawl is read again, its analysis with it, and the
// section shown.
async function reopen(end, run) {
  if (!end || !end.ok) return;
  await window.loadCrawl((end.result && end.result.run) || run);
  if (window.ZeltoShell) window.ZeltoShell.go('log');
}

async function runAnalysis() {
  const path = App.logFile || (await chooseFile());
  if (!path) return;
  const run = App.run;
  const end = await window.run(
      'logs', `Reading the server log of ${shownHost()}`,
      (onLine) => window.engine.logs(run, path, !!App.rdns, onLine));
  await reopen(end, run);
}

async function readCloudflare() {
  const host = siteHost();
  const run = App.run;
  const end = await window.run(
      'logs', `Reading the crawler requests Cloudflare logged for ${shownHost()}`,
      async (onLine) => {
        const answer = await window.engine.store('cloudflare', 'pull', host);
        if (answer && answer.ok && Number(answer.requests) > 0) {
          onLine(`  Cloudflare: ${K.count(Number(answer.new_files) || 0, 'new file')}, ${
              K.n(answer.requests)} crawler requests in the last ${K.n(answer.days || 0)} days`);
          App.logFile = answer.path || answer.log || App.logFile;
          return window.engine.logs(run, App.logFile, !!App.rdns, onLine);
        }
        if (answer && answer.ok)
          return {
            ok: false,
            error: `Cloudflare has logged no crawler request of ${
                shownHost()} yet. Exports arrive every few minutes after Turn on.`
          };
        return {ok: false, error: (answer && answer.error) || 'Cloudflare did not answer'};
      });
  await reopen(end, run);
}

// ---- The inspector's views of a bot and an orphan URL ---------------------------------------

function selected(kind, key) {
  return App.sel && App.sel.kind === kind && App.sel.key === key ? 'sel' : null;
}

// Puts a row in the inspector as its own kind of record.
function select(kind, key, row) {
  App.sel = {kind, key, row};
  const shell = window.ZeltoShell;
  if (shell && typeof shell.place === 'function') shell.place();
  K.callGlobal('drawDetail');
}

function facts(pairs) {
  return K.el(
      'dl', {class: 'kdl lgfacts'},
      pairs.filter(Boolean).map(([k, v]) => [K.el('dt', {}, k), K.el('dd', {}, v)]));
}

function botFacts(b) {
  const codes = Object.entries(b.answers || {}).sort(([x], [y]) => Number(x) - Number(y));
  return facts([
    ['Bot', b.name],
    ['For', b.who || ''],
    ['Verified Requests', K.n(Number(b.verified) || 0)],
    ['Blocked With 429', share(b.refused_429, b.verified)],
    ['Blocked With 403', share(b.refused_403, b.verified)],
    [
      'Status Codes',
      codes.length ?
          K.el('span', {class: 'cptags'}, codes.map(([c, n]) => [K.code(c), ` ${K.n(n)} `])) :
          K.none('None')
    ],
    ['First Verified Visit', b.first_visit || K.none('None')],
    ['Last Verified Visit', b.last_visit || K.none('None')],
    ['Last Blocked Request', b.last_refused || 'None'],
    ['URLs of This Crawl Visited', K.n(Number(b.crawl_urls_visited) || 0)],
    ['HTML Pages Visited', share(b.html200_visited, b.html200_of)],
    ['Name Used From Other Networks (Not Counted)', K.n(Number(b.not_verified) || 0)],
  ]);
}

function orphanFacts(r) {
  return facts([
    ['URL', K.outLink(r.url) ? [r.url, ' ', K.outLink(r.url)] : r.url],
    ['In This Crawl', 'No'],
    ['Kind', r.o_kind],
    ['Verified Bot Visits', K.n(r.o_visits)],
    ['Bots', r.o_bots],
    ['Latest Status Code', K.code(r.o_status)],
    ['Latest Visit', dayOf(null, r.o_last)],
  ]);
}

function registerKinds() {
  const I = window.ZeltoInspector;
  if (!I || !I.KINDS) return;
  I.KINDS.bot = {name: 'Bot', draw: botFacts};
  I.KINDS.orphan = {name: 'Orphan URL', draw: orphanFacts};
}

// ---- Drawing -------------------------------------------------------------------------------

function otherRequests(log) {
  const o = log.others || {};
  const part = (x) => {
    const r = x || {};
    const req = Number(r.requests) || 0;
    return [
      `${K.n(Number(r.refused_429) || 0)} / ${K.n(req)}${pct(Number(r.refused_429) || 0, req)}`,
      K.n(Number(r.refused_403) || 0)
    ];
  };
  const [b429, b403] = part(o.other_bots);
  const [w429, w403] = part(o.browsers);
  return `Other bots: ${b429} requests blocked with 429, ${b403} with 403. Browsers and others: ${
      w429} blocked with 429, ${w403} with 403.`;
}

function pane(log) {
  const file = App.logFile || '';
  const path = st.typed.trim() === file ? st.typed : file;
  const cf = st.cf[siteHost()];
  const parts = [
    listsOffer() || unreadNote(log),
    K.el(
        'h3', {},
        K.el(
            'label',
            {for: 'lg-path'
            },
            'Server Log')),
    K.el('input', {
      id: 'lg-path',
      type: 'text',
      class: 'kin',
      placeholder: 'Path to the log file',
      value: path
    }),
    K.el(
        'div', {class: 'kbtns'}, K.btn(path ? 'Change…' : 'Choose Log File…', {id: 'lg-pick'}),
        cf ? K.btn('Read from Cloudflare', {id: 'lg-cf', disabled: busy()}) : null),
    K.el(
        'p', {class: 'khelp'},
        'Apache, Nginx, IIS, CloudFront, load balancer, Cloudflare or other JSON and CSV logs; plain, .gz or a .zip of several.'),
  ];
  if (path || log)
    parts.push(
        K.el('h3', {}, 'Verification'),
        K.el(
            'label', {
              class: 'kcheck',
              title: 'IP addresses not on a list are sent to the DNS resolver of this computer'
            },
            K.el('input', {type: 'checkbox', id: 'lg-rdns', checked: !!App.rdns}),
            ' Also verify by reverse DNS'),
        K.el('div', {class: 'kbtns'}, listsLine(), K.btn(st.updating ? 'Updating…' : 'Update', {
          id: 'lg-update',
          class: 'btn small',
          disabled: busy() || st.updating,
          title: 'Downloaded from the list each provider publishes. No log data is sent.'
        })));
  if (log)
    parts.push(
        K.el('h3', {}, 'Other Requests'), K.el('p', {class: 'khelp'}, otherRequests(log)),
        K.el('h3', {}, 'How Bots Are Verified'),
        K.el('p', {class: 'khelp'}, String(log.how || '')));
  return parts;
}

function runButton(log) {
  if (!App.logFile) return null;
  const again = !!log && baseName(log.file) === baseName(App.logFile);
  const b = K.run('Run Log Analysis', App.busyKind === 'logs', busy(), null, again);
  b.id = 'lg-run';
  return b;
}

function emptyState() {
  const cf = st.cf[siteHost()];
  return [
    K.empty(
        'No Server Log Yet',
        'A crawl shows what search engines could find; the access log shows what Googlebot, Bingbot and AI crawlers really requested. Zelto checks each request against the IP lists the bots publish, then shows which HTML pages they request, how often, and which they never request.',
        K.el(
            'div', {class: 'kbtns'},
            cf ? K.btn('Read from Cloudflare', {id: 'lg-cf2', disabled: busy()}) : null,
            App.logFile ? null : K.btn('Ask for the Log…', {id: 'lg-ask'}))),
    K.el(
        'details', {class: 'cbox pcard lgwhere'},
        K.el(
            'summary', {}, K.el('b', {}, 'Where to Get an Access Log'),
            K.el(
                'span', {class: 'knone'},
                ' cPanel, Plesk, Nginx, Apache, managed WordPress, Cloudflare, Shopify')),
        K.el(
            'dl', {class: 'kdl'}, METHODS.map(([h, t]) => [K.el('dt', {}, h), K.el('dd', {}, t)]))),
  ];
}

function dayOf(ts, text) {
  if (ts) return K.dt(ts);
  const plain = String(text || '').replace(/\s+[A-Z]{2,5}$/, '');
  const d = Date.parse(plain);
  return isFinite(d) ? K.dt(d) : String(text || '');
}

function botsTable(log) {
  const of = (log.bots || []).reduce((n, b) => Math.max(n, Number(b.html200_of) || 0), 0);
  const rows = (log.bots || []).filter((b) => {
    if (!st.q) return true;
    const q = st.q.toLowerCase();
    return [b.name, b.who].some((v) => String(v || '').toLowerCase().includes(q));
  });
  return K.table({
    id: 'lg-bots',
    cols: [
      {k: 'name', l: 'Bot', h: (b) => K.el('b', {}, b.name)},
      {k: 'who', l: 'Purpose', w: 240},
      {k: 'verified', l: 'Verified Requests', n: true},
      {
        k: 'refused',
        l: 'Blocked (429 or 403)',
        n: true,
        h: (b) => K.el(
            'span', {class: Number(b.refused) > 0 ? 'ktag bad' : null},
            share(b.refused, b.verified)),
        csv: (b) => share(b.refused, b.verified)
      },
      {
        k: 'html200_visited',
        l: 'HTML Pages Requested',
        n: true,
        h: (b) => share(b.html200_visited, b.html200_of || of),
        csv: (b) => share(b.html200_visited, b.html200_of || of)
      },
      {
        k: 'last_ts',
        l: 'Latest Verified Request',
        h: (b) => (Number(b.verified) ? dayOf(b.last_ts, b.last_visit) : K.none('None Verified')),
        csv: (b) => (Number(b.verified) ? dayOf(b.last_ts, b.last_visit) : 'None Verified')
      },
      {k: 'not_verified', l: 'Unverified', n: true},
    ],
    rows,
    count: 'bot',
    file: 'server-log-bots',
    sort: {k: 'verified', dir: -1},
    attrs: (b) => ({'data-lg-bot': b.name, class: selected('bot', b.name)}),
  });
}

function neverTable(log) {
  const nv = log.never_visited || {};
  const rows = (nv.urls || [])
                   .slice(0, ROWS_MAX)
                   .map(([url, inlinks]) => ({url, inlinks: Number(inlinks) || 0}))
                   .filter((r) => !st.q || r.url.toLowerCase().includes(st.q.toLowerCase()));
  return K.table({
    id: 'lg-never',
    cols: [
      {k: 'url', l: 'URL', w: 420, h: (r) => K.urlCell(r.url)},
      {k: 'inlinks', l: 'Inlinks', n: true}
    ],
    rows,
    count: 'HTML page',
    file: 'server-log-never-visited',
    sort: {k: 'inlinks', dir: -1},
  });
}

function orphansTable(log) {
  const o = log.orphans || {};
  const rows = (o.urls || [])
                   .slice(0, ROWS_MAX)
                   .map(([url, kind, visits, bots, status, last]) => ({
                          url,
                          o_kind: kind === 'file' ? 'File' : 'HTML page',
                          o_visits: Number(visits) || 0,
                          o_bots: Array.isArray(bots) ? bots.join(', ') : String(bots || ''),
                          o_status: status,
                          o_last: last,
                        }))
                   .filter((r) => !st.q || r.url.toLowerCase().includes(st.q.toLowerCase()));
  const listed = Number(o.listed) || (o.urls || []).length;
  const bar = K.el(
      'span', {class: 'knone'}, `${K.n(Number(o.served) || 0)} answered `, K.code('200'),
      listed < Number(o.count) ? `. The ${K.n(listed)} most requested are listed.` : null);
  return K.table({
    id: 'lg-orphans',
    cols: [
      {k: 'url', l: 'URL', w: 360, h: (r) => K.el('code', {title: r.url}, K.short(r.url))},
      {k: 'o_kind', l: 'Type'},
      {k: 'o_visits', l: 'Verified Bot Requests', n: true},
      {k: 'o_bots', l: 'Bots'},
      {k: 'o_status', l: 'Latest Status Code', h: (r) => K.code(r.o_status)},
      {k: 'o_last', l: 'Latest Request', h: (r) => dayOf(null, r.o_last), csv: (r) => r.o_last},
    ],
    rows,
    count: 'URL',
    file: 'server-log-orphans',
    sort: {k: 'o_visits', dir: -1},
    attrs: (r) => ({'data-lg-orphan': r.url, class: selected('orphan', r.url)}),
    bar,
  });
}

function result(log) {
  if (!log) return emptyState();
  const w = log.window || {};
  const period = w.first || w.first_ts ?
      `${dayOf(w.first_ts, w.first).replace(/,? \d{1,2}:\d{2}.*$/, '')} to ${
          dayOf(w.last_ts, w.last).replace(/,? \d{1,2}:\d{2}.*$/, '')}` :
      'No Dated Request';
  const nv = log.never_visited || {};
  const bot = nv.bot || 'Googlebot';
  const x = window.ZeltoExtras;
  const items = [
    ['bots', 'Bots', (log.bots || []).length],
    ['never', `Never Requested by ${bot}`, Number(nv.count) || 0],
    ['orphans', 'Orphan URLs in Log', Number((log.orphans || {}).count) || 0]
  ];
  return [
    K.strip([
      {
        v: Number(log.requests) || 0,
        l: 'Requests in the Log',
        title: `${baseName(log.file)}, read ${log.read_on || ''}`
      },
      {v: Number(log.verified) || 0, l: 'Verified Bot Requests'},
      {v: Number(log.matched) || 0, l: 'Verified Bot Requests on Crawled URLs'},
      {v: period, l: 'Log Period', tone: 'ktext'},
    ]),
    K.el(
        'div', {class: 'cptabs'},
        x && x.segN ? x.segN(items, st.tab, 'data-lg-tab') : K.seg(items, st.tab, 'data-lg-tab'),
        K.el('input', {
          id: 'lg-q',
          type: 'search',
          class: 'kin',
          placeholder: 'Filter',
          'aria-label': 'Filter the rows',
          value: st.q
        })),
    st.tab === 'never'       ? neverTable(log) :
        st.tab === 'orphans' ? orphansTable(log) :
                               botsTable(log),
  ];
}

function draw(into) {
  const studio = into || window.document.getElementById('studio');
  if (!studio) return;
  askLists();
  askCloudflare(siteHost());
  if (!TABS.includes(st.tab)) st.tab = 'bots';
  const log = stored();
  const view = K.tool(
      'Server Log',
      'What verified bots requested, from your access log. The file stays on this computer.',
      'wpane', pane(log), result(log), null, runButton(log));
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'log'}, view));
  wire(studio);
}

function wire(studio) {
  K.wireTable(studio, redraw);
  K.wireUrls(studio);
  K.wire(studio);
  const on = (sel, fn) => studio.querySelectorAll(sel).forEach(
      (el) => el.addEventListener('click', (ev) => fn(el, ev)));
  on('#lg-pick', chooseFile);
  on('#lg-run', runAnalysis);
  on('#lg-cf', readCloudflare);
  on('#lg-cf2', readCloudflare);
  on('#lg-update', updateLists);
  on('#lg-update-first', updateLists);
  on('#lg-ask', () => K.askLog(shownHost()));
  on('[data-lg-tab]', (el) => {
    st.tab = el.getAttribute('data-lg-tab');
    st.q = '';
    redraw();
  });
  const rdns = studio.querySelector('#lg-rdns');
  if (rdns) rdns.addEventListener('change', () => (App.rdns = rdns.checked));
  const path = studio.querySelector('#lg-path');
  if (path)
    path.addEventListener('input', () => {
      const had = !!App.logFile;
      st.typed = path.value;
      App.logFile = path.value.trim();
      if (had !== !!App.logFile) {
        const caret = path.selectionStart;
        redraw();
        const again = window.document.getElementById('lg-path');
        if (again) {
          again.focus();
          again.setSelectionRange(caret, caret);
        }
      }
    });
  K.wireFilter('lg-q', (v) => (st.q = v), redraw);
  const log = stored();
  on('[data-lg-bot]', (el) => {
    const b = ((log && log.bots) || []).find((x) => x.name === el.getAttribute('data-lg-bot'));
    if (!b) return;
    select('bot', b.name, b);
    el.classList.add('sel');
  });
  on('[data-lg-orphan]', (el) => {
    const t = K.TABLES['lg-orphans'];
    const r = t && t.rows.find((x) => x.url === el.getAttribute('data-lg-orphan'));
    if (!r) return;
    select('orphan', r.url, r);
    el.classList.add('sel');
  });
}

registerKinds();
window.ZeltoLogs = {
  draw,
  otherRequests,
  botFacts,
  state: () => st
};
if (window.ZeltoScreens && window.ZeltoScreens.register) window.ZeltoScreens.register('log', draw);
})();
