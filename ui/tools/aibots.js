// aibots.js: the AI Bots view of the AI Search topic: what the AI
// assistants' crawlers get from the site, from the crawl's bot view (the
// "botview" job: a small sample of pages fetched as a plain browser and
// with each AI agent's user agent, compared word for word, beside what
// robots.txt allows each of them). Drawn for `ZeltoIntl` (intl-local.js);
// publishes `ZeltoBots`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SAMPLE = 20;
const AGENTS_GRID = 'ai:agents:agent';
const RESP_GRID = 'ai:resp:url';
const SIMULATION =
    'Simulation: 20 URLs requested from this computer as a standard browser and with the user agents of 8 AI bots, at 3 URL/s. Each request carries the X-Zelto-Simulation header, so server logs identify Zelto. The real bots crawl from their own networks; log file analysis shows what they actually received.';
// Response labels: [shown as, tone class].
const LABELS = {
  'Full page': ['Full page', ''],
  'Different page': ['Different page', 'c4'],
  Refused: ['Blocked', 'c4'],
  'Stopped at a bot check': ['Bot check', 'c4'],
  'No response': ['No response', 'c4'],
  'Error page': ['Error page', 'c4'],
  Redirected: ['Redirected', 'c3'],
};
const MONTHS = [
  'january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october',
  'november', 'december'
];

const st = {
  agentsQ: '',
  respQ: ''
};

function view() { return (App.data && App.data.bot_view) || null; }
function host() {
  const meta = K.callGlobal('crawlMeta') || {};
  return K.siteAddress(meta.host || (App.data && App.data.site) || '');
}

// The date of a "[Weekday, ]Month D, YYYY, h:mm AM[ zone]" text, as its
// wall-clock time, or null when it does not read.
function checkedDate(text) {
  const m =
      /^(?:[A-Za-z]+, )?([A-Za-z]+)\.? (\d{1,2}),? (\d{4}),? (\d{1,2}):(\d{2})\s*([AP]M)?/i.exec(
          String(text || ''));
  if (!m) return null;
  const month = MONTHS.findIndex((x) => x.startsWith(m[1].toLowerCase().slice(0, 3)));
  if (month < 0) return null;
  let hour = Number(m[4]) % 12;
  if (m[6] && m[6].toUpperCase() === 'PM') hour += 12;
  if (!m[6]) hour = Number(m[4]);
  return new Date(Number(m[3]), month, Number(m[2]), hour, Number(m[5]));
}

function otherResponses(labels) {
  return Object.entries(labels || {})
      .filter(([l, n]) => l !== 'Full page' && Number(n) > 0)
      .map(([l, n]) => `${(LABELS[l] || [l])[0]}: ${K.n(n)}`)
      .join(', ');
}

// The User Agents rows: each agent, then each robots.txt-only token.
function agentRows(bv) {
  const readable = (a) => a.robots_of !== null && a.robots_of !== undefined;
  const robots = (a) =>
      (readable(a) ? `${K.n(Number(a.robots_allowed) || 0)} / ${K.n(Number(a.robots_of) || 0)}` :
                     'robots.txt not readable');
  return [
    ...(bv.agents || [])
        .map((a) => ({
               name: a.name,
               user_agent: a.user_agent,
               assistant: a.assistant || '',
               role: a.role || '',
               gets: `${K.n(Number(a.gets_page) || 0)} / ${K.n(Number(a.sampled) || 0)}`,
               gets_n: Number(a.gets_page) || 0,
               robots_ok: robots(a),
               other: otherResponses(a.labels),
             })),
    ...(bv.robots_only || []).map((r) => ({
                                    name: r.name,
                                    user_agent: '',
                                    assistant: '',
                                    role: r.what || '',
                                    gets: '',
                                    gets_n: -1,
                                    robots_ok: robots(r),
                                    other: '',
                                  })),
  ];
}

