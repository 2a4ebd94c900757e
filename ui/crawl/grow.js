// grow.js: what a running crawl is doing and where its URLs come from. Reads
// the crawl's "@STAGE", "@DISK", "@GROW", "@OPTS" and "@CTL" lines into the
// live record, and draws the Now line, the disk line, the numbered stages
// (also for an ended crawl) and the Discovery box, whose exclusions reach the
// running crawl through the live control file (store command "crawlctl").
// Built as DOM nodes: a URL pattern or an example address is always a text.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Held by grow-images.js, reached when called.
const imgDecide = window.K.later('ZeltoGrow', 'imgDecide');
// Held by grow-discovery.js and grow-parts.js.
const growHtml = window.K.later('ZeltoGrow', 'growHtml');
const partsHtml = window.K.later('ZeltoGrow', 'partsHtml');
const stuckHtml = window.K.later('ZeltoGrow', 'stuckHtml');
// Held by grow-news.js.
const newsHtml = window.K.later('ZeltoGrow', 'newsHtml');

const STATE_WORDS = {
  running: 'run',
  done: 'done',
  skipped: 'skip',
  stopped: 'stop',
  held: 'held'
};
const DISK_STOP = 3000000000;
const DISK_LOW = 10000000000;
const HISTORY = 30;
const PACE_EVERY_MS = 5000;
const PACE_KEEP_MS = 600000;
const PACE_SPAN_S = 120;
const PACE_START_S = 60;
const KIND_LABELS = {
  page: 'Pages',
  images: 'Images',
  css: 'CSS',
  js: 'JavaScript',
  pdf: 'PDFs',
  other: 'Other resources'
};
const FLAG_LABELS = {
  calendar: 'Calendar',
  repeating: 'Repeating Folders',
  parameters: 'Many Parameters',
  session: 'Session IDs',
  deep: 'Deep',
  long: 'Long URLs',
};
const TRAP_FLAGS = new Set(['calendar', 'repeating', 'parameters', 'session']);
const SKIP_LABELS = {
  images: 'Images skipped',
  css: 'CSS skipped',
  js: 'JavaScript skipped',
  pdf: 'PDFs skipped'
};
const BADGES = {
  done: '✓',
  skip: '↷',
  stop: '■',
  held: '‖'
};
const ACTIVE_PHASES = new Set(['Crawling', 'Sitemaps']);
// The steps of the engine's chain that come after the crawl and before the
// checks, by the phase each starts: the names of its stage while it waits,
// runs and is done, and the line while it waits.
const STEP_STAGES = {
  Rendering: {
    wait: 'Rendering the Pages',
    run: 'Rendering the Pages',
    done: 'Pages Rendered',
    skip: 'Rendering Skipped',
    line: 'In Chrome, after the crawl'
  },
  Lighthouse: {
    wait: 'Lighthouse',
    run: 'Measuring Pages With Lighthouse',
    done: 'Pages Measured With Lighthouse',
    line: 'A sample of pages, in Chrome, after the crawl'
  },
  'Data Sources': {
    wait: 'Data Sources',
    run: 'Reading the Connected Services',
    done: 'Connected Services Read',
    line: 'Search Console, Analytics and Bing, after the crawl'
  },
};
// The phases whose own lines are no page of the crawl.
const QUIET_PHASES = ['Checks', 'Tickets', 'Rendering', 'Lighthouse', 'Data Sources', 'AI Review'];
// Steps with a stage of their own in the checks' place, or none.
const CHECK_PHASES = new Set(['Checks', 'AI Review', 'Tickets']);
const TOAST_MS = 5000;
const SAMPLE_TOAST_MS = 6000;

function num(v) { return Number(v) || 0; }
function plural(n, one, many) { return K.count(n, one, many); }

// ---- Reading lines -------------------------------------------------------------------

