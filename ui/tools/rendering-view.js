// rendering-view.js: the Rendering tool of an ended crawl: which HTML pages
// carry their content in the HTML the server sends and which need
// JavaScript, what only JavaScript shows (the rendering checks), and the
// pages not all in the HTML. Publishes `ZeltoRenderView`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// [check id, label, what]
const ONLY_JS = [
  ['PE-008', 'Main Text', 'Most of the main text appears only once JavaScript runs.'],
  ['PE-009', 'Internal Links', 'Internal links that are only in the rendered page.'],
  ['ON-029', 'Title', 'The title appears only once JavaScript runs.'],
  ['ON-021', 'Meta Description', 'The meta description appears only once JavaScript runs.'],
  ['ON-010', 'H1', 'The H1 appears only once JavaScript runs.'],
  ['IN-013', 'Canonical', 'The canonical appears only once JavaScript runs.'],
  ['ON-030', 'Title Changed', 'JavaScript replaces the title of the HTML.'],
  ['ON-022', 'Meta Description Changed', 'JavaScript replaces the meta description of the HTML.'],
  ['ON-011', 'H1 Changed', 'JavaScript replaces the H1 of the HTML.'],
  ['IN-012', 'Canonical Changed', 'The rendered canonical differs from the canonical of the HTML.'],
  ['IN-068', 'Noindex Removed', 'noindex in the HTML, gone once JavaScript runs.'],
  ['IN-066', 'Nofollow Removed', 'nofollow in the HTML, gone once JavaScript runs.'],
  ['RE-024', 'JavaScript Redirect', 'JavaScript sends the page to another URL.'],
  ['PE-083', 'Rendering Failed', 'The page could not be rendered.'],
  ['PE-079', 'Slow Rendering', 'Over 4 seconds to load and stop changing.'],
];
const BAD_CHECKS = new Set(['IN-068', 'IN-066', 'RE-024', 'PE-008', 'PE-009']);
const MISSING_CHECKS = ['PE-008', 'PE-009', 'ON-029', 'ON-021', 'ON-010', 'IN-013'];
const KINDS = [
  ['server', 'In the HTML', 'ok'],
  ['partial', 'Partly in the HTML', 'warn'],
  ['javascript', 'Needs JavaScript', 'bad'],
];
const ROW_CAP = 2000;

function isHtml200(p) {
  return Number(p.status) === 200 && /text\/html/i.test(String(p.content_type || ''));
}

function share(n, of) {
  if (!of || !n) return '0%';
  const pct = (n / of) * 100;
  if (pct < 1) return '<1%';
  if (Math.round(pct) === 100 && n < of) return '>99%';
  return `${Math.round(pct)}%`;
}

// {html, judged, counts: {server, partial, javascript}}
function summary(data) {
  const html = ((data && data.pages) || []).filter(isHtml200);
  const judged = html.filter((p) => KINDS.some((k) => k[0] === p.render_need));
  const counts =
      Object.fromEntries(KINDS.map(([k]) => [k, judged.filter((p) => p.render_need === k).length]));
  return {html: html.length, judged: judged.length, counts, pages: judged};
}

function recordOf(data, id) {
  return ((data && data.checks) || []).find((x) => x.check_id === id) || null;
}

function ranOf(data, id) {
  const c = recordOf(data, id);
  return !!c && c.state !== 'cant' && c.state !== 'na';
}

// Why every rendering check reads "Not Checked" on a rendered crawl: none
// of them has a record, as their check group is not in this version.
const NOT_BUILT =
    'None of these checks ran: Zelto’s rendering checks are not in this version yet. The pages were rendered all the same, and the tiles above count what Chrome showed.';

function flaggedUrls(data, id) {
  return new Set(((data && data.findings) || []).filter((f) => f.check_id === id).map((f) => f.url))
      .size;
}

function renderingOn(data) {
  const r = data && data.rendering;
  if (r && typeof r === 'object' && 'on' in r) return !!r.on;
  return ONLY_JS.some(([id]) => ranOf(data, id));
}

// The HTML pages Chrome rendered, as the crawl's render step counts them; a
// crawl without that count falls back on the pages judged.
function renderedPages(data, s) {
  const r = data && data.rendering;
  if (r && typeof r === 'object' && r.pages !== undefined && r.pages !== null)
    return Number(r.pages) || 0;
  return s.judged;
}

