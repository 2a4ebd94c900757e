// property-table.js: the property table Home's list and the portfolios
// draw with the kit's table (sortable columns, CSV export, pinned owners
// first, competitors under their owner, portfolio groups), the next crawl
// of a property from the schedules answer, and the property's action
// button, and the scheduled crawls running now. Adds `propertyTable`,
// `wireProperties`, `scheduleOf`, `nextCrawl`, `nextHtml`, `statusHtml`,
// `actions`, `pinMark`, `setSchedules`, `runningOf` and `stopScheduled` to
// `ZeltoSites`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const S = window.ZeltoSites;
if (!S) return;

const ACT_WIDTH = 150;
const ACT_WIDTH_EXTRA = 220;
const RUNNING_URLS_TIP = 'The crawl runs in the background: its URLs show here when it ends';
const RUNNING_FLAGS_TIP = 'The checks run when the crawl ends';
const READING_TIP = 'Reading the schedules on this computer';
// How long the last schedules answer with a running list stands for the
// scheduled crawls running now.
const RUNNING_KEEP_MS = 60000;
const STOP_TOAST_MS = 5000;
const STOP_FAIL_MS = 6000;
const STOP_ASK =
    'Stop the scheduled crawl now? It stops safely and keeps what it fetched. Resume continues it; the schedule runs again at its next time.';

function bare(host) { return K.siteKey(host); }
function latestOf(site) { return window.K.latestCrawl(site); }
function metaOf(site) {
  const c = latestOf(site);
  return c ? Object.assign({host: site.host}, c) : null;
}
function call(name, ...args) { return K.callGlobal(name, ...args); }

// ---- Schedules ------------------------------------------------------------------------

function scheduleListOf(answer) {
  return answer && Array.isArray(answer.schedules) ? answer.schedules : [];
}

// The site's crawl schedule that runs first.
function scheduleOf(answer, host) {
  return scheduleListOf(answer)
             .filter((s) => bare(s.host) === bare(host) && (s.kind || 'crawl') === 'crawl')
             .sort((a, b) => (Number(a.next) || 0) - (Number(b.next) || 0))[0] ||
      null;
}

// {text, tip, sort} of a schedule's next crawl: none, disabled, a time
// ahead, or due now. `sort` orders due runs first and leaves out the rest.
function nextCrawl(schedule) {
  if (!schedule) return {text: '', tip: 'No scheduled crawl', sort: ''};
  const every = K.every(schedule);
  if (schedule.on === false) return {text: 'Disabled', tip: every, sort: '', off: true};
  if (K.wontRun(schedule))
    return {text: K.WONT_RUN, tip: K.wontRunTip(schedule), sort: '', stuck: true};
  const next = Number(schedule.next) || 0;
  if (next > Date.now() / 1000) return {text: K.dt(next), tip: every, sort: next};
  return {text: 'Due now', tip: every, sort: 1};
}

function nextHtml(schedule) {
  const n = nextCrawl(schedule);
  if (!schedule) return K.el('span', {class: 'knone', title: n.tip}, 'Not Scheduled');
  if (n.off)
    return K.el('span', {class: 'knone', title: `The schedule is disabled: ${n.tip}`}, 'Disabled');
  if (n.stuck) return K.el('span', {class: 'bad', title: n.tip}, n.text);
  return K.el('span', {title: n.tip}, n.text);
}

// The schedules option: an answer, null while unread, or {notYet} when the
// engine does not keep schedules yet.
function nextCell(o, site) {
  const sch = o.schedules;
  if (sch && sch.notYet)
    return K.el(
        'span', {class: 'knone', title: `${sch.notYet.what} comes with ${sch.notYet.capability}.`},
        'Not Available Yet');
  if (!sch) return K.el('span', {class: 'knone', title: READING_TIP}, 'Reading Schedules');
  return nextHtml(scheduleOf(sch, site.host));
}

function nextSort(o, site) {
  const sch = o.schedules;
  if (!sch || sch.notYet) return '';
  return nextCrawl(scheduleOf(sch, site.host)).sort;
}

// ---- Scheduled crawls running now ----------------------------------------------------

const kept = {
  answer: null,
  at: 0
};

