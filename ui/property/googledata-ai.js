// googledata-ai.js: the AI Visibility section (what AI assistants send to
// the site, cite and request, beside how ready each HTML page of the open
// crawl is for AI search), the AI readiness blockers of a page and the
// page-group roll-up that the Search Console and Analytics views and the
// dashboards share. Adds to `ZeltoGoogleData` (googledata.js).
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The AI figures of a crawl page: key, column label, tip.
const AI_FIGURES = [
  ['ga_ai', 'AI-Referred Sessions', 'aiSessions'],
  ['cl_cited', 'AI Citations', 'aiCited'],
  ['cl_aibot', 'AI Bot Requests', 'aiBots'],
  ['bi_cited', 'Bing AI Citations', 'aiBing'],
  ['bi_aiimpr', 'Bing AI Impressions', 'aiBingImpr'],
];
const SNIPPETS = /(^|[\s,])(nosnippet|max-snippet\s*:\s*0)(?![\w-])/i;
const READY_WARN = 0.8;

function G() { return window.ZeltoGoogleData; }
function doc() { return window.document || null; }
function studio() { return doc() ? doc().getElementById('studio') : null; }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
function hostOf() {
  const meta = K.callGlobal('crawlMeta');
  return meta && meta.host ? String(meta.host).replace(/^www\./i, '') : '';
}
function num(v) { return Number(v) || 0; }

// ---- Blockers ----------------------------------------------------------------------------

function isHtml(p) { return /text\/html/i.test(String(p.content_type || '')); }

// What keeps a page out of AI answers (the kit's reader, which the
// dashboard's count reads as well).
const blockers = K.aiBlockers;

// ---- Page-group roll-up -----------------------------------------------------------------

function groupLabel(page) {
  const F = window.ZeltoFamilies;
  if (!page) return 'Not in This Crawl';
  const g = F && typeof F.famOfUrl === 'function' ? F.famOfUrl(page) : page.group;
  return g ? String(g) : 'No Page Group';
}

// Rows {u, c, i, s, ke, p} to one entry per page group with the sums, the
// impression-weighted position and the group's flags from the crawl.
function rollup(rows, data) {
  const d = data || App.data || {};
  const flags = typeof window.groupFlags === 'function' ? window.groupFlags(d) : {};
  const groups = new Map();
  const total = {n: 0, c: 0, i: 0, s: 0, ke: 0};
  for (const r of rows || []) {
    const label = groupLabel(G().pageOf(r.u, data));
    const g = groups.get(label) || {label, n: 0, c: 0, i: 0, s: 0, ke: 0, pw: 0};
    g.n++;
    for (const k of ['c', 'i', 's', 'ke']) {
      g[k] += num(r[k]);
      total[k] += num(r[k]);
    }
    g.pw += num(r.p) * num(r.i);
    total.n++;
    groups.set(label, g);
  }
  const list = [...groups.values()].map((g) => {
    const f = flags[g.label];
    return Object.assign(g, {
      p: g.i > 0 && g.pw > 0 ? g.pw / g.i : null,
      flagged: !!f,
      pages: f ? f.pages : null,
      fix: f ? f.fix.size : null,
      rev: f ? f.rev.size : null,
    });
  });
  return {groups: list, total};
}

const MEASURES = {
  c: ['Clicks', 'gdgClicks'],
  i: ['Impressions', 'gdgImpr'],
  s: ['Organic Sessions', 'gdgSessions'],
  ke: ['Key Events', 'gdgKeyEv'],
};

function shareCell(value, total) {
  const part = total > 0 ? value / total : 0;
  return K.el(
      'span', {class: 'gdshare'}, K.el('b', {}, K.n(value)),
      K.el('span', {class: 'gdsharebar'}, K.el('i', {style: `width:${Math.round(part * 100)}%`})),
      K.el('span', {class: 'knone'}, G().share(part)));
}

