// property-cards.js: the cards of the property view below its strip: the
// crawls table's card, historical data, Search Console, Core Web Vitals
// (the metric table, readings and ratings), the check categories, the
// plan, competitors, analysis, schedules, files, routes and the client
// pack. Adds them to `ZeltoProperty` (with `cwvReadings`, `shownReading`,
// `rate`, `showValue`, `trendHeads`, `monthBars`), drawing with the
// crawls, change marks and columns `ZeltoProperty` publishes.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoProperty;
if (!base) return;
const {ERROR_TOAST_MS, btn, notYetLine, meta, crawlsOf, chg, forget, crawlCols, pickBar, draw} =
    base;
// Held by property-head.js, reached when called.
const notYetToast = K.later('ZeltoProperty', 'notYetToast');
const stripOf = K.later('ZeltoProperty', 'stripOf');
const issues = K.later('ZeltoProperty', 'issues');

function bare(host) { return window.K.siteKey(host); }
function sites() { return window.ZeltoSites; }
function info(key) { return K.info(key); }

const TREND_READINGS = 6;
const CHART_MONTHS = 16;
const TOP_URLS = 3;
const COMPETITORS_SHOWN = 5;
const PLAN_SHOWN = 3;

// Field, label, shown as, good up to, needs improvement up to.
const CWV_METRICS = [
  ['largest_contentful_paint', 'LCP', (v) => `${(v / 1000).toFixed(1)} s`, 2500, 4000, 'cwvLcp'],
  ['interaction_to_next_paint', 'INP', (v) => `${Math.round(v)} ms`, 200, 500, 'cwvInp'],
  ['cumulative_layout_shift', 'CLS', (v) => Number(v).toFixed(2), 0.1, 0.25, 'cwvCls'],
];
const RATINGS = {
  good: 'Good',
  ni: 'Needs Improvement',
  poor: 'Poor'
};
// ---- Core Web Vitals --------------------------------------------------------------

function rate(field, value) {
  const m = CWV_METRICS.find((x) => x[0] === field);
  if (!m || value === null || value === undefined || !isFinite(Number(value))) return null;
  const v = Number(value);
  return v <= m[3] ? 'good' : v <= m[4] ? 'ni' : 'poor';
}

function showValue(field, value) {
  const m = CWV_METRICS.find((x) => x[0] === field);
  if (!m || value === null || value === undefined || !isFinite(Number(value))) return 'No Data';
  return m[2](Number(value));
}

function hasData(r) {
  return CWV_METRICS.some(
      ([f]) => r.metrics && isFinite(Number(r.metrics[f])) && r.metrics[f] !== null);
}

// Readings from snapshots (the origin's phone row) and crawls, by time.
function cwvReadings(answer) {
  const a = answer || {};
  const out = [];
  for (const s of a.snapshots || []) {
    const row = (s.rows || []).find((r) => r.kind === 'origin' && r.form === 'PHONE');
    out.push({at: Number(s.at), metrics: (row && row.metrics) || {}, snapshot: true});
  }
  for (const c of a.crawls || [])
    out.push({at: Number(c.at), metrics: c.metrics || {}, snapshot: false});
  return out.sort((x, y) => x.at - y.at);
}

// The reading shown: the newest with any metric, else the newest.
function shownReading(readings) {
  for (let i = readings.length - 1; i >= 0; i--)
    if (hasData(readings[i])) return readings[i];
  return readings.length ? readings[readings.length - 1] : null;
}

// ---- Cards --------------------------------------------------------------------------------

function card(id, title, opts, ...content) {
  const o = opts || {};
  return K.el(
      'section', {class: ['cbox', 'pcard', o.wide ? 'ppwide' : ''], 'data-card': id},
      K.el(
          'div', {class: 'pcard-h'}, K.el('h3', {}, o.logo ? sites().favicon(o.logo) : null, title),
          o.info ? info(o.info) : null,
          o.link ? K.el(
                       'button', {type: 'button', class: 'klink', 'data-go': o.link.go},
                       o.link.label, ' ›') :
                   null),
      K.el('div', {class: 'pcard-b'}, content));
}