function stageLine(r, f) {
  const [name, state, detail, files, how] = f;
  r.stages = r.stages || {};
  const was = r.stages[name] || {};
  r.stages[name] = {
    state: STATE_WORDS[state] || state || 'wait',
    detail: detail ? detail : was.detail || '',
    files: files ? files : was.files || '',
    how: how ? how : was.how || '',
  };
}

function diskLine(r, f) {
  r.disk = {used: num(f[0]), est: num(f[1]), free: num(f[2]), stop: num(f[3]) || DISK_STOP};
}

function growLine(r, rest) {
  let grow;
  try {
    grow = JSON.parse(rest);
  } catch (e) {
    return false;
  }
  if (!grow || typeof grow !== 'object') return false;
  r.grow = grow;
  r.growHist =
      (r.growHist || []).concat([{new: num(grow.new), got: num(grow.got)}]).slice(-HISTORY);
  return true;
}

function optsLine(r, rest) {
  let opts;
  try {
    opts = JSON.parse(rest);
  } catch (e) {
    return false;
  }
  r.sampled = opts && opts.sample_images !== undefined ? opts.sample_images : undefined;
  r.skipped = [...new Set([...(r.skipped || []), ...((opts && opts.skip) || [])])];
  return true;
}

function ctlLine(r, f) {
  const [what, value, n, again] = f;
  if (n === 'error') {
    K.toast('That pattern is not a valid regular expression.', TOAST_MS);
    return;
  }
  r.changes = (r.changes || []).concat([{do: what, value, n: num(n)}]);
  if (what === 'sample') {
    const k = num(String(value).replace(/^images:/, ''));
    r.sampled = k || undefined;
    if (r.imgEst) r.imgEst.stale = true;
    r.imgChanged = true;
    const back = num(again);
    K.toast(
        k ? `Sampling the images of ${plural(k, 'page')} per page group: ${K.n(num(n))} ` +
                `queued images left out${back > 0 ? `, ${K.n(back)} queued again` : ''}.` :
                                                    `Crawling every image: ${K.n(back)} queued again.`,
        SAMPLE_TOAST_MS);
    return;
  }
  if (what === 'skip') {
    r.skipped = [...new Set([...(r.skipped || []), value])];
    r.imgChanged = true;
  }
  const label = what === 'skip' ? SKIP_LABELS[value] || `${value} skipped` : 'Excluded';
  K.toast(`${label}: ${K.n(num(n))} queued URLs left out`, TOAST_MS);
}

// Reads one line into the live record; true when it was one of these tags.
function line(r, text) {
  const tab = String(text).indexOf('\t');
  if (tab < 0 || !r) return false;
  const tag = text.slice(0, tab);
  const rest = text.slice(tab + 1);
  const f = rest.split('\t');
  if (tag === '@STAGE')
    stageLine(r, f);
  else if (tag === '@DISK')
    diskLine(r, f);
  else if (tag === '@GROW')
    growLine(r, rest);
  else if (tag === '@OPTS')
    optsLine(r, rest);
  else if (tag === '@CTL')
    ctlLine(r, f);
  else
    return false;
  return true;
}

// ---- Pace, time left and sizes ---------------------------------------------------------

function notePace(r, now) {
  if (r.paused) return;
  const hist = r.paceHist || (r.paceHist = []);
  const last = hist[hist.length - 1];
  if (!last || now - last[0] >= PACE_EVERY_MS) hist.push([now, num(r.fetched)]);
  while (hist.length > 2 && now - hist[0][0] > PACE_KEEP_MS) hist.shift();
}

// URLs per second, or null.
function pace(r, now) {
  const hist = r.paceHist || [];
  if (hist.length >= 2) {
    const [t0, f0] = hist[0];
    const [t1, f1] = hist[hist.length - 1];
    if ((t1 - t0) / 1000 >= PACE_SPAN_S && f1 > f0) return (f1 - f0) / ((t1 - t0) / 1000);
  }
  const secs = (now - num(r.t0) - num(r.pausedMs)) / 1000;
  if (r.t0 && secs > PACE_START_S) {
    const got = num(r.fetched) - num(r.kept);
    return got > 0 ? got / secs : null;
  }
  return null;
}

