// blocks.js: the blocks dashboards are made of, each drawing one finding as
// a number tile, bars, a table, cards, a board or a trend line: the drawing
// forms, the block list and the blocks over the open crawl. A block answers
// nodes, or an empty answer {empty, how, path} that the dashboard draws
// frosted. Publishes `ZeltoBlocks` (the drawing forms, the crawl readers
// the blocks share, `add` and the block list `B`); the blocks over the
// property's stored data are blocks-property.js's.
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
                 // One text, so that the translator writes both numbers
                 // the language's way ("5.738 / 5.853" in German).
                 el('span', {class: ['db-bv', r.tone !== 'ok' && r.tone]},
                    r.total !== undefined ? `${K.n(r.v)} / ${K.n(r.total)}` : K.n(r.v)))));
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
      n, 'Must Fix Tickets', n ? 'bad' : 'ok', 'tickets',
      `of ${K.count(o.length, 'open ticket')}`)]);
});
add('k-review', 'Review Tickets', 1, 'Numbers', 'dbReview', (d) => {
  if (!ran(d)) return notRun();
  const o = open(d);
  const n = o.filter((t) => t.severity !== 'fail').length;
  return tiles([tile(
      n, 'Review Tickets', n ? 'warn' : 'ok', 'tickets',
      `of ${K.count(o.length, 'open ticket')}`)]);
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
  const noindex = h.filter(K.pageNoindex).length;
  const canon = h.filter((p) => !K.pageNoindex(p) && p.canonical && p.canonical !== p.url).length;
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

window.ZeltoBlocks = {
  B,
  add,
  tile,
  tiles,
  bars,
  table,
  trend,
  note,
  empty,
  dayText,
  html,
  open,
  groupOf,
  urlCell
};
})();