function notYetCard(id, title, answer, opts) {
  return card(id, title, opts, K.notYetState(answer.notYet));
}

function failedLine(answer) { return K.el('p', {class: 'knone'}, `Not read: ${answer.failed}`); }

function crawlsCard(host, m, latest) {
  const list = crawlsOf(host);
  const o = {
    id: 'pp-crawls',
    rows: list,
    cols: crawlCols(latest, [], [], list),
    sort: {k: 'date', dir: -1},
    attrs: (c) => ({
      'data-run': c.run,
      class: c.run === m.run ? 'kcur' : null,
      tabindex: '0',
    }),
    bar: pickBar(list),
    count: ['crawl', 'crawls'],
  };
  return card(
      'pc-crawls', 'Crawls',
      {info: 'hiCrawls', link: {go: 'history', label: 'Historical Data'}, wide: true}, K.table(o));
}

function monthsCount(answer) {
  return answer && answer.value && Array.isArray(answer.value.months) ? answer.value.months.length :
                                                                        null;
}

// A row of the Historical Data card: its label and tip, and its value as
// the button that opens the history view at that part.
function histRow(label, tip, part, value, id) {
  return K.el(
      'div', {class: 'pphist', 'data-part': part, id: id || null},
      K.el('span', {}, label, info(tip)),
      K.el(
          'button', {
            type: 'button',
            class: 'klink',
            'aria-label': `${label}: open in Historical Data`,
            on: {click: () => openHistory(part)},
          },
          K.el('b', {}, value)));
}

function openHistory(part) {
  const H = window.ZeltoHistory;
  if (H && typeof H.open === 'function')
    H.open(part);
  else if (window.ZeltoShell)
    window.ZeltoShell.go('history');
}

function answerValue(answer, count) {
  if (answer.notYet) return 'Not Available Yet';
  if (answer.failed) return 'Not Read';
  return K.n(count === null ? 0 : count);
}

function historyCard(host, pc) {
  const cwvCount = pc.cwv.value ? (pc.cwv.value.snapshots || []).length : null;
  const H = window.ZeltoHistory;
  const histYet = !(H && typeof H.changes === 'function');
  return card(
      'pc-hist', 'Historical Data',
      {info: 'historical', link: {go: 'history', label: 'Historical Data'}},
      K.el(
          'div', {class: 'pphists'},
          histRow('Stored Crawls', 'hiCrawls', 'hc-crawls', K.n(crawlsOf(host).length)),
          histRow(
              'Google Search Console Months Archived', 'hiGsc', 'hc-gsc',
              answerValue(pc.gsc, monthsCount(pc.gsc))),
          histRow(
              'Google Analytics Months Archived', 'hiGa4', 'hc-ga4',
              answerValue(pc.ga4, monthsCount(pc.ga4))),
          histRow('Core Web Vitals Snapshots', 'hiCwv', 'hc-cwv', answerValue(pc.cwv, cwvCount)),
          histRow(
              'robots.txt Versions', 'hiRobots', 'hc-rob',
              histYet ? 'Not Available Yet' : 'Reading…', 'pp-rob'),
          histRow(
              'Changes Across Crawls', 'hiChanges', 'hc-chg',
              histYet ? 'Not Available Yet' : 'Reading…', 'pp-chg')));
}