// The roll-up's table: o.roll, o.id, o.file, o.measures, o.ctr,
// o.countLabel, o.sessionsLabel, o.attrs.
function rollupTable(o) {
  const roll = o.roll;
  const cols = [
    {
      k: 'label',
      l: 'Page Group',
      info: 'gdgGroup',
      w: 240,
      h: (g) =>
          [g.label,
           g.flagged ?
               null :
               [' ', K.tag(g.label === 'Not in This Crawl' ? 'Not Crawled' : 'No Group', 'off')]],
    },
    {k: 'n', l: o.countLabel || 'Pages', info: 'gdgUrls', n: true},
  ];
  for (const m of o.measures) {
    const [label, info] = MEASURES[m];
    cols.push({
      k: m,
      l: m === 's' && o.sessionsLabel ? o.sessionsLabel : label,
      info,
      n: true,
      h: (g) => shareCell(g[m], roll.total[m]),
      csv: (g) => g[m],
    });
  }
  if (o.ctr) {
    cols.push({
      k: 'ctr',
      l: 'CTR',
      info: 'gdgCtr',
      n: true,
      v: (g) => (g.i > 0 ? g.c / g.i : 0),
      h: (g) => G().pct(g.i > 0 ? g.c / g.i : 0),
      csv: (g) => (g.i > 0 ? (g.c / g.i).toFixed(4) : '0.0000'),
    });
  }
  cols.push(
      {
        k: 'pages',
        l: 'HTML Pages',
        info: 'ovGrpPages',
        n: true,
        h: (g) => (g.pages === null ? K.none('Not in This Crawl') : K.n(g.pages)),
      },
      {
        k: 'fix',
        l: 'Must Fix Checks',
        info: 'ovGrpFix',
        n: true,
        h: (g) => (g.fix === null ? '' : K.tag(K.n(g.fix), g.fix > 0 ? 'bad' : 'ok')),
      },
      {
        k: 'rev',
        l: 'Review Checks',
        info: 'ovGrpRev',
        n: true,
        h: (g) => (g.rev === null ? '' : K.tag(K.n(g.rev), g.rev > 0 ? 'warn' : 'ok')),
      });
  return K.table({
    id: o.id,
    cols,
    rows: roll.groups,
    count: ['page group', 'page groups'],
    file: o.file,
    sort: {k: o.measures[0], dir: -1},
    attrs: o.attrs ||
        ((g) =>
             (g.flagged ? {
               'data-gd-group': g.label,
               class: 'kgo',
               tabindex: '0',
               title: 'Open its URLs in All URLs'
             } :
                          {})),
  });
}

// The lead line: the crawled group with the largest share of a measure.
function rollupLead(roll, measure, noun) {
  const best = roll.groups.filter((g) => g.flagged && g[measure] > 0)
                   .sort((a, b) => b[measure] - a[measure])[0];
  if (!best) return null;
  const total = roll.total[measure];
  return K.el(
      'p', {class: 'gdlead'}, K.el('b', {}, best.label), ': ',
      `${Math.round((best[measure] / total) * 100)}% of ${noun}, `,
      K.tag(K.count(best.fix, 'Must Fix check'), best.fix > 0 ? 'bad' : 'ok'), ' ',
      K.tag(K.count(best.rev, 'Review check'), best.rev > 0 ? 'warn' : 'ok'));
}

// ---- AI Visibility -----------------------------------------------------------------------

function isAiCheck(checkId) {
  const S = window.ZeltoShell;
  return !!S && typeof S.topicOf === 'function' && S.topicOf({check_id: checkId}) === 'ai';
}

function sources(data) {
  const pages = data.pages || [];
  const has = (k) => pages.some((p) => p[k] !== undefined && p[k] !== null);
  const clarity = data.clarity || null;
  // Analytics' AI-referred sessions are a source only where the crawl
  // holds them: a failed read or an export without them names no URL.
  const ga = K.aiSessions(data, false);
  return {
    ga: typeof ga.value === 'number' || has('ga_ai'),
    gaFigure: ga,
    clarity: !!clarity,
    cited: !!(clarity && clarity.cited) || has('cl_cited'),
    bots: !!(clarity && clarity.bots) || has('cl_aibot'),
    bing: !!data.bing_ai || has('bi_cited'),
    bingImpr: !!(data.bing_ai && data.bing_ai.impressions) || has('bi_aiimpr'),
  };
}

