// googledata.js: the Search Console and Analytics sections, the months of
// Google data this computer keeps for the open property added up over a
// period beside the period before and beside what the open crawl found on
// each URL, with Archive Now. The AI Visibility section, the page-group
// roll-up and the AI readiness blockers are in googledata-ai.js. Writes
// nothing but the views' own choices. Publishes `ZeltoGoogleData`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const G = window.ZeltoGoogleData;
// Drawn only over the figures' helpers (googledata-figures.js).
if (!G) return;
const {num, pct, pos, day, change, changeMark, pageOf, openPage, crawlCols, countryName} = G;

const NOTE_MS = 5000;
const ERROR_MS = 9000;
const ERROR_CHARS = 200;
const CHART_W = 600;
const CHART_H = 110;
const CHART_TOP = 1.08;
const SECOND_ACCENT = '#8b5cf6';

const PERIODS = [
  [1, 'Latest Month'],
  [3, 'Last 3 Months'],
  [6, 'Last 6 Months'],
  [12, 'Last 12 Months'],
  [16, 'Last 16 Months'],
  [0, 'All Kept'],
];
const TYPES = [
  ['web', 'Web'],
  ['image', 'Image'],
  ['video', 'Video'],
  ['news', 'News'],
  ['discover', 'Discover'],
  ['googleNews', 'Google News'],
];
const DEVICES = {
  desktop: 'Desktop',
  mobile: 'Mobile',
  tablet: 'Tablet',
  smart_tv: 'Smart TV'
};

// The two month views: store word, names, section, stored choices and tabs.
const VIEWS = {
  sc: {
    word: 'gscarchive',
    title: 'Search Console',
    name: 'Google Search Console',
    about: (host) => `Google Search Console data of ${
        host}, kept on this computer month by month, beside what the open crawl found on each URL.`,
    noMonths:
        'Google Search Console keeps its data for a limited time; Zelto keeps each month on this computer. Connect Google Search Console for this property in Settings, Connections, then archive.',
    noMonthsConnected:
        'Google Search Console is connected and no month is kept yet. Archive Now keeps each month Google still holds on this computer.',
    reading: (host) => `Reading the Google Search Console months kept for ${host} on this computer`,
    choose: 'Choose a property to see its Google Search Console data.',
    section: 'searchconsole',
    keys: {
      months: 'zelto-sc-months',
      tab: 'zelto-sc-tab',
      cmp: 'zelto-sc-cmp',
      type: 'zelto-sc-type'
    },
    tab: 'queries',
    done: 'Google Search Console Archived',
    file: 'search-console',
    extras: ['countries', 'devices', 'appearance'],
    extrasText:
        'Countries, devices and search appearance are kept from November 20, 2026. Archive Now adds them to the months already kept.',
  },
  ga: {
    word: 'ga4archive',
    title: 'Analytics',
    name: 'Google Analytics',
    about: (host) => `Google Analytics data of ${
        host}, kept on this computer month by month, beside what the open crawl found on each URL.`,
    noMonths:
        'Google Analytics keeps its data for a limited time; Zelto keeps each month on this computer. Connect Google Analytics for this property in Settings, Connections, then archive.',
    noMonthsConnected:
        'Google Analytics is connected and no month is kept yet. Archive Now keeps each month Google still holds on this computer.',
    reading: (host) => `Reading the Google Analytics months kept for ${host} on this computer`,
    choose: 'Choose a property to see its Google Analytics data.',
    section: 'analytics',
    keys: {months: 'zelto-ga-months', tab: 'zelto-ga-tab', cmp: 'zelto-ga-cmp'},
    tab: 'channels',
    done: 'Google Analytics Archived',
    file: 'analytics',
    extras: ['landing', 'views', 'devices', 'browsers', 'languages'],
    extrasText:
        'Pages from every channel, views, devices, browsers and languages are kept from November 20, 2026. Archive Now adds them to the months already kept.',
  },
};


function doc() { return window.document || null; }
function studio() { return doc() ? doc().getElementById('studio') : null; }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
function hostOf() {
  const meta = K.callGlobal('crawlMeta');
  return meta && meta.host ? String(meta.host).replace(/^www\./i, '') : '';
}

// ---- Stored choices ------------------------------------------------------------------

