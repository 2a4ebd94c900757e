// crawls.js: the kit's words for crawls: their kinds (with colours and
// icons), their states and tones, and resuming one. Adds to `K`.
(function() {
'use strict';

const K = window.K;

// ---- Crawl kinds ---------------------------------------------------------

const KIND_COLORS = {
  full: '#8b5cf6',
  sample: '#14b8a6',
  sections: '#f59e0b',
  list: '#64748b',
  watch: '#ec4899',
  import: '#94a3b8',
  recheck: '#06b6d4',
  cwv: '#0cce6b',
  gsc: '#4285f4',
  ga4: '#f9ab00',
};
K.KIND_COLORS = KIND_COLORS;

// The line icon of each kind of crawl or schedule.
const KIND_PATHS = {
  full: 'M8 1.5 14 5v6l-6 3.5L2 11V5z',
  sample: 'M3 8h2M7 8h2M11 8h2',
  sections: 'M2 4h5l1 1.5h6V13H2z',
  list: 'M5 4h9M5 8h9M5 12h9M2 4h.5M2 8h.5M2 12h.5',
  watch:
      'M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8zM8 6.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3z',
  import: 'M8 2v8M4.5 6.5 8 10l3.5-3.5M2.5 13.5h11',
  recheck: 'M13 8a5 5 0 1 1-1.5-3.5M13 2.5v3h-3',
  cwv: 'M2 12a6 6 0 0 1 12 0M8 12l3-4',
  gsc: 'M7 2.5a4.5 4.5 0 1 0 0 9 4.5 4.5 0 0 0 0-9zM10.5 10.5 14 14',
  ga4: 'M3 13V9M8 13V5M13 13V2',
};

function kindIcon(key) {
  return K.svg(
      'svg', {viewBox: '0 0 16 16', width: 14, height: 14, 'aria-hidden': 'true'}, K.svg('path', {
        d: KIND_PATHS[key],
        fill: 'none',
        stroke: 'currentColor',
        'stroke-width': '1.5',
        'stroke-linecap': 'round',
        'stroke-linejoin': 'round'
      }));
}

K.kindKey = function(kind) {
  return KIND_COLORS[kind] && kind !== 'full' ? kind : 'full';
};

const IMPORT_TOOLS = ['Screaming Frog', 'Sitebulb', 'SiteOne'];
const CRAWL_TYPES = {
  watch: 'Monitoring',
  sample: 'Sample Crawl',
  sections: 'Specific Folders Crawl',
  list: 'URL List',
};

K.crawlType = function(c) {
  if (!c) return 'Full Site Crawl';
  if (c.kind === 'import') {
    const label = String(c.label || '');
    const tool = IMPORT_TOOLS.find((t) => label.startsWith(t));
    return tool ? `${tool} Import` : 'Import';
  }
  return CRAWL_TYPES[c.kind] || 'Full Site Crawl';
};

K.kindMark = function(item, withText) {
  const key = K.kindKey(item && item.kind);
  const isSchedule =
      item && (item.every !== undefined || ['cwv', 'gsc', 'ga4'].includes(item.kind));
  const name = isSchedule ? K.scheduleKind(item.kind) : K.crawlType(item);
  return K.el(
      'span',
      {class: `kkind kk-${key}`, style: `color:${KIND_COLORS[key]}`, title: withText ? null : name},
      kindIcon(key), withText ? [' ', K.el('span', {}, name)] : null);
};
// ---- Crawl states ------------------------------------------------------

K.STAGE_NAME = {
  rendering: 'Rendering',
  'extra requests': 'Extra Requests',
  Lighthouse: 'Lighthouse',
  'data sources': 'Data Sources',
  'log file': 'Server Log',
};
// A crawl's state word when it stopped after fetching every URL, by the
// stage it stopped in: each a whole text, translated as one.
const STOPPED_AFTER = {
  rendering: 'Crawled, Rendering Stopped',
  'extra requests': 'Crawled, Extra Requests Stopped',
  Lighthouse: 'Crawled, Lighthouse Stopped',
  'data sources': 'Crawled, Data Sources Stopped',
  'log file': 'Crawled, Server Log Stopped',
};
// What a crawl stopped after all its fetching says, by the stage it stopped
// in: each sentence whole, so that each language words its stage its own way.
const STOPPED_DURING = {
  rendering: (f) => `Stopped during Rendering in Chrome: all ${K.n(f)} URLs fetched.`,
  'extra requests': (f) => `Stopped during Extra Requests: all ${K.n(f)} URLs fetched.`,
  Lighthouse: (f) => `Stopped during Lighthouse: all ${K.n(f)} URLs fetched.`,
  'data sources': (f) => `Stopped during Data Sources: all ${K.n(f)} URLs fetched.`,
  'log file': (f) => `Stopped during the Server Log: all ${K.n(f)} URLs fetched.`,
};
// What Resume does for a crawl stopped in each stage, whole sentences too:
// alone, and after the line saying the checks ran.
K.RESUME_AT = {
  rendering: 'Resume continues at Rendering, then runs the checks again.',
  'extra requests': 'Resume continues at Extra Requests, then runs the checks again.',
  Lighthouse: 'Resume continues at Lighthouse, then runs the checks again.',
  'data sources': 'Resume continues at Data Sources, then runs the checks again.',
  'log file': 'Resume continues at Server Log, then runs the checks again.',
};
K.CHECKS_RAN_RESUME_AT = {
  rendering:
      'Checks ran on the URLs fetched. Resume continues at Rendering; Re-Crawl starts a new crawl and this one stays in Historical Data.',
  'extra requests':
      'Checks ran on the URLs fetched. Resume continues at Extra Requests; Re-Crawl starts a new crawl and this one stays in Historical Data.',
  Lighthouse:
      'Checks ran on the URLs fetched. Resume continues at Lighthouse; Re-Crawl starts a new crawl and this one stays in Historical Data.',
  'data sources':
      'Checks ran on the URLs fetched. Resume continues at Data Sources; Re-Crawl starts a new crawl and this one stays in Historical Data.',
  'log file':
      'Checks ran on the URLs fetched. Resume continues at Server Log; Re-Crawl starts a new crawl and this one stays in Historical Data.',
};
const STUCK_STEPS = ['rendering', 'extra requests', 'Lighthouse'];

function app() { return window.App || {}; }

K.liveCrawl = function(c) {
  const lives = app().lives;
  if (!c || !c.run || !lives) return null;
  const list = Array.isArray(lives) ? lives : Object.values(lives);
  return list.find((l) => l && l.run === c.run && !l.ended) || null;
};

K.liveState = function(live) {
  const l = live || app().live;
  if (l && l.paused) return 'Paused';
  if (l && l.stopping) return 'Stopping';
  return 'In Progress';
};

// Whether the URL limit the crawl keeps for a resume is reached: its
// queue then stays unfetched, and a resume goes on with the later steps.
K.limitHeld = function(c) {
  const max = Number(c && c.opts && c.opts.max) || 0;
  return max > 0 && Number(c.urls) >= max;
};

// A crawl the user moved on to the XML Sitemaps before it followed every
// link, no URL limit reached: the run list counts the pages that left from
// the links (`moved_on`), which Resume fetches.
K.movedOn = function(c) {
  return !!c && c.state === 'limit' && Number(c.moved_on) > 0 && !K.limitHeld(c);
};

// A crawl's failed reads of outside sources, as its record lists them
// (`sources_failed`: {source, name, said, whole, parts, part_words,
// checks}); none for a crawl without a record or a failure.
K.sourcesFailed = function(meta) {
  return meta && Array.isArray(meta.sources_failed) ? meta.sources_failed : [];
};

// The crawl's failed read of `source` that leaves what `part` gives
// unknown: the read failed whole, or that part of it failed (its own word
// in `part_words`, such as Search Console's "inspection"); null when none.
K.failedRead = function(meta, source, part) {
  const holds = (f) => !!part && Array.isArray(f.part_words) && f.part_words.includes(part);
  return K.sourcesFailed(meta).find((f) => f && f.source === source && (f.whole || holds(f))) ||
      null;
};

// What a URL's Google index data says when the crawl's URL Inspection
// failed and holds nothing for it (All URLs' cells, the inspector).
K.INSPECTION_FAILED =
    'Google\'s URL Inspection failed on this crawl, so Google\'s view of this URL is not known';

// The URLs a crawl fetched, as the run list counts them (`urls`: a URL
// whose request failed or timed out was fetched too), so the end toast, the
// Overview's header and the end banner give one figure; `fallback` where
// the run list does not hold the crawl.
K.urlsFetched = function(c, fallback) {
  const n = c && c.urls !== undefined && c.urls !== null ? Number(c.urls) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

K.afterStage = function(c) {
  if (!c || (Number(c.left) > 0 && !K.limitHeld(c))) return null;
  return Object.prototype.hasOwnProperty.call(K.STAGE_NAME, c.stopped_stage) ? c.stopped_stage :
                                                                               null;
};

// The kinds of crawl that hold part of the site whatever their end, as the
// engine's run list reads them: a sample, a watch crawl, a URL list, some
// folders, an import of another crawler's export.
const PART_KINDS = new Set(['sample', 'sections', 'list', 'watch', 'import']);
K.partByKind = function(c) {
  return !!c && PART_KINDS.has(c.kind);
};

function stoppedAfter(c) { return c.state === 'stopped' && K.afterStage(c); }
// A crawl stopped once it had fetched every URL, before its checks ended
// (its command ended during them): its pages are whole, its checks and
// tickets missing, as the engine's run list reads it.
function stoppedInChecks(c) {
  return c.state === 'stopped' && !K.afterStage(c) && !(Number(c.left) > 0) && Number(c.urls) > 0 &&
      c.kind !== 'import' && c.checks_ran === false;
}

// A crawl that ended its fetching but whose checks did not run to their end
// (aborted during them): the run list marks it, as the engine reads it. An
// import holds no checks of its own, and an entry that does not say is not
// taken for one.
function checksCut(c) {
  return c.state === 'done' && c.kind !== 'import' && c.checks_ran === false;
}

// A crawl listed as blocked because nothing answered at the site's address:
// no site refused it.
function unanswered(c) {
  return c.state === 'blocked' && !!c.access && c.access.code === 'unreachable';
}
K.unanswered = unanswered;

// A crawl of the whole site that ran to its end with its checks but does
// not stand for it (a depth limit left the deeper pages out), as the run
// list reads it.
function limitedWhole(c) {
  return c.state === 'done' && c.kind === 'crawl' && c.whole === false && !!c.partial &&
      c.checks_ran !== false;
}

// A crawl that ran to its end, of the whole site, whose rendering gave
// pages up: Chrome never rendered them, and their checks read the raw HTML.
K.renderGaveUp = function(c) {
  return !!c && c.state === 'done' && !c.partial && !!c.render && Number(c.render.gave_up) > 0;
};

K.crawlState = function(c) {
  const live = K.liveCrawl(c);
  if (live) return K.liveState(live);
  if (c.state === 'empty') return 'No URLs fetched';
  if (c.state === 'damaged') return 'Damaged';
  if (c.saving) return 'Saving';
  if (c.state === 'running') return K.liveState();
  if (c.state === 'interrupted') return 'Interrupted';
  if (unanswered(c)) return 'No Response';
  if (c.state === 'blocked') return 'Blocked';
  if (stoppedAfter(c)) return STOPPED_AFTER[c.stopped_stage];
  if (stoppedInChecks(c)) return 'Crawled, Checks Stopped';
  if (c.state === 'stopped') return 'Stopped';
  if (K.movedOn(c)) return 'Moved On to the XML Sitemaps';
  if (c.state === 'limit') return 'URL limit reached';
  if (checksCut(c)) return 'Checks Not Run';
  if (limitedWhole(c)) return 'Partial';
  if (K.renderGaveUp(c)) return 'Complete, Some Pages Not Rendered';
  return 'Complete';
};

K.crawlTone = function(c) {
  const live = K.liveCrawl(c);
  if (live) return K.liveState(live) === 'In Progress' ? 'live' : 'warn';
  if (c.state === 'blocked' || c.state === 'empty' || c.state === 'damaged') return 'bad';
  if (stoppedAfter(c) || stoppedInChecks(c) || K.renderGaveUp(c)) return 'part';
  if (['interrupted', 'stopped', 'limit'].includes(c.state) || checksCut(c) || limitedWhole(c))
    return 'warn';
  if (c.state === 'running') return K.liveState() === 'In Progress' ? 'live' : 'warn';
  return 'live';
};

function renderStep(c) { return (c.steps && c.steps.render) || c.render || null; }

K.renderLeft = function(c) {
  const r = renderStep(c);
  return r ? Math.max(0, (Number(r.of) || 0) - (Number(r.done) || 0)) : 0;
};

// What Chrome rendered of the pages the rendering step had to render
// (`step`, the run list's render {of, skipped}), saying so when the Stop
// dialog's Skip left the rest. Each a whole text, translated whole.
K.renderedSay = function(done, step) {
  const of = Number(step.of) || 0;
  const left = step.skipped ? Math.max(0, of - done) : 0;
  if (left === 1)
    return `Rendered in Chrome: ${K.n(done)} of ${
        K.n(of)} pages to render · the other page skipped by you`;
  if (left)
    return `Rendered in Chrome: ${K.n(done)} of ${K.n(of)} pages to render · the other ${
        K.n(left)} skipped by you`;
  return `Rendered in Chrome: ${K.n(done)} of ${K.n(of)} pages to render`;
};

// What a crawl's end says, each sentence written whole (the window is
// translated by whole texts): with the URLs left, "{1} / {2} URLs fetched",
// else "{1} URLs fetched".
function fetchedSay(fetched, left, withLeft, without) {
  return left > 0 ? withLeft(fetched, fetched + left) : without(fetched);
}

function stoppedAfterSay(c, fetched) {
  const r = renderStep(c);
  const l = c.lighthouse || (c.steps && c.steps.lighthouse) || null;
  if (c.stopped_stage === 'rendering' && r)
    return `Stopped during Rendering in Chrome: all ${K.n(fetched)} URLs fetched, ${
        K.n(r.done || 0)} of ${K.n(r.of || 0)} pages rendered.`;
  if (c.stopped_stage === 'Lighthouse' && l && Number(l.of) > 0)
    return `Stopped during Lighthouse: all ${K.n(fetched)} URLs fetched, ${K.n(l.done || 0)} of ${
        K.n(l.of)} pages measured.`;
  return STOPPED_DURING[c.stopped_stage](fetched);
}

// The figure the URL limit was set to, 0 without one. The limit counts
// the HTML pages fetched, the images, CSS and scripts they load coming on
// top, so the sentences say it as pages and the fetched count as URLs,
// each a whole sentence the translator finds.
K.limitOf = function(c) {
  return Number(c && c.opts && c.opts.max) || 0;
};

function limitSay(c, fetched, left) {
  const max = K.limitOf(c);
  if (!max) return `URL limit reached at ${K.n(fetched)} URLs.`;
  return fetchedSay(
      fetched, left,
      (n, of) =>
          `URL limit of ${K.count(max, 'HTML page')} reached: ${K.n(n)} / ${K.n(of)} URLs fetched.`,
      (n) => `URL limit of ${K.count(max, 'HTML page')} reached: ${K.n(n)} URLs fetched.`);
}

K.crawlSay = function(c, urls) {
  const fetched = urls !== undefined && urls !== null ? Number(urls) : Number(c.urls) || 0;
  const left = Number(c.left) || 0;
  if (c.state === 'damaged') return String(c.damaged || '');
  if (c.saving) return 'Saving what it fetched: Resume once it is saved.';
  if (unanswered(c)) return 'No URLs fetched.';
  if (c.state === 'blocked')
    return c.blocked_status ? `Blocked: status code ${c.blocked_status}.` : 'Blocked.';
  if (c.state === 'interrupted')
    return fetchedSay(
        fetched, left, (n, of) => `Interrupted: ${K.n(n)} / ${K.n(of)} URLs fetched.`,
        (n) => `Interrupted: ${K.n(n)} URLs fetched.`);
  if (c.state === 'empty') return 'No URLs fetched.';
  if (stoppedAfter(c)) return stoppedAfterSay(c, fetched);
  if (stoppedInChecks(c))
    return `Stopped during the checks: all ${
        K.n(fetched)} URLs fetched, the checks and the tickets did not run.`;
  if (c.state === 'stopped')
    return fetchedSay(
        fetched, left, (n, of) => `Stopped: ${K.n(n)} / ${K.n(of)} URLs fetched.`,
        (n) => `Stopped: ${K.n(n)} URLs fetched.`);
  if (checksCut(c))
    return fetchedSay(
        fetched, left,
        (n, of) => `The checks did not run on this crawl: ${K.n(n)} / ${K.n(of)} URLs fetched.`,
        (n) => `The checks did not run on this crawl: ${K.n(n)} URLs fetched.`);
  if (K.movedOn(c))
    return fetchedSay(
        fetched, left,
        (n, of) => `Moved on to the XML Sitemaps: ${K.n(n)} / ${K.n(of)} URLs fetched.`,
        (n) => `Moved on to the XML Sitemaps: ${K.n(n)} URLs fetched.`);
  if (c.state === 'limit') return limitSay(c, fetched, left);
  return '';
};

const LABEL_TOOLS = /^(Zelto |Screaming Frog |Sitebulb |SiteOne )/;
const LABEL_WORDS = /^(crawl|watch crawl|sample|section crawl|export|import|audit) of /i;

K.crawlDate = function(c) {
  if (c.started_at) return K.dt(c.started_at);
  return String(c.label || '').replace(LABEL_TOOLS, '').replace(LABEL_WORDS, '');
};

K.crawlName = (c) => `Crawl of ${K.crawlDate(c)}`;

K.crawlOption = function(c, withHost) {
  const parts = [];
  if (withHost && c.host) parts.push(c.host);
  parts.push(K.crawlDate(c), K.crawlType(c));
  if (c.urls !== undefined && c.urls !== null) parts.push(`${K.n(c.urls)} URLs`);
  if (c.state !== 'done' || checksCut(c)) parts.push(K.crawlState(c));
  return parts.join(' · ');
};

K.crawlTag = function(c) {
  let title = K.crawlType(c);
  if (c.state === 'blocked' && c.blocked_status) title += ` · status code ${c.blocked_status}`;
  const say = K.crawlSay(c);
  if (say) title += ` · ${say}`;
  return K.el('span', {class: ['ktag', K.crawlTone(c)], title}, K.crawlState(c));
};

K.notRun = function(c) {
  if (!c) return '';
  if (c.state === 'running' || K.liveCrawl(c))
    return `${K.liveState(K.liveCrawl(c))}: the checks run when the crawl ends`;
  // A crawl cut off once its checks had run (killed in its Tickets step)
  // has their flags, as the terminal command and the MCP server count them.
  if (c.state === 'interrupted' && c.checks_ran !== true)
    return 'Not run: the crawl was interrupted';
  if (c.state === 'damaged') return 'Not run: the crawl database cannot be read';
  if (c.state === 'blocked')
    return `Not run: the crawl was blocked${c.blocked_status ? ` (${c.blocked_status})` : ''}`;
  if (c.state === 'empty') return 'Not run: no URLs fetched';
  if (checksCut(c)) return 'Not run: the checks did not run on this crawl';
  if (!c.findings && !c.checks) return 'Not run: no checks in this crawl';
  return '';
};

K.flags = function(c) {
  const why = K.notRun(c);
  return why ? K.dash(why) : K.n(c.findings);
};
// ---- Resuming ------------------------------------------------------------

// The saved crawls Resume Saved Crawls resumes now, and those that wait: a
// site is crawled by one job at a time, so of each site only its newest
// saved crawl goes, and none of a site a live crawl (`lives`, their start
// addresses) crawls now. {now, waiting}, each in the order given.
K.resumableNow = function(saved, lives) {
  const taken = new Set((lives || []).map((url) => K.siteKey(url)));
  const newest =
      [...(saved || [])].sort((a, b) => (Number(b.started_at) || 0) - (Number(a.started_at) || 0));
  const going = new Set();
  for (const c of newest) {
    const key = K.siteKey(c.host);
    if (taken.has(key)) continue;
    taken.add(key);
    going.add(c.run);
  }
  return {
    now: (saved || []).filter((c) => going.has(c.run)),
    waiting: (saved || []).filter((c) => !going.has(c.run)),
  };
};

K.stuckStep = function(c) {
  const stalled = (c && c.stalled) || [];
  for (const step of STUCK_STEPS)
    if (stalled.some((s) => s && s.step === step)) return step;
  return null;
};

// Whether a crawl stands for its site: the engine's run list says so
// (`whole`: a crawl of the whole site that ran to its end, not stopped, cut
// off, ended by its URL limit or empty, its checks run).
// An entry that does not say (`whole` came later) is read by its state.
const CUT_SHORT = ['running', 'interrupted', 'blocked', 'stopped', 'limit', 'empty', 'damaged'];
K.wholeCrawl = (c) => !!c && !K.liveCrawl(c) && !c.stopped &&
    (typeof c.whole === 'boolean' ?
         c.whole :
         c.kind === 'crawl' && !CUT_SHORT.includes(c.state) && c.checks_ran !== false);

// The crawl a crawl is set against wherever the window shows what changed
// (the Overview, Home's change cells, the crawl tables of the property and
// Historical Data): the one the engine compares it with, which its run list
// entry names (`compared_with`: the newest earlier crawl of the site that ran
// to its end, of the whole site or of the crawl's own kind, its rendering
// whole), or null.
// An entry that does not say (a stored list, an older engine's, a live crawl
// not listed yet) falls back on the page's own rule: the newest earlier crawl
// that stands for its site (K.wholeCrawl), which an entry without `whole`
// judges by its state alone, rendering unknown.
function kindOf(c) { return (c && c.kind) || 'crawl'; }
K.comparedCrawl = function(c, crawls) {
  if (!c) return null;
  const list = crawls || [];
  const listed = list.find((x) => x.run === c.run);
  if (listed && listed.compared_with !== undefined)
    return list.find((x) => x.run === listed.compared_with) || null;
  const like = (x) => kindOf(x) === 'crawl' || kindOf(x) === kindOf(c);
  const earlier = list.filter(
      (x) => K.wholeCrawl(x) && like(x) && x.run !== c.run &&
          Number(x.started_at) < Number(c.started_at));
  earlier.sort((a, b) => Number(b.started_at) - Number(a.started_at));
  return earlier[0] || null;
};

// The engine's comparison of a crawl with the crawl it is compared with
// (`issuediff`: the checks newly flagged and resolved, and both flag
// counts, over the checks both crawls judged and the pages both reached),
// asked once per pair and kept, or null when it is not known. Every reader
// of a change (the Overview, Home's cells, Historical Data) reads this one
// figure, never counts of its own. `stamp` tells a pair's answer from the
// one before a recheck (the two crawls' counts, say).
const diffs = new Map();
K.crawlDiff = function(run, base, stamp) {
  const key = `${run}\t${base}\t${stamp || ''}`;
  if (!diffs.has(key)) {
    const engine = window.engine;
    const ask = engine && typeof engine.store === 'function' ?
        Promise.resolve().then(() => engine.store('issuediff', 'get', `${run}\t${base}`)) :
        Promise.resolve(null);
    diffs.set(key, ask.then((d) => (d && d.known === true ? d : null), () => null));
  }
  return diffs.get(key);
};

// A slot that holds draw(diff) once the engine's comparison of the two
// crawls is known, and nothing while it is not (K.crawlDiff).
K.diffSlot = function(run, base, stamp, draw) {
  const slot = K.el('span', {class: 'kdiff'});
  K.crawlDiff(run, base, stamp).then((d) => {
    const node = d ? draw(d) : null;
    if (node) slot.replaceChildren(node, ' ');
  });
  return slot;
};

// How many more checks flag now than before over the checks both crawls
// judged (the new ones less the resolved ones), and how many flagged before.
K.checksChange = (d) => ({
  change: (d.new || []).length - (d.fixed || []).length,
  was: (Number(d.was && d.was.must_fix) || 0) + (Number(d.was && d.was.review) || 0),
});

// What the Overview's New and Resolved Checks are set against, by the kind
// of the crawl K.comparedCrawl gives: a crawl of the whole site, or an
// earlier one of the crawl's own kind.
const COMPARED_WITH = {
  sample: 'vs. the previous sample crawl',
  list: 'vs. the previous list crawl',
  import: 'vs. the previous import',
};
K.comparedSay = (base) => COMPARED_WITH[kindOf(base)] || 'vs. the previous complete crawl';

// The crawl of a site that Home, the property and its screens read (the
// list is newest first): the newest whole one, else the newest that ended.
// An import, or a crawl still running, only when the site has no crawl
// that ended.
K.latestCrawl = function(site) {
  const crawls = (site && site.crawls) || [];
  const ended = (c) => c.kind !== 'import' && c.state !== 'running' && c.state !== 'interrupted' &&
      c.state !== 'damaged' && !K.liveCrawl(c);
  return crawls.find(K.wholeCrawl) || crawls.find(ended) || crawls[0] || null;
};

function notLiveNorImport(c) { return c.kind !== 'import' && !K.liveCrawl(c); }

K.pastLimit = (c) =>
    notLiveNorImport(c) && c.state === 'limit' && Number(c.left) > 0 && !K.movedOn(c);
K.resumeLabel = (c) => (K.pastLimit(c) ? 'Continue Past the Limit…' : 'Resume');

K.resumable = function(c) {
  if (!notLiveNorImport(c)) return false;
  if (K.pastLimit(c) || K.movedOn(c) || c.state === 'interrupted') return true;
  if (c.state === 'stopped' && (Number(c.left) > 0 || K.afterStage(c))) return true;
  return (c.state === 'done' || c.state === 'limit') && !!K.stuckStep(c);
};

K.sampleRest = (c) => c.kind === 'sample' && !K.liveCrawl(c) &&
    (c.state === 'done' || c.state === 'limit') && Number(c.left) > 0 && !K.resumable(c);

K.sampleRestSay = (c) => `Fetches the ${
    K.n(c.left)} URLs this sample left out, then runs the checks again: the crawl becomes a full crawl.`;

K.resumeSay = function(c) {
  const stuck = K.stuckStep(c);
  const pages = K.renderLeft(c);
  if (stuck && c.state !== 'stopped' && c.state !== 'interrupted') {
    if (stuck === 'rendering' && pages > 0)
      return `Resume renders the other ${K.n(pages)} pages in Chrome, then runs the checks again.`;
    return 'Resume runs the stuck step again, then the checks.';
  }
  if (Number(c.left) > 0 && !K.limitHeld(c))
    return `Resume fetches the ${
        K.n(c.left)} URLs left in its queue, then runs the steps after the crawl and the checks.`;
  if (K.afterStage(c) === 'rendering' && pages > 0)
    return `Resume renders the other ${
        K.n(pages)} pages in Chrome, then runs the steps left and the checks.`;
  return 'Resume runs the steps the crawl did not finish, then the checks.';
};
})();
