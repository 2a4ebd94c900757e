// live.js: a running crawl's output lines read into its live record, and
// what the record shows: the status bar, the crawl buttons, the live URL
// table, the crawler log and the banner or toast at the crawl's end.
//
// A line is one event: a tag ("@URL", "@Q" …) and tab-separated fields, a
// "STEP i/n text" line, or the crawler's own words. `onLine` applies one line
// to one record; the readers below turn a record into figures and texts.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const LOG_KEEP = 3000;
const LOG_DROP = 1000;
const TICKS_KEEP = 600;
const TICKS_DROP = 300;
const LIVE_ROWS = 1000;
const SAID_CHARS = 160;
const LIVE_REDRAW_MS = 700;
const QUIET_SLOW_S = 20;
const WAIT_CAP_S = 120;

const SAVE_STEPS = {
  html: 'Writing the HTML of the pages',
  check: 'Checking that every page reads back',
  ledger: 'Writing the crawl summary',
  compact: 'Giving back the disk space the HTML used',
  done: 'Saved',
};
// A step's text and the phase it starts; any other text is its own phase.
const STEP_PHASES = [
  [/^Crawling$/, 'Crawling'],
  [/^Rendering/, 'Rendering'],
  [/^Lighthouse$/, 'Lighthouse'],
  [/^Checks$/, 'Checks'],
  [/^AI review$/i, 'AI Review'],
  [/^Tickets$/, 'Tickets'],
];
// Lighthouse's own lines: the sample's size, then one line a page
// ("  URL FAMILY: ok in 32327 ms"); a family may hold spaces (the start
// address's is "start address"), so it ends at the first ": ".
const LIGHTHOUSE_START = /^Lighthouse on (\d+) pages?$/;
const LIGHTHOUSE_PAGE = /^\s{2}(\S+) (.+?): (.+) in (\d+) ms$/;
// How a page's run ended, by the job's word for it.
const LIGHTHOUSE_ENDS = {
  ok: 'measured',
  'timed out': 'timedOut'
};
const PHASE_NAMES = {
  Sitemaps: 'Reading the XML Sitemaps',
  Rendering: 'Rendering in Chrome',
  Lighthouse: 'Lighthouse',
  'Data Sources': 'Reading the connected services',
  Checks: 'Running checks',
  'AI Review': 'AI Review',
  Tickets: 'Creating tickets',
};

