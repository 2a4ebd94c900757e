// views.js: the screens drawn in the studio: the crawl status of an open
// crawl, the Overview (or the blocked-crawl screen), and the live crawl
// screen that refreshes in place while a crawl runs.
(function() {
'use strict';

const K = window.K;
const App = window.App;
// Held by kit/status.js, reached when called.
const crawlStatus = K.later('ZeltoStatus', 'crawlStatus');
const crawlActions = K.later('ZeltoStatus', 'crawlActions');
const checksRan = K.later('ZeltoStatus', 'checksRan');
const statusBanner = K.later('ZeltoStatus', 'statusBanner');

const TOP_CHECKS = 8;
// The check of internal URLs that answer 4xx or 5xx or nothing.
const BROKEN_CHECK = 'IN-001B';
const FEED_PER = [10, 25, 50, 100];
const FEED_PER_KEY = 'zelto-feed-per';
const RIDER_PX = 28;
const FEED_TYPES = [
  ['all', 'All URLs'],
  ['html', 'HTML'],
  ['other', 'Other Content Types'],
  ['c2', 'Status 2xx'],
  ['c3', 'Status 3xx'],
  ['c4', 'Status 4xx'],
  ['c5', 'Status 5xx'],
  ['cx', 'No Response'],
];
const FAMILIES = [
  ['2', 'Success', 'ok'],
  ['3', 'Redirection', 'warn'],
  ['4', 'Client Error', 'bad'],
  ['5', 'Server Error', 'bad'],
];
const HOLD_MS = 250;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
function isHtml(p) { return /^text\/html/i.test(String(p.content_type || '')); }
// The pages that pass `test`, counted with no list of them made: the
// Overview counts a million pages at each of its draws.
function countOf(pages, test) {
  let n = 0;
  for (let i = 0; i < pages.length; i++)
    if (test(pages[i])) n++;
  return n;
}
// The hundreds of a page's status (2 for 2xx), or 0 when it answered none.
function familyOf(p) {
  const status = Number(p.status);
  return status >= 100 && status < 600 ? Math.floor(status / 100) : 0;
}
function isError(p) { return familyOf(p) >= 4; }
function html200(pages) { return countOf(pages, (p) => Number(p.status) === 200 && isHtml(p)); }
const PART_STATES = ['stopped', 'limit', 'interrupted'];
function partOfSite(meta) {
  return !!meta && (K.partByKind(meta) || PART_STATES.includes(meta.state));
}
// Whether the HTML Pages tile may set this crawl against the earlier one: a
// crawl of the whole site, or an import, whose earlier pages the engine
// counts over the ground it holds (`was_html_pages`).
function fairGround(meta) {
  if (!partOfSite(meta)) return true;
  return meta.kind === 'import' && !!App.diff && App.diff.was_html_pages != null;
}
// What each of the strip's counts counts, said on the figure.
const COUNTED = {
  html: 'URLs of type text/html that answered 200',
  fix: 'Checks with at least one Must Fix flag',
  review: 'Checks with flags, none of them Must Fix',
};

// One of the crawl's counts as the engine gives them (data.summary), the
// same definition the terminal, the report and the workbook read; counted
// here only for an answer without it.
function counted(data, key, fallback) {
  const s = data.summary || {};
  const n = Number(s[key]);
  return s[key] !== undefined && s[key] !== null && Number.isFinite(n) ? n : fallback;
}
function codeGroup(status) {
  const n = Number(status);
  return n >= 200 && n < 600 ? `c${String(n)[0]}` : 'cx';
}
function tag(text, tone, title) { return K.el('span', {class: ['ktag', tone], title}, text); }

// ---- Shared pieces ----------------------------------------------------------------------

function head(title, purpose, ...after) {
  return K.el(
      'div', {class: 'khead'},
      K.el(
          'div', {class: 'khead-t'}, K.el('h1', {}, iconNode(title), title, ...after),
          purpose ? K.el('p', {}, purpose) : ''));
}

function iconNode(title) {
  const icons = window.ZeltoIcons;
  return icons && typeof icons.nodeForTitle === 'function' ? icons.nodeForTitle(title) : '';
}

// A figure of the strip: {v, l, tone, sub, title, go, figure}.
function figure(it) {
  const opens = it.go && Number(it.v) > 0;
  return K.el(
      opens ? 'button' : 'div', {
        class: ['k', opens ? 'kgo' : '', it.tone],
        type: opens ? 'button' : null,
        title: it.title,
        'data-figure': it.figure,
        on: opens ? {click: it.go} : null
      },
      K.el('b', {}, typeof it.v === 'number' ? K.n(it.v) : String(it.v)), K.el('span', {}, it.l),
      it.sub ? K.el('span', {class: 'ksub'}, it.sub) : '');
}

function card(id, title, body, link) {
  return K.el(
      'section', {class: 'cbox pcard', 'data-card': id},
      K.el(
          'div', {class: 'pcard-h'}, K.el('h3', {}, title),
          link ? K.el(
                     'button', {type: 'button', class: 'klink', on: {click: link.fn}}, link.label,
                     ' ›') :
                 ''),
      K.el('div', {class: 'pcard-b'}, body));
}

function singular(n, one, many) { return Number(n) === 1 ? one : many; }

// ---- Overview -------------------------------------------------------------------------------

// What was rendered in Chrome: of the pages the rendering step had to
// render when the crawl knows them (its Crawl Steps count the same, and
// those a Skip left are named), else of the HTML pages. Nothing where it is
// not known (an import: the export does not say).
function renderingLine(data, pages, meta) {
  const r = data.rendering || {};
  if (r.known === false) return '';
  if (!r.on) return 'JavaScript rendering off';
  const step = meta && meta.render && Number(meta.render.of) > 0 ? meta.render : null;
  const line = step ?
      K.renderedSay(Number(r.pages) || 0, step) :
      `Rendered in Chrome: ${K.n(r.pages || 0)} / ${K.n(html200(pages))} HTML pages`;
  if (!(Number(r.gave_up) > 0)) return line;
  // The pages Chrome gave up on are not rendered ones: how many, and why.
  return `${line} · ${K.count(r.gave_up, 'page')} not rendered${r.why ? ` (${r.why})` : ''}`;
}

function topChecks(issues) {
  const flagged = issues.filter((c) => c.count > 0);
  if (!flagged.length) return K.el('p', {class: 'knone'}, 'No flags on this crawl.');
  return K.el('ul', {class: 'ovlist'}, flagged.slice(0, TOP_CHECKS).map((c) => {
    const isNew = App.diff && App.diff.newSet && App.diff.newSet.has(c.check_id);
    const judged = Number(c.judged) || 0;
    const idx = window.ZeltoFlagTable ? window.ZeltoFlagTable.indexableOf(c) : 0;
    return K.el(
        'li', {class: 'ovrow', 'data-check': c.check_id},
        K.el('span', {class: ['kdot', c.type === 'Fix' ? 'bad' : 'warn']}),
        K.el('b', {}, c.title || c.check_id), isNew ? tag('New', 'bad') : '',
        K.el(
            'span', {
              class: 'ovnum',
              title: `${K.n(c.count)} / ${K.n(judged)} URLs checked are flagged. ${K.n(idx)} / ${
                  K.n(c.count)} indexable: status 2xx, no noindex, canonical to itself or none.`
            },
            `${K.n(c.count)} / ${K.n(judged)} URLs`, ' ',
            K.el('span', {class: 'knone'}, K.count(idx, 'indexable', 'indexable')),
            isNew ? '' : [' ', call('changePill', c)]));
  }));
}

function statusCodes(pages) {
  const total = pages.length || 1;
  const counts = new Array(6).fill(0);
  for (let i = 0; i < pages.length; i++) counts[familyOf(pages[i])]++;
  const rows = FAMILIES.map(([digit, name, tone]) => {
    const n = counts[Number(digit)];
    const width = n ? Math.max(1.5, (n / total) * 100) : 0;
    return K.el(
        'div', {class: ['ovcode', n ? '' : 'off'], 'data-family': `${digit}xx`},
        K.el('span', {class: ['kcode', `kc${digit}`]}, `${digit}xx`), ' ', name,
        K.el('span', {class: 'bar'}, K.el('span', {class: tone, style: `width:${width}%`})),
        K.el('b', {}, K.n(n)));
  });
  const none = counts[0];
  if (none) {
    rows.push(K.el(
        'div', {class: 'ovcode', 'data-family': 'none'}, 'No Response ',
        K.el('span', {class: 'knone'}, 'Timed out or failed'), ' ', K.el('b', {}, K.n(none))));
  }
  return rows;
}

// The pages of each content type, most first: counted by the value as it
// stands (a crawl holds few), then by its type without parameters.
function contentTypes(pages) {
  const raw = new Map();
  for (const p of pages) raw.set(p.content_type, (raw.get(p.content_type) || 0) + 1);
  const counts = new Map();
  for (const [value, n] of raw) {
    const type = String(value || '').split(';')[0].trim() || 'Unknown';
    counts.set(type, (counts.get(type) || 0) + n);
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1]);
}

// A sample's size and what it left out, with Crawl the Rest while the rest
// can be crawled.
function sampleLine(meta) {
  const said = `${K.count(Number(meta.sample) || 1, 'URL')} per page group, ${
      K.count(Number(meta.left) || 0, 'URL')} left out`;
  if (!K.sampleRest(meta) || meta.saving) return said;
  return [
    said, ' ',
    K.el(
        'button', {
          type: 'button',
          class: 'klink',
          'data-samplerest': meta.run,
          title: K.sampleRestSay(meta),
          on: {click: () => call('crawlRest', meta.run)}
        },
        'Crawl the Rest')
  ];
}

function summaryCard(data, meta, pages, ran) {
  const facts = [
    ['Crawl Type', K.crawlType(meta)],
    ['Status', K.el('span', {}, K.crawlTag(meta))],
    ['Rendering', renderingLine(data, pages, meta) || 'Not Known'],
  ];
  // The share of the sitemaps' URLs fetched, when the engine could tell it.
  const cover = (data.ledger || {}).sitemap_cover;
  if (cover && Number(cover.listed) > 0) {
    facts.push([
      'XML Sitemap URLs Fetched', `${K.n(Number(cover.fetched) || 0)} / ${K.n(cover.listed)}`,
      'ovSmCover'
    ]);
  }
  const s = data.summary || {};
  if (ran) {
    const notRun = Number(s.not_run) || 0;
    const na = Number(s.not_applicable) || 0;
    const all = Number(s.checks) || (data.checks || []).length;
    const checksRan = counted(data, 'ran', Math.max(0, all - notRun - na));
    facts.push([
      'Checks Run',
      notRun ? `${K.n(checksRan)} of ${K.n(all)} checks for this crawl · ${K.n(notRun)} Not run` :
               `${K.n(checksRan)} of ${K.n(all)} checks for this crawl`
    ]);
    if (na) facts.push(['Not Applicable', K.count(na, 'check')]);
  } else {
    facts.push(['Checks Run', 'Not Run']);
  }
  const types = contentTypes(pages);
  if (types.length === 1) facts.push(['Content Types', `${types[0][0]} ${K.n(types[0][1])}`]);
  if (meta.kind === 'sample') facts.push(['Sample', sampleLine(meta)]);
  const body = [
    K.el(
        'dl', {class: 'ovfacts'},
        facts.map(
            ([
              k, v, info
            ]) => [K.el('dt', {}, k, info ? [' ', K.info(info, true)] : null), K.el('dd', {}, v)])),
    K.el('h4', {}, 'Status Codes'), ...statusCodes(pages)
  ];
  if (types.length > 1) {
    body.push(
        K.el(
            'h4', {}, 'Content Types', ' ',
            K.el('span', {class: 'knone'}, 'Every URL, any status')),
        ...types.map(
            ([t, n]) =>
                K.el('div', {class: 'ovcode', 'data-type': t}, t, ' ', K.el('b', {}, K.n(n)))));
  }
  return body;
}

// What a comparison of a crawl that reached part of the site stands on,
// after a pill: the pages both crawls reached (the earlier crawl's HTML
// pages among those the newer one fetched), or null for a whole crawl.
function reachedGround() {
  const diff = App.diff;
  if (!diff || !diff.partial) return null;
  const pages = Number(diff.was_html_pages) || 0;
  return pages === 1 ? ` vs. Previous Crawl, on the ${K.n(pages)} page both crawls reached` :
                       ` vs. Previous Crawl, on the ${K.n(pages)} pages both crawls reached`;
}

// A figure's pill against the previous crawl's flagged checks of a severity.
// Both sides count the checks both crawls ran, so a check the previous crawl
// never ran (Lighthouse off then) is no rise. When that count is not the
// figure beside it (`shown`), the tile says what is compared: a "+1" under
// a figure that fell from 103 to 101 once read as a rise.
function sevPill(key, shown) {
  const before = call('prevSev');
  if (!before) return null;
  const now = before.now[key];
  // A crawl of part of the site is compared on the pages both crawls
  // reached, as the changes card says: the pill says so too.
  const ground = reachedGround();
  if (ground) return [call('countPill', now, before[key], Number(now) !== Number(shown)), ground];
  if (Number(now) === Number(shown))
    return [call('countPill', now, before[key]), ' vs. Previous Crawl'];
  return [
    call('countPill', now, before[key], true), ' vs. Previous Crawl, on the checks both crawls ran'
  ];
}

// The addresses the broken-URL check flags: read from the crawl's findings
// table where the window holds one, else (a link's copy) from its list.
function brokenUrls(findings) {
  if (typeof findings.urlsOfCheck === 'function') return findings.urlsOfCheck(BROKEN_CHECK);
  return new Set(findings.filter((f) => f.check_id === BROKEN_CHECK).map((f) => f.url));
}

// The URLs with 4xx or 5xx that the broken-URL check leaves out, since no
// page links to or loads them (such as the /favicon.ico a browser asks for
// by itself): said under the figure that counts them beside the check.
function unlinkedErrors(data, pages) {
  if (!(App.issues || []).some((c) => c.check_id === BROKEN_CHECK)) return null;
  const flagged = brokenUrls(data.findings || []);
  const left = pages.filter((p) => isError(p) && !flagged.has(p.url));
  if (left.length !== 1)
    return left.length ? `${K.n(left.length)} that no page links to or loads` : null;
  const path = new URL(left[0].url).pathname;
  return `One is ${path}, which no page links to or loads`;
}

function strip(data, meta, pages, ran) {
  const issues = App.issues || [];
  const fix =
      counted(data, 'must_fix', issues.filter((c) => c.type === 'Fix' && c.count > 0).length);
  const review =
      counted(data, 'review', issues.filter((c) => c.type === 'Review' && c.count > 0).length);
  const errors = countOf(pages, isError);
  const h200 = counted(data, 'html_pages', html200(pages));
  const open = (section, options) => () => go(section, options);
  if (!ran) {
    return [
      {v: pages.length, l: singular(pages.length, 'URL', 'URLs'), figure: 'urls', go: open('urls')},
      {
        v: h200,
        l: singular(h200, 'HTML Page', 'HTML Pages'),
        sub: 'Status 200',
        figure: 'html200',
        go: open('urls', {filter: 'html200'})
      },
      {
        v: errors,
        l: 'URLs With 4xx or 5xx',
        tone: errors ? 'bad' : 'ok',
        figure: 'errors',
        go: open('urls', {filter: 'err'})
      },
      {
        v: K.liveCrawl(meta) || meta.state === 'interrupted' || K.resumable(meta) ? 'Not Run Yet' :
                                                                                    'Not Run',
        l: 'Checks',
        title: K.notRun(meta) || 'The checks did not run on this crawl',
        figure: 'checks'
      },
    ];
  }
  const flags = Number((data.summary || {}).flags);
  const prev = App.prevRun ? call('crawlMeta', App.prevRun) : null;
  // The earlier crawl's HTML pages over the ground both crawls hold (an
  // import holds only its export's pages), as the engine's comparison
  // counts them.
  const wasHtml = App.diff && App.diff.was_html_pages != null ? Number(App.diff.was_html_pages) :
                                                                prev && prev.html200;
  const items = [
    {
      v: h200,
      l: singular(h200, 'HTML Page', 'HTML Pages'),
      title: COUNTED.html,
      // Named by what it counts, beside the content types that count every
      // URL of a type whatever its status.
      // A crawl of part of the site holds fewer pages by design, not a fall;
      // an import is set against the earlier pages it holds.
      sub: prev && wasHtml != null && Number(wasHtml) !== h200 && fairGround(meta) ?
          ['Status 200 · ', call('countPill', h200, wasHtml), ' vs. Previous Crawl'] :
          'Status 200',
      figure: 'html200',
      go: open('urls', {filter: 'html200'})
    },
    {
      v: fix,
      sub: sevPill('fix', fix),
      l: singular(fix, 'Must Fix Check', 'Must Fix Checks'),
      title: COUNTED.fix,
      tone: fix ? 'bad' : '',
      figure: 'fix',
      go: open('issues', {filter: 'fix'})
    },
    {
      v: review,
      sub: sevPill('rev', review),
      l: singular(review, 'Review Check', 'Review Checks'),
      title: COUNTED.review,
      tone: 'warn',
      figure: 'review',
      go: open('issues', {filter: 'rev'})
    },
    {
      v: errors,
      l: 'URLs With 4xx or 5xx',
      sub: unlinkedErrors(data, pages),
      tone: errors ? 'bad' : 'ok',
      figure: 'errors',
      go: open('urls', {filter: 'err'})
    },
  ];
  if (App.diff && App.diff.comparable) {
    const sub = K.comparedSay(window.crawlMeta ? window.crawlMeta(App.prevRun) : null);
    items.push({
      v: (App.diff.new || []).length,
      l: 'New Checks',
      sub,
      tone: 'bad',
      figure: 'new',
      go: open('issues', {filter: 'new'})
    });
    items.push({
      v: (App.diff.fixed || []).length,
      l: 'Resolved Checks',
      sub,
      tone: 'ok',
      figure: 'resolved',
      go: open('issues', {filter: 'resolved'})
    });
  } else {
    const v = Number.isFinite(flags) ? flags : pages.reduce((n, p) => n + (p.flags || 0), 0);
    items.push(
        {v, l: singular(v, 'Flag', 'Flags'), figure: 'flags', go: open('issues', {filter: 'all'})});
  }
  return items;
}

function vBlocked(data, meta) {
  if (window.ZeltoBlocked) return window.ZeltoBlocked.screen(data, meta);
  const status = meta.blocked_status ? ` (status code ${meta.blocked_status})` : '';
  return K.el(
      'div', {class: 'ov'},
      head('Overview', `${K.crawlName(meta)} · ${K.count(meta.urls, 'URL')} requested`),
      K.el(
          'div', {class: 'kbanner bad', role: 'status', 'data-status': 'blocked'},
          K.el(
              'div', {class: 'kbanner-t'}, K.el('b', {}, K.crawlSay(meta)), ' ',
              K.el(
                  'span', {},
                  `The site blocked the crawl${status}. Checks not run. No tickets created.`))));
}

// The stages of the open crawl when it stopped after its fetching, as the
// growth view draws them; null otherwise.
function endedSteps(meta) {
  const G = window.ZeltoGrow;
  return meta && G && typeof G.endedHtml === 'function' ? G.endedHtml(meta) : null;
}

function vOverview(data, meta) {
  if (meta && meta.state === 'blocked') return vBlocked(data, meta);
  const pages = data.pages || [];
  const said = [
    meta && meta.started_at ? `Started ${K.dtz(meta.started_at)}` : '',
    pages.length ? K.count(K.urlsFetched(meta, pages.length), 'URL') : '',
    pages.length ? renderingLine(data, pages, meta) : ''
  ].filter(Boolean);
  const purpose = said.flatMap((text, i) => (i ? [' · ', text] : [text]));
  const parts = [head('Overview', purpose.length ? purpose : '')];
  const status = crawlStatus(data, meta);
  const steps = endedSteps(meta);
  const bars = window.ZeltoOverviewBars;
  const problem = bars ? bars.access(meta) : null;
  // The access problem's own banner says what the status would.
  const stated = status && !(problem && status.code === 'access') ? statusBanner(status) : null;
  const banners = [
    problem, stated, bars ? bars.renderFailed(data) : null, bars ? bars.sourcesFailed(meta) : null
  ].filter(Boolean);
  if (steps) {
    parts.push(K.el('div', {class: 'ovtop'}, banners, card('ov-steps', 'Crawl Steps', steps)));
  } else {
    parts.push(...banners);
  }
  if (bars) parts.push(bars.importBar(meta));
  if (!pages.length) return K.el('div', {class: 'ov'}, parts);
  const ran = checksRan(data);
  parts.push(K.el('div', {class: 'kstrip'}, strip(data, meta, pages, ran).map(figure)));
  const more = window.ZeltoOverviewCards;
  if (more) parts.push(more.jsNote(data));
  const extra = (id, title, body) => (more && body ? card(id, title, body) : null);
  const groups = more ? more.pageGroups(data, meta) : null;
  const left = ran ?
      [
        card(
            'ov-top', 'Top Checks', topChecks(App.issues || []),
            (App.issues || []).some((c) => c.count) ? {label: 'All Flags', fn: () => go('issues')} :
                                                      null),
        extra('ov-cats', 'By Category', more && more.byCategory())
      ] :
      [
        card('ov-sum', 'Crawl Summary', summaryCard(data, meta, pages, ran)),
        (data.templates || []).length ? extra('ov-groups', 'Page Groups', groups) : null
      ];
  const right = ran ?
      [
        card('ov-chg', 'Changes vs. Previous Crawl', window.ZeltoChangesCard.changesCard(data)),
        extra('ov-groups', 'Page Groups', groups),
        card('ov-sum', 'Crawl Summary', summaryCard(data, meta, pages, ran)),
        extra('ov-next', 'Next Actions', more && more.nextActions(meta))
      ] :
      [];
  const grid = K.el(
      'div', {class: 'ovgrid'}, K.el('div', {class: 'ovcol'}, left),
      K.el('div', {class: 'ovcol'}, right));
  if (more) more.wire(grid);
  parts.push(grid);
  return K.el('div', {class: 'ov'}, parts);
}

// ---- The live crawl screen --------------------------------------------------------------------

const feed = {
  type: 'all',
  q: '',
  pg: 0,
  anchor: null,
  holdUntil: 0,
  held: false
};

function liveStateTag(r) {
  if (r.paused) return tag('Paused', 'warn');
  if (r.stopping) return tag('Stopping', 'warn');
  if (r.offline) return tag('Offline', 'warn');
  const quiet = Date.now() - (r.urlAt || r.t0) > 120000;
  const extOpen = r.ext && r.ext.total && r.ext.done < r.ext.total;
  if (r.phase === 'Crawling' && quiet && !extOpen) return tag('Waiting for the Site', 'warn');
  if (r.phase === 'Rendering') return tag('Rendering', 'live');
  if (r.phase === 'Lighthouse') return tag('Lighthouse', 'live');
  if (['Checks', 'AI Review', 'Tickets'].includes(r.phase))
    return tag('Running the Checks', 'live');
  return tag('In Progress', 'live');
}

function livePurpose(r) {
  if (r.cmp)
    return `${K.n(r.changed || 0)} changed and ${K.n(r.added || 0)} new vs. previous crawl`;
  if (r.resumed) return `Resumed: ${K.n(r.kept || 0)} URLs kept from before`;
  if (r.nocmp === 'off') {
    return 'Not compared with the earlier crawls of this property as it runs: Compare Crawls compares any two when it ends';
  }
  return 'No previous crawl to compare with';
}

function feedRows(r) {
  const total = r.rows.length;
  const counted = feed.pg > 0 && feed.anchor !== null ? feed.anchor : total;
  const q = feed.q.toLowerCase();
  const rows = r.rows.slice(0, counted).filter((row) => {
    if (feed.type === 'html' && !/^text\/html/.test(row.content_type)) return false;
    if (feed.type === 'other' && /^text\/html/.test(row.content_type)) return false;
    if (/^c[2-5x]$/.test(feed.type) && codeGroup(row.status) !== feed.type) return false;
    return !q || row.url.toLowerCase().includes(q) || String(row.title).toLowerCase().includes(q);
  });
  return rows.reverse();
}

// A fetched URL as the URL form shows it: in full, or as its path without
// scheme and host ("/" for the root). A live crawl has no loaded origin to
// shorten against, so the feed cuts every URL itself.
function feedUrl(url) {
  const u = String(url || '');
  if (K.urlForm() === 'full') return u;
  const rest = u.replace(/^[a-z][a-z0-9+.-]*:\/\/[^/?#]*/i, '');
  return rest === u ? u : rest.replace(/^(?=[?#])|^$/, '/');
}

function feedRow(row) {
  const changed = row.chg && row.chg !== 'new';
  return K.el(
      'li', {class: ['feedrow', changed ? 'chg' : '']},
      K.el(
          'span', {class: ['kcode', `kc${String(row.status)[0] || 'x'}`]},
          String(row.status || '—')),
      ' ', K.el('span', {class: 'kurl', title: row.url}, feedUrl(row.url)),
      row.chg === 'new' ? tag('New', 'ok') :
          changed       ? tag(`${row.chg.split(';').join(', ')} changed`, 'warn') :
                          '',
      row.render_need === 'javascript' ?
                tag('Needs JavaScript', 'off', 'The content of this URL is rendered by the browser') :
                row.render_need === 'partial' ?
                tag('Hydrated', 'off', 'Server-rendered, then hydrated by JavaScript') :
                '',
      row.ms != null ? K.el('span', {class: 'ms'}, `${Math.round(row.ms)} ms`) : '');
}

function feedEmpty(r) {
  if (r.rows.length) return 'No URLs match';
  if (r.fetched)
    return `${
        K.n(r.fetched)} URLs fetched before this window opened. The new ones appear here as they come.`;
  if (r.paused) return 'Paused: no URLs fetched yet. Resume to continue.';
  if (r.stopping) return 'Stopping: no URLs fetched, no checks to run.';
  return `Waiting for the first response from ${
      call('liveName', r)}: robots.txt and XML Sitemaps are read first`;
}

function feedBody(r) {
  const rows = feedRows(r);
  const per = Number(K.get(FEED_PER_KEY, '25')) || 25;
  const pages = Math.max(1, Math.ceil(rows.length / per));
  feed.pg = Math.min(feed.pg, pages - 1);
  const shown = rows.slice(feed.pg * per, (feed.pg + 1) * per);
  const nodes =
      [shown.length ? K.el('ol', {class: 'feedrows'}, shown.map(feedRow)) :
                      K.el('p', {class: 'knone feedempty'}, feedEmpty(r))];
  if (rows.length > 10) {
    const page = (delta) => () => {
      if (feed.pg === 0 && delta > 0) feed.anchor = r.rows.length;
      feed.pg = Math.max(0, feed.pg + delta);
      if (feed.pg === 0) feed.anchor = null;
      refreshFeed(true);
    };
    nodes.push(K.el(
        'div', {class: 'kpager'}, 'Show ',
        K.el(
            'select', {
              'aria-label': 'Rows per page',
              on: {
                change: (ev) => {
                  K.set(FEED_PER_KEY, ev.target.value);
                  feed.pg = 0;
                  feed.anchor = null;
                  refreshFeed(true);
                }
              }
            },
            FEED_PER.map(
                (n) => K.el('option', {value: String(n), selected: n === per}, String(n)))),
        K.el(
            'button',
            {type: 'button', class: 'btn', disabled: feed.pg === 0, on: {click: page(-1)}},
            'Newer'),
        ` ${K.n(feed.pg * per + 1)}-${K.n(Math.min(rows.length, (feed.pg + 1) * per))} / ${
            K.n(rows.length)} · Page ${feed.pg + 1} / ${pages} `,
        K.el(
            'button',
            {type: 'button', class: 'btn', disabled: feed.pg >= pages - 1, on: {click: page(1)}},
            'Older')));
  }
  return nodes;
}

function feedCount(r) {
  const all = r.rows.length;
  const n = feedRows(r).length;
  return n === all ? K.count(all, 'URL') : `${K.n(n)} / ${K.count(all, 'URL')}`;
}

function feedLine(r) {
  // Each a whole text, so that each is translated.
  return r.fetched > r.rows.length ?
      `Newest first · ${K.count(r.rows.length, 'URL')} since this window opened` :
      `Newest first · ${K.count(r.rows.length, 'URL')}`;
}

function feedBox(r) {
  const controls = K.el(
      'div', {class: 'feedbar'}, K.urlSeg(),
      K.el(
          'select', {
            'aria-label': 'Content Type',
            on: {
              change: (ev) => {
                feed.type = ev.target.value;
                feed.pg = 0;
                feed.anchor = null;
                refreshFeed(true);
              }
            }
          },
          FEED_TYPES.map(([k, l]) => K.el('option', {value: k, selected: k === feed.type}, l))),
      K.el('input', {
        type: 'search',
        id: 'lf-q',
        placeholder: 'Search',
        value: feed.q,
        on: {
          input: (ev) => {
            feed.q = ev.target.value;
            feed.pg = 0;
            feed.anchor = null;
            refreshFeed(true);
          }
        }
      }),
      K.el('span', {class: 'feedcount', 'data-live': 'feedcount'}, feedCount(r)));
  const box = K.el(
      'section', {class: 'rbox', 'data-rbox': 'feed'},
      K.el(
          'div', {class: 'rbox-h'}, K.el('b', {}, 'Crawled URLs'), ' ',
          K.el('span', {class: 'knone', 'data-live': 'feedline'}, feedLine(r))),
      controls, K.el('div', {class: 'feedbody'}, feedBody(r)));
  box.addEventListener('pointerdown', () => {
    feed.held = true;
  });
  box.addEventListener('pointerup', () => {
    feed.held = false;
    feed.holdUntil = Date.now() + HOLD_MS;
  });
  return box;
}

// The brand's spider, riding the end of the progress bar.
function rider(width) {
  return K.svg(
      'svg', {
        class: 'vrider',
        'data-live': 'rider',
        width: RIDER_PX,
        height: RIDER_PX,
        viewBox: '0 0 44 52',
        'aria-hidden': 'true',
        style: riderPlace(width)
      },
      K.svg(
          'circle',
          {cx: 22, cy: 24, r: 14, fill: 'none', stroke: 'currentColor', 'stroke-width': 3}),
      K.svg('path', {
        d: 'M22 10V2M8 24H2M36 24h6M12 36l-6 8M32 36l6 8',
        stroke: 'currentColor',
        'stroke-width': 3,
        'stroke-linecap': 'round'
      }));
}

// Its left edge: the bar's width less half the spider.
function riderPlace(width) { return `left:calc(${width}% - ${RIDER_PX / 2}px)`; }

function progressLine(r) {
  const nums = call('liveNums', r);
  const notice = call('waitNotice', r);
  return K.el(
      'div', {class: ['vlive', r.paused ? 'paused' : '']},
      K.el(
          'div', {class: 'vlive-l'}, K.el('span', {class: 'kpulse'}),
          K.el('b', {'data-live': 'phase'}, call('phaseSay', r)), ' · ',
          K.el('span', {'data-live': 'figures'}, call('dotted', nums.pieces))),
      K.el(
          'span', {class: 'vtrack'}, rider(nums.width),
          K.el(
              'span', {class: 'bar'},
              K.el('span', {'data-live': 'bar', style: `width:${nums.width}%`}))),
      nums.left !== null ?
          K.el(
              'span', {class: 'vleft'}, K.el('b', {'data-live': 'left'}, K.n(nums.left)), ' ',
              K.el('span', {'data-live': 'leftsay'}, nums.leftSay)) :
          '',
      K.el(
          'p',
          {class: ['vnotice', notice ? notice.kind : ''], 'data-live': 'notice', hidden: !notice},
          ...call('dotted', call('noticePieces', notice))),
      K.el('div', {'data-live': 'notes'}, r.notes.map((n) => K.el('p', {class: 'vnote'}, n.text))));
}

// The line that says which section the live screen stands in for, none
// on the Overview and Home.
function sectionBanner() {
  const at = App.section;
  if (!at || ['overview', 'home'].includes(at)) return null;
  const label = window.ZeltoShell ? window.ZeltoShell.LABEL(at) : at;
  return K.el(
      'div', {class: 'kbanner line'},
      at === 'issues' ? 'Flags are available when the crawl ends. Live URLs below.' :
                        `${label} opens when the crawl ends. Live URLs below.`);
}

function vLive(r) {
  const name = call('liveName', r);
  const parts = [K.el(
      'div', {class: 'khead'},
      K.el(
          'div', {class: 'khead-t'},
          K.el('h1', {}, name, ' ', K.el('span', {'data-live': 'state'}, liveStateTag(r))),
          K.el('p', {'data-live': 'purpose'}, livePurpose(r))))];
  parts.push(K.el('div', {'data-live': 'banner'}, sectionBanner()));
  const grow = window.ZeltoGrow ? window.ZeltoGrow.pieces(r) : [];
  const side = window.ZeltoLiveSide;
  parts.push(
      progressLine(r), K.el('div', {class: 'vgrow', 'data-live': 'grow'}, grow),
      side ? K.el('div', {class: 'vl-cards'}, side.changeBox(r)) : null, feedBox(r));
  if (!side) return K.el('div', {class: 'livescreen', 'data-run': r.run || ''}, parts);
  return K.el(
      'div', {class: 'livescreen lvwide sgridscreen', 'data-run': r.run || ''},
      K.el('div', {class: 'lvmain scol'}, side.crawlTabs(), parts), side.right(r));
}

function setText(root, key, text) {
  const el = root.querySelector(`[data-live="${key}"]`);
  if (el && el.textContent !== text) el.textContent = text;
  return el;
}

// The same for texts shown with " · " between, each translated on its own.
function setPieces(root, key, pieces) {
  const el = root.querySelector(`[data-live="${key}"]`);
  if (K.changed(el, pieces.join(' · '))) K.fill(el, call('dotted', pieces));
  return el;
}

function refreshFeed(force) {
  const r = App.live;
  const screen = doc() && doc().querySelector('#studio .livescreen');
  if (!r || !screen) return;
  if (!force && (feed.held || Date.now() < feed.holdUntil)) return;
  const body = screen.querySelector('.feedbody');
  if (body) K.morph(body, feedBody(r));
  setText(screen, 'feedcount', feedCount(r));
  setText(screen, 'feedline', feedLine(r));
}

// Updates the live screen in place; draws it whole when it is not there.
function refreshLiveScreen() {
  const r = App.live;
  const studio = byId('studio');
  if (!studio || studio.hidden) return;
  const screen = studio.querySelector('.livescreen');
  if (!r) return;
  if (!screen) {
    call('drawAll');
    return;
  }
  const nums = call('liveNums', r);
  const notice = call('waitNotice', r);
  setText(screen, 'phase', call('phaseSay', r));
  setPieces(screen, 'figures', nums.pieces);
  setText(screen, 'purpose', livePurpose(r));
  const bar = screen.querySelector('[data-live="bar"]');
  if (bar) bar.style.width = `${nums.width}%`;
  const spider = screen.querySelector('[data-live="rider"]');
  if (spider) spider.setAttribute('style', riderPlace(nums.width));
  if (nums.left !== null) {
    setText(screen, 'left', K.n(nums.left));
    setText(screen, 'leftsay', nums.leftSay);
  }
  // What is left is known only while fetching and checking: no stale count.
  const left = screen.querySelector('.vleft');
  if (left) left.hidden = nums.left === null;
  const n = setPieces(screen, 'notice', call('noticePieces', notice));
  if (n) {
    n.hidden = !notice;
    n.className = `vnotice ${notice ? notice.kind : ''}`;
  }
  K.morph(screen.querySelector('[data-live="state"]'), liveStateTag(r));
  K.morph(screen.querySelector('[data-live="banner"]'), sectionBanner());
  if (window.ZeltoShell && window.ZeltoShell.drawTitle)
    window.ZeltoShell.drawTitle(App.section || 'home');
  K.morph(
      screen.querySelector('[data-live="notes"]'),
      r.notes.map((x) => K.el('p', {class: 'vnote'}, x.text)));
  screen.querySelector('.vlive').classList.toggle('paused', !!r.paused);
  if (window.ZeltoGrow) window.ZeltoGrow.refresh(r);
  if (window.ZeltoLiveSide) window.ZeltoLiveSide.refresh(false);
  refreshFeed(false);
}

// The studio's screen while no crawl is loaded: the first run, the load
// error under the Overview head, or the waiting line. The app's grid state
// says which.
function waitingScreen() {
  const app = window.ZeltoApp;
  const state = app && typeof app.gridState === 'function' ? app.gridState() : null;
  if (!state) return null;
  const failed = App.loadError && App.loadError.run === App.run;
  return K.el(
      'div', {class: 'ov', 'data-screen': 'waiting'}, failed ? head('Overview') : null, state);
}

// Draws the studio: the live screen while a crawl is shown; with no crawl
// loaded, the first run, the load error or the waiting line; a blocked
// crawl's screen alone; the dashboard when that view is chosen and drawn;
// else the open crawl's Overview. Returns false when it has nothing to
// draw.
// The studio's grid for the parts a screen gives: `left` and `right` say
// whether it has those columns beside its centre.
const LAYOUTS = ['sgrid', 'wide', 'nor', 'one'];
function studioLayout(studio, parts) {
  const has = parts || {};
  studio.classList.remove(...LAYOUTS);
  if (has.left && has.right)
    studio.classList.add('sgrid');
  else if (has.right)
    studio.classList.add('sgrid', 'wide');
  else if (has.left)
    studio.classList.add('sgrid', 'nor');
  else
    studio.classList.add('one');
}

function drawStudio() {
  const studio = byId('studio');
  if (!studio) return false;
  if (window.ZeltoFamilies) window.ZeltoFamilies.drawViewSwitch();
  studio.classList.remove('blockedv');
  if (App.live) {
    studioLayout(studio, {right: !!window.ZeltoLiveSide});
    if (!studio.querySelector('.livescreen') ||
        studio.querySelector('.livescreen').dataset.run !== (App.live.run || '')) {
      feed.type = 'all';
      feed.q = '';
      feed.pg = 0;
      feed.anchor = null;
      K.fill(studio, vLive(App.live));
    } else {
      refreshLiveScreen();
    }
    return true;
  }
  if (!App.data) {
    const waiting = waitingScreen();
    if (!waiting) return false;
    studioLayout(studio);
    K.fill(studio, waiting);
    K.wire(studio);
    return true;
  }
  const meta = call('crawlMeta') || {run: App.run};
  studioLayout(studio);
  if (meta.state !== 'blocked' && App.view === 'dashboard' &&
      typeof window.drawDash === 'function') {
    window.drawDash(studio);
    return true;
  }
  K.fill(studio, vOverview(App.data, meta));
  studio.classList.toggle('blockedv', meta.state === 'blocked');
  if ((meta.state === 'blocked' || meta.access) && window.ZeltoBlocked)
    window.ZeltoBlocked.wire(studio, meta);
  return true;
}

const drawViews = drawStudio;

Object.assign(window, {
  studioLayout,
  crawlStatus,
  crawlActions,
  checksRan,
  drawViews,
  drawStudio,
  refreshLiveScreen,
  vOverview,
  vLive
});
window.ZeltoViews = {
  crawlStatus,
  strip,
  statusCodes,
  feedRows,
  feed,
  liveStateTag
};
})();