function storedMonths(key) {
  const n = Number(K.get(key, '3'));
  return PERIODS.some(([m]) => m === n) ? n : 3;
}

const choices = {
  sc: {
    months: storedMonths(VIEWS.sc.keys.months),
    type: K.get(VIEWS.sc.keys.type, 'web') || 'web',
    tab: K.get(VIEWS.sc.keys.tab, 'queries') || 'queries',
    cmp: K.get(VIEWS.sc.keys.cmp, '1') !== '0',
  },
  ga: {
    months: storedMonths(VIEWS.ga.keys.months),
    type: 'web',
    tab: K.get(VIEWS.ga.keys.tab, 'channels') || 'channels',
    cmp: K.get(VIEWS.ga.keys.cmp, '1') !== '0',
  },
};

function choose(kind, what, value) {
  choices[kind][what] = value;
  const stored = what === 'cmp' ? (value ? '1' : '0') : String(value);
  try {
    K.set(VIEWS[kind].keys[what], stored);
  } catch (e) {
    // A choice that cannot be stored still holds for this window.
  }
  draw(kind);
}

// ---- Reports ----------------------------------------------------------------------------

const reports = new Map();   // key -> promise of the report
const answered = new Map();  // key -> the report, once it came
let archiving = null;        // the view whose archive runs

const typesKept = new Map();  // host -> the search types its last report listed

// The search type asked: the chosen one, unless the host's months are known
// not to hold it (a choice made on another property).
function askedType(kind, host) {
  if (kind !== 'sc') return 'web';
  const t = choices.sc.type;
  const kept = typesKept.get(host);
  return kept && !kept.includes(t) ? 'web' : t;
}

function reportKey(kind, host) {
  return [kind, host, choices[kind].months, askedType(kind, host)].join('\t');
}

function readReport(kind, host) {
  const key = reportKey(kind, host);
  if (!reports.has(key)) {
    const ask = JSON.stringify({host, months: choices[kind].months, type: askedType(kind, host)});
    reports.set(
        key,
        Promise.resolve()
            .then(() => window.engine.store(VIEWS[kind].word, 'report', ask))
            .then((r) => (r && typeof r === 'object' ? r : {}))
            .catch((e) => ({error: K.lastLine(e && e.message ? e.message : e)}))
            .then((r) => {
              answered.set(key, r);
              if (kind === 'sc' && Array.isArray(r.types)) typesKept.set(host, ['web', ...r.types]);
              return r;
            }));
  }
  return reports.get(key);
}

function forget() {
  reports.clear();
  answered.clear();
  typesKept.clear();
}

function forgetHost(kind, host) {
  if (kind === 'sc') typesKept.delete(host);
  for (const key of [...reports.keys()]) {
    const [k, h] = key.split('\t');
    if (k === kind && h === host) {
      reports.delete(key);
      answered.delete(key);
    }
  }
}

// ---- Drawing pieces --------------------------------------------------------------------

function archiveButton(kind) {
  const busy = archiving === kind;
  return K.el(
      'button', {
        type: 'button',
        class: 'btn',
        'data-gd-archive': kind,
        disabled: archiving ? true : null,
        on: {click: () => archiveNow(kind)},
      },
      busy ? [K.el('span', {class: 'kspin', 'aria-hidden': 'true'}), ' Archiving…'] :
             'Archive Now');
}

// ---- What the next crawl reads ---------------------------------------------------------

const WATCH_MS = 500;
let conn = null;  // {host, status}: the connections status read for the property shown

// The connections status for the property, read once per drawing of the view.
async function readConnections(kind, host) {
  const eng = window.engine;
  if (!host || !eng || typeof eng.connections !== 'function') return;
  let status = null;
  let kept = [];
  try {
    status = await eng.connections('status');
  } catch (e) {
    status = null;
  }
  // The files kept for the site in place of a connection: a crawl that
  // reads no property reads them.
  if (typeof eng.store === 'function') {
    try {
      const a = await eng.store('dataimport', 'get', host);
      kept = a && a.ok !== false && Array.isArray(a.files) ? a.files : [];
    } catch (e) {
      kept = [];
    }
  }
  conn = {host, status, kept};
  paintLate(kind, host);
}