// Remembers the last answer that has a running list, for 60 seconds.
function setSchedules(answer) {
  if (!answer || !Array.isArray(answer.running)) return;
  kept.answer = answer;
  kept.at = Date.now();
}

function keptAnswer() {
  return kept.answer && Date.now() - kept.at <= RUNNING_KEEP_MS ? kept.answer : null;
}

// The scheduled crawl of the site running now: {run, schedule} (schedule
// null when the answer does not hold it), or null. Without a running list
// in `answer`, the one remembered by setSchedules stands.
function runningOf(answer, host) {
  const from = answer && Array.isArray(answer.running) ? answer : keptAnswer();
  const hit = from ? from.running.find((r) => r && bare(r.host) === bare(host)) : null;
  if (!hit) return null;
  return {run: hit.run || '', schedule: scheduleOf(from, host) || scheduleOf(answer, host)};
}

// Home, Portfolios and In Progress read their schedules again.
function forgetSchedules() {
  for (const g of [window.ZeltoHome, window.ZeltoOrg, window.ZeltoProgress])
    if (g && typeof g.forget === 'function') g.forget();
}

// Stops a scheduled crawl after asking; true when the engine took it.
async function stopScheduled(id) {
  if (!(await window.engine.confirm(STOP_ASK, 'Stop'))) return false;
  let ok = true;
  try {
    setSchedules(await window.engine.store('schedule', 'stop', '', {id}));
    K.toast('The scheduled crawl stops safely.', STOP_TOAST_MS);
  } catch (e) {
    ok = false;
    K.toast(K.lastLine(e), STOP_FAIL_MS);
  }
  forgetSchedules();
  call('drawAll');
  return ok;
}

// ---- Cells ----------------------------------------------------------------------------

function statusHtml(site, answer) {
  if (runningOf(answer, site.host)) return K.tag('In Progress (Scheduled)', 'live');
  const m = metaOf(site);
  return m ? K.crawlTag(m) : K.none('No Crawl Yet');
}

function liveOf(site) {
  const lives = Array.isArray(App.lives) ? App.lives : [];
  return lives.find((r) => r && !r.ended && bare(call('liveName', r) || '') === bare(site.host)) ||
      null;
}

function button(label, title, fn, primary) {
  return K.el(
      'button', {
        type: 'button',
        class: ['btn', primary && 'go'],
        title: title || null,
        on: {
          click: (ev) => {
            ev.stopPropagation();
            fn();
          }
        }
      },
      label);
}

// The property's action: its live crawl, the scheduled crawl running now,
// Resume for a crawl that can go on, Crawl the Rest for a sample that left
// URLs out, else Re-Crawl.
function actions(site, answer) {
  const host = bare(site.host);
  const m = metaOf(site);
  const live = liveOf(site);
  if (live) {
    return button('Open the Crawl', '', () => {
      if (typeof window.focusLive === 'function')
        window.focusLive(live, true);
      else
        S.openProperty(site.host);
    });
  }
  if (runningOf(answer, host)) {
    return button(
        'Open',
        `The scheduled crawl of ${K.siteAddress(host)} runs in the background: Stop is in ⋯`,
        () => S.openProperty(site.host));
  }
  if (m && K.resumable(m) && !m.saving) {
    return button(K.resumeLabel(m), '', () => S.resume(m.run), true);
  }
  if (m && K.sampleRest(m) && !m.saving)
    return button('Crawl the Rest', K.sampleRestSay(m), () => call('crawlRest', m.run), true);
  const start = (m && m.start) || K.siteAddress(host);
  if (!m) return button('Crawl…', '', () => call('newCrawl', start), true);
  return button('Re-Crawl…', '', () => call('newCrawl', start));
}

function portfolioCell(site, after) {
  const folder = S.orgOf(site.host);
  if (folder && typeof S.orgCell === 'function') return S.orgCell(folder);
  if (folder) return K.el('span', {class: 'hmorg'}, S.orgPath(folder));
  if (typeof S.assignDialog !== 'function') return K.none('No Portfolio');
  return K.el(
      'button', {
        type: 'button',
        class: 'klink',
        on: {
          click: (ev) => {
            ev.stopPropagation();
            S.assignDialog(site.host, after);
          }
        }
      },
      'No Portfolio');
}