// What Stop offers, by phase, as its dialog lists it (each a whole text).
const STOP_TITLES = {
  Crawling:
      'Stop: choose what happens next (move on to the XML Sitemaps, run the checks, or delete the crawl)',
  Rendering:
      'Stop: choose what happens next (skip the rendering, end it and keep the pages rendered, or delete the crawl)',
  Lighthouse:
      'Stop: choose what happens next (end Lighthouse and keep the pages it measured, or delete the crawl)',
  step:
      'Stop: choose what happens next (end this step and keep what was done, or delete the crawl)',
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function num(v) {
  const n = Number(String(v === undefined ? '' : v).replace(/,/g, ''));
  return Number.isFinite(n) ? n : 0;
}
function numOrNone(v) {
  return v === undefined || v === '' ? null : Number.isFinite(Number(v)) ? Number(v) : null;
}
function shown(record) { return !!record && record === App.live; }

// The site of a record: its start address without scheme, "www." and path.
function liveName(record) { return window.siteKey(record && record.url); }
function hostOf(record) { return liveName(record); }
// Held by crawler-log.js, reached when called.
function showLog(given) { return call('showLog', given); }

// ---- Reading one line ---------------------------------------------------------

// Redraws asked for by the rules: 'status' (status bar and buttons) and
// 'force' (the live views at once, not after the 700 ms wait).
function urlRow(f) {
  const status = /^\d+$/.test(f[0] || '') ? Number(f[0]) : (f[0] || '');
  return {
    url: f[5] || '',
    status,
    content_type: f[1] || '',
    ms: numOrNone(f[2]),
    size: numOrNone(f[3]),
    depth: numOrNone(f[4]),
    title: f[6] || '',
    chg: f[7] || '',
    render_need: f[8] || '',
    sm: f[9] === 'sitemap',  // found only in the XML sitemaps so far
  };
}

const TAGS = {
  '@URL': (r, f, now) => {
    const row = urlRow(f);
    r.rows.push(row);
    r.ticks.push(now);
    if (r.ticks.length > TICKS_KEEP) r.ticks.splice(0, TICKS_DROP);
    if (/^text\/html/.test(row.content_type) && row.depth != null &&
        row.depth > (r.maxDepth || 0)) {
      r.maxDepth = row.depth;
    }
    r.urlAt = now;
    // The crawl counts its URLs after each batch: until the first count
    // comes, the figures count the URL lines themselves.
    if (!r.counted) r.early = true;
    // Between two counts each URL line is one more fetched from the queue;
    // the next count puts both right again.
    r.fetched += 1;
    if (r.counted) r.queued = Math.max(0, (r.queued || 0) - 1);
    if (shown(r)) appendLiveRow(row);
    return 'status';
  },
  '@Q': (r, f) => {
    r.counted = true;
    r.fetched = num(f[0]);
    r.queued = num(f[1]);
    r.found = num(f[2]);
    if (f.length > 3) r.kq = {pd: num(f[3]), pq: num(f[4]), rd: num(f[5]), rq: num(f[6])};
    if (f.length > 7) Object.assign(r.kq, {sd: num(f[7]), sq: num(f[8])});
    return 'status';
  },
  '@EXT': (r, f) => {
    r.ext = {done: num(f[0]), total: num(f[1])};
    return 'status';
  },
  '@STOPPED': (r, f) => {
    r.stopping = true;
    r.stoppedAt = f[0] || '';
    return 'status';
  },
  '@SKIPPED': (r, f) => {
    r.lastSaid = `Skipped: ${f[0] || ''}`;
    // The Stop dialog's Skip: the step's stage says it was skipped.
    if (/^by the user$/.test(f[1] || '')) r.skippedSteps = [...(r.skippedSteps || []), f[0]];
    return 'status';
  },
  '@STALL': (r, f) => {
    r.stall = {step: f[0], m: num(f[1]), last: f[2] || ''};
    K.toast(
        `Zelto ended a stuck step on ${liveName(r)}. Nothing moved for ${
            num(f[1])} minutes; what it did is kept and the crawl goes on.`,
        15000, null, 'bad');
    return 'force';
  },
  '@FILES': (r, f) => {
    r.files = num(f[0]);
    r.lastSaid = `Every page found is fetched. Now the ${
        K.n(r.files)} resources they use (images, CSS, JavaScript, PDFs). Stop can skip them.`;
    return 'status';
  },
  '@CHK': (r, f, now, rest) => {
    try {
      r.chk = Object.assign(r.chk || {}, JSON.parse(rest));
    } catch (e) {
      return null;
    }
    return 'status';
  },
  '@SAVE': (r, f) => {
    r.save = {step: f[0], done: num(f[1]), of: num(f[2])};
    r.lastSaid = SAVE_STEPS[f[0]] || '';
    call('redrawQuitting');
    return 'status';
  },
  '@KEPT': (r, f) => {
    r.kept = num(f[0]);
    r.fetched = Math.max(r.fetched, r.kept);
    return 'status';
  },
  '@PHASE': (r, f, now) => {
    // The crawl reads its XML Sitemaps and fetches the pages they list:
    // there is no moving on to them any more.
    if (f[0] === 'Sitemaps') {
      r.lastSaid = f[1] || r.lastSaid;
      r.sitemapsRead = true;
      return 'status';
    }
    r.phase = f[0] || r.phase;
    r.phaseAt = now;
    if (f[1]) r.lastSaid = f[1];
    return 'force';
  },
  '@STEPS': (r, f) => {
    r.plan = f.map(stepPhase);
    return 'force';
  },
  '@NOCMP': (r, f) => {
    r.cmp = '';
    r.nocmp = f[0] || 'other';
    return 'status';
  },
  '@DIFF': (r, f, now) => {
    r.diffs.push({url: f[0], rule: f[1], before: f[2], after: f[3], at: now});
    return 'status';
  },
  '@CHG': (r, f) => {
    r.changed = num(f[0]);
    r.added = num(f[1]);
    return 'status';
  },
  '@RATE': (r, f, now) => {
    r.rps = num(f[0]);
    r.rateWhy = f[1] || '';
    r.rates.push({rps: r.rps, why: r.rateWhy, at: now});
    return 'status';
  },
  '@NOTE': (r, f) => {
    const text = noteWords(f[1] || '');
    if (!r.notes.some((n) => n.text === text)) r.notes.push({kind: f[0], text});
    return 'force';
  },
  '@OFFLINE': (r, f, now) => {
    const s = num(f[0]);
    r.offline = s >= 0 ? {since: now - s * 1000} : null;
    return 'force';
  },
  '@WAIT': (r, f, now) => {
    r.wait = {
      status: num(f[0]),
      secs: Math.min(num(f[1]), WAIT_CAP_S),
      n: num(f[2]),
      of: num(f[3]),
      at: now
    };
    return 'status';
  },
};
// Tags handed to the views that read them (kept in the log when none does).
const HANDED_ON = new Set(['@ACCT', '@STAGE', '@GROW', '@CTL', '@DISK', '@OPTS']);

// The phase a step's own text names ("STEP 2/4 Lighthouse"), or null.
function stepPhase(text) {
  const t = String(text || '').trim();
  if (!t) return null;
  const known = STEP_PHASES.find(([re]) => re.test(t));
  return known ? known[1] : t;
}

function stepLine(r, line, now) {
  const m = /^STEP (\d+)\/(\d+)\s?(.*)$/.exec(line);
  if (!m) return null;
  const i = Number(m[1]);
  const n = Number(m[2]);
  r.steps = n;
  if (i !== 1) {
    r.phase = stepPhase(m[3]) ||
        (i === n                ? 'Tickets' :
             n === 4 && i === 2 ? 'Rendering' :
                                  'Checks');
    r.step = i;
    r.phaseAt = now;
    r.lastSaid = '';
  }
  return 'force';
}

// Lighthouse's progress: the pages done of the sample (the bar), counted
// apart as measured, timed out and failed (a page that timed out or failed
// is done, not measured), each page given with how it ended, and the last
// page said by its address (the job's line names the page's group too).
function lighthouseLine(r, text) {
  const start = LIGHTHOUSE_START.exec(text.trim());
  if (start) {
    r.lh = {done: 0, measured: 0, timedOut: 0, failed: 0, of: Number(start[1]), pages: []};
    return;
  }
  const m = LIGHTHOUSE_PAGE.exec(text);
  if (!m) return;
  r.lh = r.lh || {done: 0, measured: 0, timedOut: 0, failed: 0, of: 0, pages: []};
  const [, page, , said, ms] = m;
  const end = LIGHTHOUSE_ENDS[said] || 'failed';
  const secs = Math.round(Number(ms) / 100) / 10;
  r.lh.done += 1;
  r.lh[end] = (r.lh[end] || 0) + 1;
  (r.lh.pages = r.lh.pages || []).push({page, end, said, secs});
  r.lh.last = page;
  const line =
      end === 'measured' ? `${page}: measured in ${secs} s` : `${page}: ${said} after ${secs} s`;
  r.lastSaid = line.slice(0, SAID_CHARS);
}

function keepLog(list, line) {
  list.push(line);
  if (list.length > LOG_KEEP) list.splice(0, LOG_DROP);
}

// Applies one output line to a live record (the shown crawl when none).
function onLine(line, given) {
  const r = given === undefined ? App.live : given;
  const text = String(line === undefined || line === null ? '' : line);
  const now = Date.now();
  keepLog(r ? r.log : App.log, text);
  if (r) r.lineAt = now;
  if (r && text.trim() && !text.startsWith('@') && !text.startsWith('STEP ')) {
    r.lastSaid = text.trim().slice(0, SAID_CHARS);
    if (r.phase === 'Lighthouse') lighthouseLine(r, text);
  }
  if (!r || shown(r)) call('logAdd', text);
  if (!r) return;
  if (!shown(r) && text.startsWith('@HUMAN\t')) {
    K.toast(
        `${liveName(r)} shows a human verification. Solve it in the Chrome window, then the ` +
            'crawl continues.',
        15000, {label: 'Open the Crawl', fn: () => call('focusLive', r, true)}, 'bad');
  }
  let redraw = null;
  const runMatch = /^@RUN(?:[ \t]|$)(.*)$/.exec(text);
  const cmpMatch = /^@CMP[ \t](.*)$/.exec(text);
  if (runMatch) {
    r.run = runMatch[1].trim();
    call('confirmStart', r);
    redraw = 'status';
  } else if (cmpMatch) {
    r.cmp = cmpMatch[1].trim();
    r.nocmp = '';
    redraw = 'status';
  } else if (text.startsWith('STEP ')) {
    redraw = stepLine(r, text, now);
  } else if (text.startsWith('@')) {
    const tab = text.indexOf('\t');
    const tag = tab < 0 ? text.trim() : text.slice(0, tab);
    const rest = tab < 0 ? '' : text.slice(tab + 1);
    const rule = TAGS[tag];
    if (rule)
      redraw = rule(r, rest.split('\t'), now, rest);
    else if (tag === '@ACCT' && window.ZeltoAcct)
      window.ZeltoAcct.line(r, text);  // the URL Breakdown box draws itself
    else if (HANDED_ON.has(tag) && window.ZeltoGrow && window.ZeltoGrow.line(r, text))
      redraw = 'status';  // stages, disk, growth and controls: the live screen's growth part
    else if (HANDED_ON.has(tag))
      redraw = null;
  } else if (text.trim()) {
    redraw = 'status';
  }
  if (redraw) {
    drawStatus();
    call('redrawStop', r);
    if (shown(r)) {
      setButtons();
      liveViews(redraw === 'force');
    }
  }
}

// ---- Figures of a record -----------------------------------------------------------

function two(n) { return String(n).padStart(2, '0'); }
function hms(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

function activeMs(r, now) {
  const end = r.paused ? r.pauseStart : now;
  return Math.max(0, end - r.t0 - (r.pausedMs || 0));
}

function percentText(part, whole) {
  if (!whole) return '0%';
  const pct = (part / whole) * 100;
  if (pct > 0 && pct < 1) return '<1%';
  return `${Math.floor(pct)}%`;
}

// The URLs a crawl will have fetched: those fetched and queued, of which a
// URL limit bounds the pages alone (resources are fetched past it), so the
// count never falls below what was fetched.
function urlsOf(r) {
  const all = (r.fetched || 0) + (r.queued || 0);
  if (!(r.max > 0)) return all;
  const q = r.kq || {};
  const pages = (q.pd || 0) + (q.pq || 0), others = (q.rd || 0) + (q.rq || 0);
  const bounded = pages + others > 0 ? Math.min(pages, r.max) + others : Math.min(all, r.max);
  return Math.max(r.fetched || 0, bounded);
}

// The record's progress numbers: active, fetched (the URLs fetched, as
// every line and dialog of the crawl counts them), of, rate, left,
// leftSay, width, line.
function liveNums(r, at) {
  const now = at || Date.now();
  const active = activeMs(r, now);
  const fetched = r.fetched || 0;
  const of = urlsOf(r);
  const crawling = r.phase === 'Crawling';
  const seconds = active / 1000;
  const rate = seconds > 0 ? (Math.max(0, fetched - (r.kept || 0)) / seconds).toFixed(1) : '0.0';
  const chk = r.chk || {};
  let progress = null;
  // The step's progress as one text, its unit in it, so it is translated.
  let progressText = '';
  if (r.phase === 'Checks' && chk.st === 'prep' && Array.isArray(chk.prep) && chk.prep[1] > 0) {
    progress = (chk.prep[0] / chk.prep[1]) * 0.15;
    progressText = `Preparing the checks: ${K.n(chk.prep[0])} of ${K.n(chk.prep[1])} parts ready`;
  } else if (r.phase === 'Checks' && Array.isArray(chk.p) && chk.p[1] > 0) {
    progress = 0.15 + (0.85 * chk.p[0]) / chk.p[1];
    progressText = `${K.n(chk.p[0])} of ${K.n(chk.p[1])} URLs checked`;
  } else if (r.phase === 'Lighthouse' && r.lh && r.lh.of > 0) {
    progress = Math.min(1, r.lh.done / r.lh.of);
    progressText = `${K.n(r.lh.measured || 0)} of ${K.n(r.lh.of)} pages measured`;
  } else if (!crawling) {
    const m = /([\d,]+) of ([\d,]+)( HTML pages)?/.exec(r.lastSaid || '');
    if (m) {
      progress = num(m[1]) / Math.max(1, num(m[2]));
      progressText = m[3] ? `${K.n(num(m[1]))} of ${K.n(num(m[2]))} HTML pages` :
                            `${K.n(num(m[1]))} of ${K.n(num(m[2]))} URLs`;
    }
  }
  // The bar and the line's "step i of n" count the same stages.
  const place = stepPlace(r);
  let width = 50;
  if (crawling)
    width = of ? Math.min(100, (fetched / of) * 100) : 0;
  else if (place)
    width = ((Math.max(1, place[0]) - 1 + (progress || 0)) / place[1]) * 100;
  let left = null;
  let leftSay = '';
  if (crawling) {
    left = Math.max(0, of - fetched);
    leftSay = left === 1 ? 'URL left to fetch' : 'URLs left to fetch';
  } else if (r.phase === 'Checks' && Array.isArray(chk.p) && chk.p[1] > 0 && chk.p[0] < chk.p[1]) {
    left = chk.p[1] - chk.p[0];
    leftSay = left === 1 ? 'URL left to check' : 'URLs left to check';
  }
  // The line's parts, each a text of its own (the page joins them with
  // " · "), so that each is translated.
  let pieces;
  const speed =
      [`${rate} URL/s`, r.asked ? `Limit ${r.asked} URL/s` : '', `Elapsed ${hms(active)}`];
  if (crawling && r.early && !r.counted) {
    // Before the crawl's first count only the URLs fetched are known.
    width = 0;
    left = null;
    leftSay = '';
    pieces = [`${K.count(fetched, 'URL')} fetched`, ...speed];
  } else if (crawling) {
    pieces = [`${K.n(fetched)} / ${K.count(of, 'URL')} (${percentText(fetched, of)})`, ...speed];
  } else {
    pieces = [
      progressText || `${K.count(fetched, 'URL')} fetched`,
      place ? `step ${place[0]} of ${place[1]}` : '', hms(active)
    ];
  }
  pieces = pieces.filter(Boolean);
  const line = pieces.join(' · ');
  return {
    active,
    fetched,
    of,
    rate,
    left,
    leftSay,
    width,
    line,
    pieces,
    pct: percentText(fetched, of)
  };
}

// Where the crawl is in the numbered stage list the live screen shows
// ([number, count]), else in the engine's steps; null when neither is known.
function stepPlace(r) {
  const grow = window.ZeltoGrow;
  const list = grow && typeof grow.stages === 'function' ? grow.stages(r) : [];
  const at = list.findIndex((s) => s.state === 'run');
  if (list.length && at >= 0) return [at + 1, list.length];
  return r.step && r.steps ? [r.step, r.steps] : null;
}

// The current rate from the last URL ticks, or null.
function nowRate(r, at) {
  const now = at || Date.now();
  if (r.paused || r.ticks.length < 2) return null;
  let recent = r.ticks.filter((t) => now - t <= 10000);
  if (recent.length < 2) recent = r.ticks.slice(-2);
  const mean = Math.max(1, (recent[recent.length - 1] - recent[0]) / (recent.length - 1));
  if (now - recent[recent.length - 1] > Math.max(3000, 3 * mean)) return null;
  return 1000 / mean;
}

function rateNumber(v) {
  const t = v.toFixed(1);
  return t.endsWith('.0') ? t.slice(0, -2) : t;
}

function rateSay(r, at) {
  if (r.paused) return 'Paused';
  const rate = nowRate(r, at);
  return rate === null ? 'Waiting for the next URL' : `${rateNumber(rate)} URL/s now`;
}

// The links to other sites are being checked: no URL of the site is due.
function checkingExternal(r) { return !!(r.ext && r.ext.total && r.ext.done < r.ext.total); }

function slowed(r) { return r.rps > 0 && r.asked > 0 && r.rps < r.asked; }

function speedSay(r, at) {
  if (slowed(r)) {
    const code = /(?:returned|answered) (\d{3})/.exec(r.rateWhy || '');
    return `Slowed to ${rateNumber(r.rps)} URL/s (limit ${r.asked} URL/s)` +
        (code ? `: status code ${code[1]}` :
             r.rateWhy ? `: ${r.rateWhy}` :
                         '');
  }
  // Each a whole text, so that each is translated.
  const limit = r.asked || r.rps;
  if (r.paused) return `Paused · Limit ${limit} URL/s`;
  const rate = nowRate(r, at);
  return rate === null ? `Waiting for the next URL · Limit ${limit} URL/s` :
                         `${rateNumber(rate)} URL/s now · Limit ${limit} URL/s`;
}

function ageText(s) {
  if (s < 120) return `${s} s`;
  if (s < 7200) return `${Math.floor(s / 60)} min`;
  return `${Math.floor(s / 3600)} h ${Math.floor(s / 60) % 60} min`;
}

function stoppingText(r) {
  const n = K.count(r.fetched, 'URL');
  if (!r.fetched) return 'Stopping: no URLs fetched, no checks to run.';
  if (r.stops > 1) return `Stopping: skipping the checks. The crawl keeps ${n}.`;
  if (r.phase === 'Checks') return 'Stopping: the checks end now.';
  if (r.stoppedAt)
    return `Stopped ${r.stoppedAt}: running the checks on what is stored. Stop again to skip them.`;
  return `Stopping: finishing open requests, then running the checks on ${
      n}. Stop again to skip them.`;
}

// A note the engine writes in English, worded again whole with its values
// so that it is read in the window's language (crawl/sitemap-notes.js); one
// not listed is shown as the engine wrote it.
function noteWords(text) {
  const notes = window.ZeltoSitemapNotes;
  return notes ? notes.words(text) : text;
}

// The notice under the progress: {kind, text} or null.
function waitNotice(r, at) {
  const now = at || Date.now();
  const host = hostOf(r);
  const agent = r.agent || 'ZeltoBot';
  if (r.phase !== 'Crawling') {
    if (now - (r.phaseAt || r.t0) < QUIET_SLOW_S * 1000) return null;
    const parts = [];
    if (r.fetched) parts.push(`Fetching ended with ${K.count(r.fetched, 'URL')}`);
    parts.push(PHASE_NAMES[r.phase] || r.phase, `Elapsed ${hms(activeMs(r, now))}`);
    if (r.lastSaid) parts.push(r.lastSaid);
    // Each part is drawn as its own text, translated on its own.
    return {kind: 'slow', text: parts.join(' · '), pieces: parts};
  }
  if (r.offline) {
    return {
      kind: 'wait',
      text: 'No internet connection on this computer: the crawl waits for it and goes on by itself.'
    };
  }
  if (r.stopping && r.quitting) {
    return {
      kind: 'slow',
      text: `Saving before Zelto quits: ${
          K.count(r.fetched, 'URL')} fetched, kept for Resume. The checks run then.`
    };
  }
  if (r.stopping && r.later) {
    return {
      kind: 'slow',
      text: `Pausing: saving the ${
          K.count(r.fetched, 'URL')} fetched for Resume. The checks run then.`
    };
  }
  if (r.stopping) return {kind: 'slow', text: stoppingText(r)};
  // A paused crawl fetches nothing by the user's choice: no wait to tell.
  if (r.paused) return null;
  const w = r.wait;
  if (w && !(r.urlAt > w.at)) {
    const leftS = Math.ceil(w.secs - (now - w.at) / 1000);
    if (w.status) {
      return {
        kind: 'wait',
        text: `${host} blocked ${agent} (status code ${w.status})` +
            (w.n > 1 ? `, ${w.n} times in a row.` : '.') +
            (leftS > 0 ? ` Next request in ${leftS} s.` : ' Trying again.') +
            (w.of ? ` The crawl stops after ${w.of} blocked requests in a row and says why.` : '')
      };
    }
    return {
      kind: 'wait',
      text: `No response from ${host} (timeout or network error)` +
          (w.n > 1 ? `, ${w.n} requests in a row.` : '.') +
          (w.of ? ` The crawl stops after ${w.of} in a row and says why.` : '')
    };
  }
  // The time paused is no quiet time: it counts from the resume.
  const quietS = Math.floor((now - Math.max(r.urlAt || r.t0, r.resumedAt || 0)) / 1000);
  if (slowed(r)) {
    const last = r.rates[r.rates.length - 1];
    const waitM = /wait (\d+) seconds/.exec(r.rateWhy || '');
    if (waitM && last) {
      const leftS = Math.min(Number(waitM[1]), WAIT_CAP_S) - Math.floor((now - last.at) / 1000);
      if (leftS > 0 && !(r.urlAt > last.at)) {
        const code = /(?:returned|answered) (\d{3})/.exec(r.rateWhy);
        return {
          kind: 'wait',
          text: `Waiting: ${host} ` +
              (code ? `returned status code ${code[1]}` : 'limits request rate') +
              `; next request in ${leftS} s`
        };
      }
    }
    if (quietS < QUIET_SLOW_S) return {kind: 'slow', text: speedSay(r, now)};
  }
  if (checkingExternal(r)) {
    return {
      kind: 'slow',
      text: `Checking the links to other sites: ${K.n(r.ext.done)} of ${
          K.count(r.ext.total, 'address', 'addresses')}`
    };
  }
  if (quietS >= QUIET_SLOW_S) {
    const age = ageText(quietS);
    const lineS = Math.floor((now - (r.lineAt || r.t0)) / 1000);
    if (lineS <= 15) {
      return {
        kind: 'wait',
        text: `No URL fetched for ${age}: ` +
            (r.lastSaid ? `the crawler says "${r.lastSaid}"` :
                          `${host} is slow to respond to ${
                              agent} (each request waits up to 30 s), or every response is a retry`)
      };
    }
    return {
      kind: 'wait',
      text: `No URL fetched for ${age}: nothing from the crawler for ${lineS} s` +
          (r.lastSaid ? ` (last: "${r.lastSaid}")` : '') +
          '. If this continues, stop the crawl and start it again.'
    };
  }
  return null;
}

function phaseWord(r) {
  if (r.phase === 'Crawling') {
    if (r.stopping) return 'Stopping';
    if (r.paused) return 'Paused';
    return slowed(r) ? 'Crawling, slowed' : 'Crawling';
  }
  return PHASE_NAMES[r.phase] || r.phase;
}
function phaseSay(r) {
  if (r.phase === 'Crawling') return r.paused ? 'Paused' : r.stopping ? 'Stopping' : 'Crawling';
  return PHASE_NAMES[r.phase] || r.phase;
}

function quietMin(r, at) {
  if (!r || r.ended || r.paused || r.stopping || !r.lineAt) return 0;
  return Math.floor(((at || Date.now()) - r.lineAt) / 60000);
}

// ---- Drawing ------------------------------------------------------------------------

// Writes a text only when it changed (each element keeps its last text).
function put(el, text) {
  if (K.changed(el, text)) el.textContent = text;
}

// Texts shown one after another with " · " between: each its own text
// node, so that the translator words each one whole.
function dotted(pieces) { return pieces.flatMap((p, i) => (i ? [' · ', p] : [p])); }

// A notice's texts: its parts, or its one sentence.
function noticePieces(notice) { return notice ? notice.pieces || [notice.text] : []; }

function putPieces(el, pieces) {
  if (K.changed(el, pieces.join(' · '))) K.fill(el, dotted(pieces));
}

function drawStatus() {
  if (!doc()) return;
  const r = App.live;
  const lives = App.lives || [];
  const many = byId('st-many');
  if (many) {
    const n = lives.length;
    many.hidden = !(n >= 2 || (n === 1 && App.browse));
    put(many, n >= 2 ? `${n} Crawls Running` : '1 Crawl Running');
  }
  if (!r) {
    put(byId('st-mode'), App.starting ? 'Starting' : App.busy ? 'Working' : 'Idle');
    byId('st-bar').style.width = '0';
    put(byId('st-text'), '');
    return;
  }
  const nums = liveNums(r);
  put(byId('st-mode'), phaseWord(r));
  byId('st-bar').style.width = `${nums.width}%`;
  const parts = [];
  if (lives.length > 1) parts.push(liveName(r));
  if (r.phase === 'Crawling') {
    parts.push(
        r.early && !r.counted ? `${K.count(nums.fetched, 'URL')} fetched` :
                                `${K.n(nums.fetched)} / ${K.count(nums.of, 'URL')} fetched (${
                                    percentText(nums.fetched, nums.of)})`,
        checkingExternal(r) ? '' : rateSay(r));
    if (r.asked) parts.push(`Limit ${r.asked} URL/s`);
    parts.push(`Elapsed ${hms(nums.active)}`);
    if (r.max) parts.push(`URL limit ${K.n(r.max)}`);
    if (r.sample) parts.push(`Sample: ${K.count(r.sample, 'URL')} per page group`);
    if (r.sections && r.sections.length) parts.push(`Specific folders: ${r.sections.join(', ')}`);
  } else {
    parts.push(...nums.pieces);
  }
  if (r.notes.length) parts.push(r.notes[r.notes.length - 1].text);
  const notice = waitNotice(r);
  if (notice) parts.push(...noticePieces(notice));
  putPieces(byId('st-text'), parts.filter(Boolean));
  const text = byId('st-text');
  if (text)
    text.title =
        r.cmp ? `${r.changed || 0} changed and ${r.added || 0} new vs. previous crawl · ` : '';
  call('drawLiveHeader');
}

function setButtons() {
  if (!doc()) return;
  const r = App.live;
  const crawling = !!r && r.phase === 'Crawling';
  const start = byId('b-start');
  if (start) {
    start.disabled = !!call('busyBlocks');
    const queued = (App.lives || []).length > 0 && !call('queueSlotFree');
    start.textContent = queued ? ' Add to queue' : ' Start crawl';
    start.title =
        queued ? 'Add to the queue: it starts when the running crawl ends' : 'Start Crawl';
  }
  const pause = byId('b-pause');
  const stop = byId('b-stop');
  const runctl = byId('runctl');
  if (runctl) runctl.hidden = !r;
  if (pause && r) {
    pause.disabled = !(crawling && !r.stopping);
    put(pause, r.paused ? 'Resume' : 'Pause');
    pause.title = !crawling ?
        (r.stopping ? 'Stopping: finishing open requests' :
                      `${phaseSay(r)}: Pause is available while URLs are fetched`) :
        r.paused ?
        'Resume: requests start again where they paused' :
                      'Pause: no more requests until Resume, nothing is lost. Quitting the app stops the crawl; Resume continues it then too';
  }
  if (stop && r) {
    stop.disabled = false;
    const offers = r.phase === 'Crawling' && r.sitemapsRead ? 'step' : r.phase;
    stop.title = r.stopping ? 'Stop again: skip the checks and keep what was fetched' :
                              STOP_TITLES[offers] || STOP_TITLES.step;
  }
  const follow = window.ZeltoFollow;
  if (follow && typeof follow.button === 'function') follow.button();
  const why = r ? 'Available when the crawl ends' :
      App.busy  ? 'Available when the current job ends' :
                  '';
  for (const [id, noCrawl] of [['b-import', false], ['b-export', true], ['b-publish', false]]) {
    const b = byId(id);
    if (!b) continue;
    const off =
        !!why || (noCrawl && !App.data) || (id === 'b-publish' && !(App.sites || []).length);
    b.disabled = off;
    b.title = off ? why || (id === 'b-publish' ? 'Open a crawl first' : 'Open a crawl first') : '';
  }
}

// ---- The live URL table ---------------------------------------------------------------

const LIVE_COLUMNS = [
  'URL', 'Status Code', 'Changed', 'Content Type', 'Size', 'Response Time', 'Crawl Depth', 'Title'
];

function liveRowNode(row) {
  return K.el(
      'tr', {class: row.chg ? 'hl' : null}, K.el('td', {title: row.url}, K.short(row.url)),
      K.el('td', {class: 'n'}, String(row.status)),
      K.el('td', {}, row.chg === 'new' ? 'New' : row.chg.split(';').filter(Boolean).join(', ')),
      K.el('td', {}, row.content_type),
      K.el('td', {class: 'n'}, row.size == null ? '' : K.n(row.size)),
      K.el('td', {class: 'n'}, row.ms == null ? '' : `${Math.round(row.ms)} ms`),
      K.el('td', {class: 'n'}, row.depth == null ? '' : String(row.depth)),
      K.el('td', {}, row.title));
}

function liveTable() { return doc() ? doc().querySelector('#grid table.klive') : null; }

function drawLive() {
  const grid = byId('grid');
  const r = App.live;
  if (!grid || !r) return;
  const rows = r.rows.slice(-LIVE_ROWS);
  K.fill(
      grid,
      K.el(
          'table', {class: 'ktbl klive'},
          K.el('thead', {}, K.el('tr', {}, LIVE_COLUMNS.map((c) => K.el('th', {}, c)))),
          K.el('tbody', {}, rows.map(liveRowNode))));
  grid.scrollTop = grid.scrollHeight;
}

function appendLiveRow(row) {
  const table = liveTable();
  const grid = byId('grid');
  if (!table || !grid) return;
  const atBottom = grid.scrollHeight - grid.scrollTop - grid.clientHeight <= 40;
  const body = table.tBodies[0];
  body.appendChild(liveRowNode(row));
  while (body.rows.length > LIVE_ROWS) body.deleteRow(0);
  if (atBottom) grid.scrollTop = grid.scrollHeight;
}

// The live views redraw at most every 700 ms unless forced.
let liveTimer = null;
let liveAt = 0;
function liveViews(force) {
  const redraw = () => {
    liveTimer = null;
    liveAt = Date.now();
    call('refreshLiveScreen');
  };
  if (force || Date.now() - liveAt >= LIVE_REDRAW_MS) {
    clearTimeout(liveTimer);
    redraw();
  } else if (!liveTimer) {
    liveTimer = setTimeout(redraw, LIVE_REDRAW_MS - (Date.now() - liveAt));
  }
}

// ---- The end of a crawl ---------------------------------------------------------------

// A banner first in the content: {tone, title, text, action: {label, fn}, log, problem}.
function showEnd(banner) {
  const old = byId('endbanner');
  if (old) old.remove();
  if (!banner || !doc()) return;
  const close = () => el.remove();
  const buttons = [];
  if (banner.action) {
    buttons.push(K.el(
        'button', {
          type: 'button',
          class: 'btn go',
          on: {
            click: () => {
              close();
              banner.action.fn();
            }
          }
        },
        banner.action.label));
  }
  if (banner.log !== false) {
    buttons.push(K.el('button', {type: 'button', class: 'btn', on: {click: showLog}}, 'Log'));
  }
  if (banner.problem) {
    buttons.push(K.el(
        'button', {
          type: 'button',
          class: 'btn',
          on: {
            click: () => {
              close();
              call('reportProblem', banner.problem);
            }
          }
        },
        'Report a Problem…'));
  }
  buttons.push(K.el(
      'button', {type: 'button', class: 'btn kx', 'aria-label': 'Close', on: {click: close}}, '×'));
  const el = K.el(
      'div', {id: 'endbanner', class: ['kbanner', banner.tone], role: 'status'},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, banner.title), banner.text ? ' ' : '',
          banner.text ? K.el('span', {}, banner.text) : ''),
      K.el('div', {class: 'kbanner-a'}, buttons));
  const main = doc().querySelector('main.content');
  main.insertBefore(el, main.firstChild);
}