function paceText(p) { return `${p.toFixed(1).replace(/\.0$/, '')} URL/s`; }

function leftText(n, p) {
  if (!n) return 'None';
  if (!p) return null;
  const s = n / p;
  if (s < 5400) {
    let m = Math.max(1, Math.round(s / 60));
    if (m >= 15) m = Math.round(m / 5) * 5;
    return `about ${plural(m, 'minute')}`;
  }
  if (s < 172800) return `about ${plural(Math.round(s / 3600), 'hour')}`;
  return `about ${plural(Math.round(s / 86400), 'day')}`;
}

function size(bytes) {
  const b = num(bytes);
  if (b >= 1e9) return `${(b / 1e9).toFixed(1)} GB`;
  return `${Math.max(1, Math.round(b / 1e6))} MB`;
}

// ---- The Now line and the disk line ---------------------------------------------------------

function stageOf(r, key) { return (r.stages || {})[key] || {state: 'wait'}; }

// The number of checks that can run, 0 when unknown.
function checksTotal() {
  const needs = window.ZeltoNeeds;
  return needs && typeof needs.total === 'function' ? num(needs.total()) : 0;
}

// What the checks are doing, for the Now line.
function checksNow(r) {
  const chk = r.chk || {};
  const y = checksTotal();
  const upTo = y ? `, up to ${K.n(y)} checks` : '';
  const p = Array.isArray(chk.p) ? chk.p : null;
  if (r.phase === 'Checks' && chk.st === 'prep' && Array.isArray(chk.prep))
    return `preparing the checks: ${K.n(num(chk.prep[0]))} of ${K.n(num(chk.prep[1]))} parts ready${
        upTo}`;
  if (r.phase === 'Checks' && p && num(p[1])) {
    if (chk.st === 'site')
      return 'every URL read: now the site-wide checks (links, duplicates, XML Sitemaps)';
    if (chk.st === 'done') return 'writing the flags';
    return `${K.n(Math.min(num(p[0]), num(p[1])))} of ${K.n(num(p[1]))} URLs checked${upTo}`;
  }
  return y ? `up to ${K.n(y)} checks on the URLs fetched` : 'the checks on the URLs fetched';
}

function nowText(r) {
  const k = r.kq || {};
  if (r.paused) return ['Paused', 'nothing is fetched until it resumes'];
  if (r.stopping) return ['Stopping', 'saving what was fetched'];
  if (r.phase === 'Checks' || r.phase === 'AI Review') return ['Analyzing the crawl', checksNow(r)];
  if (r.phase === 'Tickets') return ['Writing the tickets', 'one per check and page group'];
  if (r.phase === 'Rendering')
    return ['Rendering the pages', 'in Chrome, to read what scripts add'];
  if (r.phase === 'Lighthouse')
    return ['Measuring pages with Lighthouse', 'in Chrome, one sample page of each page group'];
  if (r.phase === 'Data Sources')
    return ['Reading the connected services', r.lastSaid || 'Search Console, Analytics and Bing'];
  if (stageOf(r, 'links').state === 'run')
    return ['Crawling the website', `following its links, ${K.n(num(k.pq))} pages queued`];
  const sm = stageOf(r, 'sitemaps');
  if (sm.state === 'run') {
    const one = String(sm.files) === '1';
    return [
      one ? 'Crawling the pages of the XML Sitemap and the new pages they link to' :
            'Crawling the pages of the XML Sitemaps and the new pages they link to',
      `${K.n(num(k.pq))} left`
    ];
  }
  if (stageOf(r, 'resources').state === 'run') {
    // Two whole texts: a translation holds no empty value in place of the
    // sample's words.
    const left = K.n(num(k.rq));
    if (!r.sampled) return ['Fetching the resources', `images, CSS and scripts, ${left} left`];
    const per = ` (${plural(r.sampled, 'page')} per page group)`;
    return ['Fetching the resources', `images${per}, CSS and scripts, ${left} left`];
  }
  return null;
}