// Opens Connections on the Google card for the property, and reads the
// choice again once the sheet closes.
function chooseProperty(kind, host) {
  const C = window.ZeltoConnections;
  if (!C || typeof C.open !== 'function') return;
  C.open({label: VIEWS[kind].title, host, focus: 'google'});
  const watch = setInterval(() => {
    const open = window.document.getElementById('cm');
    if (open && !open.hidden) return;
    clearInterval(watch);
    readConnections(kind, host);
  }, WATCH_MS);
}

// Whether the connections status read for the property says the service
// reads it: a property chosen for the site, or, for Search Console, a
// Google account signed in (its domain property is read).
function connectedFor(kind, host) {
  if (!host || !conn || conn.host !== host || !conn.status) return false;
  const site = K.siteEntry(conn.status.sites, host) || {};
  const google = conn.status.google || {};
  return !!(kind === 'sc' ? site.gsc || google.connected : site.ga4 && google.connected);
}

// The names of the files kept for the read property's site that give this
// service's rows, oldest first.
function keptFiles(kind) {
  const source = kind === 'sc' ? 'gsc' : 'ga4';
  return ((conn && conn.kept) || [])
      .filter((f) => f && Array.isArray(f.sources) && f.sources.includes(source))
      .map((f) => String(f.file || ''));
}

// The line under the head: the property of this service that the next
// crawl or recheck of the site reads, with the button that chooses it.
function nextRead(kind, host) {
  if (!host || !conn || conn.host !== host || !conn.status) return null;
  const v = VIEWS[kind];
  const g = conn.status.google || {};
  const site = K.siteEntry(conn.status.sites, host) || {};
  const chosen = kind === 'sc' ? site.gsc : site.ga4;
  // The site as a person reads it: its address, port and all, never its
  // folder key.
  let text = `No ${v.name} property is chosen for ${
      K.siteAddress(host)}: the next crawl or recheck reads none.`;
  if (chosen) {
    text = `The next crawl or recheck of ${K.siteAddress(host)} reads ${v.name} ${chosen}.`;
  } else if (kind === 'sc' && g.connected) {
    // Signed in, the engine asks for the site's domain property.
    text = `No ${v.name} property is chosen for ${
        K.siteAddress(
            host)}: the next crawl or recheck reads its domain property ${K.gscDomain(host)}.`;
  } else if (keptFiles(kind).length) {
    const files = keptFiles(kind);
    // One whole sentence each, so the window words it in its language.
    const shownHost = K.siteAddress(host);
    const names = files.join(', ');
    text = files.length === 1 ?
        `No ${v.name} property is chosen for ${
            shownHost}: the next crawl reads the file kept for the site in its place, ${names}.` :
        `No ${v.name} property is chosen for ${
            shownHost}: the next crawl reads the files kept for the site in its place, ${names}.`;
  } else if (!g.client && !g.connected) {
    text = `Google sign-in is not configured in this build, so the next crawl or recheck of ${
        K.siteAddress(host)} reads no ${v.name} data.`;
  }
  return K.el(
      'p', {class: 'knone', 'data-gd-source': kind}, text, ' ',
      K.el(
          'button', {type: 'button', class: 'klink', on: {click: () => chooseProperty(kind, host)}},
          chosen ? 'Change the Property…' : 'Choose the Property…'));
}

function head(kind, host) {
  const v = VIEWS[kind];
  return [
    K.head(v.title, v.about(K.siteAddress(host)), host ? archiveButton(kind) : null),
    nextRead(kind, host),
    K.el(
        'p', {class: 'knone'}, 'The checks that use this data are in the Search Traffic category. ',
        K.el(
            'button', {type: 'button', class: 'klink', on: {click: () => go('gsc')}},
            'Search Traffic Checks ›')),
  ];
}

function bar(kind, r) {
  const c = choices[kind];
  const select = K.el(
      'select', {
        id: `gd-period-${kind}`,
        'data-gd-period': kind,
        'aria-label': 'Period',
        on: {change: (ev) => choose(kind, 'months', Number(ev.target.value))},
      },
      PERIODS.map(([m, l]) => K.el('option', {value: String(m), selected: m === c.months}, l)));
  const box = K.el('input', {
    type: 'checkbox',
    id: `gd-cmp-${kind}`,
    'data-gd-cmp': kind,
    checked: c.cmp,
    on: {change: (ev) => choose(kind, 'cmp', ev.target.checked)},
  });
  const line = !c.cmp ?
      null :
      r.prev ?
      K.el('p', {class: 'knone'}, `Compared with ${day(r.prev.from)} to ${day(r.prev.to)}`) :
      K.el('p', {class: 'knone'}, 'No period before this one is kept, so nothing is compared.');
  return [
    K.el(
        'div', {class: 'gdbar'}, K.el('label', {}, 'Period ', select),
        K.el('label', {}, box, ' Compare With the Period Before')),
    line,
  ];
}