function gscCard(host, pc) {
  const opts = {info: 'gsc', link: {go: 'searchconsole', label: 'Open'}};
  if (pc.gsc.notYet) return notYetCard('pc-gsc', 'Google Search Console', pc.gsc, opts);
  if (pc.conn.notYet) return notYetCard('pc-gsc', 'Google Search Console', pc.conn, opts);
  const conn = pc.conn.value || {};
  const siteConn = K.siteEntry(conn.sites, host) || {};
  const signedIn = !!(conn.google && conn.google.connected);
  const parts = [];
  if (!siteConn.gsc && !signedIn) {
    parts.push(K.tag('Not Connected', 'off'));
    parts.push(K.el(
        'p', {},
        'Clicks, impressions and queries per URL, read-only. Connected, every crawl shows clicks beside its flags and Zelto archives each month past Google’s 16.'));
    parts.push(btn('Connect…', {id: 'pp-conn', on: {click: () => connect(host)}}));
    return card('pc-gsc', 'Google Search Console', opts, parts);
  }
  if (!siteConn.gsc) {
    parts.push(K.tag('Partial', 'warn'));
    parts.push(K.el(
        'p', {},
        `Signed in to Google. Choose the Google Search Console property of ${
            K.siteAddress(host)}.`));
    parts.push(btn('Choose Property…', {on: {click: () => connect(host)}}));
    return card('pc-gsc', 'Google Search Console', opts, parts);
  }
  parts.push(K.tag('Connected', 'live'));
  const pages = ((App.data && App.data.pages) || []).filter((p) => Number(p.clicks) > 0);
  const months = pc.gsc.value && Array.isArray(pc.gsc.value.months) ? pc.gsc.value.months : [];
  if (pages.length) {
    const clicks = pages.reduce((n, p) => n + Number(p.clicks || 0), 0);
    const impr = (App.data.pages || []).reduce((n, p) => n + Number(p.impressions || 0), 0);
    const flagged =
        pages.filter((p) => Number(p.flags) > 0).reduce((n, p) => n + Number(p.clicks || 0), 0);
    parts.push(stripOf([
      {v: clicks, l: 'Clicks', info: 'prGscClicks'},
      {v: impr, l: 'Impressions', info: 'prGscImpr'},
      {
        v: flagged,
        l: 'Clicks on Flagged URLs',
        tone: flagged ? 'warn' : '',
        info: 'prGscFlagged',
        go: flagged ? 'issues' : null
      },
    ]));
    parts.push(K.el('p', {class: 'knone'}, gscFromSay(gscDaysOf(App.data.gsc), pages.length)));
    const top = pages.slice().sort((a, b) => b.clicks - a.clicks).slice(0, TOP_URLS);
    parts.push(K.el(
        'div', {class: 'pptop'},
        K.el(
            'div', {class: 'pptop-h'}, K.el('b', {}, 'Top URLs by Clicks'),
            K.el('b', {}, 'Clicks')),
        top.map(
            (p) => K.el(
                'div', {class: 'pptop-r'}, K.el('span', {}, p.url),
                K.el('span', {}, K.n(p.clicks))))));
  } else if (months.length) {
    const done = months.filter((x) => x.complete !== false);
    const mo = done.length ? done[done.length - 1] : months[months.length - 1];
    parts.push(stripOf([
      {v: Number(mo.clicks) || 0, l: 'Clicks', info: 'gscMonClicks'},
      {v: Number(mo.impressions) || 0, l: 'Impressions', info: 'gscMonImpr'},
      {v: Number(mo.pages) || 0, l: 'URLs', info: 'gscMonUrls'},
    ]));
    parts.push(K.el(
        'p', {},
        `Archived month ${
            mo.month}. This crawl holds no Google Search Console data: Re-Crawl pulls it.`));
  } else {
    parts.push(K.el(
        'p', {},
        'No data in this crawl yet. Re-Crawl pulls it; Archive Now keeps every month from 16 months back.'));
  }
  if (months.length) parts.push(K.el('p', {}, archivedSay(months.length)));
  const chart = monthChart(months);
  if (chart) parts.push(chart);
  parts.push(
      btn('Archive Now', {id: 'pp-gsc', on: {click: (ev) => archive(ev.currentTarget, host)}}));
  return card('pc-gsc', 'Google Search Console', opts, parts);
}