// For other views: the summary, the pages the rendering checks found content
// missing from, and the AI agents served the full page.
function block(data) {
  const s = summary(data);
  const missing = new Set();
  for (const f of (data && data.findings) || []) {
    if (MISSING_CHECKS.includes(f.check_id) && ranOf(data, f.check_id)) missing.add(f.url);
  }
  const agents = (data && data.bot_view && data.bot_view.agents) || [];
  return {
    s,
    missing: missing.size,
    full: agents.filter((a) => a.gets_page && a.sampled && a.gets_page === a.sampled).length,
    of: agents.length
  };
}

function lead(s) {
  const j = s.counts.javascript;
  if (j > 0) {
    return s.judged === 1 ?
        `${j} of ${
            K.count(
                s.judged,
                'HTML page')} needs JavaScript to show its content: a crawler that does not run JavaScript reads it without it.` :
        `${K.n(j)} of ${
            K.count(
                s.judged,
                'HTML page')} need JavaScript to show their content: a crawler that does not run JavaScript reads them without it.`;
  }
  const k = s.counts.partial;
  return k ? `Every HTML page carries its content in the HTML the server sends, ${
                 K.n(k)} only part of it.` :
             'Every HTML page carries its content in the HTML the server sends.';
}

function tiles(s) {
  return K.el(
      'div', {class: 'rtiles'},
      KINDS.map(
          ([kind, label, tone]) => K.el(
              'button', {
                type: 'button',
                class: ['rtile', tone],
                disabled: !s.counts[kind],
                'data-kind': kind,
                on: {click: () => window.ZeltoShell.go('urls', {filter: `rn:${kind}`})},
              },
              K.el('b', {}, K.n(s.counts[kind])), ' ', label, ' ',
              K.el('span', {class: 'knone'}, share(s.counts[kind], s.judged)))));
}

function onlyJsCard(data, s) {
  const on = renderingOn(data);
  if (!on) {
    return K.el(
        'section', {class: 'rcard', 'aria-label': 'What Only JavaScript Shows'},
        K.el('h3', {}, 'What Only JavaScript Shows'),
        K.el(
            'p', {},
            'JavaScript rendering was off for this crawl, so nothing was compared. A crawl with it renders the pages in Chrome and compares them with the HTML the server sent:'),
        K.el(
            'p', {},
            ONLY_JS.map(
                ([id, label,
                  what]) => [K.el('span', {class: 'ktag', title: what}, label, ' ', id), ' '])));
  }
  const rows = ONLY_JS.map(([id, label, what]) => {
    const ran = ranOf(data, id);
    const n = flaggedUrls(data, id);
    const cell = !ran ?
        K.el('span', {class: 'knone'}, 'Not Checked') :
        K.el(
            'span', {class: ['ktag', n > 0 ? (BAD_CHECKS.has(id) ? 'bad' : 'warn') : 'ok']},
            K.n(n));
    return K.el(
        'tr', {'data-check': id},
        K.el('td', {}, K.el('b', {}, label), ' ', K.el('span', {class: 'knone'}, what)),
        K.el('td', {class: 'n'}, cell), K.el('td', {}, id));
  });
  const built = ONLY_JS.some(([id]) => recordOf(data, id));
  return K.el(
      'section', {class: 'rcard', 'aria-label': 'What Only JavaScript Shows'},
      K.el('h3', {}, 'What Only JavaScript Shows'),
      built ? null : K.el('p', {class: 'rnotbuilt', role: 'note'}, NOT_BUILT),
      K.el(
          'p', {},
          `Compared on the ${
              K.count(
                  renderedPages(data, s),
                  'HTML page')} rendered in Chrome: the HTML the server sent against the page once JavaScript ran.`),
      K.el(
          'table', {class: 'rchecks'},
          K.el(
              'thead', {},
              K.el(
                  'tr', {},
                  ['Rendering Check', 'HTML Pages', 'Check'].map(
                      (t) => K.el('th', {scope: 'col'}, t)))),
          K.el('tbody', {}, rows)));
}

// ---- AI crawlers --------------------------------------------------------------------