function comparing(kind, r) { return choices[kind].cmp && !!r.prev; }

function stripOf(kind, r) {
  const t = r.totals || {};
  const p = comparing(kind, r) ? r.prev || {} : null;
  const tile = (l, info, v, shown, lower) => ({
    l,
    info,
    node: [shown(v), p ? [' ', changeMark(v, p[infoKey(info)], lower, shown)] : null],
  });
  const n = (v) => K.n(num(v) || 0);
  if (kind === 'sc') {
    const items = [
      tile('Clicks', 'gdClicks', t.clicks, n),
      tile('Impressions', 'gdImpressions', t.impressions, n),
      tile('CTR', 'gdCtr', t.ctr, (v) => pct(num(v))),
    ];
    if (num(t.position) !== null)
      items.push(tile('Position', 'gdPosition', t.position, (v) => pos(num(v)), true));
    return K.strip(items);
  }
  return K.strip([
    tile('Sessions', 'gdSessions', t.sessions, n),
    tile('Organic Sessions', 'gdOrganic', t.organic, n),
    tile('Engagement Rate', 'gdEngRate', t.engagement_rate, (v) => pct(num(v))),
    tile('Key Events', 'gdKeyEvents', t.key_events, n),
  ]);
}

// The totals member a figure's tip stands for.
function infoKey(info) {
  return {
    gdClicks: 'clicks',
    gdImpressions: 'impressions',
    gdCtr: 'ctr',
    gdPosition: 'position',
    gdSessions: 'sessions',
    gdOrganic: 'organic',
    gdEngRate: 'engagement_rate',
    gdKeyEvents: 'key_events',
  }[info];
}

// A daily line chart of one series (1 or 2), the period before dashed.
function chart(title, days, before, series, colour) {
  if (!days || days.length < 2) return null;
  const values = (list) => (list || []).map((d) => num(d[series]) || 0);
  const now = values(days);
  const then = values(before);
  const top = Math.max(1, ...now, ...then) * CHART_TOP;
  const line = (list) => {
    const step = list.length > 1 ? CHART_W / (list.length - 1) : 0;
    return list
        .map((v, i) => `${(i * step).toFixed(1)},${(CHART_H - (v / top) * CHART_H).toFixed(1)}`)
        .join(' ');
  };
  return K.el(
      'figure', {class: 'gdchart'}, K.el('figcaption', {}, title),
      K.svg(
          'svg', {
            viewBox: `0 0 ${CHART_W} ${CHART_H}`,
            preserveAspectRatio: 'none',
            role: 'img',
            'aria-label': title
          },
          then.length > 1 ? K.svg('polyline', {
            points: line(then),
            fill: 'none',
            stroke: colour,
            'stroke-width': 1.5,
            'stroke-dasharray': '4 3',
            opacity: 0.45,
            'vector-effect': 'non-scaling-stroke',
          }) :
                            null,
          K.svg('polyline', {
            points: line(now),
            fill: 'none',
            stroke: colour,
            'stroke-width': 2,
            'vector-effect': 'non-scaling-stroke',
          })),
      K.el(
          'div', {class: 'gdaxis'}, K.el('span', {}, day(days[0][0])),
          K.el('span', {}, day(days[days.length - 1][0]))));
}

function charts(kind, r) {
  const before = comparing(kind, r) ? r.prev_days : null;
  const second = 'var(--accent2, ' + SECOND_ACCENT + ')';
  const names = kind === 'sc' ? ['Clicks per Day', 'Impressions per Day'] :
                                ['Sessions per Day', 'Organic Sessions per Day'];
  const a = chart(names[0], r.days, before, 1, 'var(--accent)');
  const b = chart(names[1], r.days, before, 2, second);
  return a || b ? K.el('div', {class: 'gdcharts'}, a, b) : null;
}