function nowLine(r) {
  const said = nowText(r);
  if (!said) return null;
  const quiet = r.paused || QUIET_PHASES.includes(r.phase);
  const last = (r.rows || [])[(r.rows || []).length - 1];
  let path = '';
  if (!quiet && last && last.url) {
    try {
      const u = new URL(last.url);
      path = u.pathname + u.search;
    } catch (e) {
      path = '';
    }
  }
  return K.el(
      'p', {class: 'gnow', 'data-grow': 'now'}, K.el('b', {}, 'Now'), ' ', said[0], ': ', said[1],
      path ? [' ', K.el('span', {class: 'knone'}, path)] : '');
}

function diskWarn(d) {
  return d.free < DISK_LOW || (d.est > d.used && d.free < d.est - d.used + d.stop);
}

function diskHtml(r) {
  const d = r.disk;
  if (!d) return null;
  // One sentence each way, so that each is translated whole.
  const stored = size(d.used);
  const paced = size(d.est);
  const spare = size(d.free);
  const parts = d.est > d.used ?
      `Disk ${stored} stored · about ${paced} at this pace · ${spare} free` :
      `Disk ${stored} stored · ${spare} free`;
  const warn = diskWarn(d);
  // The size the crawl stops at is a value of the sentence, not a number
  // of its own, so that the translator finds the sentence whole.
  const floor = size(d.stop);
  return K.el(
      'p', {class: ['gdisk', warn ? 'warn' : ''], 'data-grow': 'disk'}, parts,
      warn ?
          K.el(
              'span', {class: 'gdiskwarn'},
              ` The disk is getting full. The crawl stops safely when ${
                  floor} are left, and keeps everything it fetched; Resume continues it once space is freed.`) :
          '');
}

// ---- The stages --------------------------------------------------------------------------------

function sitemapFetched(r) {
  const k = r.kq || {};
  const sm = stageOf(r, 'sitemaps');
  if (k.sd !== undefined) return num(k.sd);
  const s = num(sm.detail);
  if (sm.state === 'done') return s;
  if (sm.state === 'run') return Math.max(0, s - num(k.pq));
  return 0;
}

function linksStage(r, active) {
  const k = r.kq || {};
  const s = stageOf(r, 'links');
  const state = !active && (s.state === 'run' || s.state === 'wait') ? 'done' : s.state;
  const depth = s.detail === 'depth';
  const names = {
    run: depth ? 'Crawling the Website and Its Resources' : 'Crawling the Website',
    done: depth ? 'Website and Resources Crawled' : 'Website Crawled',
    held: 'Links No Longer Followed',
    stop: 'Crawl Stopped',
    wait: 'Crawling the Website',
  };
  let text = null;
  if (state === 'held')
    text = 'The rest is held for Resume';
  else if (state === 'done')
    text =
        `${K.count(Math.max(0, num(k.pd) - sitemapFetched(r)), 'HTML page')} reached through links`;
  else if (state !== 'stop')
    text = `${K.count(num(k.pd), 'HTML page')} fetched · ${K.n(num(k.pq))} queued`;
  return {
    key: 'links',
    state,
    name: names[state] || names.wait,
    text,
    share: [num(k.pd), num(k.pd) + num(k.pq)]
  };
}