// How many days of Search Console data the crawl read: its own count, else
// the days of its period; null when it does not say.
function gscDaysOf(g) {
  if (!g) return null;
  if (Number(g.days) > 0) return Number(g.days);
  const pair = Array.isArray(g.period) ? g.period : [g.from, g.to];
  const [from, to] = pair.map((d) => Date.parse(`${d}T00:00:00Z`));
  return isFinite(from) && isFinite(to) && to >= from ? Math.round((to - from) / 86400000) + 1 :
                                                        null;
}

// Where the card's clicks come from: this crawl, its days, its URLs.
function gscFromSay(days, count) {
  if (!days)
    return count === 1 ? `From this crawl, on ${K.n(count)} URL.` :
                         `From this crawl, on ${K.n(count)} URLs.`;
  return count === 1 ? `From this crawl, last ${K.n(days)} days, on ${K.n(count)} URL.` :
                       `From this crawl, last ${K.n(days)} days, on ${K.n(count)} URLs.`;
}

function archivedSay(n) {
  return n === 1 ? `${K.n(n)} month archived.` : `${K.n(n)} months archived.`;
}

// The bars of the last 16 archived months, or null with 2 or fewer months
// that have clicks.
function monthBars(months) {
  const last = (months || []).slice(-CHART_MONTHS);
  if (last.filter((m) => Number(m.clicks) > 0).length <= 2) return null;
  const top = Math.max(...last.map((m) => Number(m.clicks) || 0));
  return last.map((m) => ({
                    month: m.month,
                    height: Math.max(3, Math.round(((Number(m.clicks) || 0) / top) * 100)),
                    partial: m.complete === false,
                    tip: `${m.month}: ${K.n(m.clicks)} clicks, ${K.n(m.impressions)} impressions${
                        m.complete === false ? ' (month not complete)' : ''}`,
                  }));
}

function monthChart(months) {
  const bars = monthBars(months);
  if (!bars) return null;
  return K.el(
      'figure', {class: 'ppchart'},
      K.el('figcaption', {}, 'Clicks per Month', info('gscMonClicks')),
      K.el('div', {class: 'ppbars'}, bars.map((b) => K.el('span', {
        class: ['ppbar', b.partial ? 'part' : ''],
        title: b.tip,
        style: `height:${b.height}%`,
      }))),
      K.el(
          'div', {class: 'ppbars-x'}, K.el('span', {}, bars[0].month),
          K.el('span', {}, bars[bars.length - 1].month)));
}

function connect(host) {
  const C = window.ZeltoConnections;
  if (C && typeof C.open === 'function')
    C.open({
      label: 'Property',
      host,
      back: () => {
        forget();
        draw();
      }
    });
  else
    notYetToast('The connections panel');
}

async function archive(button, host) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Archiving Google Search Console…';
  try {
    await window.engine.store('gscarchive', 'pull', host);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(n ? `Not available yet: ${notYetLine(n)}` : K.lastLine(e), ERROR_TOAST_MS);
    button.disabled = false;
    button.textContent = label;
    return;
  }
  K.toast('Google Search Console Archived');
  forget();
  draw();
}