function tabsOf(kind, r) {
  if (kind === 'ga') {
    return [
      ['channels', 'Channels'], ['sources', 'Sources'], ['landing', 'Landing Pages'],
      ['organic', 'Organic Landing Pages'], ['groups', 'Page Groups'], ['views', 'Pages'],
      ['countries', 'Countries'], ['devices', 'Devices'], ['browsers', 'Browsers'],
      ['languages', 'Languages']
    ];
  }
  const tabs = [['queries', 'Queries'], ['pages', 'Pages'], ['groups', 'Page Groups']];
  if (typeOf(r) === 'web')
    tabs.push(
        ['countries', 'Countries'], ['devices', 'Devices'], ['appearance', 'Search Appearance']);
  tabs.push(['dates', 'Dates']);
  return tabs;
}

function typesOffered(r) {
  const kept = new Set(Array.isArray(r.types) ? r.types : []);
  return TYPES.filter(([t]) => t === 'web' || kept.has(t));
}

function typeOf(r) {
  const t = choices.sc.type;
  return typesOffered(r).some(([k]) => k === t) ? t : 'web';
}

function tabOf(kind, r) {
  const tabs = tabsOf(kind, r);
  const t = choices[kind].tab;
  return tabs.some(([k]) => k === t) ? t : tabs[0][0];
}

// A row of choices; each button's id is `prefix` and its key, so the
// focus finds it again once the view is drawn anew.
function segRow(label, prefix, options, current, onPick) {
  const seg = K.seg(options, current, 'data-gd-pick');
  seg.setAttribute('aria-label', label);
  for (const b of seg.querySelectorAll('[data-gd-pick]')) {
    b.id = `${prefix}-${b.getAttribute('data-gd-pick')}`;
    b.addEventListener('click', () => onPick(b.getAttribute('data-gd-pick')));
  }
  return seg;
}

// ---- Tables -----------------------------------------------------------------------------

function measureCols(kind, cmp, tab) {
  if (kind === 'sc') {
    const cols = [
      {k: 'c', l: 'Clicks', n: true},
      {k: 'i', l: 'Impressions', n: true},
      {k: 'ctr', l: 'CTR', n: true, h: (r) => pct(r.ctr), csv: (r) => r.ctr},
      {k: 'p', l: 'Position', n: true, h: (r) => pos(r.p), csv: (r) => r.p},
    ];
    if (tab === 'dates') return cols.slice(0, 3);
    if (cmp) {
      cols.push({k: 'b', l: 'Clicks Before', n: true});
      cols.push(changeCol('c'));
    }
    return cols;
  }
  const cols = [
    {k: 's', l: 'Sessions', n: true},
    {k: 'er', l: 'Engagement Rate', n: true, h: (r) => pct(r.er), csv: (r) => r.er},
    {k: 'ke', l: 'Key Events', n: true},
  ];
  if (tab === 'landing' || tab === 'organic')
    cols.push(
        {k: 'et', l: 'Engagement Time', n: true, h: (r) => `${K.n(Math.round(r.et || 0))} s`});
  if (cmp) {
    cols.push({k: 'b', l: 'Sessions Before', n: true});
    cols.push(changeCol('s'));
  }
  return cols;
}

function changeCol(key) {
  return {
    k: 'chg',
    l: 'Change',
    nosort: true,
    h: (r) => changeMark(r[key], r.b) || K.none('='),
    csv: (r) => (change(r[key], r.b) || {text: ''}).text,
  };
}

function scRows(r, tab, cmp) {
  if (tab === 'dates') {
    return (r.days || []).map((d) => ({
                                key: d[0],
                                c: num(d[1]) || 0,
                                i: num(d[2]) || 0,
                                ctr: num(d[2]) ? d[1] / d[2] : 0
                              }));
  }
  return (r[tab] || []).map((row) => ({
                              key: row[0],
                              c: num(row[1]) || 0,
                              i: num(row[2]) || 0,
                              ctr: num(row[3]) || 0,
                              p: num(row[4]),
                              b: cmp ? num(row[5]) : null,
                            }));
}