// What robots.txt lets a crawler take of the HTML pages it was asked about.
function robotsCell(a) {
  const of = Number(a.robots_of);
  if (a.robots_of === null || a.robots_of === undefined || !of) return K.none('No HTML Page');
  const allowed = Number(a.robots_allowed) || 0;
  const said = allowed === of ? ['Allowed', 'live'] :
      allowed                 ? ['Partly Blocked', 'warn'] :
                                ['Blocked', 'bad'];
  return [K.tag(said[0], said[1]), ' ', K.none(`${K.n(allowed)} / ${K.n(of)}`)];
}

// Whether each sampled request as the crawler got the page.
function servedCell(a, robotsOnly) {
  if (robotsOnly) return K.none('robots.txt Only');
  const sampled = Number(a.sampled) || 0;
  if (!sampled) return K.none('Not Checked');
  const got = Number(a.gets_page) || 0;
  const said = got === sampled ? ['Full Page', 'live'] :
      got                      ? ['Not Always', 'warn'] :
                                 ['Never the Page', 'bad'];
  return [K.tag(said[0], said[1]), ' ', K.none(`${K.n(got)} / ${K.n(sampled)}`)];
}

function botWhen(bv) {
  const at = Number(bv.checked_at || bv.at);
  return at > 0 ? K.dt(at) : String(bv.checked_on || '');
}

function aiCard(data, s) {
  const bv = data && data.bot_view;
  const head = [K.el('h3', {}, 'AI Crawlers', K.info('rnAi', true))];
  if (!bv || !(bv.agents || bv.robots_only)) {
    return K.el(
        'section', {class: 'rcard', 'aria-label': 'AI Crawlers', 'data-rcard': 'ai'}, head,
        K.el(
            'p', {},
            'What ChatGPT, Claude, Perplexity and Meta may take and are served has not been checked for this crawl.'),
        K.btn('Run AI Bot Test', {'data-rbots': ''}, true));
  }
  const j = s.counts.javascript;
  const needs = !j ?
      null :
      j === 1 ?
      `${K.n(j)} HTML page needs JavaScript: a crawler that does not run it reads it without its content.` :
      `${K.n(j)} HTML pages need JavaScript: a crawler that does not run it reads them without their content.`;
  const rows = [
    ...(bv.agents || []).map((a) => [a, false]), ...(bv.robots_only || []).map((a) => [a, true])
  ];
  return K.el(
      'section', {class: 'rcard', 'aria-label': 'AI Crawlers', 'data-rcard': 'ai'}, head,
      K.el(
          'p', {},
          `Simulated ${
              botWhen(
                  bv)} from this computer with each crawler's published user agent: a host may treat the real crawlers differently; only its server logs settle that.`),
      needs ? K.el('p', {}, K.el('b', {}, needs)) : null,
      K.el(
          'table', {class: 'rchecks rbots'},
          K.el(
              'thead', {},
              K.el(
                  'tr', {},
                  [['Crawler', 'rnBot'], ['robots.txt', 'rnRobots'], ['Served', 'rnServed']].map(
                      ([t, tip]) => K.el('th', {scope: 'col'}, t, K.info(tip, true))))),
          K.el(
              'tbody', {},
              rows.map(
                  ([a, only]) => K.el(
                      'tr', {'data-agent': a.name},
                      K.el(
                          'td', {}, K.el('b', {}, a.name), ' ',
                          K.none(a.assistant || a.role || a.what || '')),
                      K.el('td', {}, robotsCell(a)), K.el('td', {}, servedCell(a, only)))))));
}

// ---- By page group ---------------------------------------------------------------------

// Below these shares in the HTML a page group reads bad, then warn.
const SHARE_BAD = 50;
const SHARE_WARN = 90;

// A page group's name as the crawl's other screens give it ("/blog/…"),
// never its key.
function groupWords(g) { return g && typeof window.fam === 'function' ? window.fam(g, 0) : g; }