function cwvCard(host, pc) {
  const opts = {info: 'crux', link: {go: 'performance', label: 'Performance'}};
  if (pc.cwv.notYet) return notYetCard('pc-cwv', 'Core Web Vitals', pc.cwv, opts);
  const answer = pc.cwv.value || {};
  const readings = cwvReadings(answer);
  const shown = shownReading(readings);
  const parts = [];
  if (shown) {
    parts.push(K.el('div', {class: 'pptiles'}, CWV_METRICS.map(([f, label, , , , tip]) => {
      const v = shown.metrics[f];
      const r = rate(f, v);
      return K.el(
          'div', {class: ['pptile', r]}, K.el('b', {}, showValue(f, v)),
          K.el('span', {}, label, info(tip)), K.el('small', {}, r ? RATINGS[r] : ''));
    })));
    if (!hasData(shown))
      parts.push(K.el(
          'p', {},
          'Google publishes field data only for sites with enough Chrome users; too few visited in those 28 days.'));
    parts.push(K.el(
        'p', {},
        `Mobile, 28 days of Chrome field data ending ${K.day(shown.at)}, from ${
            shown.snapshot ? 'a Core Web Vitals snapshot' : 'the crawl\'s Lighthouse step'}.`));
    const after = readings.filter((r) => r.at > shown.at && !hasData(r));
    if (after.length)
      parts.push(K.el(
          'p', {},
          `No field data since ${
              K.day(after[0].at)}: Google publishes it only for sites with enough Chrome users.`));
    const grid = trendGrid(readings.slice(-TREND_READINGS));
    if (grid) parts.push(grid);
  } else if (answer.key) {
    parts.push(K.tag('Connected', 'live'));
    parts.push(K.el(
        'p', {},
        'No snapshot yet. A check reads the Chrome UX Report for the origin, the most linked URLs of each page group and the 10 most linked URLs, without a crawl.'));
  } else {
    parts.push(K.tag('Not Connected', 'off'));
    parts.push(K.el(
        'p', {},
        'Field data from real Chrome users. Add a Chrome UX Report key to check this property, now or on a schedule, without a crawl.'));
  }
  if (answer.key)
    parts.push(
        btn('Run Snapshot', {id: 'pp-cwv', on: {click: (ev) => snapshot(ev.currentTarget, host)}}));
  else
    parts.push(btn('Connect…', {id: 'pp-conn2', on: {click: () => connect(host)}}));
  return card('pc-cwv', 'Core Web Vitals', opts, parts);
}

// Column heads of the trend grid: the day, and the time when two readings
// share a day.
function trendHeads(readings) {
  const days = readings.map((r) => K.day(r.at));
  return readings.map(
      (r, i) =>
          (days.filter((d) => d === days[i]).length > 1 ? `${days[i]} ${K.time(r.at)}` : days[i]));
}

// The trend grid's caption: snapshots when every reading is one.
function trendCaption(n, snapshots) {
  if (snapshots)
    return n === 1 ? `Last ${K.n(n)} snapshot, mobile` : `Last ${K.n(n)} snapshots, mobile`;
  return n === 1 ? `Last ${K.n(n)} reading, mobile` : `Last ${K.n(n)} readings, mobile`;
}

function trendGrid(readings) {
  if (readings.length < 2) return null;
  const all = readings.every((r) => r.snapshot);
  const heads = trendHeads(readings);
  return K.el(
      'table', {class: 'pptrend'}, K.el('caption', {}, trendCaption(readings.length, all)),
      K.el(
          'thead', {},
          K.el(
              'tr', {}, K.el('th', {scope: 'col'}, 'Metric'),
              heads.map((h) => K.el('th', {scope: 'col'}, h)))),
      K.el(
          'tbody', {},
          CWV_METRICS.map(
              ([f, label]) =>
                  K.el('tr', {}, K.el('th', {scope: 'row'}, label), readings.map((r, i) => {
                    const v = r.metrics[f];
                    const cls = rate(f, v) || 'none';
                    return K.el('td', {}, K.el('span', {
                      class: ['ppdotc', cls],
                      role: 'img',
                      'aria-label':
                          `${label}, ${heads[i]}: ${cls === 'none' ? 'no data' : showValue(f, v)}`,
                      title:
                          `${label}, ${heads[i]}: ${cls === 'none' ? 'no data' : showValue(f, v)}`,
                    }));
                  })))));
}

