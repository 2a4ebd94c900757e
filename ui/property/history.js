// history.js: the Historical Data section of a property: what this computer
// keeps of it beyond the outside services' retention (stored crawls, the
// archived Search Console and Analytics months, Core Web Vitals snapshots,
// robots.txt versions, XML Sitemaps and changes across crawls), with the
// actions that archive, snapshot, schedule or connect. It writes nothing
// itself. Publishes `ZeltoHistory`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const CHANGES_SHOWN = 500;
const FLASH_MS = 1600;
const NOTE_MS = 5000;
const ERROR_NOTE_MS = 9000;

// Field of a change and its label.
const FIELDS = [
  ['status', 'Status Code'],
  ['title', 'Title'],
  ['description', 'Meta Description'],
  ['h1', 'H1'],
  ['canonical', 'Canonical'],
  ['robots', 'Meta Robots'],
];

// The two archives: store word, names, columns and the schedule preset.
const ARCHIVES = {
  gsc: {
    word: 'gscarchive',
    card: 'hc-gsc',
    title: 'Google Search Console',
    conn: 'gsc',
    busy: 'Archiving Google Search Console…',
    done: 'Google Search Console Archived',
    why:
        'Google deletes Google Search Console data after 16 months. Each archived month keeps its URLs, its queries per URL and its daily totals here.',
    file: 'search-console',
    back: 'Archive Now keeps every month from 16 months back.',
    connect: (host) => `Connect Google and choose the Google Search Console property of ${host}.`,
    marked: ['clicks', 'impressions'],
    cols: [
      ['pages', 'URLs', 'gscMonUrls'],
      ['clicks', 'Clicks', 'gscMonClicks'],
      ['impressions', 'Impressions', 'gscMonImpr'],
      ['queries', 'Queries', 'gscMonQueries'],
    ],
    month: 'gscMonth',
  },
  ga4: {
    word: 'ga4archive',
    card: 'hc-ga4',
    title: 'Google Analytics',
    conn: 'ga4',
    busy: 'Archiving Google Analytics…',
    done: 'Google Analytics Archived',
    why:
        'Google keeps Google Analytics 4 event data 2 or 14 months. Each archived month keeps its days, its organic landing pages, its channels, sources and countries here.',
    file: 'google-analytics',
    back: 'Archive Now keeps every month from 14 months back.',
    connect: (host) => `Connect Google and choose the Google Analytics property of ${host}.`,
    marked: ['sessions', 'organic'],
    cols: [
      ['sessions', 'Sessions', 'ga4MonSessions'],
      ['organic', 'Organic', 'ga4MonOrganic'],
      ['key_events', 'Key Events', 'ga4MonKey'],
      ['pages', 'Landing Pages', 'ga4MonPages'],
    ],
    month: 'ga4Month',
  },
};

// The schedule editor's presets of each kind.
const SCHEDULES = {
  gsc: {every: 'monthly', day: 3, time: '06:00', notify: true, kind: 'gsc'},
  ga4: {every: 'monthly', day: 3, time: '06:00', notify: true, kind: 'ga4'},
  cwv: {every: 'weekly', day: 0, time: '06:00', notify: true, kind: 'cwv'},
};

// Field, shown as, good up to, needs improvement up to, tip.
const CWV = [
  ['largest_contentful_paint', (v) => `${(v / 1000).toFixed(1)} s`, 2500, 4000, 'cwvLcp', 'LCP'],
  ['interaction_to_next_paint', (v) => `${Math.round(v)} ms`, 200, 500, 'cwvInp', 'INP'],
  ['cumulative_layout_shift', (v) => Number(v).toFixed(2), 0.1, 0.25, 'cwvCls', 'CLS'],
];