// The engine's total of a source's figure over the crawl's pages, each
// stored row counted once however many parameter copies of a page took it.
function total(data, source, k) { return num(((data.connected_sums || {})[source] || {})[k]); }

// A tile's value: a number, or a word such as Not Connected in smaller type.
function tileValue(v) {
  return typeof v === 'number' ? K.n(v) : K.el('span', {class: 'gdword'}, v);
}

function aiStrip(data, src, html, ready) {
  const clarityTile = (on, k) =>
      (on              ? total(data, 'clarity', k) :
           src.clarity ? 'None in This Crawl' :
                         'Not Connected');
  const share = html.length ? ready / html.length : 1;
  return K.strip([
    {
      l: 'AI-Referred Sessions',
      info: 'aiSessions',
      node: tileValue(src.gaFigure.word || src.gaFigure.value),
      sub: 'Google Analytics'
    },
    {
      l: 'Citations in AI Answers',
      info: 'aiCited',
      node: tileValue(clarityTile(src.cited, 'citations')),
      sub: 'Microsoft Clarity'
    },
    {
      l: 'AI Bot Requests',
      info: 'aiBots',
      node: tileValue(clarityTile(src.bots, 'requests')),
      sub: 'Microsoft Clarity'
    },
    {
      l: 'Bing AI Citations',
      info: 'aiBing',
      node: tileValue(src.bing ? total(data, 'bing_ai', 'citations') : 'Not Added'),
      sub: 'Bing Webmaster Tools'
    },
    {
      l: 'HTML Pages Ready for AI Search',
      info: 'aiReady',
      v: `${K.n(ready)} / ${K.n(html.length)}`,
      tone: share >= 1        ? 'ok' :
          share >= READY_WARN ? 'warn' :
                                'bad',
      sub: 'This crawl',
    },
  ]);
}

function readinessCell(p) {
  const b = blockers(p);
  if (!b.length) return K.tag('Ready', 'ok');
  const rest = b.slice(1);
  return [
    K.tag(b[0][0], b[0][1]),
    rest.length ?
        [
          ' ',
          K.el('span', {class: 'knone', title: rest.map((x) => x[0]).join(', ')}, `+${rest.length}`)
        ] :
        null,
  ];
}

function namedTable(data, src, host) {
  const named = (data.pages || []).filter((p) => AI_FIGURES.some(([k]) => num(p[k]) > 0));
  // A copy that shows only its bare page's figures is that page's; one with
  // a Bing AI figure of its own (Bing keeps each address) is a URL of its own.
  const own = new Set(K.ownFigures(named));
  const pages = named.filter((p) => own.has(p) || num(p.bi_cited) > 0 || num(p.bi_aiimpr) > 0);
  const shownFig = AI_FIGURES.filter(([k]) => ({
                                       ga_ai: src.ga,
                                       cl_cited: src.cited,
                                       cl_aibot: src.bots,
                                       bi_cited: src.bing,
                                       bi_aiimpr: src.bingImpr
                                     })[k]);
  if (!pages.length) {
    const held = [
      src.ga && 'AI-referred session', src.clarity && 'citation', src.clarity && 'AI bot request',
      src.bing && 'Bing AI citation'
    ].filter(Boolean);
    const listed =
        held.length > 1 ? `${held.slice(0, -1).join(', ')} or ${held[held.length - 1]}` : held[0];
    return K.empty(
        'No URL Named by an AI Source',
        held.length ?
            `The sources this crawl read name no URL of the site: no ${listed} in the period.` :
            src.gaFigure.word === 'Not in the Import' || src.gaFigure.word === 'Read Failed' ?
            'Google Analytics holds no AI-referred sessions on this crawl. Connect Microsoft Clarity, or add Bing\'s AI Performance export, in Settings, Connections, for the URLs AI answers cite.' :
            'Connect Google Analytics or Microsoft Clarity, or add Bing\'s AI Performance export, in Settings, Connections; the next crawl reads them.');
  }
  const flags = (p) =>
      ((App.findingsByUrl || {})[p.url] || []).filter((f) => isAiCheck(f.check_id)).length;
  const cols = [
    {k: 'url', l: 'URL', info: 'aiUrl', w: 360, h: (p) => K.urlCell(p.url)},
    // A copy listed for a Bing AI figure of its own shows its bare page's
    // Analytics and Clarity figures, marked as All URLs marks them.
    ...shownFig.map(([k, l, info]) => ({
                      k,
                      l,
                      info,
                      n: true,
                      v: (p) => num(p[k]),
                      h: (p) => K.borrowedCell(K.n(num(p[k])), K.borrowedFrom(p, k)),
                    })),
    {
      k: 'status',
      l: 'Status Code',
      info: 'cmpCode',
      v: (p) => Number(p.status) || 0,
      h: (p) => K.code(p.status)
    },
    {
      k: 'ready',
      l: 'AI Readiness',
      info: 'aiReadiness',
      v: (p) => blockers(p).length,
      h: readinessCell,
      csv: (p) => blockers(p).map((b) => b[0]).join('; ') || 'Ready',
    },
    {k: 'aiflags', l: 'AI Search Flags', info: 'aiFlags', n: true, v: flags},
  ];
  const first = shownFig.find(([k]) => k !== 'bi_aiimpr');
  // The file names whose figures a copy's cells are, as All URLs' does.
  const tabs = window.ZeltoTabs;
  const figuresOf = tabs && tabs.figuresOfCols ? tabs.figuresOfCols(shownFig.map(([k]) => k)) : [];
  return K.table({
    id: 'gd-ai-pages',
    cols,
    csvCols: figuresOf.length ? [...cols, ...figuresOf] : undefined,
    rows: pages,
    count: 'URL',
    file: `ai-visibility-${host}`,
    sort: {k: first ? first[0] : 'url', dir: -1},
    attrs: (p) => ({
      'data-gd-url': p.url,
      class: 'kgo',
      tabindex: '0',
      title: 'Open in All URLs, on its Search and Visits tab'
    }),
  });
}