function gaRows(r, tab, cmp) {
  const list = r[tab] || [];
  const last = (row) => (cmp ? num(row[row.length - 1]) : null);
  if (tab === 'sources') {
    return list.map((row) => ({
                      key: `${row[0]} / ${row[1]}`,
                      source: row[0],
                      s: num(row[2]) || 0,
                      ke: num(row[3]) || 0,
                      b: last(row)
                    }));
  }
  if (tab === 'views') return list.map((row) => ({key: row[0], v: num(row[1]) || 0, b: last(row)}));
  if (tab === 'countries')
    return list.map(
        (row) => ({key: row[0], s: num(row[1]) || 0, ke: num(row[2]) || 0, b: last(row)}));
  if (tab === 'landing' || tab === 'organic') {
    return list.map((row) => {
      const s = num(row[1]) || 0;
      return {
        key: row[0],
        s,
        er: s ? (num(row[2]) || 0) / s : 0,
        et: s ? (num(row[3]) || 0) / s : 0,
        ke: num(row[4]) || 0,
        b: last(row)
      };
    });
  }
  return list.map((row) => {
    const s = num(row[1]) || 0;
    return {key: row[0], s, er: s ? (num(row[2]) || 0) / s : 0, ke: num(row[3]) || 0, b: last(row)};
  });
}

function appearanceName(v) {
  return String(v || '')
      .split('_')
      .map((w) => w.charAt(0).toUpperCase() + w.slice(1).toLowerCase())
      .join(' ');
}

// What a table's rows are, counted: one and many.
const COUNTED = {
  queries: ['query', 'queries'],
  pages: 'page',
  countries: ['country', 'countries'],
  devices: 'device',
  appearance: 'search appearance',
  dates: 'day',
  channels: 'channel',
  sources: 'source',
  landing: 'landing page',
  organic: 'landing page',
  views: 'page',
  browsers: 'browser',
  languages: 'language',
};

const SC_LABELS = {
  queries: 'Query',
  pages: 'Page',
  countries: 'Country',
  devices: 'Device',
  appearance: 'Search Appearance',
  dates: 'Date'
};
const GA_LABELS = {
  channels: 'Channel',
  sources: 'Source / Medium',
  landing: 'Landing Page',
  organic: 'Landing Page',
  views: 'Page Path',
  countries: 'Country',
  devices: 'Device',
  browsers: 'Browser',
  languages: 'Language'
};

function keyCol(kind, tab, r) {
  const l = kind === 'sc' ? SC_LABELS[tab] : GA_LABELS[tab];
  const col = {
    k: 'key',
    l,
    w: tab === 'pages' || tab === 'landing' || tab === 'organic' || tab === 'views' ? 360 : 220
  };
  if (kind === 'sc' && tab === 'countries') col.v = (row) => countryName(row.key);
  if (tab === 'devices') col.v = (row) => DEVICES[String(row.key).toLowerCase()] || String(row.key);
  if (tab === 'appearance') col.v = (row) => appearanceName(row.key);
  if (tab === 'dates') {
    col.h = (row) => day(row.key);
    col.csv = (row) => row.key;
  }
  if (tab === 'pages') col.h = (row) => K.urlCell(row.key);
  if (tab === 'sources') {
    const ai = new Set(r.ai_sources || []);
    col.h = (row) => [row.key, ai.has(row.source) ? [' ', K.tag('AI Assistant', 'ok')] : null];
  }
  return col;
}

function notKept(kind, tab, r, rows) {
  const v = VIEWS[kind];
  const months = (r.months || []).length;
  return !rows.length && v.extras.includes(tab) && Number(r.extras) < months;
}