// The star of a pinned property, nothing for the others.
function pinMark(host) {
  if (!S.pinned(host)) return null;
  return K.el('span', {class: 'kpin', title: 'Pinned', 'aria-label': 'Pinned'}, '★');
}

function nameCell(o, r) {
  const host = r.host;
  const folded = !!(o.folded && o.folded(host));
  const fold = r.comps && o.onFold ?
      K.el(
          'button', {
            type: 'button',
            class: 'kfold',
            title: folded ? 'Expand' : 'Collapse',
            'aria-expanded': String(!folded),
            'aria-label': `${folded ? 'Expand' : 'Collapse'} ${K.siteAddress(host)}`,
            on: {
              click: (ev) => {
                ev.stopPropagation();
                o.onFold(host);
              }
            }
          },
          K.chevron(folded ? 'right' : 'down')) :
      null;
  return K.el(
      'span', {
        class: ['kpname', r.owner && 'ksubname'],
        title: r.owner ? `${K.siteAddress(host)}: a competitor of ${K.siteAddress(r.owner)}` : null
      },
      fold, S.favicon(r.site.host), ' ',
      K.el(
          'button', {
            type: 'button',
            class: 'klink',
            'aria-label': `Open the property ${K.siteAddress(host)}`,
            on: {
              click: (ev) => {
                ev.stopPropagation();
                S.openProperty(r.site.host);
              }
            }
          },
          K.siteAddress(host)),
      pinMark(r.site.host));
}

// ---- The table ------------------------------------------------------------------------

function flagsValue(m) {
  if (!m || K.notRun(m)) return '';
  return m.flagged !== undefined && m.flagged !== null ? Number(m.flagged) :
                                                         Number(m.findings) || 0;
}

function flagsCsv(m) {
  if (!m || K.notRun(m)) return '';
  const flags = K.count(Number(m.findings) || 0, 'flag');
  if (m.flagged === undefined || m.flagged === null) return flags;
  return `${K.count(Number(m.flagged), 'check')} / ${flags}`;
}

function columns(o) {
  const run = (r) => runningOf(o.schedules, r.host);
  const meta = (r) => metaOf(r.site);
  const cols = [
    {k: 'name', l: 'Property', info: 'colProperty', v: (r) => r.host, h: (r) => nameCell(o, r)},
    o.org ? {
      k: 'org',
      l: 'Portfolio',
      info: 'colPortfolio',
      v: (r) => {
        const f = S.orgOf(r.site.host);
        return f ? S.orgPath(f) : 'No Portfolio';
      },
      h: (r) => portfolioCell(r.site, o.after),
    } :
            null,
    {
      k: 'recent',
      l: 'Latest Crawl',
      info: 'colLatest',
      v: (r) => Number((latestOf(r.site) || {}).started_at) || '',
      csv: (r) => (meta(r) ? K.crawlDate(meta(r)) : ''),
      h: (r) =>
          (run(r)      ? 'Now' :
               meta(r) ? K.crawlDate(meta(r)) :
                         K.none('No Crawl Yet')),
    },
    {
      k: 'status',
      l: 'Status',
      info: 'colStatus',
      v: (r) =>
          (run(r)      ? 'In Progress (Scheduled)' :
               meta(r) ? K.crawlState(meta(r)) :
                         ''),
      h: (r) => statusHtml(r.site, o.schedules),
    },
    {
      k: 'type',
      l: 'Type',
      info: 'colType',
      v: (r) => {
        const sch = run(r);
        if (sch)
          return sch.schedule ? K.scheduleKind(sch.schedule.kind || 'crawl') : 'Full Site Crawl';
        return meta(r) ? K.crawlType(meta(r)) : '';
      },
    },
    {
      k: 'urls',
      l: 'URLs',
      info: 'colUrls',
      n: true,
      v: (r) => {
        const m = meta(r);
        return run(r) || !m || m.urls === undefined || m.urls === null ? '' : Number(m.urls);
      },
      h: (r) => {
        const m = meta(r);
        if (run(r)) return K.el('span', {class: 'knone', title: RUNNING_URLS_TIP}, 'When It Ends');
        if (!m) return K.none('No Crawl Yet');
        if (m.urls === undefined || m.urls === null) return K.none('Not Known');
        return S.urlsHtml(m);
      },
    },
    {
      k: 'flags',
      l: 'Flags',
      info: 'colFlags',
      n: true,
      v: (r) => (run(r) ? '' : flagsValue(meta(r))),
      csv: (r) => (run(r) ? '' : flagsCsv(meta(r))),
      h: (r) =>
          (run(r) ?
               K.el('span', {class: 'knone', title: RUNNING_FLAGS_TIP}, 'After the Crawl Ends') :
               S.flagsHtml(r.site)),
    },
    {
      k: 'crawls',
      l: 'Crawls',
      info: 'colCrawls',
      n: true,
      v: (r) => (r.site.crawls || []).length,
      h: (r) => S.crawlsHtml(r.site),
    },
    {
      k: 'next',
      l: 'Next Crawl',
      info: 'colNext',
      v: (r) => nextSort(o, r.site),
      csv: (r) => {
        const sch = o.schedules;
        if (!sch || sch.notYet) return '';
        const sched = scheduleOf(sch, r.site.host);
        return sched ? nextCrawl(sched).text : 'Not Scheduled';
      },
      h: (r) => nextCell(o, r.site),
    },
    {
      k: 'act',
      l: '',
      nosort: true,
      nocsv: true,
      cls: 'kactcol',
      w: o.extra ? ACT_WIDTH_EXTRA : ACT_WIDTH,
      h: (r) => K.el(
          'span', {class: 'kpact'}, actions(r.site, o.schedules), o.extra ? o.extra(r.site) : null,
          o.more ? o.more(r.site) : null),
    },
  ].filter(Boolean);
  return o.only ? cols.filter((c) => o.only.includes(c.k)) : cols;
}