async function snapshot(button, host) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Reading the Chrome UX Report…';
  try {
    await window.engine.store('cwv', 'check', host);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(n ? `Not available yet: ${notYetLine(n)}` : K.lastLine(e), ERROR_TOAST_MS);
    button.disabled = false;
    button.textContent = label;
    return;
  }
  K.toast('Core Web Vitals Snapshot Saved');
  forget();
  draw();
}

function topicCard(id, title, view, line, tip) {
  const Sh = window.ZeltoShell;
  const m = meta();
  const why = K.notRun(m);
  let items;
  if (why) {
    items = [
      {v: 'Not Run', l: 'Must Fix Checks', title: why},
      {v: 'Not Run', l: 'Review Checks', title: why},
    ];
  } else {
    const stats = Sh && typeof Sh.topicStats === 'function' ? Sh.topicStats()[view] || {} : {};
    items = [
      {v: stats.fix || 0, l: 'Must Fix Checks', tone: stats.fix ? 'bad' : 'ok', go: view},
      {v: stats.rev || 0, l: 'Review Checks', tone: stats.rev ? 'warn' : 'ok', go: view},
      {v: stats.all || 0, l: 'All Checks', info: 'prCatChecks', go: view},
    ];
  }
  return card(
      id, title, {info: tip, link: {go: view, label: title}}, stripOf(items), K.el('p', {}, line));
}

function planCard(pc) {
  const opts = {info: 'actionplan', link: {go: 'plan', label: 'Action Plan'}};
  if (pc.plan.notYet) return notYetCard('pc-plan', 'Action Plan', pc.plan, opts);
  if (pc.plan.failed) return card('pc-plan', 'Action Plan', opts, failedLine(pc.plan));
  const items = (pc.plan.value && pc.plan.value.items) || [];
  if (!items.length)
    return card(
        'pc-plan', 'Action Plan', opts,
        K.el('p', {}, 'No action plan yet. Prioritized from the crawl, edited by you.'),
        K.el('button', {type: 'button', class: 'btn', 'data-go': 'plan'}, 'Open Action Plan'));
  const todo = items.filter((i) => !i.done);
  const done = items.length - todo.length;
  return card(
      'pc-plan', 'Action Plan', opts, stripOf([
        {v: items.length, l: items.length === 1 ? 'Item' : 'Items', info: 'prPlanItems'},
        {v: todo.length, l: 'To Do', tone: todo.length ? 'warn' : 'ok', info: 'prPlanTodo'},
        {v: done, l: 'Done', tone: done ? 'ok' : '', info: 'prPlanDone'},
      ]),
      K.el(
          'ol', {class: 'ppplan'},
          todo.slice(0, PLAN_SHOWN).map((i) => K.el('li', {}, i.title || 'Untitled'))));
}

function competitorsCard(host) {
  const opts = {info: 'competitors', link: {go: 'competitors', label: 'Competitors'}};
  const list = sites().competitorsOf(host);
  if (!list.length)
    return card(
        'pc-comp', 'Competitors', opts,
        K.el(
            'p', {},
            `No competitors listed yet. Each one is crawled once and compared with ${
                K.siteAddress(host)} side by side.`),
        K.el(
            'button', {type: 'button', class: 'btn', 'data-go': 'competitors'},
            'Add Competitors…'));
  const rows = list.slice(0, COMPETITORS_SHOWN).map((h) => {
    const latest = crawlsOf(h)[0];
    return K.el(
        'li', {}, sites().favicon(h), ' ', h, ' ',
        latest ? K.tag(`Crawled ${K.day(latest.started_at)}`, 'live') :
                 K.tag('Not Crawled', 'off'));
  });
  return card(
      'pc-comp', 'Competitors', opts, K.el('ul', {class: 'ppcomps'}, rows),
      list.length > COMPETITORS_SHOWN ?
          K.el('p', {}, `and ${K.n(list.length - COMPETITORS_SHOWN)} more`) :
          null);
}