function readinessTable(data, html, host) {
  const robots = data.ai_robots || {};
  const rows = [];
  for (const agent of Array.isArray(robots.agents) ? robots.agents : []) {
    const bad = num((robots.blocked || {})[agent]);
    rows.push({signal: `Open to ${agent} in robots.txt`, info: 'aiSigRobots', bad});
  }
  rows.push({
    signal: 'Snippets Allowed',
    info: 'aiSigSnippet',
    bad: html.filter((p) => SNIPPETS.test(String(p.robots || ''))).length
  });
  rows.push({
    signal: 'Content in the HTML, Without JavaScript',
    info: 'aiSigJs',
    bad: html.filter((p) => p.render_need === 'javascript').length,
    filter: 'rn:javascript'
  });
  rows.push({
    signal: 'Indexable',
    info: 'aiSigIdx',
    bad: html.filter((p) => p.indexability && p.indexability !== 'Indexable').length,
    filter: 'nidx'
  });
  for (const r of rows) r.ok = Math.max(0, html.length - r.bad);
  const aiFindings = (data.findings || []).filter((f) => isAiCheck(f.check_id));
  const fix = new Set(aiFindings.filter((f) => f.severity === 'fail').map((f) => f.check_id));
  const rev = new Set(aiFindings.filter((f) => f.severity !== 'fail').map((f) => f.check_id));
  return [
    K.el(
        'p', {class: 'gdlead'},
        K.el(
            'button', {type: 'button', class: 'klink', on: {click: () => go('ai')}},
            'AI Search checks with flags'),
        ': ', K.tag(K.count(fix.size, 'Must Fix check'), fix.size ? 'bad' : 'ok'), ' ',
        K.tag(K.count(rev.size, 'Review check'), rev.size ? 'warn' : 'ok')),
    K.table({
      id: 'gd-ai-ready',
      cols: [
        {k: 'signal', l: 'Signal', info: 'aiSignal', w: 300, h: (r) => [r.signal, K.info(r.info)]},
        {k: 'ok', l: 'HTML Pages Ready', info: 'aiSigOk', n: true},
        {
          k: 'bad',
          l: 'HTML Pages Not Ready',
          info: 'aiSigBad',
          n: true,
          h: (r) => (
              !r.bad       ? K.none('0') :
                  r.filter ? K.el(
                                 'button',
                                 {type: 'button', class: 'klink gdbad', 'data-gd-filter': r.filter},
                                 K.n(r.bad)) :
                             K.el('span', {class: 'gdbad'}, K.n(r.bad))),
        },
        {
          k: 'share',
          l: 'Share Ready',
          info: 'aiSigShare',
          n: true,
          v: (r) => (html.length ? r.ok / html.length : 1),
          h:
              (r) =>
                  K.el(
                      'span', {class: 'gdshare'}, K.el('span', {class: 'gdsharebar'}, K.el('i', {
                        style: `width:${Math.round((html.length ? r.ok / html.length : 1) * 100)}%`
                      })),
                      K.el(
                          'span', {},
                          `${Math.round((html.length ? r.ok / html.length : 1) * 100)}%`)),
        },
      ],
      rows,
      count: 'signal',
      file: `ai-readiness-${host}`,
      sort: {k: 'bad', dir: -1},
    }),
  ];
}