function respRows(bv) {
  return (bv.pages || [])
      .map(
          (p) => Object.assign(
              {url: p.url, visitor: Number((p.visitor || {}).words) || 0},
              Object.fromEntries(
                  Object.entries(p.cells || {}).map(([name, c]) => [`a:${name}`, c]))));
}

function searched(q, ...values) {
  if (!q) return true;
  const low = q.toLowerCase();
  return values.some((v) => String(v || '').toLowerCase().includes(low));
}

function filterBox(id, value, label) {
  return K.el(
      'input',
      {id, type: 'search', class: 'kin', placeholder: 'Filter', 'aria-label': label, value});
}

function runButton(again) {
  const busy = !!App.busy || (App.lives || []).length > 0;
  const b = K.btn(again ? 'Run Again' : 'Run AI Bot Test', {id: 'b-bots', disabled: busy}, !again);
  return b;
}

// The test, then the crawl read again with its bot view.
async function runTest() {
  const run = App.run;
  const end = await window.run(
      'botview', `Checking AI agent access for ${host()}`,
      (onLine) => window.engine.botView(run, SAMPLE, onLine));
  if (end && end.ok && App.run === run) await window.loadCrawl(run);
}

// The topic's view switch (HTML Pages, AI Bots).
function views() {
  const I = window.ZeltoIntl;
  return I ? K.el('div', {class: 'aiviews'}, K.seg(I.views('ai'), 'bots', 'data-ai-view')) : null;
}

function draw() {
  const bv = view();
  if (!bv)
    return K.el(
        'div', {class: 'aibots', 'data-view': 'bots'}, views(),
        K.empty(
            'No AI Bot Test Yet',
            'What ChatGPT, Claude, Perplexity and Meta receive from this site.',
            K.el(
                'div', {class: 'kbtns'}, runButton(false),
                K.el('span', {class: 'khelp', title: SIMULATION}, SIMULATION))));
  const date = checkedDate(bv.checked_on);
  const pages = bv.pages || [];
  const head = K.el(
      'div', {class: 'aibar'},
      K.el(
          'span', {},
          `Simulated ${date ? K.dt(date) : String(bv.checked_on || '')} on ${
              K.count(pages.length, 'URL')}`),
      K.el(
          'span', {class: 'kinfo-t', title: `${SIMULATION} ${bv.how || ''}`.trim()}, 'AI Bot Test'),
      runButton(true));
  const agents =
      agentRows(bv).filter((r) => searched(st.agentsQ, r.name, r.assistant, r.role, r.user_agent));
  const agentTable = K.table({
    id: AGENTS_GRID,
    cols: [
      {
        k: 'name',
        l: 'User Agent',
        w: 220,
        h: (r) => K.el(
            'span', {title: r.user_agent || 'robots.txt token only'}, K.el('b', {}, r.name),
            r.role ? K.el('span', {class: 'ksub'}, ` ${r.role}`) : null),
        csv: (r) => r.name
      },
      {
        k: 'assistant',
        l: 'Assistant',
        h: (r) => r.assistant ||
            K.el(
                'span',
                {class: 'knone', title: 'Not tied to one assistant: several products use it'},
                'Several')
      },
      {
        k: 'gets_n',
        l: 'Full Page Served',
        h: (r) => r.gets ?
            r.gets :
            K.el(
                'span', {class: 'knone', title: 'Not a fetcher: a robots.txt token only'},
                'Token Only'),
        csv: (r) => r.gets || 'Token Only'
      },
      {k: 'robots_ok', l: 'Allowed by robots.txt'},
      {k: 'other', l: 'Other Responses', h: (r) => r.other || K.none('None')},
    ],
    rows: agents,
    count: ['user agent', 'user agents'],
    file: 'ai-user-agents',
    none: 'No user agents match',
    attrs: (r) => ({
      'data-ai-agent': r.name,
      class: App.sel && App.sel.kind === 'agent' && App.sel.key === r.name ? 'sel' : null
    }),
    sort: {k: 'gets_n', dir: -1},
  });
  const names = (bv.agents || []).map((a) => a.name);
  const rows = respRows(bv).filter((r) => searched(st.respQ, r.url));
  const cell = (c) => {
    if (!c) return K.none('Not asked');
    const [label, tone] = LABELS[c.label] || [c.label, 'c4'];
    return K.el(
        'span',
        {class: ['aicell', tone], title: `${label}, status code ${c.status}, ${c.agree} requests`},
        K.code(c.status), ` ${K.count(Number(c.words) || 0, 'word')}`);
  };
  const respTable = K.table({
    id: RESP_GRID,
    cols: [
      {k: 'url', l: 'URL', w: 260, h: (r) => K.urlCell(r.url)},
      {k: 'visitor', l: 'Word Count (Browser)', n: true, tip: 'A plain browser without JavaScript'},
      ...names.map(
          (n) => ({
            k: `a:${n}`,
            l: n,
            v: (r) => (r[`a:${n}`] ? Number(r[`a:${n}`].words) || 0 : null),
            h: (r) => cell(r[`a:${n}`]),
            csv: (r) => (r[`a:${n}`] ? `${r[`a:${n}`].status} · ${r[`a:${n}`].words} words` : ''),
          })),
    ],
    rows,
    count: 'URL',
    file: 'ai-response-by-user-agent',
    none: 'No URLs match',
  });
  return K.el(
      'div', {class: 'aibots', 'data-view': 'bots'}, views(), head,
      K.card(
          'ai-agents', `User Agents · ${K.count(agentRows(bv).length, 'user agent')}`, null, null,
          null, null, filterBox('ai-q1', st.agentsQ, 'Filter the user agents'), agentTable),
      K.card(
          'ai-resp', `Response by User Agent · ${K.count(pages.length, 'URL')}`, null, null, null,
          null, filterBox('ai-q2', st.respQ, 'Filter the URLs'), respTable));
}