function sitemapsStage(r, active) {
  const k = r.kq || {};
  const s = stageOf(r, 'sitemaps');
  const state = !active && (s.state === 'run' || s.state === 'wait') ? 'done' : s.state;
  const one = String(s.files) === '1';
  const names = {
    wait: one ? 'Crawling the XML Sitemap' : 'Crawling the XML Sitemaps',
    run: one ? 'Crawling the XML Sitemap' : 'Crawling the XML Sitemaps',
    done: one ? 'XML Sitemap Crawled' : 'XML Sitemaps Crawled',
    skip: 'XML Sitemaps Not Read',
    stop: 'XML Sitemaps Stopped',
    held: 'XML Sitemaps Held',
  };
  let text = null;
  if (state === 'wait')
    text = 'After the website crawl';
  else if (state === 'skip')
    text = 'Not read in this crawl';
  else if (state === 'stop')
    text = null;
  else if (!s.detail)
    text = state === 'run' ? (one ? 'Reading the file' : 'Reading the files') : null;
  else if (state === 'run') {
    const fetched = k.sd !== undefined ? num(k.sd) : Math.max(0, num(s.detail) - num(k.pq));
    const queued = k.sd !== undefined ? num(k.sq) : num(k.pq);
    text = `${K.n(fetched)} URLs fetched · ${K.n(queued)} queued · ${
        one ? 'XML Sitemap' : 'XML Sitemaps'} pages and the new pages they link to`;
  } else if (s.how === 'early')
    text = `${K.n(num(s.detail))} URLs listed, read at the start and crawled with the website`;
  else if (k.sd !== undefined)
    text = `${K.n(num(k.sd))} URLs found only in the ${one ? 'XML Sitemap' : 'XML Sitemaps'}`;
  else
    text = `${K.n(num(s.detail))} URLs fetched`;
  return {
    key: 'sitemaps',
    state,
    name: names[state] || names.wait,
    text,
    share: [Math.max(0, num(s.detail) - num(k.pq)), num(s.detail)]
  };
}

function resourcesStage(r, active) {
  const k = r.kq || {};
  const s = stageOf(r, 'resources');
  const state = !active && (s.state === 'run' || s.state === 'wait') ? 'done' : s.state;
  const rd = num(k.rd);
  const rq = num(k.rq);
  if (stageOf(r, 'links').detail === 'depth') {
    const running = stageOf(r, 'links').state === 'run' && active;
    return {
      key: 'resources',
      state: running ? 'run' : 'done',
      name: running ? 'Crawling the Resources' : 'Resources Crawled',
      text: `${K.n(rd)} fetched with the pages`,
      share: [rd, rd + rq]
    };
  }
  const names = {
    wait: 'Crawling the Resources',
    run: 'Crawling the Resources',
    done: 'Resources Crawled',
    skip: 'Resources Skipped',
    stop: 'Resources Stopped',
    held: 'Resources Held'
  };
  let text = null;
  if (state === 'wait')
    text = rd > 0 ?
        `${K.n(rd)} fetched before, ${K.n(rq)} after the pages` :
        `${K.n(rq)} images, CSS and scripts the pages use, each checked once, after the pages`;
  else if (state === 'skip')
    text = `${K.n(num(s.detail))} not fetched`;
  else if (state === 'done')
    text = `${K.n(rd)} fetched`;
  else if (state === 'run')
    text = `${K.n(rd)} of ${K.n(rd + rq)} fetched`;
  return {key: 'resources', state, name: names[state] || names.wait, text, share: [rd, rd + rq]};
}

// Whether the Stop dialog's Skip ended the step of this phase.
function skippedStep(r, phase) { return (r.skippedSteps || []).includes(phase); }

function renderingStage(r) {
  const at = {Rendering: 1, Checks: 2, 'AI Review': 2, Tickets: 3}[r.phase] || 0;
  if (at >= 2 && skippedStep(r, 'Rendering'))
    return {key: 'rendering', state: 'skip', name: 'Rendering Skipped', text: null};
  if (at >= 2) return {key: 'rendering', state: 'done', name: 'Pages Rendered', text: null};
  if (at === 1) return {key: 'rendering', state: 'run', name: 'Rendering the Pages', text: null};
  return {
    key: 'rendering',
    state: 'wait',
    name: 'Rendering the Pages',
    text: 'In Chrome, after the crawl'
  };
}

