// blocks.js: the blocks dashboards are made of, each drawing one finding of
// the open crawl, or of its property's stored data, as a number tile, bars,
// a table, cards, a board or a trend line. A block answers nodes, or an
// empty answer {empty, how, path} that the dashboard draws frosted.
// Publishes `ZeltoBlocks` (the drawing forms and the block list).
(function() {
'use strict';

const K = window.K;
const el = K.el;

// ---- Drawing forms ---------------------------------------------------------

function tile(v, label, tone, go, sub) {
  return el(
      go ? 'button' : 'div',
      {type: go ? 'button' : null, class: ['db-tile', tone, go && 'db-go'], 'data-go': go || null},
      el('b', {}, typeof v === 'number' ? K.n(v) : v), el('span', {}, label),
      sub ? el('small', {class: 'knone'}, sub) : null);
}

function tiles(list) { return el('div', {class: 'db-tiles'}, list); }

// rows: {l, v, total, tone, go, check}
function bars(rows) {
  const top = Math.max(1, ...rows.map((r) => Number(r.v) || 0));
  return el(
      'div', {class: 'db-bars'},
      rows.map(
          (r) =>
              el(r.go ? 'button' : 'div', {
                type: r.go ? 'button' : null,
                class: ['db-bar', r.go && 'db-go'],
                'data-go': r.go || null
              },
                 el('span', {class: 'db-bl'}, r.l, r.check ? ' ' : null,
                    r.check && K.checkLink ? K.checkLink(r.check) : null),
                 el('span', {class: 'db-bt'}, el('span', {
                      class: ['db-bf', r.tone],
                      style: `width:${((100 * (Number(r.v) || 0)) / top).toFixed(1)}%`
                    })),
                 el('span', {class: ['db-bv', r.tone !== 'ok' && r.tone]}, K.n(r.v),
                    r.total !== undefined ? ` / ${K.n(r.total)}` : ''))));
}

function table(id, cols, rows, go, sort) {
  if (!K.get('zelto-kper:dash-' + id, '')) K.set('zelto-kper:dash-' + id, '10');
  return K.table({
    id: 'dash-' + id,
    cols,
    rows,
    sort,
    file: 'zelto-dashboard-' + id,
    attrs: go ? (r) => (go(r) ? {'data-go': go(r), class: 'db-go'} : {}) : null,
  });
}

// A date of the kept data: Unix seconds, or "YYYY-MM-DD" read at noon.
function dayText(v) {
  const t = String(v === undefined || v === null ? '' : v);
  return K.day(/^\d{4}-\d{2}-\d{2}$/.test(t) ? `${t}T12:00:00` : v);
}

function known(v) { return v !== null && v !== undefined && v !== '' && isFinite(Number(v)); }

// A line over 600 units; an unknown point leaves a gap. `marks` draws
// dashed limits (the first green, the second red), `bands` shaded days
// ({from, to, tone, tip}, ISO dates of `dates`), `flip` runs from the
// smallest value at the top (positions).
function trend(values, dates, o) {
  const opt = o || {};
  const pts = values.filter(known).map(Number);
  if (pts.length < 2)
    return el(
        'p', {class: 'knone'},
        opt.few === undefined ? 'Not enough points for a trend yet.' : opt.few);
  const h = opt.h || 90;
  const top = Math.max(...pts, ...(opt.marks || []));
  const min = opt.flip ? Math.min(...pts) : 0;
  const span = (opt.flip ? Math.max(...pts) - min : top * 1.08) || 1;
  const x = (i) => (600 * i) / Math.max(1, values.length - 1);
  const y = (v) => (opt.flip ? ((v - min) / span) * h : h - (v / span) * h);
  let d = '';
  let pen = false;
  values.forEach((v, i) => {
    if (!known(v)) {
      pen = false;
      return;
    }
    d += `${pen ? 'L' : 'M'}${x(i).toFixed(1)},${y(Number(v)).toFixed(1)} `;
    pen = true;
  });
  const at = (iso) => {
    const i = (dates || []).findIndex((x) => String(x).slice(0, 10) >= iso);
    return i < 0 ? values.length - 1 : i;
  };
  return el(
      'figure', {class: 'db-trend'},
      K.svg(
          'svg', {
            viewBox: `0 0 600 ${h}`,
            preserveAspectRatio: 'none',
            role: 'img',
            'aria-label': opt.label || 'Trend'
          },
          (opt.bands || []).map((b) => {
            const x0 = x(at(b.from));
            const x1 = Math.max(x0 + 2, x(at(b.to)));
            return K.svg(
                'rect', {x: x0, y: 0, width: x1 - x0, height: h, class: ['db-band', b.tone]},
                K.svg('title', {}, b.tip || ''));
          }),
          (opt.marks || []).map((m, i) => K.svg('line', {
            x1: 0,
            x2: 600,
            y1: y(m),
            y2: y(m),
            class: i ? 'db-poor' : 'db-good',
            'stroke-dasharray': '4 4'
          })),
          K.svg('path', {d: d.trim(), fill: 'none', class: 'db-line', 'stroke-width': 2})),
      dates && dates.length ? el('figcaption', {class: 'knone'}, el('span', {}, dayText(dates[0])),
                                 el('span', {}, dayText(dates[dates.length - 1]))) :
                              null);
}

function note(text) { return el('p', {class: 'db-note knone'}, text); }
function empty(what, how, label, go) {
  return {empty: what, how, path: label ? [label, go] : null};
}

// ---- Crawl data ------------------------------------------------------------

function html(d) {
  return (d.pages || [])
      .filter((p) => Number(p.status) === 200 && /text\/html/.test(String(p.content_type || '')));
}
function open(d) {
  const sev = (t) => (t.severity === 'fail' ? 0 : 1);
  return (d.tickets || [])
      .filter((t) => t.state === 'open')
      .sort((a, b) => sev(a) - sev(b) || (b.urls || 0) - (a.urls || 0));
}
function ran(d) { return (d.tickets || []).length > 0 || (d.findings || []).length > 0; }
const NOT_RUN = 'The checks did not run on this crawl';
function notRun() { return tiles([tile('Not Run', NOT_RUN)]); }
function shortUrl(u) { return K.short ? K.short(u) : u; }
function sentence(t) {
  return typeof window.sentenceParts === 'function' ? window.sentenceParts(t) :
                                                      String(t.summary || t.check_id);
}
function groupOf(p) { return p.group || ''; }

function statusCounts(pages) {
  const c = {s2: 0, s3: 0, s4: 0, s5: 0, none: 0};
  for (const p of pages) {
    const s = Number(p.status) || 0;
    if (s >= 500 && s < 600)
      c.s5++;
    else if (s >= 400)
      c.s4++;
    else if (s >= 300)
      c.s3++;
    else if (s >= 200)
      c.s2++;
    else if (s < 100)
      c.none++;
  }
  return c;
}

function lengthBars(pages, field, cuts, labels, checks) {
  const rows = labels.map((l, i) => ({l, v: 0, check: checks ? checks[i] : null}));
  for (const p of pages) {
    const n = String(p[field] || '').trim().length;
    rows[cuts(n)].v++;
  }
  return bars(rows);
}

// ---- Property data ---------------------------------------------------------

// Connected: the connections status lists the site's property, the
// archive names one, or the archive keeps months of it.
function gscOn(P) {
  const site = ((P.conn || {}).sites || {})[P.host] || {};
  return !!(site.gsc || (P.gsc && P.gsc.property) || months(P.gsc).length);
}
function ga4On(P) {
  const site = ((P.conn || {}).sites || {})[P.host] || {};
  return !!(site.ga4 || (P.ga4 && P.ga4.property) || months(P.ga4).length);
}
function months(a) { return a && Array.isArray(a.months) ? a.months : []; }
function gscEmpty(P, what) {
  return gscOn(P) ?
      empty(what, 'Archive Now, in Google Search Console on', 'the property', 'sec:property') :
      empty(
          what, 'Connect Google Search Console in', 'Settings › Connections',
          'settings:Connections');
}
function ga4Empty(P, what) {
  return ga4On(P) ?
      empty(what, 'Archive Now, in Google Analytics on', 'Historical Data', 'sec:history') :
      empty(
          what, 'Connect Google Analytics 4 in', 'Settings › Connections', 'settings:Connections');
}
function marketEmpty(P, what) {
  const keys = (P.conn || {}).keys || {};
  return keys.dataforseo ?
      empty(what, 'Run a Full Audit, from the head of', 'the property', 'sec:property') :
      empty(
          what, 'Connect DataForSEO, then run a Full Audit. DataForSEO is in',
          'Settings › Connections', 'settings:Connections');
}
function marketRun(P) {
  const m = P.mk || {};
  return m.latest || (m.domains || m.searches ? m : null);
}
// ---- The blocks ------------------------------------------------------------

const B = [];
function add(id, t, size, cat, info, r, pg) { B.push({id, t, size, cat, info, r, pg: !!pg}); }

add('k-pages', 'HTML Pages', 1, 'Numbers', 'dbPages', (d) => {
  const h = html(d).length;
  return tiles(
      [tile(h, 'HTML Pages', '', 'internal', `of ${K.n((d.pages || []).length)} URLs fetched`)]);
}, true);
add('k-fix', 'Must Fix Tickets', 1, 'Numbers', 'dbFix', (d) => {
  if (!ran(d)) return notRun();
  const o = open(d);
  const n = o.filter((t) => t.severity === 'fail').length;
  return tiles([tile(
      n, 'Must Fix Tickets', n ? 'bad' : 'ok', 'tickets', `of ${K.n(o.length)} open tickets`)]);
});
add('k-review', 'Review Tickets', 1, 'Numbers', 'dbReview', (d) => {
  if (!ran(d)) return notRun();
  const o = open(d);
  const n = o.filter((t) => t.severity !== 'fail').length;
  return tiles([tile(
      n, 'Review Tickets', n ? 'warn' : 'ok', 'tickets', `of ${K.n(o.length)} open tickets`)]);
});
add('k-errors', '4xx and 5xx', 1, 'Numbers', 'dbErrors', (d) => {
  const c = statusCounts(d.pages || []);
  const n = c.s4 + c.s5;
  return el(
      'div', {}, tiles([tile(
                     n, '4xx and 5xx', n ? 'bad' : 'ok', n ? 'codes:err' : null,
                     `of ${K.n((d.pages || []).length)} URLs`)]),
      note(`4xx ${K.n(c.s4)} · 5xx ${K.n(c.s5)} · No Response ${K.n(c.none)}`));
}, true);
add('rendering', 'Rendering', 3, 'Technical', 'dbRendering', (d) => {
  const h = html(d);
  if (!h.length)
    return empty(
        'How each HTML page shows its content, and what only JavaScript adds',
        'Crawl the site, then see', 'Rendering', 'sec:rendering');
  const server = h.filter((p) => !p.render_need || p.render_need === 'server').length;
  const js = h.length - server;
  const share = server / h.length;
  const r = d.rendering || {};
  const bot = d.bot_view;
  return el(
      'div', {}, tiles([
        tile(
            server, 'carry their content in the HTML',
            share >= 0.9     ? 'ok' :
                share >= 0.5 ? 'warn' :
                               'bad',
            null, `of ${K.n(h.length)} HTML pages`),
        tile(js, 'need JavaScript to show their content', js ? 'bad' : 'ok'),
        r.on ?
            tile(
                Number(r.only_js) || 0,
                'show their main text, links, title, H1 or canonical only with JavaScript',
                r.only_js ? 'bad' : 'ok') :
            tile('Off', 'show their main text, links, title, H1 or canonical only with JavaScript'),
      ]),
      note(
          bot && bot.agents ?
              `AI crawlers served the full page: ${bot.full || 0} of ${bot.agents.length}` :
              'AI crawlers not checked: Run AI Bot Test on the Rendering screen'));
});
function agents(d) {
  return (d.bot_view && Array.isArray(d.bot_view.agents)) ? d.bot_view.agents : [];
}
add('k-ai', 'AI Assistants', 1, 'Numbers', 'dbAi', (d) => {
  const a = agents(d);
  if (!a.length)
    return empty(
        'Whether AI assistants are served your pages', 'Run the AI bot test in', 'AI Search',
        'sec:aibots');
  const full = a.filter((x) => Number(x.served) >= Number(x.sampled)).length;
  return tiles([tile(
      full, 'AI Assistants',
      full === a.length ? 'ok' :
          full          ? 'warn' :
                          'bad',
      'bots', `of ${a.length} are served full HTML pages`)]);
});
add('k-complete', 'Crawl Completion', 1, 'Numbers', 'dbComplete', (d) => {
  const l = d.ledger;
  const mode = (l && l.mode) || (d.crawl && d.crawl.mode);
  if (mode === 'sample')
    return tiles([tile(K.n((d.pages || []).length), 'URLs per page group: a sample crawl')]);
  if (!l || !l.states) return tiles([tile('Not Known', 'This crawl has no URL accounting')]);
  const found = Object.values(l.states).reduce((a, b) => a + (Number(b) || 0), 0);
  const fetched = Number(l.states.fetched) || 0;
  return tiles([tile(
      `${K.n(fetched)} / ${K.n(found)}`, 'URLs fetched / found',
      fetched >= found ? 'ok' : 'warn')]);
});
add('fix-first', 'Top Tickets', 3, 'Flags', 'dbTopTickets', (d) => {
  if (!ran(d)) return note('No open tickets on this crawl.');
  const o = open(d).slice(0, 4);
  if (!o.length) return note('No open tickets on this crawl.');
  return el(
      'div', {class: 'db-cards'},
      o.map(
          (t) =>
              el('div', {class: 'db-card'},
                 K.tag(
                     t.severity === 'fail' ? 'Must Fix' : 'Review',
                     t.severity === 'fail' ? 'bad' : 'warn'),
                 el('p', {}, sentence(t)), el('small', {class: 'knone'}, t.check_id, ' '),
                 K.checkLink ? K.checkLink(t.check_id) : null,
                 el('button', {type: 'button', class: 'klink', 'data-go': 'issue:' + t.check_id},
                    t.urls === 1 ? 'Open the URL' : `Open the ${K.n(t.urls)} URLs`))));
});
add('families', 'Page Groups', 3, 'Flags', 'dbGroups', (d) => {
  const by = new Map();
  for (const p of html(d)) {
    const g = groupOf(p) || 'Other pages';
    by.set(g, (by.get(g) || 0) + 1);
  }
  const o = open(d);
  const rows = [...by.entries()].sort((a, b) => b[1] - a[1]).slice(0, 8).map(([g, n]) => {
    const mine = o.filter((t) => t.template === g);
    const tone = mine.some((t) => t.severity === 'fail') ? 'bad' : mine.length ? 'warn' : 'ok';
    const label = typeof window.fam === 'function' && g !== 'Other pages' ? window.fam(g, 0) : g;
    return {
      l: `${label} (${K.count(mine.length, 'open ticket', 'open tickets')})`,
      v: n,
      tone,
      go: 'tickets'
    };
  });
  return rows.length ? bars(rows) : note('No HTML pages on this crawl.');
});
add('checks', 'All Checks on This Crawl', 6, 'Flags', 'dbChecks', (d) => {
  const list = (d.checks || []).slice().sort((a, b) => (b.findings || 0) - (a.findings || 0));
  if (!list.length) return tiles([tile('Not Run', NOT_RUN)]);
  return table(
      'checks',
      [
        {k: 'check_id', l: 'ID'},
        {k: 'title', l: 'Check'},
        {k: 'severity', l: 'Severity'},
        {k: 'findings', l: 'Flags', n: true},
        {k: 'pages_judged', l: 'URLs Checked', n: true},
        {k: 'not_checkable', l: 'URLs Not Checkable', n: true},
      ],
      list.map((c) => Object.assign({severity: c.severity || ''}, c)),
      (r) => 'issue:' + r.check_id);
});
add('status-mix', 'Status Codes', 3, 'Technical', 'dbStatus', (d) => {
  const pages = d.pages || [];
  const c = statusCounts(pages);
  const t = pages.length;
  return bars([
    {l: 'Success (2xx)', v: c.s2, total: t, tone: 'ok', go: 'codes:2xx'},
    {l: 'Redirection (3xx)', v: c.s3, total: t, tone: 'warn', go: 'codes:3xx'},
    {l: 'Client Error (4xx)', v: c.s4, total: t, tone: 'bad', go: 'codes:4xx'},
    {l: 'Server Error (5xx)', v: c.s5, total: t, tone: 'bad', go: 'codes:5xx'},
    {l: 'No Response', v: c.none, total: t, tone: 'bad'},
  ]);
}, true);
add('indexability', 'Indexability', 2, 'Technical', 'dbIndex', (d) => {
  const h = html(d);
  const noindex = h.filter((p) => /noindex/i.test(String(p.robots || ''))).length;
  const canon =
      h.filter(
           (p) => !/noindex/i.test(String(p.robots || '')) && p.canonical && p.canonical !== p.url)
          .length;
  return bars([
    {l: 'Indexable', v: h.length - noindex - canon, total: h.length, tone: 'ok'},
    {l: 'Noindex', v: noindex, total: h.length, tone: 'warn'},
    {l: 'Canonicalized', v: canon, total: h.length, tone: 'warn'},
  ]);
}, true);
add('crawl-ledger', 'URL Accounting', 2, 'Technical', 'dbLedger', (d) => {
  const l = d.ledger;
  if (!l || !l.states) return tiles([tile('Not Known', 'This crawl has no URL accounting')]);
  const s = l.states;
  return bars([
    {l: 'Fetched', v: Number(s.fetched) || 0, tone: 'ok'},
    {l: 'Queued, Not Fetched', v: Number(s.queued) || 0, tone: 'warn'},
    {l: 'Skipped (robots.txt or Sample)', v: Number(s.skipped) || 0},
    {l: 'Failed (No Response)', v: Number(s.failed) || 0, tone: 'bad'},
    {l: 'Listed in XML Sitemaps', v: Number(l.sitemap_urls) || 0},
  ]);
});
function urlCell(r) { return el('span', {title: r.url}, shortUrl(r.url)); }
add('largest', 'Largest HTML Pages', 3, 'Technical', 'dbLargest',
    (d) => table(
        'largest',
        [
          {k: 'url', l: 'URL', h: urlCell},
          {k: 'size', l: 'Size (Bytes)', n: true},
          {k: 'status', l: 'Status Code', n: true},
        ],
        html(d).sort((a, b) => (b.size || 0) - (a.size || 0)).slice(0, 50), (r) => 'url:' + r.url),
    true);
add('top-linked', 'Most Linked HTML Pages', 3, 'Content', 'dbTopLinked',
    (d) => table(
        'top-linked',
        [
          {k: 'url', l: 'URL', h: urlCell},
          {k: 'inlinks', l: 'Internal Inlinks', n: true},
          {k: 'title', l: 'Title'},
        ],
        html(d).sort((a, b) => (b.inlinks || 0) - (a.inlinks || 0)).slice(0, 50),
        (r) => 'url:' + r.url),
    true);
add('title-lengths', 'Title Length', 2, 'Content', 'dbTitleLen',
    (d) => lengthBars(
        html(d), 'title',
        (n) =>
            (!n          ? 0 :
                 n < 30  ? 1 :
                 n <= 60 ? 2 :
                           3),
        ['No Title', 'Under 30 Characters', '30 to 60 Characters', 'Over 60, May Be Cut'],
        ['ON-036', 'ON-038', null, 'ON-037']),
    true);
add('desc-lengths', 'Meta Description Length', 2, 'Content', 'dbDescLen',
    (d) => lengthBars(
        html(d), 'description',
        (n) =>
            (!n           ? 0 :
                 n < 70   ? 1 :
                 n <= 155 ? 2 :
                            3),
        [
          'No Meta Description', 'Under 70 Characters', '70 to 155 Characters',
          'Over 155, May Be Cut'
        ]),
    true);
add('h1', 'H1 Length', 2, 'Content', 'dbH1',
    (d) => lengthBars(
        html(d), 'h1',
        (n) =>
            (!n         ? 0 :
                 n > 70 ? 1 :
                          2),
        ['No H1', 'Over 70 Characters', '1 to 70 Characters']),
    true);
add('ai-matrix', 'What Each AI Assistant Is Served', 3, 'AI and Bots', 'dbAiMatrix', (d) => {
  const a = agents(d);
  if (!a.length)
    return empty(
        'The pages each AI assistant is served', 'Run the AI bot test in', 'AI Search',
        'sec:aibots');
  return bars(a.map((x) => {
    const s = Number(x.served) || 0;
    const of = Number(x.sampled) || 0;
    return {l: x.name || x.agent, v: s, total: of, tone: s >= of ? 'ok' : s ? 'warn' : 'bad'};
  }));
});
add('bots-log', 'Requests by Verified Bots', 3, 'AI and Bots', 'dbBots', (d) => {
  const bots = d.logs && Array.isArray(d.logs.bots) ? d.logs.bots : [];
  if (!bots.length)
    return empty(
        'The requests of verified search and AI bots',
        'Read a server log, or connect Cloudflare, in', 'Server Log', 'sec:log');
  return bars(bots.map((b) => ({
                         l: b.name + (b.blocked ? ` (${K.n(b.blocked)} Blocked)` : ''),
                         v: Number(b.verified) || 0,
                         tone: b.blocked ? 'warn' : 'ok'
                       })));
});
add('changes', 'Changes vs. Previous Crawl', 3, 'Flags', 'dbChanges', (d) => {
  const c = d.changes || {};
  if (!c.compared_with)
    return empty(
        'What changed since the previous crawl, URL by URL', 'Crawl the site again, then see',
        'Compare Crawls', 'sec:compare');
  const changed = Object.entries(c.changed || {});
  return el(
      'div', {},
      note(`${K.n(changed.length)} changed, ${
          K.n((c.new || []).length)} new. Every change, URL by URL: Compare Crawls`),
      table(
          'changes', [{k: 'url', l: 'URL', h: urlCell}, {k: 'what', l: 'What Changed'}],
          changed.map(([url, what]) => ({url, what: [].concat(what).join(', ')})),
          (r) => 'url:' + r.url));
});
add('tickets-board', 'Tickets', 6, 'Workflow', 'dbTickets', (d) => {
  const all = d.tickets || [];
  const o = open(d);
  const cols = [
    ['Must Fix', o.filter((t) => t.severity === 'fail'), 'No open ticket of this severity.'],
    ['Review', o.filter((t) => t.severity !== 'fail'), 'No open ticket of this severity.'],
    [
      'Resolved by a Later Crawl', all.filter((t) => t.state !== 'open'),
      'None yet: a ticket moves here when a later crawl of this property finds its flags resolved.'
    ],
  ];
  return el(
      'div', {class: 'db-board'},
      cols.map(
          ([title, list, none]) =>
              el('div', {class: 'db-col'},
                 el('h4', {}, `${title} `, el('span', {class: 'knone'}, K.n(list.length))),
                 list.length ? list.slice(0, 12).map(
                                   (t) =>
                                       el('div', {class: 'db-card'}, el('p', {}, sentence(t)),
                                          el('small', {class: 'knone'}, t.check_id))) :
                               note(none),
                 list.length > 12 ?
                     el('button', {type: 'button', class: 'klink', 'data-go': 'tickets'},
                        `and ${K.n(list.length - 12)} more in Tickets`) :
                     null)));
});
add('connections', 'Connections', 3, 'Workflow', 'dbConn', () => {
  const C = window.ZeltoConnections;
  return el(
      'div', {class: 'cbody'},
      C && C.connList ? C.connList() : el('p', {class: 'knone'}, 'Checking the connections…'));
});
add('reports', 'Reports and Views', 6, 'Workflow', 'dbReports',
    () => el(
        'div', {},
        el('p', {},
           'Every tab here is also in the locked share link (Publish), and every table goes to Jira, Sheets and 12 other tools (Export).'),
        el('div', {class: 'cn-acts'}, K.btn('Export…', {'data-press': 'export'}),
           K.btn('Publish…', {'data-press': 'publish'}))));

// ---- Kept day lines ---------------------------------------------------------

const S = window.ZeltoSeries;
// Field, label, shown as, good up to, needs improvement up to.
const CWV = [
  ['largest_contentful_paint', 'LCP', (v) => `${(v / 1000).toFixed(1)} s`, 2500, 4000],
  ['interaction_to_next_paint', 'INP', (v) => `${Math.round(v)} ms`, 200, 500],
  ['cumulative_layout_shift', 'CLS', (v) => Number(v).toFixed(2), 0.1, 0.25],
];
const RATED = {
  good: 'ok',
  ni: 'warn',
  poor: 'bad'
};

function rated(field, v) {
  const m = CWV.find((x) => x[0] === field);
  if (!m || v === null || v === undefined || !isFinite(Number(v))) return null;
  return Number(v) <= m[3] ? 'good' : Number(v) <= m[4] ? 'ni' : 'poor';
}
function shown(field, v) {
  const m = CWV.find((x) => x[0] === field);
  return rated(field, v) ? m[2](Number(v)) : 'No Data';
}

// The change mark of a 28-day comparison (higher is better), or null.
function mark28(c) {
  const P = window.ZeltoProperty;
  if (!c || c.before === null || !P || !P.chg) return null;
  const m = P.chg(c.now, c.before, 'up', `${K.n(c.before)} in the 28 days before`);
  return m ? el('span', {class: ['pchg', m.cls], title: m.tip}, m.text) : null;
}
function tile28(rows, i, label) {
  const c = S.compare28(rows, i);
  const t = tile(c.now === null ? 'Not Known' : Math.round(c.now), label);
  const m = mark28(c);
  if (m) t.appendChild(m);
  return t;
}
function dayTrend(rows, i, label, o) {
  const l = S.line(rows, i);
  return trend(l.values, l.dates, Object.assign({label}, o || {}));
}
function gscDays(P) { return (P.gsc && Array.isArray(P.gsc.days)) ? P.gsc.days : []; }
function ga4Days(P) { return (P.ga4 && Array.isArray(P.ga4.days)) ? P.ga4.days : []; }

// ---- Blocks over the property's stored data ---------------------------------

add('cwv', 'Core Web Vitals of Real Visitors', 6, 'Core Web Vitals', 'dbCwv', (d, P) => {
  const c = P.cwv || {};
  const what = 'Core Web Vitals of real Chrome users, with 40 weeks of trend';
  const series = S.cwvSeries(c);
  const known = CWV.some(([f]) => series.metrics[f].now !== null);
  if (!known) {
    return c.key ?
        empty(what, 'Run Snapshot, in Core Web Vitals on', 'the property', 'sec:property') :
        empty(
            what, 'Add a Chrome UX Report key in', 'Settings › Connections',
            'settings:Connections');
  }
  return el(
      'div', {class: 'db-cwv'}, CWV.map(([f, label, fmt, good, poor]) => {
        const m = series.metrics[f];
        const r = rated(f, m.now);
        return el(
            'div', {class: 'db-cwvm'}, tiles([tile(shown(f, m.now), label, r ? RATED[r] : '')]),
            trend(m.values, m.dates, {
              label: `${label} trend`,
              marks: [good, poor],
              few: 'One reading so far: the trend starts with the next snapshot.'
            }));
      }),
      note(
          'Phone, the 75th percentile of Chrome users. ' +
          (series.weekly ?
               'Each point is 28 days of visits, one point a week, from the Chrome UX Report History.' :
               'Each point is one snapshot of 28 days of visits.') +
          ' Dashed lines: Google\'s good (green) and poor (red) limits.'));
});
add('cwv-groups', 'Core Web Vitals by Page Group', 4, 'Core Web Vitals', 'dbCwvGroups', (d, P) => {
  const snaps = ((P.cwv && P.cwv.snapshots) || []).slice().sort((a, b) => a.at - b.at);
  const last = snaps[snaps.length - 1];
  const rows = ((last && last.rows) || [])
                   .filter((r) => r.kind === 'url' && r.template && (r.form === 'PHONE' || !r.form))
                   .map((r) => Object.assign({url: r.key, group: r.template}, r));
  if (!rows.length)
    return empty(
        'Core Web Vitals of real Chrome users per page group',
        'Run Snapshot, in Core Web Vitals on', 'the property', 'sec:property');
  const metric = (f) => (r) => {
    const v = (r.metrics || {})[f];
    const g = rated(f, v);
    return g ? K.tag(shown(f, v), RATED[g]) : '';
  };
  const groupName = (g) => (typeof window.fam === 'function' ? window.fam(g, 0) : g);
  const urls = ((last && last.rows) || []).filter((r) => r.kind === 'url').length;
  return el(
      'div', {},
      table(
          'cwv-groups',
          [
            {k: 'group', l: 'Page Group', h: (r) => groupName(r.group)},
            {k: 'url', l: 'URL', h: urlCell},
            {
              k: 'lcp',
              l: 'LCP',
              h: (r) =>
                  (CWV.some(([f]) => rated(f, (r.metrics || {})[f])) ?
                       metric('largest_contentful_paint')(r) :
                       'Too Few Chrome Users')
            },
            {k: 'inp', l: 'INP', h: metric('interaction_to_next_paint')},
            {k: 'cls', l: 'CLS', h: metric('cumulative_layout_shift')},
          ],
          rows, (r) => 'url:' + r.url),
      note(
          `Phone, snapshot of ${K.day(Number(last.at))}. ${K.count(urls, 'URL', 'URLs')} read; ` +
          'HTML pages with too few visits have no field data, Google\'s rule. Green: good, orange: needs improvement, red: poor.'));
});
add('gsc', 'Clicks per Day', 2, 'Google Search Console', 'dbGsc', (d, P) => {
  const days = gscDays(P);
  if (!days.length) return gscEmpty(P, 'Clicks and impressions from Google Search, day by day');
  return el(
      'div', {},
      tiles(
          [tile28(days, 1, 'Clicks, Last 28 Days'), tile28(days, 2, 'Impressions, Last 28 Days')]),
      dayTrend(days, 1, 'Clicks per day'),
      note(
          'Google Search Console, final data, about 2 days behind. ▲ green / ▼ red: against the 28 days before.'));
});
add('gsc-queries', 'Top Searches', 2, 'Google Search Console', 'dbGscQueries', (d, P) => {
  const top = (P.gsc && P.gsc.top) || {};
  const q = Array.isArray(top.queries) ? top.queries : [];
  if (!q.length) return gscEmpty(P, 'The searches that bring the most clicks');
  const pos = (r) => {
    const v = Number(r.position);
    if (!isFinite(v) || !v) return 'Not Ranked';
    return K.tag(v.toFixed(1), v <= 3 ? 'ok' : v <= 10 ? 'warn' : 'bad');
  };
  return el(
      'div', {},
      table(
          'gsc-queries',
          [
            {k: 'query', l: 'Search'}, {k: 'clicks', l: 'Clicks', n: true},
            {k: 'impressions', l: 'Impressions', n: true},
            {k: 'position', l: 'Position', n: true, h: pos}
          ],
          q.slice(0, 50), null, {k: 'clicks', dir: -1}),
      note(top.month ? K.monthTitle(`${top.month}-15T12:00:00`) : ''));
});
add('ga4', 'Visits', 3, 'Google Analytics', 'dbGa4', (d, P) => {
  const days = ga4Days(P);
  if (!days.length) return ga4Empty(P, 'Sessions, organic sessions and key events');
  return el(
      'div', {}, tiles([
        tile28(days, 1, 'Sessions, Last 28 Days'),
        tile28(days, 2, 'Organic Sessions, Last 28 Days'),
        tile28(days, 3, 'Key Events, Last 28 Days')
      ]),
      dayTrend(days, 1, 'Sessions per day'),
      note('Google Analytics 4, sessions per day. ▲ green / ▼ red: against the 28 days before.'));
});
add('clarity', 'Visitor Friction', 4, 'Microsoft Clarity', 'dbClarity', (d) => {
  const c = d.clarity;
  const pages = c && c.pages ? Object.entries(c.pages) : [];
  if (!pages.length)
    return empty(
        'Where visitors get stuck: dead and rage clicks, quick backs',
        'Connect Microsoft Clarity in', 'Settings › Connections', 'settings:Connections');
  const visits = pages.reduce((n, [, p]) => n + (Number(p.sessions) || 0), 0);
  return tiles([tile(visits, 'Visits on Crawled URLs')]);
});
add('clarity-ai', 'Pages Cited in AI Answers', 2, 'Microsoft Clarity', 'dbClarityAi', (d) => {
  const cited = d.clarity && Array.isArray(d.clarity.cited) ? d.clarity.cited : [];
  if (!cited.length)
    return empty(
        'The crawled pages AI answers cite', 'Connect Microsoft Clarity in',
        'Settings › Connections', 'settings:Connections');
  return table(
      'clarity-ai',
      [
        {k: 'url', l: 'URL', h: urlCell}, {k: 'citations', l: 'Citations', n: true},
        {k: 'status', l: 'Status Code', n: true}
      ],
      cited);
});
add('groups-traffic', 'Page Groups: Search and Visits', 6, 'Google Search Console',
    'dbGroupsTraffic', (d, P) => {
      const withTraffic = (d.pages || []).filter((p) => p.gsc_clicks || p.ga4_sessions);
      if (!withTraffic.length) return gscEmpty(P, 'Clicks and visits per page group');
      const by = new Map();
      for (const p of withTraffic) {
        const g = groupOf(p) || 'Other pages';
        const r = by.get(g) || {group: g, clicks: 0, sessions: 0};
        r.clicks += Number(p.gsc_clicks) || 0;
        r.sessions += Number(p.ga4_sessions) || 0;
        by.set(g, r);
      }
      return table(
          'page-groups',
          [
            {k: 'group', l: 'Page Group'}, {k: 'clicks', l: 'Clicks', n: true},
            {k: 'sessions', l: 'Sessions', n: true}
          ],
          [...by.values()], (r) => 'internal:g:' + r.group);
    });
add('ai-view', 'AI Visibility', 6, 'AI and Bots', 'dbAiView', (d, P) => {
  const h = html(d);
  const ready = h.filter((p) => !p.render_need || p.render_need === 'server').length;
  const share = h.length ? ready / h.length : 0;
  const sum = (f) => (d.pages || []).reduce((n, p) => n + (Number(p[f]) || 0), 0);
  return tiles([
    tile(
        ga4On(P) ? sum('ga4_ai_sessions') : 'Not Connected',
        'AI-Referred Sessions (Google Analytics)'),
    tile(
        d.clarity ? sum('clarity_citations') : 'Not Connected',
        'Citations in AI Answers (Microsoft Clarity)'),
    tile(d.bing_ai ? sum('bing_ai_citations') : 'Not Added', 'Bing AI Citations'),
    tile(
        ready, 'HTML Pages Ready for AI Search',
        share >= 1       ? 'ok' :
            share >= 0.8 ? 'warn' :
                           'bad',
        null, `of ${K.n(h.length)}`),
  ]);
});
add('keywords', 'Tracked Searches', 6, 'Google Search Console', 'dbTracked', (d, P) => {
  const tr = P.tr || {};
  if (tr.notYet)
    return empty(
        'Up to 25 searches you choose, with their position day by day',
        'Tracked searches come with rank tracking. Until then, see', 'Google Search Console',
        'sec:searchconsole');
  const max = Number(tr.max) || 25;
  if (!(tr.queries || []).length) {
    const n = (tr.suggest || []).length;
    return el(
        'div', {},
        note(
            `Choose up to ${
                max} searches and Zelto follows their Google Search Console position day by day.` +
            (n ? ` ${
                     K.count(
                         n, 'search',
                         'searches')} of this property rank at positions 4 to 20 now.` :
                 '')),
        K.btn('Choose Searches to Track…', {'data-dash-track': P.host}));
  }
  const rows = S.trackedRows(tr);
  const change = (r) => {
    if (r.change === null) return '';
    if (r.change === 0) return 'Same';
    return el(
        'span', {class: ['pchg', r.change > 0 ? 'better' : 'worse']},
        `${r.change > 0 ? '▲' : '▼'} ${Math.abs(r.change).toFixed(1)}`);
  };
  return el(
      'div', {},
      table(
          'tracked',
          [
            {k: 'query', l: 'Search'},
            {
              k: 'position',
              l: 'Position (7 Days)',
              n: true,
              h: (r) => (r.position === null ? 'Not Shown' : r.position.toFixed(1))
            },
            {k: 'change', l: 'Change', n: true, h: change},
            {k: 'clicks', l: 'Clicks (28 Days)', n: true},
            {k: 'impressions', l: 'Impressions (28 Days)', n: true},
            {
              k: 'trend',
              l: 'Position (90 Days)',
              h: (r) => trend(
                  r.trend, null, {h: 26, flip: true, label: `Position of ${r.query}`, few: ''})
            },
          ],
          rows),
      note(
          'Google Search Console\'s average position, weighted by impressions; Not Shown: no impression in the last 7 days. ' +
          (tr.read ? `Read ${K.day(Number(tr.read))}.` : 'Not read yet: Read Now.')),
      el('div', {class: 'cn-acts'}, K.btn('Choose Searches…', {'data-dash-track': P.host}),
         K.btn('Read Now', {'data-dash-trackread': P.host})));
});
add('budget', 'What This Property Uses', 2, 'Workflow', 'dbBudget', (d, P) => {
  const n = (P.tr && (P.tr.queries || []).length) || 0;
  const max = (P.tr && Number(P.tr.max)) || 25;
  const own = ((P.cs && P.cs.properties) || {})[P.host] || {};
  const per =
      own.cwv_per_group === undefined || own.cwv_per_group === null ? 2 : Number(own.cwv_per_group);
  const calls = P.cwv && P.cwv.calls ? P.cwv.calls : 52;
  return el(
      'div', {class: 'db-rows'},
      el('div', {},
         el('label',
            {for: 'd-pergroup'
            },
            el('b', {}, 'Core Web Vitals: HTML Pages per Page Group')),
         ' ',
         el('select', {id: 'd-pergroup', 'data-dash-pergroup': P.host},
            [0, 1, 2, 3].map((v) => el('option', {value: v, selected: v === per}, String(v)))),
         note(`Up to ${
             K.n(calls)} Chrome UX Report requests a snapshot; Google allows 150 a minute per key.`)),
      el('div', {}, el('b', {}, 'Tracked Searches'), ` ${n} of ${max}`,
         note('One Google Search Console request a day for all of them.')),
      el('div', {}, el('b', {}, 'URL Inspection'), ' Up to 200 a crawl',
         note('Google allows 2,000 a day for each Google Search Console property.')),
      note('Every request uses your own key and Google account; none goes through Zelto.'));
});
function domains(P) {
  const r = marketRun(P);
  return r && Array.isArray(r.domains) ? r.domains : [];
}
function searches(P) {
  const r = marketRun(P);
  return r && Array.isArray(r.searches) ? r.searches : [];
}
add('competitors', 'Search Visibility', 6, 'Search Data', 'dbVisibility', (d, P) => {
  const list = domains(P);
  if (!list.length)
    return marketEmpty(P, 'The domains that rank for this site\'s searches, with their visits');
  return table(
      'visibility',
      [
        {k: 'domain', l: 'Domain'}, {k: 'ranked', l: 'Searches Ranked', n: true},
        {k: 'top10', l: 'Top 10', n: true}, {k: 'visits', l: 'Estimated Visits per Month', n: true},
        {k: 'refdomains', l: 'Referring Domains', n: true}
      ],
      list.slice().sort((a, b) => (b.top10 || 0) - (a.top10 || 0)));
});
add('mk-serp', 'Google Positions and AI Overviews', 6, 'Search Data', 'dbSerp', (d, P) => {
  const list = searches(P);
  if (!list.length)
    return marketEmpty(P, 'This site\'s Google position and AI Overview for each tracked search');
  return el(
      'div', {},
      table(
          'serp',
          [
            {k: 'search', l: 'Search'}, {
              k: 'position',
              l: 'Position',
              h: (r) => (r.position ? String(r.position) : 'Not in the Top 20')
            },
            {k: 'best', l: 'Best Competitor', h: (r) => r.best || 'None in the Top 20'}, {
              k: 'aio',
              l: 'AI Overview',
              h: (r) =>
                  (!r.aio      ? 'None' :
                       r.cites ? 'Cites You' :
                                 'Does Not Cite You')
            }
          ],
          list),
      note(
          'Mobile results, top 20. Position: green in the top 3, orange 4 to 10, red past the first page.'));
});
add('mk-gaps', 'Keyword Gaps', 2, 'Search Data', 'dbGaps', (d, P) => {
  const r = marketRun(P);
  const gaps = r && Array.isArray(r.gaps) ? r.gaps : [];
  if (!gaps.length) return marketEmpty(P, 'Searches a competitor ranks for and this site does not');
  return el(
      'div', {},
      table(
          'gaps',
          [
            {k: 'search', l: 'Search'}, {k: 'volume', l: 'Volume', n: true},
            {k: 'competitors', l: 'Competitors', n: true}
          ],
          gaps),
      note('A competitor in the top 20, this site nowhere.'));
});
add('mk-links', 'Backlinks', 2, 'Search Data', 'dbLinks', (d, P) => {
  const list = domains(P).filter((x) => x.refdomains !== undefined);
  if (!list.length)
    return marketEmpty(P, 'Referring domains and backlinks of this site and its competitors');
  return table(
      'links',
      [
        {k: 'domain', l: 'Domain'}, {k: 'refdomains', l: 'Referring Domains', n: true},
        {k: 'backlinks', l: 'Backlinks', n: true}
      ],
      list);
});
add('mk-aio', 'AI Overviews', 2, 'Search Data', 'dbAio', (d, P) => {
  const list = searches(P);
  if (!list.length)
    return marketEmpty(
        P, 'Tracked searches that show an AI Overview, and those that cite this site');
  const shown = list.filter((s) => s.aio);
  const cites = shown.filter((s) => s.cites).length;
  return tiles([
    tile(
        shown.length, 'AI Overviews', '', null,
        `of ${list.length} tracked searches show an AI Overview`),
    tile(cites, 'Cite This Site', cites ? 'ok' : 'bad', null, `of those cite ${P.host}`)
  ]);
});
add('social', 'Social Previews', 3, 'Content', 'dbSocial', (d) => {
  const ids = ['ON-050', 'ON-048', 'ON-055', 'ON-052', 'ON-053'];
  const checks = (d.checks || []).filter((c) => ids.includes(c.check_id));
  if (!checks.length)
    return note('The Open Graph and X card checks are switched off for this property.');
  return bars(checks.map((c) => ({
                           l: c.title || c.check_id,
                           v: Number(c.findings) || 0,
                           total: c.pages_judged,
                           tone: c.findings ? 'warn' : 'ok',
                           go: 'issue:' + c.check_id,
                           check: c.check_id
                         })));
});
add('discover', 'Google Discover', 3, 'Google Search Console', 'dbDiscover', (d, P) => {
  const days = (P.gsc && Array.isArray(P.gsc.discover)) ? P.gsc.discover : [];
  const kept = months(P.gsc);
  if (!kept.length) return gscEmpty(P, 'Clicks and impressions from Google Discover');
  const any = days.some((r) => Number(r[1]) > 0 || Number(r[2]) > 0);
  if (!any)
    return note(
        `No Google Discover traffic in the ${K.count(kept.length, 'month', 'months')} kept. ` +
        'Google advises large images, at least 1,200 pixels wide, with max-image-preview:large, for pages to show in Discover.');
  return el(
      'div', {}, tiles([
        tile28(days, 1, 'Discover Clicks, Last 28 Days'),
        tile28(days, 2, 'Discover Impressions, Last 28 Days')
      ]),
      dayTrend(days, 1, 'Discover clicks per day'));
});
add('algo', 'Google Updates and Your Clicks', 6, 'Google Search Console', 'dbAlgo', (d, P) => {
  const n = P.news || {};
  // The engine's news answer names the dashboard's ranking incidents
  // `updates`; an error of another feed leaves them standing.
  const list = Array.isArray(n.history) ? n.history : Array.isArray(n.updates) ? n.updates : [];
  if (!list.length && n.error)
    return note(`Google's Search Status Dashboard could not be read (${
        n.error}). Zelto reads it again within 6 hours.`);
  if (!list.length)
    return note(
        'Google\'s Search Status Dashboard lists no ranking update or incident in the last two years.');
  const days = gscDays(P);
  const rows = list.map((u) => Object.assign({}, u, S.updateClicks(u, days)));
  const shown = S.line(days, 1);
  const first = shown.dates[0];
  const last = shown.dates[shown.dates.length - 1];
  const bands = first ? rows.filter(
                                (u) => String(u.begin).slice(0, 10) <= last &&
                                    (!u.end || String(u.end).slice(0, 10) >= first))
                            .map((u) => ({
                                   from: String(u.begin).slice(0, 10),
                                   to: u.end ? String(u.end).slice(0, 10) : last,
                                   tone: !u.kind || u.kind === 'ranking' ? 'accent' : 'warn',
                                   tip: `${u.title}, from ${dayText(u.begin)}`
                                 })) :
                        [];
  const clicks = (v, word) => (v === null ? word : K.n(Math.round(v)));
  return el(
      'div', {},
      days.length ? trend(shown.values, shown.dates, {h: 120, label: 'Clicks per day', bands}) :
                    null,
      table(
          'algo',
          [
            {
              k: 'title',
              l: 'Update or Incident',
              h: (r) =>
                  (r.url ? el('a', {href: r.url, class: 'klink', 'data-ourl': r.url}, r.title) :
                           r.title)
            },
            {
              k: 'kind',
              l: 'Kind',
              h: (r) => (r.kind === 'ranking' || !r.kind ? 'Ranking Update' : `${r.kind} Incident`)
            },
            {k: 'begin', l: 'Began', h: (r) => dayText(r.begin)},
            {k: 'end', l: 'Ended', h: (r) => (r.end ? dayText(r.end) : 'Rolling Out')},
            {k: 'before', l: 'Clicks Before', n: true, h: (r) => clicks(r.before, r.beforeWord)},
            {k: 'after', l: 'Clicks After', n: true, h: (r) => clicks(r.after, r.afterWord)},
            {
              k: 'change',
              l: 'Change',
              n: true,
              h: (r) => (r.change === null ? '' :
                             el('span', {class: ['pchg', r.neutral ? 'same' : r.change > 0 ? 'better' : 'worse']},
                                `${r.change > 0 ? '+' : ''}${r.change}%`))
            },
          ],
          rows),
      note('Clicks of the 28 days before an update began and after it ended. A change after an update is a date to look at, not proof of its cause.'));
});
add('program', 'Program', 6, 'Workflow', 'dbProgram', (d, P) => {
  const pr = S.programOf(P.plan, d.checks);
  if (!pr.items)
    return empty(
        'The action plan\'s items, who does them and where they stand',
        'Draft it, from the crawl\'s flags, on', 'Action Plan', 'sec:plan');
  const WORD = {todo: 'To Do', doing: 'In Progress', done: 'Done'};
  const flags = (r) => {
    if (!r.check) return 'No Check';
    if (r.flags === undefined) return 'Not Run';
    const tone = r.flags === 0 ? 'ok' : r.status === 'done' ? 'bad' : 'warn';
    return K.tag(K.n(r.flags), tone);
  };
  return el(
      'div', {},
      tiles([
        tile(pr.count.todo, 'To Do', pr.count.todo ? 'warn' : ''),
        tile(pr.count.doing, 'In Progress'),
        tile(pr.count.done, `Done, of ${K.n(pr.items)} items`, pr.count.done === pr.items ? 'ok' : '')
      ]),
      el('h4', {}, 'Items done / items, by owner'),
      el('div', {class: 'db-bars'},
         pr.owners.map((o) => el('div', {class: 'db-bar'}, el('span', {class: 'db-bl'}, o.owner || 'No Owner'),
                                 el('span', {class: 'db-bt'}, el('span', {
                                      class: ['db-bf', o.done === o.all ? 'ok' : 'warn'],
                                      style: `width:${((100 * o.done) / Math.max(1, o.all)).toFixed(1)}%`
                                    })),
                                 el('span', {class: ['db-bv', o.done === o.all ? null : 'warn']},
                                    `${K.n(o.done)} / ${K.n(o.all)}`)))),
      table(
          'program',
          [
            {k: 'item', l: 'Item'}, {k: 'owner', l: 'Owner', h: (r) => r.owner || 'No Owner'},
            {k: 'status', l: 'Status', h: (r) => WORD[r.status]},
            {k: 'check', l: 'Check', h: (r) => (r.check ? [r.check, ' ', K.checkLink ? K.checkLink(r.check) : null] : 'None')},
            {k: 'flags', l: 'Flags on the Latest Crawl', n: true, h: flags},
          ],
          pr.rows, (r) => (r.check ? 'issue:' + r.check : 'sec:plan')),
      note(pr.stillFlagged ?
               `${K.count(pr.stillFlagged, 'item marked done is', 'items marked done are')} still flagged on the latest crawl.` :
               'No item marked done is still flagged on the latest crawl.'));
});

window.ZeltoBlocks = {
  B,
  tile,
  tiles,
  bars,
  table,
  trend,
  html,
  open,
  empty
};
})();