// The toast at a crawl's end, from its stored entry (or none found).
function endToast(meta, record, seconds) {
  const n = K.urlsFetched(meta, record.fetched);
  const time = K.elapsedText(seconds * 1000).replace(/^Elapsed /, '') || `${seconds} s`;
  if (!meta)
    return n ? `Crawl finished: ${K.count(n, 'URL')} in ${time}.` :
               'Crawl stopped: no URLs fetched.';
  switch (meta.state) {
    case 'stopped':
      return `Crawl stopped at ${K.count(n, 'URL')} after ${time}.`;
    case 'limit':
      // The user's move on to the XML Sitemaps is no limit.
      return K.movedOn(meta) ?
          `Crawl finished on the XML Sitemaps at ${K.count(n, 'URL')}, after ${time}.` :
          K.limitOf(meta) ? `URL limit of ${K.count(K.limitOf(meta), 'HTML page')} reached: ${
                                K.count(n, 'URL')} fetched, after ${time}.` :
                            `URL limit reached at ${K.count(n, 'URL')}, after ${time}.`;
    case 'blocked':
      return `${K.siteAddress(meta.host)} blocked the crawl.`;
    case 'empty':
      return 'Crawl stopped: no URLs fetched.';
    default:
      return `Crawl finished: ${K.count(n, 'URL')} in ${time}.`;
  }
}