// A step of the chain between the crawl and the checks, numbered `n` among
// the engine's steps.
function chainStage(r, phase, n) {
  const words =
      STEP_STAGES[phase] || {wait: phase, run: phase, done: phase, line: 'After the crawl'};
  const active = ACTIVE_PHASES.has(r.phase || 'Crawling') && !r.ended;
  const at = num(r.step);
  const reached = active || at < n ? 'wait' : at === n ? 'run' : 'done';
  const state = reached === 'done' && words.skip && skippedStep(r, phase) ? 'skip' : reached;
  const lh = phase === 'Lighthouse' ? r.lh : null;
  let text = state === 'wait' ? words.line : null;
  if (lh && lh.of > 0 && state === 'run')
    text = lighthouseSaid(lh, true);
  else if (lh && state === 'done')
    text = lighthouseSaid(lh, false);
  else if (phase === 'Data Sources' && state === 'run' && r.lastSaid)
    text = r.lastSaid;
  return {
    key: phase === 'Rendering' ? 'rendering' : `step-${n}`,
    state,
    name: words[state],
    text,
    share: lh ? [lh.done, lh.of] : null,
    pages: lh && state !== 'wait' ? lighthousePages(lh) : null
  };
}

// What Lighthouse did, counted apart: the pages measured (of the sample,
// and the last page, while it runs), those that timed out and those whose
// run ended in an error; a page that timed out or failed is done (the
// share) but not measured.
function lighthouseSaid(lh, running) {
  const measured = num(lh.measured);
  const parts =
      [!running ? `${K.count(measured, 'page')} measured` :
           lh.last ? `${K.n(measured)} of ${K.n(lh.of)} pages measured · last ${lh.last}` :
                     `${K.n(measured)} of ${K.n(lh.of)} pages measured`];
  if (num(lh.timedOut)) parts.push(' · ', `${K.n(lh.timedOut)} timed out`);
  if (num(lh.failed)) parts.push(' · ', `${K.n(lh.failed)} ended in an error`);
  return parts;
}

// Every page Lighthouse was given so far, each with how its run ended.
function lighthousePages(lh) {
  const list = Array.isArray(lh.pages) ? lh.pages : [];
  if (!list.length) return null;
  return list.map((p) => ({
                    end: p.end,
                    page: p.page,
                    text: p.end === 'measured' ? `${p.page}: measured in ${p.secs} s` :
                                                 `${p.page}: ${p.said} after ${p.secs} s`
                  }));
}

// Whether the chain renders the pages in Chrome (its list of steps names
// it; without the list, four steps meant rendering).
function rendered(r) {
  return Array.isArray(r.plan) ? r.plan.includes('Rendering') : num(r.steps) === 4;
}

// The stages of the chain's steps after the crawl, from the engine's list
// of steps; without that list, rendering when the chain has four steps.
function chainStages(r) {
  if (!Array.isArray(r.plan)) return num(r.steps) === 4 ? [renderingStage(r)] : [];
  const list = [];
  r.plan.forEach((phase, i) => {
    if (i > 0 && phase && !CHECK_PHASES.has(phase)) list.push(chainStage(r, phase, i + 1));
  });
  return list;
}

function checksStage(r) {
  const at = {Checks: 2, 'AI Review': 2, Tickets: 3}[r.phase] || 0;
  const chk = r.chk || {};
  const p = Array.isArray(chk.p) ? chk.p : [0, 0];
  const y = checksTotal();
  let text;
  if (at >= 2) {
    if (chk.st === 'prep' && Array.isArray(chk.prep))
      text =
          `Preparing the checks: ${K.n(num(chk.prep[0]))} of ${K.n(num(chk.prep[1]))} parts ready`;
    else if (num(p[1]))
      text = [
        `${K.n(Math.min(num(p[0]), num(p[1])))} of ${K.n(num(p[1]))} URLs checked`,
        y ? [' · ', K.el('span', {class: 'gupto'}, `Up to ${K.n(y)} checks`)] : null
      ];
    else
      text = `On ${plural(num((r.kq || {}).pd), 'page')}: the audit`;
  } else {
    text = y ? `Up to ${K.n(y)} checks, the audit, when the crawl ends` :
               'The audit, when the crawl ends';
  }
  return {
    key: 'checks',
    state: at >= 2 ? 'run' : 'wait',
    name: 'Running the Checks',
    text,
    share: [num(p[0]), num(p[1])]
  };
}