function table(kind, host, r, tab) {
  const cmp = comparing(kind, r);
  const pages = ['pages', 'landing', 'organic', 'views'].includes(tab);
  let rows = kind === 'sc' ? scRows(r, tab, cmp) : gaRows(r, tab, cmp);
  if (notKept(kind, tab, r, rows))
    return K.empty('Not Kept for These Months Yet', VIEWS[kind].extrasText, archiveButton(kind));
  if (pages) rows = rows.map((row) => Object.assign(row, {page: pageOf(row.key)}));
  let cols;
  let sortKey = kind === 'sc' ? 'c' : 's';
  if (tab === 'views') {
    cols = [{k: 'v', l: 'Views', n: true}];
    if (cmp) cols.push({k: 'b', l: 'Views Before', n: true});
    sortKey = 'v';
  } else if (tab === 'sources' || tab === 'countries') {
    cols = [{k: 's', l: 'Sessions', n: true}, {k: 'ke', l: 'Key Events', n: true}];
  } else {
    cols = measureCols(kind, cmp, tab);
  }
  if (tab === 'dates') sortKey = 'key';
  const all = [keyCol(kind, tab, r), ...cols, ...(pages ? crawlCols() : [])];
  const id = `gd-${kind}-${tab}`;
  return K.table({
    id,
    cols: all,
    rows,
    count: COUNTED[tab] || 'row',
    file: `${VIEWS[kind].file}-${tab}-${host}`,
    sort: {k: sortKey, dir: -1},
    attrs: (row) =>
        (row.page ? {
          'data-gd-url': row.page.url,
          tabindex: '0',
          class: 'kgo',
          title: 'Open in All URLs, on its Search and Visits tab'
        } :
                    {}),
  });
}

function groupsTab(kind, r) {
  const G = window.ZeltoGoogleData;
  if (kind === 'sc') {
    const rows =
        (r.pages ||
         []).map((row) => ({u: row[0], c: num(row[1]) || 0, i: num(row[2]) || 0, p: num(row[4])}));
    const roll = G.rollup(rows);
    return [
      G.rollupLead(roll, 'c', 'clicks'),
      G.rollupTable({
        roll,
        id: 'gd-sc-groups',
        file: `search-console-groups-${hostOf()}`,
        measures: ['c', 'i'],
        ctr: true
      }),
    ];
  }
  const rows =
      (r.organic || []).map((row) => ({u: row[0], s: num(row[1]) || 0, ke: num(row[4]) || 0}));
  const roll = G.rollup(rows);
  const lead = roll.total.ke > 0 ? G.rollupLead(roll, 'ke', 'key events') :
                                   G.rollupLead(roll, 's', 'organic sessions');
  return [
    lead,
    G.rollupTable({
      roll,
      id: 'gd-ga-groups',
      file: `analytics-groups-${hostOf()}`,
      measures: ['s', 'ke'],
      countLabel: 'Landing Pages'
    }),
  ];
}

function notes(kind, r, tab) {
  const out = [];
  const tail = r.complete === false ? ' (the latest month so far).' : '.';
  out.push(`Tables add up whole months, ${day(r.from)} to ${day(r.to)}${tail}`);
  if (kind === 'sc') {
    out.push(
        tab === 'groups' ?
            'Each page is counted in the page group the open crawl gave it.' :
            'Google leaves out the searches it anonymizes, so the queries add up to fewer clicks than the pages.');
    const t = typeOf(r);
    if (t === 'discover') out.push('Google gives no queries for Discover.');
    if (t === 'googleNews') out.push('Google gives no queries for Google News.');
  } else {
    if (tab === 'groups')
      out.push('Organic landing pages, each counted in the page group the open crawl gave it.');
    if (tab === 'landing' && r.landing_all === false)
      out.push(
          'Some months were kept before every channel was read: this list shows organic landing pages for them.');
    if (tab === 'channels' && (r.ai_sources || []).length)
      out.push(`AI assistants found among the sources: ${r.ai_sources.join(', ')}`);
  }
  return K.el('div', {class: 'gdnotes'}, out.map((t) => K.el('p', {class: 'knone'}, t)));
}

// ---- The month views ---------------------------------------------------------------------

function monthsBody(kind, host, r) {
  const v = VIEWS[kind];
  if (r.error) return K.error('Could Not Read the Months Kept', r.error);
  if (!(r.months || []).length) {
    const said = connectedFor(kind, host) ? v.noMonthsConnected : v.noMonths;
    return K.empty('No Month Kept Yet', said, archiveButton(kind));
  }
  const tab = tabOf(kind, r);
  const types = kind === 'sc' ? typesOffered(r) : [];
  return [
    bar(kind, r),
    stripOf(kind, r),
    charts(kind, r),
    types.length > 1 ?
        K.el(
            'div', {class: 'gdrow'}, K.el('span', {class: 'knone'}, 'Search Type '),
            segRow('Search Type', 'gd-type', types, typeOf(r), (t) => choose('sc', 'type', t))) :
        null,
    K.el(
        'div', {class: 'gdrow'},
        segRow('Report', `gd-tab-${kind}`, tabsOf(kind, r), tab, (t) => choose(kind, 'tab', t))),
    tab === 'groups' ? groupsTab(kind, r) : table(kind, host, r, tab),
    notes(kind, r, tab),
  ];
}