// The inspector's view of a user agent.
function agentFacts(r) {
  return K.el('dl', {class: 'kdl lgfacts'}, [
    ['User Agent', r.name],
    [
      'Assistant',
      r.assistant ||
          K.el('span', {title: 'Not tied to one assistant: several products use it'}, 'Several')
    ],
    ['What It Does', r.role],
    ['Full Page Served', r.gets || 'Token Only'],
    ['Allowed by robots.txt', r.robots_ok],
    ['User agent sent', r.user_agent || 'robots.txt token only'],
  ].map(([k, v]) => [K.el('dt', {}, k), K.el('dd', {}, v)]));
}
if (window.ZeltoInspector && window.ZeltoInspector.KINDS)
  window.ZeltoInspector.KINDS.agent = {name: 'User Agent', draw: agentFacts};

function wire(el) {
  if (!el) return;
  el.querySelectorAll('[data-ai-agent]').forEach((tr) => tr.addEventListener('click', () => {
    const bv = view();
    const row = bv && agentRows(bv).find((r) => r.name === tr.getAttribute('data-ai-agent'));
    if (!row) return;
    App.sel = {kind: 'agent', key: row.name, row};
    tr.classList.add('sel');
    const shell = window.ZeltoShell;
    if (shell && typeof shell.place === 'function') shell.place();
    K.callGlobal('drawDetail');
  }));
  const b = el.querySelector('#b-bots');
  if (b) b.addEventListener('click', runTest);
  el.querySelectorAll('[data-ai-view]').forEach((v) => v.addEventListener('click', () => {
    if (window.ZeltoIntl) window.ZeltoIntl.setView('ai', v.getAttribute('data-ai-view'));
    K.callGlobal('drawAll');
  }));
  K.wireUrls(el);
  K.wireFilter('ai-q1', (v) => (st.agentsQ = v), () => K.callGlobal('drawAll'));
  K.wireFilter('ai-q2', (v) => (st.respQ = v), () => K.callGlobal('drawAll'));
}

window.ZeltoBots = {
  draw,
  wire,
  agentRows,
  checkedDate,
  otherResponses
};
})();