function stages(r) {
  if (!r || !r.stages) return [];
  const active = ACTIVE_PHASES.has(r.phase || 'Crawling') && !r.ended;
  const list = [linksStage(r, active), sitemapsStage(r, active), resourcesStage(r, active)];
  list.push(...chainStages(r));
  list.push(checksStage(r));
  return list;
}

function stagesHtml(r) {
  const list = stages(r);
  return list.length ? stagesList(list) : null;
}

// The numbered list of stages; the running one (or the one a stopped crawl
// stopped in) is the current one.
function stagesList(list) {
  return K.el('ol', {class: 'gstages', 'data-grow': 'stages'}, list.map((s, i) => {
    const current = s.state === 'run' || Boolean(s.current);
    const share = current && s.share && s.share[1] > 0 ?
        Math.min(100, (s.share[0] / s.share[1]) * 100) :
        null;
    return K.el(
        'li', {
          class: ['gstage', s.state, current ? 'current' : ''],
          'data-stage': s.key,
          'aria-current': current ? 'step' : undefined
        },
        K.el('span', {class: 'gnum'}, BADGES[s.state] || String(i + 1)), ' ',
        K.el('b', {class: 'gname'}, s.name),
        s.text ? [' ', K.el('span', {class: 'gline'}, s.text)] : '',
        s.pages ? pagesList(s.key, s.pages) : '',
        share === null ? '' : K.el('span', {class: 'gshare', style: `width:${share.toFixed(1)}%`}));
  }));
}

// The stages whose list of pages is unfolded; the live screen draws its
// stages again every second, so the choice outlives each drawing.
const pagesOpen = new Set();

// The pages a stage was given, folded under their count.
function pagesList(key, pages) {
  // A click on the summary (or Enter or Space on it) folds or unfolds the
  // list right after its handlers: the choice is kept before any drawing.
  const click = (e) => {
    if (e.currentTarget.parentNode.open)
      pagesOpen.delete(key);
    else
      pagesOpen.add(key);
  };
  return K.el(
      'details', {class: 'gpages', open: pagesOpen.has(key) || null},
      K.el('summary', {on: {click}}, K.count(pages.length, 'page')),
      K.el('ul', {}, pages.map((p) => K.el('li', {class: p.end, 'data-page': p.page}, p.text))));
}

// ---- Discovery
// -----------------------------------------------------------------------------------

function exclude(r, group) {
  const field = K.el(
      'input',
      {type: 'text', id: 'gx-pat', value: (group && group.pattern) || '', spellcheck: 'false'});
  const err = K.el('p', {id: 'gx-err', class: 'kerr', role: 'alert'});
  const body = K.el(
      'div', {},
      K.el(
          'p', {},
          'The queued URLs that match are left out now, and links to them found later are not followed. The checks run on what was fetched. Resume keeps this.'),
      K.el(
          'label',
          {for: 'gx-pat'
          },
          'Pattern (Regular Expression)'),
      field,
      group && group.example ? K.el('p', {class: 'knone'}, 'For example: ', group.example) : '',
      err);
  const dlg = K.el(
      'dialog', {class: 'kmodal gexclude', 'aria-label': 'Exclude From This Crawl'},
      K.el('h2', {}, 'Exclude From This Crawl'), body);
  const cancel =
      K.el('button', {type: 'button', class: 'btn', on: {click: () => dlg.close()}}, 'Cancel');
  const go = K.el('button', {type: 'button', class: 'btn go'}, 'Exclude');
  go.addEventListener('click', async () => {
    const pattern = field.value.trim();
    if (!pattern) {
      err.textContent = 'Type a pattern first.';
      field.focus();
      return;
    }
    go.disabled = true;
    let answer;
    try {
      answer = await window.engine.store('crawlctl', 'exclude', r.run, pattern);
    } catch (e) {
      answer = {error: K.lastLine(e)};
    }
    if (answer && answer.error) {
      err.textContent = answer.error;
      go.disabled = false;
      return;
    }
    dlg.close();
    K.toast('Excluding: the crawl applies it before its next batch.', TOAST_MS);
  });
  K.append(dlg, K.el('div', {class: 'kmodal-f'}, cancel, go));
  dlg.addEventListener('close', () => dlg.remove());
  window.document.body.appendChild(dlg);
  dlg.showModal();
  field.focus();
  return dlg;
}