// What each source said of the open crawl; Analytics' AI-referred
// sessions the crawl does not hold are said with why.
function aiNote(data) {
  const figure = K.aiSessions(data, false);
  const said = figure.said.replace(/\.$/, '');
  const why = {
    'Read Failed': 'its AI-referred sessions were not read',
    'Not in the Import': 'the imported export has no AI-referred sessions',
  }[figure.word];
  const ga = said ? `Google Analytics 4: ${said}${why ? `; ${why}` : ''}.` :
                                                        'Google Analytics 4: not read on this crawl.';
  const parts = [
    'Every number comes from the open crawl: what each source said for the crawl\'s period.', ga
  ];
  if (data.clarity && data.clarity.said) parts.push(`Microsoft Clarity: ${data.clarity.said}.`);
  return K.el('div', {class: 'gdnotes'}, parts.map((t) => K.el('p', {class: 'knone'}, t)));
}

function aiPage(host, data) {
  const headPart = [
    K.head(
        'AI Visibility',
        `What AI assistants send to ${
            K.siteAddress(
                host)}, cite and request, from Google Analytics, Microsoft Clarity and Bing, beside how ready each URL of the open crawl is for AI search.`),
    K.el(
        'p', {class: 'knone'},
        'The checks of what AI crawlers may fetch and are served are in the AI Search category. ',
        K.el(
            'button', {type: 'button', class: 'klink', on: {click: () => go('ai')}},
            'AI Search Checks ›')),
  ];
  if (!host || !data)
    return [
      headPart, K.empty('No Crawl Open', 'Open a crawl of a property to see its AI visibility.')
    ];
  const html = (data.pages || []).filter((p) => Number(p.status) === 200 && isHtml(p));
  const ready = K.aiReadyCount(html);
  const src = sources(data);
  return [
    headPart,
    aiStrip(data, src, html, ready),
    K.el(
        'section', {class: 'cbox pcard'},
        K.el(
            'div', {class: 'pcard-h'}, K.el('h3', {}, 'URLs Named by AI Sources'),
            K.info('aiPagesTable')),
        namedTable(data, src, host)),
    K.el(
        'section', {class: 'cbox pcard'},
        K.el(
            'div', {class: 'pcard-h'}, K.el('h3', {}, 'AI Readiness of This Crawl'),
            K.info('aiReadinessTable')),
        readinessTable(data, html, host)),
    aiNote(data),
  ];
}

function drawAi() {
  const s = studio();
  if (!s) return;
  const host = hostOf();
  const paint = () => {
    K.fill(
        s,
        K.el(
            'div', {class: 'ov gdview', 'data-screen': 'aivisibility', 'data-host': host},
            aiPage(host, App.data)));
    K.wireTable(s, paint);
    for (const row of s.querySelectorAll('tr[data-gd-url]')) {
      row.addEventListener('click', (ev) => {
        if (!ev.target.closest('a, button')) G().openPage(row.dataset.gdUrl);
      });
    }
    for (const b of s.querySelectorAll('[data-gd-filter]'))
      b.addEventListener(
          'click', () => go('urls', {urlset: 'internal', filter: b.dataset.gdFilter}));
  };
  paint();
}

Object.assign(window.ZeltoGoogleData, {drawAi, blockers, rollup, rollupTable, rollupLead});
})();