// The second toast of a crawl whose job reported IndexNow: {text, tone},
// or null when the job had nothing to send to IndexNow. Not used (no key
// file on the site, a key IndexNow does not take) says why in the job's
// own sentence.
function indexNowToast(result) {
  const r = result && result.indexnow;
  if (!r || typeof r !== 'object') return null;
  if (r.state === 'not used') return r.why ? {text: String(r.why), tone: 'bad'} : null;
  if (r.state === 'sent')
    return {text: `IndexNow: ${K.count(r.sent, 'changed or new HTML page')} sent.`, tone: 'ok'};
  if (r.status !== null && r.status !== undefined)
    return {text: `IndexNow refused the changed pages: status code ${r.status}.`, tone: 'bad'};
  return {text: 'IndexNow could not be reached: the changed pages were not sent.', tone: 'bad'};
}

Object.assign(window, {
  onLine,
  liveNums,
  dotted,
  nowRate,
  waitNotice,
  noticePieces,
  phaseWord,
  phaseSay,
  rateSay,
  speedSay,
  quietMin,
  hms,
  liveName,
  drawStatus,
  setButtons,
  drawLive,
  showEnd,
  endToast,
  indexNowToast,
  liveViews,
});
window.ZeltoLive = {
  SAVE_STEPS,
  PHASE_NAMES
};
})();
