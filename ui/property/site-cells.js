// site-cells.js: the cells a property list shows for a site's crawls: the
// URLs fetched (and found, when the crawl did not finish), the checks with
// flags against a comparable earlier crawl, and the number of crawls. Each
// opens the crawl in the view it counts (`numGo`). The strip cell of the
// properties whose latest crawl did not finish (`notFinishedCell`). Adds to
// `ZeltoSites`.
(function() {
'use strict';

const K = window.K;

const UNFINISHED = new Set(['stopped', 'interrupted', 'limit']);
// A crawl more than this many times the size of the other is another site.
const SIZE_RATIO = 2;
// Properties named in the not-finished cell's tooltip.
const NOT_FINISHED_TIP_MAX = 8;

function num(v) { return v === undefined || v === null || v === '' ? null : Number(v); }

// Opens a crawl in a view of the window.
async function openIn(run, view) {
  await window.loadCrawl(run);
  if (window.ZeltoShell) window.ZeltoShell.go(view);
}

// A number button: it carries the run and the view ("run|view") and opens
// that crawl in that view.
function numGo(run, view, markup, tooltip) {
  return K.el(
      'button', {
        type: 'button',
        class: 'klink',
        title: tooltip || null,
        'data-pgo': `${run}|${view}`,
        dataset: {run, view},
        on: {
          click: (ev) => {
            ev.stopPropagation();
            openIn(run, view);
          }
        }
      },
      markup);
}

// The strip cell of the properties whose latest crawl did not finish, or
// null when there is none; pressing it calls `act` (the screen's
// not-finished mode).
function notFinishedCell(sites, act) {
  const S = window.ZeltoSites;
  const open = (sites || []).filter(S.notFinished);
  if (!open.length) return null;
  const lines = open.slice(0, NOT_FINISHED_TIP_MAX).map((s) => {
    const c = K.latestCrawl(s) || {};
    return `${K.siteAddress(s.host)}: ${K.crawlState(Object.assign({host: s.host}, c))}`;
  });
  if (open.length > NOT_FINISHED_TIP_MAX)
    lines.push(`and ${K.n(open.length - NOT_FINISHED_TIP_MAX)} more`);
  return {
    v: open.length,
    l: open.length === 1 ? 'Crawl Not Finished' : 'Crawls Not Finished',
    tone: 'warn',
    info: 'stNotFinished',
    title: lines.join('\n'),
    target: 'notfinished',
    act: act || null,
  };
}

function isRunning(c) { return c.state === 'running' || !!K.liveCrawl(c); }

// The URLs cell of a crawl: fetched, and "/ found" when it did not finish.
function urlsHtml(c) {
  const urls = num(c.urls) || 0;
  const left = num(c.left) || 0;
  const unfinished = UNFINISHED.has(c.state) && left > 0;
  const label = unfinished ? `${K.n(urls)} / ${K.n(urls + left)}` : K.n(urls);
  const title = !unfinished ? `Open All URLs of the crawl of ${K.crawlDate(c)}` :
      left === 1 ? `${K.n(urls)} fetched / ${K.n(urls + left)} found: ${
                       K.n(left)} URL left to fetch. Opens All URLs of this crawl.` :
                   `${K.n(urls)} fetched / ${K.n(urls + left)} found: ${
                       K.n(left)} URLs left to fetch. Opens All URLs of this crawl.`;
  if (!urls || isRunning(c)) return K.el('span', {title}, label);
  return numGo(c.run, 'urls', label, title);
}

function checksRan(c) { return !!c && !K.notRun(c); }

// The crawl a site's cells speak of: its latest crawl (K.latestCrawl), the one
// the Latest Crawl field names and the Property page opens, not a newer import.
function latestOf(site) { return K.latestCrawl(site); }

// The crawl the latest is set against (K.comparedCrawl: the newest earlier
// one that ran to its end), when both have HTML pages of a like size.
function comparableOf(site) {
  const latest = latestOf(site);
  if (!latest || num(latest.html200) === null) return null;
  const earlier = K.comparedCrawl(latest, site.crawls);
  if (!earlier || num(earlier.html200) === null) return null;
  const [a, b] = [Number(latest.html200), Number(earlier.html200)];
  if (a > SIZE_RATIO * b || b > SIZE_RATIO * a) return null;
  return earlier;
}

// The change of the checks with flags against the comparable crawl, as
// the engine's comparison counts it (K.crawlDiff): over the checks both
// crawls judged and the pages both reached, so a source connected since, or
// a crawl of part of the site, is no change. Drawn once the comparison is
// known.
function changeMark(site) {
  const latest = latestOf(site);
  const earlier = comparableOf(site);
  if (!earlier || !checksRan(latest) || !checksRan(earlier)) return null;
  const stamp = `${latest.findings}|${earlier.findings}`;
  return K.diffSlot(latest.run, earlier.run, stamp, (diff) => {
    const {change, was} = K.checksChange(diff);
    const date = K.crawlDate(earlier);
    const title = was === 1 ?
        `Over the checks both crawls judged: ${K.n(was)} check with flags in the crawl of ${date}` :
        `Over the checks both crawls judged: ${K.n(was)} checks with flags in the crawl of ${date}`;
    if (!change) return K.el('span', {class: 'kchg', title}, 'Same');
    return K.el(
        'span', {class: ['kchg', change > 0 ? 'bad' : 'ok'], title},
        `${change > 0 ? '▲' : '▼'} ${K.n(Math.abs(change))}`);
  });
}

// The flags cell when the checks did not run, or there is no crawl.
function notRunCell(c) {
  if (!c) return K.el('span', {class: 'knone'}, 'No Crawl Yet');
  const why = K.notRun(c);
  if (!why) return K.n(c.findings);
  if (isRunning(c)) return K.el('span', {class: 'knone', title: why}, 'After the Crawl Ends');
  return K.el('span', {class: 'knone', title: why}, 'Not Run');
}

// The flags cell's tooltip, one sentence per count's form.
function flagsTitle(checks, flags, date) {
  if (checks === 1) {
    return flags === 1 ?
        `${K.n(checks)} check with flags, ${
            K.n(flags)} flag (one per URL and check). Opens All Flags of the crawl of ${date}` :
        `${K.n(checks)} check with flags, ${
            K.n(flags)} flags (one per URL and check). Opens All Flags of the crawl of ${date}`;
  }
  return flags === 1 ?
      `${K.n(checks)} checks with flags, ${
          K.n(flags)} flag (one per URL and check). Opens All Flags of the crawl of ${date}` :
      `${K.n(checks)} checks with flags, ${
          K.n(flags)} flags (one per URL and check). Opens All Flags of the crawl of ${date}`;
}

// The flags cell of a site: its latest crawl's checks with flags.
function flagsHtml(site) {
  const c = latestOf(site);
  if (!checksRan(c)) return notRunCell(c);
  const known = num(c.flagged) !== null;
  const n = known ? Number(c.flagged) : Number(c.findings) || 0;
  const date = K.crawlDate(c);
  const title = known ? flagsTitle(n, Number(c.findings) || 0, date) :
                        `Open All Flags of the crawl of ${date}`;
  const figure = n > 0 ? numGo(c.run, 'issues', K.n(n), title) : K.el('span', {title}, K.n(n));
  const mark = changeMark(site);
  return K.el(
      'span', {class: 'kflags'}, mark, figure,
      known ? K.el(
                  'small', {class: 'knone kflags-u'},
                  // One text per phrase and count, so that each translates.
                  K.el('span', {}, n === 1 ? 'check with flags' : 'checks with flags'), ' · ',
                  K.el('span', {}, K.count(Number(c.findings) || 0, 'flag'))) :
              null);
}

// What a site's cells leave out, in words: the newest crawl that ended after
// the one they count (an import, or a crawl of part of the site), or null.
// Its figures are never mixed in; Historical Data lists it.
function newerSay(site) {
  const crawls = site.crawls || [];
  const latest = latestOf(site);
  const newer = crawls.slice(0, Math.max(0, crawls.indexOf(latest)))
                    .find((c) => !isRunning(c) && Number(c.started_at) > Number(latest.started_at));
  if (!newer) return null;
  const date = K.crawlDate(latest);
  const later = K.crawlDate(newer);
  return newer.kind === 'import' ?
      `Counts the crawl of ${date}, not the newer import of ${later}` :
      `Counts the crawl of ${date}, not the newer partial crawl of ${later}`;
}

// The crawls cell: their number, opening the site's Historical Data.
function crawlsHtml(site) {
  const crawls = site.crawls || [];
  const open = crawls.find((c) => !isRunning(c)) || crawls[0];
  const title =
      `Open Historical Data of ${K.siteAddress(site.host)}: ${K.count(crawls.length, 'crawl')}`;
  if (!open) return K.n(0);
  return numGo(open.run, 'history', K.n(crawls.length), title);
}

Object.assign(
    window.ZeltoSites,
    {urlsHtml, flagsHtml, crawlsHtml, comparableOf, newerSay, numGo, notFinishedCell});
})();