// The search engine's documentation pages the live screen links.
const GOOGLE_DOCS = {
  faceted: [
    'Managing crawling of faceted navigation URLs',
    'https://developers.google.com/search/docs/crawling-indexing/crawling-managing-faceted-navigation'
  ],
  budget: [
    'Crawl budget management for large sites',
    'https://developers.google.com/search/docs/crawling-indexing/large-site-managing-crawl-budget'
  ],
  sitemap: [
    'Build and submit a sitemap',
    'https://developers.google.com/search/docs/crawling-indexing/sitemaps/build-sitemap'
  ],
  js: [
    'Understand JavaScript SEO basics',
    'https://developers.google.com/search/docs/crawling-indexing/javascript/javascript-seo-basics'
  ],
};

// A link that opens in the user's browser.
function outLink(label, url) {
  return K.el(
      'a', {
        href: url,
        class: 'klink',
        on: {
          click: (ev) => {
            ev.preventDefault();
            if (window.engine && typeof window.engine.openUrl === 'function')
              window.engine.openUrl(url);
          }
        }
      },
      label);
}

// ---- Refreshing
// --------------------------------------------------------------------------------------

// The pieces of the live screen this script draws, in their order.
function pieces(r) {
  notePace(r, Date.now());
  const grow = window.ZeltoGrow;
  const audit = grow && grow.auditHtml ? grow.auditHtml(r) : null;
  // The URL Breakdown sits between the audit and Discovery.
  const acct = window.ZeltoAcct ? window.ZeltoAcct.box(r) : null;
  return [
    nowLine(r), stuckHtml(r), partsHtml(r), diskHtml(r), stagesHtml(r), imgDecide(r), audit, acct,
    growHtml(r), newsHtml(r)
  ].filter(Boolean);
}

// While the pointer or the focus is on the images card, its buttons never
// move under a press: its figures are brought up to date in place (a
// pointer resting on it, as after the page was loaded again, froze them),
// but the card stays as it is while it would offer other buttons. A
// choice made on the card itself (`r.imgChanged`) always redraws it.
function kept(old, fresh, r) {
  if (!old || !fresh || old.id !== 'vl-img' || r.imgChanged) return fresh;
  const busy = old.matches(':hover') || old.contains(window.document.activeElement);
  const buttons = (el) => [...el.querySelectorAll('button')].map((b) => b.textContent).join('\n');
  return !busy || buttons(old) === buttons(fresh) ? fresh : old;
}

// Brings the pieces up to date in place: every control shown stays the same
// node, so the one a person has focused keeps the keyboard.
function refresh(r) {
  const doc = window.document;
  const slot = doc && doc.querySelector('#studio .livescreen [data-live="grow"]');
  if (!slot || !r || App.live !== r) return;
  const next =
      pieces(r).map((node) => (node.id ? kept(slot.querySelector(`#${node.id}`), node, r) : node));
  r.imgChanged = false;
  K.morph(slot, next);
}

window.ZeltoGrow = {
  line,
  stages,
  stagesHtml,
  nowText,
  diskHtml,
  exclude,
  refresh,
  rendered,
  pieces,
  pace,
  paceText,
  leftText,
  size,
  stageOf,
  sitemapFetched,
  checksTotal,
  outLink,
  stagesList,
  ACTIVE_PHASES,
  CHECK_PHASES,
  TOAST_MS,
  KIND_LABELS,
  FLAG_LABELS,
  TRAP_FLAGS,
  SKIP_LABELS,
  GOOGLE_DOCS,
};
})();