function groupsCard(s) {
  const by = new Map();
  for (const p of s.pages) {
    const g = p.group || p.template || '';
    if (!by.has(g)) by.set(g, {group: g, all: 0, server: 0, partial: 0, javascript: 0});
    const row = by.get(g);
    row.all++;
    row[p.render_need]++;
  }
  if (by.size < 2) return null;
  const name = (g) => (g ? groupWords(g) : 'Other Pages');
  const rows =
      [...by.values()].map((r) => Object.assign(r, {share: Math.round((r.server / r.all) * 100)}));
  const tone = (n, t) => (n ? K.tag(K.n(n), t) : K.n(n));
  return K.el(
      'section', {class: 'rcard', 'aria-label': 'By Page Group', 'data-rcard': 'groups'},
      K.el('h3', {}, 'By Page Group', K.info('rnGroups', true)), K.table({
        id: 'rendering:groups',
        cols: [
          {k: 'group', l: 'Page Group', v: (r) => name(r.group), h: (r) => name(r.group)},
          {k: 'all', l: 'HTML Pages', n: true},
          {k: 'server', l: 'In the HTML', n: true},
          {k: 'partial', l: 'Partly', n: true, h: (r) => tone(r.partial, 'warn')},
          {k: 'javascript', l: 'Needs JavaScript', n: true, h: (r) => tone(r.javascript, 'bad')},
          {
            k: 'share',
            l: 'Share in the HTML',
            n: true,
            h: (r) => K.tag(
                `${r.share}%`,
                r.share < SHARE_BAD      ? 'bad' :
                    r.share < SHARE_WARN ? 'warn' :
                                           'ok')
          },
        ],
        rows,
        sort: {k: 'all', dir: -1},
        count: ['page group', 'page groups'],
        file: 'rendering-groups',
      }));
}

// The AI bot test of the open crawl, as the AI Search screen runs it.
function runBots() {
  const shell = window.ZeltoShell;
  if (shell && typeof shell.needGo === 'function') shell.needGo('botview');
}

function pagesCard(s, host) {
  const rows = s.pages.filter((p) => p.render_need !== 'server')
                   .sort(
                       (a, b) => (a.render_need === 'javascript' ? 0 : 1) -
                           (b.render_need === 'javascript' ? 0 : 1))
                   .slice(0, ROW_CAP);
  if (!rows.length) return null;
  const label = (p) => (p.render_need === 'javascript' ? 'Needs JavaScript' : 'Partly in the HTML');
  return K.el(
      'section', {class: 'rcard', 'aria-label': 'Pages Not All in the HTML'},
      K.el('h3', {}, 'Pages Not All in the HTML'), K.table({
        id: 'rendering:pages:url',
        cols: [
          {k: 'url', l: 'URL', h: (r) => K.el('span', {title: r.url}, K.short(r.url))},
          {k: 'group', l: 'Page Group', v: (r) => groupWords(r.group || r.template || '')},
          {
            k: 'render_need',
            l: 'Rendering',
            v: label,
            h: (r) => K.tag(label(r), r.render_need === 'javascript' ? 'bad' : 'warn')
          },
          {k: 'render_why', l: 'Why'},
        ],
        rows,
        count: ['page', 'pages'],
        file: host ? `rendering-${host}` : 'rendering-pages',
        attrs: (r) => ({'data-url': r.url}),
      }));
}

function draw(grid) {
  if (App.section !== 'rendering' || !App.data) return false;
  const data = App.data;
  const s = summary(data);
  const head = K.head(
      'Rendering',
      s.judged ?
          'How each HTML page shows its content: in the HTML the server sends, or only once JavaScript runs, and what a crawler that does not run JavaScript misses.' :
          'How each HTML page shows its content.');
  if (!s.html) {
    K.fill(
        grid, head,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'No HTML Pages in This Crawl'),
            K.el('p', {}, 'Rendering is judged on HTML pages. This crawl fetched none.')));
    return true;
  }
  if (!s.judged) {
    K.fill(
        grid, head,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'Not Judged on This Crawl'),
            K.el(
                'p', {},
                'This crawl was made before Zelto judged how pages are rendered: a new crawl says it.'),
            K.btn('Re-Crawl…', {'data-rrecrawl': ''}, true)));
    grid.querySelectorAll('[data-rrecrawl]')
        .forEach((b) => b.addEventListener('click', () => window.ZeltoShell.needGo('render')));
    return true;
  }
  const host = (typeof window.crawlMeta === 'function' && (window.crawlMeta() || {}).host) || '';
  K.fill(
      grid, head,
      K.el(
          'div', {class: 'rview'}, tiles(s), K.el('p', {class: 'rlead'}, lead(s)),
          onlyJsCard(data, s), aiCard(data, s), groupsCard(s), pagesCard(s, host)));
  K.wireTable(grid);
  grid.querySelectorAll('[data-rbots]').forEach((b) => b.addEventListener('click', runBots));
  return true;
}

window.ZeltoRenderView = {
  draw,
  summary,
  block,
  ONLY_JS,
  share,
  lead
};
})();