// The table of properties. Options: id, rows (site records), schedules
// (answer, null while unread, or {notYet}), org (the portfolio column),
// file (the export's name), under (host → its owner's host), folded (host
// → folded), onFold (host), group ({of(site) → {id, head(n)}, folded(group)}),
// only (column keys), sort, count, bar, extra and more (site → markup in
// the action column), after (called after a dialog changed something).
function propertyTable(options) {
  const o = options || {};
  setSchedules(o.schedules);
  const under = o.under || {};
  const owners = new Set(Object.values(under).map(bare));
  const rows = (o.rows || []).map((site) => {
    const host = bare(site.host);
    return {site, host, owner: under[host] ? bare(under[host]) : '', comps: owners.has(host)};
  });
  const group = o.group ? {
    of: (r) => o.group.of(r.site),
    folded: o.group.folded,
  } :
                          null;
  return K.table({
    id: o.id || 'props',
    cls: 'kprops',
    cols: columns(o),
    rows,
    key: 'host',
    under: 'owner',
    top: (r) => !r.owner && S.pinned(r.site.host),
    hide: (r) => !!(r.owner && o.folded && o.folded(r.owner)),
    group,
    file: o.file || null,
    count: o.count || ['property', 'properties'],
    bar: o.bar || null,
    sort: o.sort || {k: 'recent', dir: -1},
    attrs: (r) => {
      const running = runningOf(o.schedules, r.host);
      return {
        class: ['krowlink', r.owner && 'ksubrow'].filter(Boolean).join(' '),
        'data-prop': r.host,
        'data-host': r.site.host,
        'data-bgsch': running && running.schedule ? running.schedule.id : null,
      };
    },
  });
}

// A click on a property row opens the property; the row's buttons act on
// their own. Wired once per container, so redrawn tables keep it.
function wireProperties(root) {
  if (!root || root.__propsWired) return;
  root.__propsWired = true;
  root.addEventListener('click', (ev) => {
    if (ev.target.closest('button, a, input, select, label')) return;
    const row = ev.target.closest('tr[data-prop]');
    if (row) S.openProperty(row.getAttribute('data-host') || row.getAttribute('data-prop'));
  });
}

Object.assign(S, {
  propertyTable,
  wireProperties,
  scheduleOf,
  nextCrawl,
  nextHtml,
  statusHtml,
  actions,
  pinMark,
  setSchedules,
  runningOf,
  stopScheduled
});
})();