function doc() { return window.document || null; }
function studio() { return doc() ? doc().getElementById('studio') : null; }
function bare(host) { return K.siteKey(host); }
function go(section) {
  if (window.ZeltoShell) window.ZeltoShell.go(section);
}
function btn(label, props) {
  return K.el('button', Object.assign({type: 'button', class: 'btn'}, props || {}), label);
}
// The kit's not-yet state of an engine answer, its subject capitalised.
function notYetState(n) {
  const what = String(n.what || '');
  return K.notYetState(Object.assign({}, n, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}
function closeButton() {
  return K.el('button', {type: 'button', class: 'btn', 'data-kclose': ''}, 'Close');
}
function none(title, text) {
  return K.el('div', {class: 'kstate'}, K.el('h3', {}, title), K.el('p', {}, text));
}

// ---- Reading -----------------------------------------------------------------------

const firstReads = new Map();
const histories = new Map();

// One answer: {value}, {notYet} or {failed}.
function gather(ask) {
  return Promise.resolve().then(ask).then((value) => ({value: value || {}})).catch((e) => {
    const notYet = window.engine.notYet(e);
    return notYet ? {notYet} : {failed: K.lastLine(e)};
  });
}

function readFirst(host) {
  if (!firstReads.has(host)) {
    const E = window.engine;
    const asks = {
      cwv: () => E.store('cwv', 'get', host),
      gsc: () => E.store('gscarchive', 'get', host),
      ga4: () => E.store('ga4archive', 'get', host),
      sch: () => E.store('schedule', 'get'),
      conn: () => E.connections('status'),
    };
    const keys = Object.keys(asks);
    firstReads.set(host, Promise.all(keys.map((k) => gather(asks[k]))).then((got) => {
      const out = {};
      keys.forEach((k, i) => (out[k] = got[i]));
      return out;
    }));
  }
  return firstReads.get(host);
}

function readHistory(host, crawls) {
  const key = `${host}\t${crawls}`;
  if (!histories.has(key))
    histories.set(key, gather(() => window.engine.store('history', 'get', host)));
  return histories.get(key);
}

function crawlsOf(host) {
  const site = (App.sites || []).find((s) => bare(s.host) === bare(host));
  return (site ? site.crawls || [] : [])
      .map((c) => Object.assign({host: site.host}, c))
      .sort((a, b) => Number(b.started_at) - Number(a.started_at));
}

// Whether the archive counts as connected: its own answer, or Google
// connected with the site's property of that kind chosen.
function connected(kind, answer, conn) {
  if (answer.value && answer.value.connected) return true;
  const status = conn.value || {};
  if (!(status.google && status.google.connected)) return false;
  const sites = status.sites || {};
  const host = currentHost();
  const site = sites[host] || sites[`www.${host}`] || {};
  return !!site[ARCHIVES[kind].conn];
}

function scheduleOn(sch, host, kind) {
  const list = (sch.value && sch.value.schedules) || [];
  return list.some((s) => bare(s.host) === bare(host) && s.kind === kind && s.on !== false);
}

// ---- Marks and grades ----------------------------------------------------------------

// The change mark of a figure against the one before (the property view's).
function mark(now, before, better) {
  const P = window.ZeltoProperty;
  const m = P && P.chg ? P.chg(now, before, better) : null;
  return m ? [K.el('span', {class: ['pchg', m.cls]}, m.text), ' '] : null;
}

function grade(field, value) {
  const m = CWV.find((x) => x[0] === field);
  if (value === null || value === undefined || !isFinite(Number(value))) return null;
  const v = Number(value);
  return v <= m[2] ? 'good' : v <= m[3] ? 'ni' : 'poor';
}

const GRADE_TONE = {
  good: 'ok',
  ni: 'warn',
  poor: 'bad'
};

function graded(field, value) {
  const g = grade(field, value);
  if (!g)
    return K.el('span', {class: 'knone', title: 'Too few Chrome users for this metric'}, 'No Data');
  const m = CWV.find((x) => x[0] === field);
  return K.tag(m[1](Number(value)), GRADE_TONE[g]);
}

function hasMetrics(row) {
  return CWV.some(([f]) => row.metrics && grade(f, row.metrics[f]) !== null);
}

// ---- Cards -------------------------------------------------------------------------

function card(id, title, info, why, body, actions) {
  return K.el(
      'section', {class: 'cbox pcard', 'data-card': id},
      K.el('div', {class: 'pcard-h'}, K.el('h3', {}, title), K.info(info), K.foldBtn(id)),
      why ? K.el('p', {class: 'knone'}, why) : null, K.el('div', {class: 'pcard-b'}, body),
      actions ? K.el('div', {class: 'pcard-a'}, actions) : null);
}

// The stored crawls with the property view's crawl columns and, with more
// than one crawl, its pick bar; the open crawl's row is marked. The
// property view wires the rows.
function crawlsCard(host, list) {
  const P = window.ZeltoProperty;
  const cols = P && P.crawlCols ? P.crawlCols(list[0], [], [], list) :
                                  [{k: 'date', l: 'Crawl', h: (c) => K.crawlDate(c)}];
  return card(
      'hc-crawls', 'Crawls', 'hiCrawls',
      'Open Tickets: the work list of each crawl, one ticket per check and page group that still has flags.',
      K.table({
        id: 'history:crawls',
        cols,
        rows: list,
        count: 'crawl',
        file: `zelto-${host}-crawls`,
        sort: {k: 'date', dir: -1},
        bar: P && P.pickBar ? P.pickBar(list) : null,
        attrs: (c) =>
            ({'data-run': c.run, class: c.run === App.run ? 'kcur' : null, tabindex: '0'}),
      }));
}

function changeValue(field, value, worse) {
  if (value === null || value === undefined || value === '')
    return K.el('span', {class: ['knone', worse && 'pchg worse']}, 'Empty');
  if (field === 'status' && !isFinite(Number(value)))
    return K.el('span', {class: 'knone'}, String(value));
  return field === 'status' ? K.code(value) : String(value);
}

function changesCard(host, hist, list) {
  const why = 'Status code, title, meta description, H1, canonical and meta robots, URL by URL. ';
  if (!hist)
    return card(
        'hc-chg', 'Changes Across Crawls', 'hiChanges', why,
        K.el('p', {class: 'knone'}, `Comparing the stored crawls of ${K.siteAddress(host)}`));
  if (hist.notYet)
    return card('hc-chg', 'Changes Across Crawls', 'hiChanges', why, notYetState(hist.notYet));
  const h = hist.value || {};
  const pairs = h.pairs || [];
  const tail = list.length < 2 ?
      'Needs two stored crawls.' :
      K.count(
          pairs.length + 1, 'crawl compared; only URLs two consecutive crawls share.',
          'crawls compared; only URLs two consecutive crawls share.');
  const rows = (h.changes || []).slice().sort((a, b) => Number(b.at) - Number(a.at));
  if (!rows.length) {
    const latest = pairs.length ? pairs[pairs.length - 1] : null;
    const body = list.length < 2 ?
        none('No Changes Yet', 'Changes show once two crawls of this property are stored.') :
        none('No Changes', unchangedText(latest ? Number(latest.shared) || 0 : 0));
    return card('hc-chg', 'Changes Across Crawls', 'hiChanges', [why, tail], body);
  }
  const label = Object.fromEntries(FIELDS);
  const present = FIELDS.filter(([f]) => rows.some((r) => r.field === f));
  const box = K.el('div', {});
  const show = (field) => {
    const shown = rows.filter((r) => !field || r.field === field).slice(0, CHANGES_SHOWN);
    K.fill(box, K.table({
      id: 'history:changes',
      cols: [
        {k: 'at', l: 'Crawl', info: 'chCrawl', h: (r) => K.day(Number(r.at))},
        {k: 'url', l: 'URL', info: 'chUrl', w: 360},
        {k: 'field', l: 'Field', info: 'chField', v: (r) => label[r.field] || r.field},
        {k: 'before', l: 'Before', info: 'chBefore', h: (r) => changeValue(r.field, r.before)},
        {
          k: 'after',
          l: 'After',
          info: 'chAfter',
          h: (r) => changeValue(
              r.field, r.after, r.before !== null && r.before !== '' && r.before !== undefined)
        },
      ],
      rows: shown,
      count: 'change',
      file: `zelto-${host}-changes`,
      sort: {k: 'at', dir: -1},
      attrs: (r) => ({'data-url': r.url}),
    }));
    K.wireTable(box);
  };
  const chips =
      K.el(
          'div', {class: 'chgchips'},
          [['', 'All'], ...present].map(
              ([f, l]) =>
                  K.el(
                      'button', {
                        type: 'button',
                        class: 'btn chgchip',
                        'aria-pressed': f ? 'false' : 'true',
                        'data-field': f,
                        on: {
                          click: (ev) => {
                            for (const c of chips.children)
                              c.setAttribute('aria-pressed', String(c === ev.currentTarget));
                            show(f);
                          }
                        }
                      },
                      l)));
  show('');
  return card('hc-chg', 'Changes Across Crawls', 'hiChanges', [why, tail], [chips, box]);
}

function archiveButtons(kind, host, first) {
  const a = ARCHIVES[kind];
  if (!connected(kind, first[kind], first.conn))
    return [btn('Connect…', {on: {click: () => connect(host)}})];
  const on = scheduleOn(first.sch, host, kind);
  return [
    btn('Archive Now',
        {'data-act': `${kind}-pull`, on: {click: (ev) => archive(ev.currentTarget, kind, host)}}),
    ' ',
    btn(on ? 'Edit Archive Schedule…' : 'Schedule Archive…',
        {on: {click: () => schedule(host, kind, first.sch)}}),
  ];
}

function archiveCard(kind, host, first) {
  const a = ARCHIVES[kind];
  const answer = first[kind];
  if (answer.notYet)
    return card(
        a.card, a.title, kind === 'gsc' ? 'hiGsc' : 'hiGa4', a.why, notYetState(answer.notYet));
  const months = ((answer.value && answer.value.months) || [])
                     .slice()
                     .sort((x, y) => String(y.month).localeCompare(String(x.month)));
  const live = connected(kind, answer, first.conn);
  const before = (m) => months[months.indexOf(m) + 1];
  const both = (m) => before(m) && m.complete && before(m).complete;
  const cols = [
    {k: 'month', l: 'Month', info: a.month},
    ...a.cols.map(([k, l, info]) => ({
                    k,
                    l,
                    info,
                    n: true,
                    h: (m) =>
                        [a.marked.includes(k) && both(m) ? mark(m[k], before(m)[k], 'up') : null,
                         K.n(Number(m[k]) || 0)],
                  })),
    {
      k: 'complete',
      l: 'Status',
      info: 'gscMonState',
      v: (m) => (m.complete ? 'Complete' : 'Partial')
    },
  ];
  const body = months.length ?
      K.table({
        id: `history:${kind}`,
        cols,
        rows: months,
        count: 'month',
        file: `zelto-${host}-${a.file}`,
        sort: {k: 'month', dir: -1},
        attrs: (m) =>
            ({'data-month': m.month, title: kind === 'gsc' ? 'Open Google Search Console' : null}),
      }) :
      none('No Months Archived Yet', live ? a.back : a.connect(K.siteAddress(host)));
  return card(
      a.card, a.title, kind === 'gsc' ? 'hiGsc' : 'hiGa4', a.why, body,
      archiveButtons(kind, host, first));
}

function phoneOrigin(snapshot) {
  return (snapshot.rows || []).find((r) => r.kind === 'origin' && r.form === 'PHONE') ||
      {metrics: {}};
}

function urlRows(snapshot) {
  return (snapshot.rows || []).filter((r) => r.kind === 'url' && (!r.form || r.form === 'PHONE'));
}

function cwvCard(host, first) {
  const why =
      'The Chrome UX Report shows the last 28 days only. Each snapshot stores the origin, the most linked URL of each page group and the 10 most linked URLs. Mobile field data below.';
  const answer = first.cwv;
  if (answer.notYet)
    return card('hc-cwv', 'Core Web Vitals', 'hiCwv', why, notYetState(answer.notYet));
  const v = answer.value || {};
  const snaps = (v.snapshots || []).slice().sort((x, y) => Number(y.at) - Number(x.at));
  const body =
      snaps.length ? K.table({
        id: 'history:cwv',
        cols: [
          {k: 'at', l: 'Date', info: 'cwvDate', h: (s) => K.dt(Number(s.at))},
          ...CWV.map(([f, , , , info, l]) => ({
                       k: f,
                       l,
                       info,
                       nosort: true,
                       h: (s) => graded(f, phoneOrigin(s).metrics[f]),
                     })),
          {k: 'urls', l: 'URLs', info: 'cwvUrls', n: true, v: (s) => urlRows(s).length},
        ],
        rows: snaps,
        count: 'snapshot',
        file: `zelto-${host}-core-web-vitals`,
        sort: {k: 'at', dir: -1},
        attrs: (s) => ({'data-at': String(s.at)}),
      }) :
                     none(
                         'No Snapshots Yet',
                         v.key ? 'Run Snapshot reads the Chrome UX Report and stores the result.' :
                                 'Add a Chrome UX Report key to store snapshots.');
  const on = scheduleOn(first.sch, host, 'cwv');
  const actions = v.key ?
      [
        btn('Run Snapshot',
            {'data-act': 'cwv-check', on: {click: (ev) => snapshot(ev.currentTarget, host)}}),
        ' ',
        btn(on ? 'Edit Snapshot Schedule…' : 'Schedule Snapshot…',
            {on: {click: () => schedule(host, 'cwv', first.sch)}}),
      ] :
      [btn('Connect…', {on: {click: () => connect(host)}})];
  const node = card('hc-cwv', 'Core Web Vitals', 'hiCwv', why, body, actions);
  for (const row of node.querySelectorAll('tr[data-at]'))
    row.addEventListener(
        'click', () => snapshotDialog(snaps.find((s) => String(s.at) === row.dataset.at)));
  return node;
}

function snapshotDialog(s) {
  const row = (label, group, metrics, state) => K.el(
      'tr', {}, K.el('td', {}, label), K.el('td', {}, group || ''),
      hasMetrics({metrics}) ?
          CWV.map(([f]) => K.el('td', {}, graded(f, metrics[f]))) :
          K.el('td', {colspan: '3'}, state || 'Too Few Chrome Users on This URL'));
  let dialog = null;
  const urls = urlRows(s).map((r) => {
    // The page group by the name the crawl's screens give it, never its key.
    const group =
        r.template && typeof window.fam === 'function' ? window.fam(r.template, 0) : r.template;
    const tr = row(r.key, group, r.metrics || {}, r.state);
    tr.addEventListener('click', () => {
      dialog.close();
      go('urls');
      K.callGlobal('inspectUrl', r.key, false);
    });
    return tr;
  });
  dialog = K.dialog({
    title: `Core Web Vitals Snapshot of ${K.dt(Number(s.at))}`,
    wide: true,
    actions: closeButton(),
    body: [
      K.el(
          'p', {},
          'Mobile field data, the 75th percentile of 28 days of Chrome visits. Green: good, orange: needs improvement, red: poor, by Google\'s thresholds.'),
      K.el(
          'table', {class: 'ktable'},
          K.el(
              'tbody', {}, row('Origin (the whole site)', '', phoneOrigin(s).metrics || {}), urls)),
    ]
  });
}

function lines(text) {
  return String(text || '').split('\n').map((l) => l.replace(/\s+$/, '')).filter(Boolean);
}

function robotsCard(host, hist) {
  const why = 'Every version a crawl of this property read. A new row means the file changed.';
  if (!hist)
    return card(
        'hc-rob', 'robots.txt Versions', 'hiRobots', why,
        K.el('p', {class: 'knone'}, `Comparing the stored crawls of ${K.siteAddress(host)}`));
  if (hist.notYet)
    return card('hc-rob', 'robots.txt Versions', 'hiRobots', why, notYetState(hist.notYet));
  const versions = (hist.value && hist.value.robots) || [];
  const prev = (v) => versions[versions.indexOf(v) - 1];
  const body =
      versions.length ? K.table({
        id: 'history:robots',
        cols: [
          {k: 'at', l: 'First Seen', info: 'robFirst', h: (v) => K.day(Number(v.at))},
          {k: 'last', l: 'Last Seen', info: 'robLast', h: (v) => K.day(Number(v.last))},
          {k: 'crawls', l: 'Crawls', info: 'robCrawls', n: true},
          {
            k: 'status',
            l: 'Status Code',
            info: 'robStatus',
            h: (v) =>
                (isFinite(Number(v.status)) && v.status !== null && v.status !== '' ?
                     K.code(v.status) :
                     K.el('span', {class: 'knone'}, 'No Response')),
          },
          {
            k: 'lines',
            l: 'Lines',
            info: 'robLines',
            n: true,
            v: (v) => lines(v.text).length,
            h: (v) =>
                [prev(v) ? K.el(
                               'span', {title: 'Lines in the version before'},
                               mark(lines(v.text).length, lines(prev(v).text).length)) :
                           null,
                 K.n(lines(v.text).length)],
          },
        ],
        rows: versions,
        count: 'version',
        file: `zelto-${host}-robots-versions`,
        sort: {k: 'at', dir: -1},
        attrs: (v) => ({'data-version': String(versions.indexOf(v))}),
      }) :
                        none('No robots.txt Versions Yet', 'Each crawl stores the file it read.');
  const node = card('hc-rob', 'robots.txt Versions', 'hiRobots', why, body);
  for (const row of node.querySelectorAll('tr[data-version]'))
    row.addEventListener('click', () => robotsDialog(versions, Number(row.dataset.version)));
  return node;
}

// What a robots.txt version changed against the one before (`date` its
// day): one whole sentence per plural form.
function linesText(added, removed, date) {
  const [a, r] = [added === 1, removed === 1];
  if (a && r)
    return `${K.n(added)} line added, ${K.n(removed)} line removed vs. the version of ${date}.`;
  if (a)
    return `${K.n(added)} line added, ${K.n(removed)} lines removed vs. the version of ${date}.`;
  if (r)
    return `${K.n(added)} lines added, ${K.n(removed)} line removed vs. the version of ${date}.`;
  return `${K.n(added)} lines added, ${K.n(removed)} lines removed vs. the version of ${date}.`;
}

// Nothing changed between the two latest crawls on the URLs they share.
function unchangedText(shared) {
  return shared === 1 ?
      `Nothing changed on the ${K.n(shared)} URL shared by the two latest crawls.` :
      `Nothing changed on the ${K.n(shared)} URLs shared by the two latest crawls.`;
}

// The lines added and removed against the version before, as sets of lines.
function robotsDiff(now, before) {
  const a = new Set(lines(now));
  const b = new Set(lines(before));
  return {added: [...a].filter((l) => !b.has(l)), removed: [...b].filter((l) => !a.has(l))};
}

function robotsDialog(versions, i) {
  const v = versions[i];
  const before = versions[i - 1];
  const parts = [];
  if (before) {
    const d = robotsDiff(v.text, before.text);
    parts.push(
        K.el('p', {}, linesText(d.added.length, d.removed.length, K.day(Number(before.at)))));
    parts.push(K.el(
        'pre', {class: 'kdiff'},
        [...d.added.map((l) => `+ ${l}\n`), ...d.removed.map((l) => `- ${l}\n`)].join('')));
  }
  parts.push(v.text ? K.el('pre', {}, v.text) : K.el('p', {class: 'knone'}, 'Empty file'));
  K.dialog({title: `robots.txt of ${K.day(Number(v.at))}`, body: parts, actions: closeButton()});
}

function sitemapsCard(host, hist) {
  const why =
      'What each crawl found in the sitemaps, so a dropped file or a sudden change in URLs shows.';
  if (!hist)
    return card(
        'hc-map', 'XML Sitemaps', 'hiSitemaps', why,
        K.el('p', {class: 'knone'}, `Comparing the stored crawls of ${K.siteAddress(host)}`));
  if (hist.notYet)
    return card('hc-map', 'XML Sitemaps', 'hiSitemaps', why, notYetState(hist.notYet));
  const rows = ((hist.value && hist.value.sitemaps) || [])
                   .slice()
                   .sort((a, b) => Number(a.at) - Number(b.at));
  const earlier = (r) => rows.slice(0, rows.indexOf(r)).reverse().find((x) => !x.not_read);
  const notRead = (r, h) =>
      (r.not_read ? K.el('span', {class: 'knone', title: r.not_read}, 'Not Read') : h());
  const body = rows.length ?
      K.table({
        id: 'history:sitemaps',
        cols: [
          {k: 'at', l: 'Crawl', info: 'smCrawl', h: (r) => K.day(Number(r.at))},
          {k: 'files', l: 'Files', info: 'smFiles', n: true, h: (r) => notRead(r, () => K.n(r.files))},
          {
            k: 'urls',
            l: 'URLs Listed',
            info: 'smUrls',
            n: true,
            h: (r) => notRead(r, () => {
              const e = earlier(r);
              const m = e ? K.el('span', {title: `${K.n(e.urls)} listed at the crawl of ${K.day(Number(e.at))}`}, mark(r.urls, e.urls)) : null;
              return [m, K.n(r.urls)];
            }),
          },
          {
            k: 'failed',
            l: 'Failed Files',
            info: 'smFailed',
            n: true,
            h: (r) => notRead(r, () => (Number(r.failed) > 0 ? K.tag(K.n(r.failed), 'bad') : K.n(0))),
          },
        ],
        rows,
        count: 'crawl',
        file: `zelto-${host}-sitemaps`,
        sort: {k: 'at', dir: -1},
      }) :
      none('No Sitemaps Stored Yet', 'Each crawl stores the sitemaps it read.');
  return card('hc-map', 'XML Sitemaps', 'hiSitemaps', why, body);
}

// ---- Strip -------------------------------------------------------------------------

function count(answer, n) {
  if (answer.notYet) return 'Not Available Yet';
  return n;
}

function stripOf(host, list, first, hist) {
  const oldest = list.length ? list[list.length - 1] : null;
  const gscMonths = ((first.gsc.value && first.gsc.value.months) || []).length;
  const snaps = ((first.cwv.value && first.cwv.value.snapshots) || []).length;
  const items = [
    {
      v: list.length,
      l: list.length === 1 ? 'Stored Crawl' : 'Stored Crawls',
      info: 'hiCrawls',
      go: 'hc-crawls'
    },
    {
      v: oldest ? K.day(Number(oldest.started_at)) : '–',
      l: 'Oldest Crawl',
      info: 'hiOldest',
      go: 'hc-crawls'
    },
    {
      v: count(first.gsc, gscMonths),
      l: gscMonths === 1 ? 'Google Search Console Month Archived' :
                           'Google Search Console Months Archived',
      info: 'hiGsc',
      go: 'hc-gsc'
    },
    {
      v: count(first.cwv, snaps),
      l: snaps === 1 ? 'Core Web Vitals Snapshot' : 'Core Web Vitals Snapshots',
      info: 'hiCwv',
      go: 'hc-cwv'
    },
  ];
  if (hist && hist.value) {
    const versions = (hist.value.robots || []).length;
    const total = Number(hist.value.changes_total) || 0;
    items.push({
      v: versions,
      l: versions === 1 ? 'robots.txt Version' : 'robots.txt Versions',
      info: 'hiRobots',
      go: 'hc-rob'
    });
    items.push({
      v: total,
      l: total === 1 ? 'Change Across Crawls' : 'Changes Across Crawls',
      info: 'hiChanges',
      go: 'hc-chg'
    });
  }
  const strip = K.strip(items);
  for (const b of strip.querySelectorAll('button[data-go]'))
    b.addEventListener('click', (ev) => {
      ev.stopPropagation();
      open(b.dataset.go);
    });
  return strip;
}

// ---- Actions -----------------------------------------------------------------------

async function act(button, busy, run, done, host) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = busy;
  try {
    await run();
  } catch (e) {
    K.toast(K.lastLine(e), ERROR_NOTE_MS);
    button.disabled = false;
    button.textContent = label;
    return;
  }
  firstReads.delete(host);
  const P = window.ZeltoProperty;
  if (P && typeof P.forget === 'function') P.forget();
  // The Search Console and Analytics sections read the new months too.
  const G = window.ZeltoGoogleData;
  if (G && typeof G.forget === 'function') G.forget();
  K.toast(done, NOTE_MS);
  draw();
}

function archive(button, kind, host) {
  const a = ARCHIVES[kind];
  return act(button, a.busy, () => window.engine.store(a.word, 'pull', host), a.done, host);
}

function snapshot(button, host) {
  return act(
      button, 'Reading the Chrome UX Report…', () => window.engine.store('cwv', 'check', host),
      'Core Web Vitals Snapshot Saved', host);
}

function schedule(host, kind, sch) {
  const S = window.ZeltoSchedule;
  if (S && typeof S.open === 'function') {
    S.open(host, SCHEDULES[kind]);
    return;
  }
  K.toast(
      sch.notYet ? `Not available yet: ${sch.notYet.what} comes with ${sch.notYet.capability}.` :
                   'Not available yet: the schedule editor comes with the crawl scheduler.',
      ERROR_NOTE_MS);
}

function connect(host) {
  const C = window.ZeltoConnections;
  if (C && typeof C.open === 'function') {
    C.open({
      label: 'Historical Data',
      host,
      back: () => {
        forget();
        go('history');
      }
    });
    return;
  }
  readFirst(host).then((first) => {
    const n = first.conn.notYet;
    K.toast(
        n ? `Not available yet: ${n.what} comes with ${n.capability}.` :
            'Not available yet: the connections panel comes with the connections module.',
        ERROR_NOTE_MS);
  });
}

// ---- Drawing -----------------------------------------------------------------------

function currentHost() {
  const meta = K.callGlobal('crawlMeta');
  return meta ? meta.host || '' : '';
}

function wire(node, host, list) {
  K.wireTable(node);
  const P = window.ZeltoProperty;
  const crawls = node.querySelector('[data-card="hc-crawls"]');
  // After a crawl's own action (a tick, a delete, a resume) the section is
  // drawn again; what it read of the crawls is dropped when they changed.
  if (P && typeof P.wireCrawlRows === 'function')
    P.wireCrawlRows(crawls, list, () => {
      if (crawlsOf(host).length !== list.length) forget();
      if (App.section === 'history') draw();
    });
  // A Search Console month opens the Search Traffic checks.
  for (const row of node.querySelectorAll('[data-card="hc-gsc"] tr[data-month]'))
    row.addEventListener('click', () => go('gsc'));
  for (const row of node.querySelectorAll('[data-card="hc-chg"] tr[data-url]'))
    row.addEventListener('click', () => {
      go('urls');
      K.callGlobal('inspectUrl', row.dataset.url, false);
    });
}

function shown(host) {
  const s = studio();
  const screen = s && s.querySelector('[data-screen="history"]');
  return !!screen && screen.dataset.host === host;
}

function page(host, list, first, hist) {
  return K.el(
      'div', {class: 'ov', 'data-screen': 'history', 'data-host': host},
      K.head(
          'Historical Data',
          `Stored on this computer for ${
              K.siteAddress(host)} after the sources' retention ends, for as long as you keep it.`),
      first ?
          [
            stripOf(host, list, first, hist),
            crawlsCard(host, list),
            changesCard(host, hist, list),
            K.el(
                'div', {class: 'ppgrid'}, archiveCard('gsc', host, first),
                archiveCard('ga4', host, first), cwvCard(host, first), robotsCard(host, hist),
                sitemapsCard(host, hist)),
          ] :
          K.el(
              'p', {class: 'knone'},
              'Reading Core Web Vitals snapshots, Google Search Console and Google Analytics months and schedules from this computer'));
}

function paint(host, list, first, hist) {
  const s = studio();
  if (!s) return;
  K.fill(s, page(host, list, first, hist));
  wire(s, host, list);
}

// The section drawn anew; the promise of the latest drawing is kept, so a
// jump to a card waits until the section stops redrawing.
let drawing = Promise.resolve();

function draw() {
  drawing = drawNow();
  return drawing;
}

async function drawNow() {
  const host = currentHost();
  const list = crawlsOf(host);
  paint(host, list, null, null);
  const first = await readFirst(host);
  if (!shown(host)) return;
  const histPromise = readHistory(host, list.length);
  let hist = null;
  const ready = await Promise.race([histPromise, Promise.resolve(null)]);
  hist = ready;
  paint(host, list, first, hist);
  if (!hist) {
    hist = await histPromise;
    if (shown(host)) paint(host, list, first, hist);
  }
}

// The `history` answer of a host, read once and kept: null when there is none.
function changes(host) {
  return readHistory(host, crawlsOf(host).length).then((h) => (h.value ? h.value : null));
}

function forget() {
  firstReads.clear();
  histories.clear();
}

// Shows the section and scrolls to a card, unfolding and flashing it.
async function open(cardId) {
  const s = studio();
  if (!s || !s.querySelector('[data-screen="history"]') || App.section !== 'history') go('history');
  if (App.section !== 'history') await draw();
  for (let d = null; d !== drawing;) {
    d = drawing;
    await d;
  }
  const node = studio() && studio().querySelector(`[data-card="${cardId}"]`);
  if (!node) return;
  node.classList.remove('folded');
  node.scrollIntoView({block: 'start', behavior: 'smooth'});
  node.classList.add('kflash');
  setTimeout(() => node.classList.remove('kflash'), FLASH_MS);
}

window.ZeltoHistory = {
  draw,
  changes,
  forget,
  open,
  robotsDiff,
  grade
};
})();