function analysisCard(pc) {
  const opts = {info: 'analysis', link: {go: 'analysis', label: 'Analysis'}};
  if (pc.an.notYet) return notYetCard('pc-an', 'Analysis', pc.an, opts);
  if (pc.an.failed) return card('pc-an', 'Analysis', opts, failedLine(pc.an));
  const list = (pc.an.value && pc.an.value.analyses) || [];
  if (!list.length)
    return card(
        'pc-an', 'Analysis', opts,
        K.el('p', {}, 'No analysis yet. A written review of this property, beyond the crawl data.'),
        K.el(
            'button', {type: 'button', class: 'btn', 'data-go': 'analysis'},
            'Request an Analysis…'));
  return card(
      'pc-an', 'Analysis', opts,
      K.el('p', {}, K.el('b', {}, list[0].title || 'Untitled'), ` · ${K.day(list[0].added)}`),
      list.length > 1 ? K.el('p', {}, `and ${K.n(list.length - 1)} earlier`) : null);
}

function schedulesCard(host, pc) {
  const opts = {info: 'schedules', link: {go: 'calendar', label: 'Schedule'}};
  if (pc.sch.notYet) return notYetCard('pc-sch', 'Schedules', pc.sch, opts);
  const list =
      ((pc.sch.value && pc.sch.value.schedules) || []).filter((s) => bare(s.host) === host);
  const Sc = window.ZeltoSchedule;
  const edit = (s) =>
      (Sc && typeof Sc.open === 'function' ? Sc.open(s, host) : notYetToast('The schedule editor'));
  const rows = list.map(
      (s) => K.el(
          'li', {},
          K.el(
              'span', {}, K.scheduleKind ? K.scheduleKind(s.kind || 'crawl') : s.kind || 'crawl',
              ' · ', K.every ? K.every(s) : '',
              s.on !== false && !K.wontRun(s) && s.next ? ` · Next ${K.dt(s.next)}` : ''),
          K.scheduleTag(s, 'Active', 'live'), btn('Edit…', {on: {click: () => edit(s)}})));
  return card(
      'pc-sch', 'Schedules', opts,
      rows.length ?
          K.el('ul', {class: 'ppsch'}, rows) :
          K.el(
              'p', {},
              'No schedules yet. Crawls and Core Web Vitals snapshots can run on a schedule.'),
      btn('New Schedule…', {
        id: 'pp-sch',
        on: {click: () => edit({host, every: 'weekly', day: 0, time: '06:00', notify: true})}
      }));
}

function filesCard(host, pc) {
  if (pc.files.notYet) return notYetCard('pc-files', 'Files', pc.files, {wide: true});
  const F = window.ZeltoFiles;
  if (F && typeof F.card === 'function') return F.card(pc.files.value, host);
  return card(
      'pc-files', 'Files', {wide: true},
      K.notYetState({what: 'The list of a crawl\'s files', capability: 'the files view'}));
}

function routesCard(pc) {
  if (pc.routes.notYet) return notYetCard('pc-routes', 'Export Routes', pc.routes, {wide: true});
  const R = window.ZeltoRoutes;
  if (R && typeof R.card === 'function') return R.card(pc.routes.value);
  return card(
      'pc-routes', 'Export Routes', {wide: true},
      K.notYetState({what: 'Export routes', capability: 'the export module'}));
}

function clientCard() {
  const P = window.ZeltoPack;
  if (P && typeof P.card === 'function') return P.card();
  return card(
      'pc-client', 'For the Client', {wide: true},
      K.notYetState({what: 'The client pack', capability: 'the client pack builder'}));
}

Object.assign(base, {
  rate,
  showValue,
  cwvReadings,
  shownReading,
  card,
  crawlsCard,
  historyCard,
  gscCard,
  monthBars,
  cwvCard,
  trendHeads,
  topicCard,
  planCard,
  competitorsCard,
  analysisCard,
  schedulesCard,
  filesCard,
  routesCard,
  clientCard
});
})();