function frame(kind, host, body) {
  return K.el(
      'div', {class: 'ov gdview', 'data-screen': VIEWS[kind].section, 'data-host': host},
      head(kind, host), body);
}

function shown(kind, host) {
  const s = studio();
  const screen = s && s.querySelector(`[data-screen="${VIEWS[kind].section}"]`);
  return !!screen && screen.dataset.host === host && App.section === VIEWS[kind].section;
}

// The id of the control that had the focus when a choice drew the view
// again, kept while the report it asked for is read (a busy state without
// it), so the keyboard goes on from it once the report is drawn.
let focusWas = '';

function paint(kind, host, body) {
  const s = studio();
  if (!s) return;
  const d = doc();
  const active = d.activeElement;
  if (active && active.id && s.contains(active)) focusWas = active.id;
  K.fill(s, frame(kind, host, body));
  const again = focusWas ? d.getElementById(focusWas) : null;
  const lost = !d.activeElement || d.activeElement === d.body;
  if (again && s.contains(again)) {
    if (lost) again.focus();
    focusWas = '';
  }
  K.wireTable(s, () => paintFromMemory(kind, host));
  for (const row of s.querySelectorAll('tr[data-gd-url]')) {
    const open = () => openPage(row.dataset.gdUrl);
    row.addEventListener('click', (ev) => {
      if (!ev.target.closest('a, button')) open();
    });
    row.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' && ev.target === row) open();
    });
  }
  for (const row of s.querySelectorAll('tr[data-gd-group]')) {
    const open = () => go('urls', {urlset: 'internal', filter: `g:${row.dataset.gdGroup}`});
    row.addEventListener('click', open);
    row.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' && ev.target === row) open();
    });
  }
}

function paintFromMemory(kind, host) {
  const r = answered.get(reportKey(kind, host));
  if (r) paint(kind, host, monthsBody(kind, host, r));
}

// A late answer draws the view again while it is shown, once a press held
// on it has landed.
function paintLate(kind, host) {
  K.afterPress(() => {
    if (shown(kind, host)) paintFromMemory(kind, host);
  }, `gd-${kind}`);
}

async function drawMonths(kind) {
  const host = hostOf();
  const v = VIEWS[kind];
  if (!host) {
    paint(kind, host, K.empty('No Property Open', v.choose));
    return;
  }
  const key = reportKey(kind, host);
  readConnections(kind, host);
  if (!answered.has(key)) {
    paint(kind, host, K.busy(v.reading(K.siteAddress(host))));
    await readReport(kind, host);
    if (!shown(kind, host)) return;
    // The answer says the chosen search type is not kept here: ask for Web.
    if (reportKey(kind, host) !== key) {
      drawMonths(kind);
      return;
    }
    paintLate(kind, host);
    return;
  }
  paintFromMemory(kind, host);
}

async function archiveNow(kind) {
  if (archiving) return;
  const host = hostOf();
  const v = VIEWS[kind];
  archiving = kind;
  redrawIfShown();
  try {
    await window.engine.store(v.word, 'pull', host);
    forgetHost(kind, host);
    const H = window.ZeltoHistory;
    if (H && typeof H.forget === 'function') H.forget();
    K.toast(v.done, NOTE_MS);
  } catch (e) {
    const text = String(K.lastLine(e && e.message ? e.message : e) || '');
    K.toast(`${v.name}: ${text.slice(0, ERROR_CHARS)}`, ERROR_MS);
  } finally {
    archiving = null;
    redrawIfShown();
  }
}

function redrawIfShown() {
  for (const kind of ['sc', 'ga']) {
    if (App.section === VIEWS[kind].section) draw(kind);
  }
}

function draw(kind) {
  if (kind === 'ai') {
    const G = window.ZeltoGoogleData;
    if (G && typeof G.drawAi === 'function') G.drawAi();
    return Promise.resolve();
  }
  return drawMonths(kind);
}

Object.assign(G, {draw, forget});
})();
