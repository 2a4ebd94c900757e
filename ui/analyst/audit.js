// audit.js: the Full Audit and the shorter Site Audit of one property: the
// steps in order (the crawl, the connected sources, Core Web Vitals, the
// competitors and their crawls, search data, the Action Plan, the analysis
// draft and the PDF), waiting for crawls and for the user where a step
// needs them, one audit at a time, each record kept under "zelto-audit:" +
// host so an audit stopped by closing the window resumes from its step,
// and the audit repeated every month. The DataForSEO cap of an audit is
// spent by the engine, which refuses a request past it; the record only
// shows what the engine says was spent. The screen is
// analyst/audit-screen.js's, the Run a Full Audit dialog
// analyst/audit-ask.js's. Publishes `ZeltoAudit`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const STEPS = [
  [
    'crawl', 'Crawl With Every Check On',
    'JavaScript rendering of every HTML page, Lighthouse, accessibility and external links.',
    'full audit'
  ],
  [
    'sources', 'Google Search Console, Analytics and Bing',
    'Google Search Console, Analytics and Bing, when they are connected.', 'full audit'
  ],
  ['cwv', 'Core Web Vitals', 'Field data from the Chrome UX Report: phone, 28 days.', 'full audit'],
  [
    'competitors', 'Competitors',
    'The ones listed, and the ones DataForSEO finds: up to 5 primary and 7 secondary.', 'full'
  ],
  [
    'compcrawl', 'Competitor Crawls', 'A sample of each primary competitor, 5 URLs per page group.',
    'full'
  ],
  [
    'market', 'Search Data From DataForSEO',
    'Rankings with AI Overviews, searches ranked, keyword gaps and backlinks, within your cap.',
    'full'
  ],
  ['plan', 'Action Plan', 'Drafted from the flags, Must Fix first.', 'full audit'],
  ['analysis', 'Analysis', 'The numbers filled in, the assessment left to write.', 'full'],
  ['report', 'PDF Report', 'The branded PDF of the crawl.', 'full'],
];
const KEY = 'zelto-audit:';
const PRIMARY_MAX = 5;
const SECONDARY_MAX = 7;
const RECENT_DAYS = 30;
const DAY_S = 86400;
const CAP_DEFAULT = 3;
const DRAFT_BY = 'Draft (no analyst review)';

let current = null;  // the running audit's record

function bare(host) { return String(host || '').toLowerCase().replace(/^www\./, ''); }
function nowMs() { return Date.now(); }
function lastLine(e) {
  const n = window.engine && window.engine.notYet(e);
  return n ? n.text : K.lastLine(e);
}
function notYet(e) { return window.engine && window.engine.notYet(e); }
function store(word, action, arg, input) {
  return window.engine.store(word, action, arg || '', input);
}
function titleOf(k) { return (STEPS.find((s) => s[0] === k) || [k, k])[1]; }
function stepsOf(level) {
  return STEPS.filter((s) => s[3].split(' ').includes(level))
      .map((s) => ({k: s[0], state: 'wait', said: '', at: 0}));
}
function step(r, k) { return r.steps.find((s) => s.k === k); }
function set(r, k, state, said) {
  const s = step(r, k);
  if (!s) return;
  s.state = state;
  s.said = said || '';
  s.at = nowMs();
  keep(r);
  redraw();
}

// ---- Records -----------------------------------------------------------------------

function keep(r) {
  const copy = Object.assign({}, r);
  delete copy.snap;
  try {
    window.localStorage.setItem(KEY + r.host, JSON.stringify(copy));
  } catch (e) {
    // The audit lives in memory only.
  }
}

function stored(host) {
  try {
    const r = JSON.parse(window.localStorage.getItem(KEY + bare(host)) || 'null');
    return r && Array.isArray(r.steps) ? r : null;
  } catch (e) {
    return null;
  }
}

function listsOf(host) {
  const S = window.ZeltoSites || {};
  const call = (name) => (typeof S[name] === 'function' ? S[name](host) || [] : []);
  return {comps: call('competitorsOf'), secondary: call('secondaryOf'), off: call('setAsideOf')};
}

function newRecord(host, level, o) {
  const lists = listsOf(host);
  const cap = Number(o.cap) || Number(K.get('zelto-audit-cap', '')) || CAP_DEFAULT;
  return {
    id: nowMs().toString(36),
    host,
    level,
    started: nowMs(),
    finished: 0,
    steps: stepsOf(level),
    comps: o.comps || lists.comps,
    secondary: o.secondary || lists.secondary,
    discover: o.discover === undefined ? 15 : o.discover,
    market: o.market !== false,
    cap,
    compUrls: Number(o.compUrls) || Number(K.get('zelto-audit-compurls', '')) || 750,
    spent: 0,
    run: '',
    found: null,
    held: null,
    compErr: '',
    dropped: [],
    moved: {},
    waiting: null,
    plan: null,
    pdf: '',
  };
}

// ---- Crawls ------------------------------------------------------------------------

// A property matched by the one site identity (K.siteKey): its run folder's
// "127.0.0.1_8080" and its address "127.0.0.1:8080" are one.
function siteOf(host) {
  return (App.sites || []).find((s) => K.siteKey(s.host) === K.siteKey(host)) || null;
}

function usable(host) {
  const site = siteOf(host);
  const crawls = ((site && site.crawls) || []).filter((c) => (c.kind || 'crawl') === 'crawl');
  const largest = Math.max(0, ...crawls.map((c) => Number(c.urls) || 0));
  return crawls
      .filter((c) => {
        if (K.liveCrawl(c) || ['interrupted', 'blocked', 'empty'].includes(c.state)) return false;
        if (K.notRun && K.notRun(c)) return false;
        if (c.state === 'stopped' || c.state === 'limit')
          return (Number(c.urls) || 0) >= Math.max(50, largest / 2);
        return true;
      })
      .sort((a, b) => b.started_at - a.started_at);
}

function recentCrawl(host) {
  const site = siteOf(host);
  const c = site && (site.crawls || [])[0];
  if (!c || K.liveCrawl(c) || (K.notRun && K.notRun(c))) return false;
  if (['stopped', 'limit', 'interrupted', 'blocked', 'empty'].includes(c.state)) return false;
  return nowMs() / 1000 - Number(c.started_at) < RECENT_DAYS * DAY_S;
}

// The property's crawl options: its whole crawl set-up over the options
// last remembered for it.
function siteOpts(host, url) {
  const kept = K.getJson ? K.getJson(`zelto-crawlopts:${host}`, {}) || {} : {};
  const base = Object.assign({}, kept, {url});
  const X = window.ZeltoExtras;
  return X && typeof X.optsOf === 'function' ? X.optsOf(host, base) : base;
}

function meta() { return typeof window.crawlMeta === 'function' ? window.crawlMeta() : null; }

// Why the open crawl cannot be audited, or '' when it can.
function refusal(m, data) {
  if (!m || !data) return 'the crawl did not load';
  if (m.state === 'blocked')
    return `the crawl was blocked${m.status ? ` (status code ${m.status})` : ''}`;
  if (m.state === 'empty' || !Number(m.urls)) return 'the crawl fetched no URLs';
  if (m.state === 'interrupted') return 'the crawl was interrupted. Resume it first';
  if (K.liveCrawl(m)) return 'the crawl is still running';
  const html = (data.pages || [])
                   .some(
                       (p) => Number(p.status) === 200 &&
                           /html/i.test(String(p.content_type || p.type || 'html')));
  if (!html) return 'the crawl has no HTML pages with status 200';
  if (K.notRun && K.notRun(m)) return 'checks Not run on this crawl';
  return '';
}

function mustFix() {
  return (App.issues || []).filter((i) => i.type === 'Fix' && Number(i.count) > 0);
}

// ---- Starting ----------------------------------------------------------------------

function start(hostIn, levelIn, options) {
  const o = options || {};
  const host = bare(hostIn);
  const level = levelIn === 'audit' ? 'audit' : 'full';
  if (current && !current.finished && current.host !== host) {
    K.toast(
        `An audit of ${K.siteAddress(current.host)} is running. This one can start when it ends.`,
        8000);
    return null;
  }
  const r = newRecord(host, level, o);
  current = r;
  keep(r);
  go();
  const last = usable(host)[0];
  const fresh = last && nowMs() / 1000 - Number(last.started_at) < DAY_S;
  const idle = !(App.lives || []).length && !App.busy;
  if (last && !o.again && (o.use || fresh) && idle) {
    set(r, 'crawl', 'done',
        `Uses the crawl of ${K.crawlDate(last)} · ${K.count(last.urls, 'URL')}`);
    const open =
        App.run === last.run ? Promise.resolve() : Promise.resolve(window.loadCrawl(last.run));
    open.then(() => run(host, level));
    return r;
  }
  App.pendingAudit = {host, level};
  if (!siteOf(host)) {
    set(r, 'crawl', 'wait', 'New crawl opens: review it, then Start.');
    K.callGlobal('openWizard', host);
    return r;
  }
  const Q = window.ZeltoQueue;
  const from =
      (last || (siteOf(host).crawls || [])[0] || {}).start || `https://${K.siteAddress(host)}/`;
  const opts = Object.assign(siteOpts(host, from), {
    url: from,
    kind: 'all',
    render: 'all',
    lighthouse: true,
    external: true,
    dataforseo: r.market ? Math.min(1, r.cap / 3) : 0,
  });
  if (Q) Q.add(Q.fromForm(opts));
  const canNow = Q && Q.canStart ? Q.canStart(host) : true;
  if (App.busy || ((App.lives || []).length && !canNow)) {
    set(r, 'crawl', 'wait', 'Queued: it starts when the running crawl ends.');
  } else {
    set(r, 'crawl', 'run', `Crawling ${K.siteAddress(host)}`);
    if (Q && Q.next) Q.next();
  }
  return r;
}

// ---- Running -----------------------------------------------------------------------

async function run(hostIn, levelIn, options) {
  const host = bare(hostIn);
  let r = current && current.host === host && !current.finished ? current : null;
  if (!r) {
    const kept = stored(host);
    r = kept && !kept.finished ?
        kept :
        newRecord(host, levelIn === 'audit' ? 'audit' : 'full', options || {});
    current = r;
  }
  if (App.pendingAudit && App.pendingAudit.host === host) App.pendingAudit = null;
  const m = meta();
  if (!App.data || !m) {
    set(r, 'crawl', 'fail', 'The crawl did not load.');
    return finish(r);
  }
  const why = refusal(m, App.data);
  if (why) {
    set(r, 'crawl', 'fail', `Stopped: ${why}.`);
    return finish(r);
  }
  r.run = m.run;
  snapshot(r);
  set(r, 'crawl', 'done', [
    K.crawlName(m), K.count(m.urls, 'URL'),
    `${K.count(mustFix().length, 'check')} with Must Fix flags`
  ].join(' · '));
  return from(r, 'sources');
}

function snapshot(r) {
  r.snap = {run: App.run, data: App.data, issues: App.issues || [], meta: meta(), diff: App.diff};
}

const ORDER =
    ['sources', 'cwv', 'competitors', 'compcrawl', 'market', 'plan', 'analysis', 'report'];
const RUNNERS = {
  sources,
  cwv,
  competitors,
  compcrawl,
  market,
  plan,
  analysis,
  report
};

// Runs the steps of the level from `k` on; stops where a step holds or waits.
async function from(r, k) {
  for (const key of ORDER.slice(ORDER.indexOf(k))) {
    if (!step(r, key) || r !== current) continue;
    let goOn = true;
    try {
      goOn = (await RUNNERS[key](r)) !== false;
    } catch (e) {
      set(r, key, 'fail', lastLine(e));
    }
    if (!goOn) return r;
  }
  return finish(r);
}

async function sources(r) {
  set(r, 'sources', 'run', 'Reading what the crawl brought from your accounts');
  let conn = null;
  try {
    conn = await window.engine.connections('status');
  } catch (e) {
    conn = null;
  }
  const site = (conn && conn.sites && conn.sites[r.host]) || {};
  const data = r.snap ? r.snap.data : App.data;
  const parts = [];
  if (site.gsc || (data && data.gsc_days)) parts.push('Google Search Console');
  if (site.ga4 || (data && data.ga4)) parts.push('Google Analytics');
  if (data && data.bing) parts.push('Bing');
  if (site.gsc) {
    try {
      const a = await store('gscarchive', 'pull', r.host);
      parts.push(`${K.count((a.months || []).length, 'month')} of Google Search Console kept`);
    } catch (e) {
      // Left out.
    }
  }
  if (parts.length)
    set(r, 'sources', 'done', parts.join(' · '));
  else
    set(r, 'sources', 'skip',
        'Not connected: Settings › Connections. The checks that need them say so.');
}

function cwvValue(v, kind) {
  if (v === undefined || v === null || v === '') return 'no data';
  if (kind === 'lcp') return `${(Number(v) / 1000).toFixed(1)} s`;
  if (kind === 'inp') return `${Math.round(Number(v))} ms`;
  return Number(v).toFixed(2);
}

async function cwv(r) {
  set(r, 'cwv', 'run', 'Reading Core Web Vitals from the Chrome UX Report');
  let key;
  try {
    key = await store('cwv', 'get', r.host);
  } catch (e) {
    return set(r, 'cwv', 'skip', notYet(e) ? notYet(e).text : lastLine(e));
  }
  if (!key || !key.key)
    return set(r, 'cwv', 'skip', 'No Chrome UX Report key: Settings › Connections.');
  const a = await store('cwv', 'check', r.host);
  const snaps = a.snapshots || [];
  const row = ((snaps[snaps.length - 1] || {}).rows ||
               []).find((x) => x.kind === 'origin' && x.form === 'PHONE') ||
      {};
  const mt = row.metrics || {};
  r.cwvRead = {
    lcp: cwvValue(mt.largest_contentful_paint, 'lcp'),
    inp: cwvValue(mt.interaction_to_next_paint, 'inp'),
    cls: cwvValue(mt.cumulative_layout_shift, 'cls'),
  };
  set(r, 'cwv', 'done',
      `LCP ${r.cwvRead.lcp} · INP ${r.cwvRead.inp} · CLS ${r.cwvRead.cls} (phone, 28 days)`);
}

function cleanList(list, host) {
  const out = [];
  for (const h of (list || []).map(bare))
    if (h && h !== host && !out.includes(h)) out.push(h);
  return out;
}

async function competitors(r) {
  set(r, 'competitors', 'run', 'Finding the sites that rank for the same searches');
  const lists = listsOf(r.host);
  let primary = cleanList(r.comps && r.comps.length ? r.comps : lists.comps, r.host);
  let secondary =
      cleanList(r.secondary && r.secondary.length ? r.secondary : lists.secondary, r.host)
          .filter((h) => !primary.includes(h));
  let connected = false;
  if (r.discover && r.market &&
      (primary.length < PRIMARY_MAX || secondary.length < SECONDARY_MAX)) {
    try {
      const got = await store('market', 'discover', r.host, {
        comps: [],
        discover: r.discover,
        cap: r.cap,
        audit: r.id,
        seeds: primary.concat(secondary),
        off: lists.off,
      });
      connected = true;
      r.spent = Number(got.audit_spent) || r.spent + (Number(got.spent) || 0);
      const known = new Set(primary.concat(secondary, lists.off));
      const fresh = (got.found || [])
                        .map((f) => bare(f.domain))
                        .filter((d) => d && !known.has(d) && d !== r.host);
      if (fresh.length) {
        r.found = fresh;
        r.foundAt = got.at || nowMs() / 1000;
        r.foundFrom = got.sources || null;
        r.held = 'competitors';
        set(r, 'competitors', 'ask',
            `Found by DataForSEO: the audit waits for you to review them. None is crawled or searched until you choose. ${
                K.count(fresh.length, 'competitor')}`);
        K.toast(
            `Full audit of ${K.siteAddress(r.host)}: ${
                K.count(fresh.length, 'competitor')} found. Review them to go on.`,
            12000, {label: 'Review Competitors…', fn: () => review(r.host)});
        return false;
      }
    } catch (e) {
      r.compErr = lastLine(e);
    }
  }
  return placeCompetitors(r, primary, secondary, connected);
}

async function placeCompetitors(r, primaryIn, secondaryIn, connected) {
  let primary = primaryIn;
  let secondary = primary.slice(PRIMARY_MAX).concat(secondaryIn);
  primary = primary.slice(0, PRIMARY_MAX);
  r.dropped = secondary.slice(SECONDARY_MAX);
  secondary = secondary.slice(0, SECONDARY_MAX);
  try {
    const m = await store('market', 'moved', r.host, {hosts: primary.concat(secondary)});
    r.moved = (m && m.moved) || {};
  } catch (e) {
    r.moved = {};
  }
  const mv = (h) => bare(r.moved[h] || h);
  primary = cleanList(primary.map(mv), r.host);
  secondary = cleanList(secondary.map(mv), r.host).filter((h) => !primary.includes(h));
  r.comps = primary;
  r.secondary = secondary;
  const S = window.ZeltoSites;
  if (S && typeof S.setCompetitors === 'function') {
    try {
      await S.setCompetitors(r.host, primary, secondary);
    } catch (e) {
      // The record keeps them.
    }
  }
  if (!primary.length && !secondary.length) {
    const said = r.compErr ?
        `DataForSEO could not be asked: ${r.compErr}` :
        connected ?
        'DataForSEO found none. List them on the Competitors screen.' :
        'None listed. Connect DataForSEO to find them, or list them on the Competitors screen.';
    return set(r, 'competitors', 'skip', said);
  }
  const parts =
      [`Primary: ${primary.join(', ') || 'none'}`, `Secondary: ${secondary.join(', ') || 'none'}`];
  if (r.dropped.length) parts.push(`over the limits, left out: ${r.dropped.join(', ')}`);
  for (const [a, b] of Object.entries(r.moved)) parts.push(`${a} moved to ${b}`);
  set(r, 'competitors', 'done', parts.join(' · '));
}

function queuedHost(h) {
  const Q = window.ZeltoQueue;
  const key = K.siteKey(h);
  return !!(Q && Q.list().some((e) => K.siteKey(e.host) === key)) ||
      (App.lives || []).some((l) => K.siteKey(l.url) === key);
}

async function compcrawl(r) {
  const todo = (r.comps || []).filter((h) => !recentCrawl(h));
  if (!(r.comps || []).length) return set(r, 'compcrawl', 'skip', 'No competitor to crawl.');
  if (!todo.length)
    return set(r, 'compcrawl', 'done', 'Each competitor has a crawl from the last 30 days.');
  r.waiting = todo;
  set(r, 'compcrawl', 'run',
      `Reading the XML Sitemaps of the competitors to size their crawls: ${todo.join(', ')}`);
  const Z = window.ZeltoSizing;
  const Q = window.ZeltoQueue;
  const answers = Z ? await Z.read(todo) : {};
  const parts = [];
  for (const h of todo) {
    const a = answers[h] || {};
    const plan = Z ? Z.planWithin(a, r.compUrls) : {kind: 'sample', max: r.compUrls};
    if (Q && !queuedHost(h))
      Q.add(Z ? Z.form(h, plan) : Q.fromForm({
        url: `https://${h}/`,
        kind: 'sample',
        sample: 5,
        max: String(r.compUrls),
        rps: '1',
        render: 'off',
        external: false,
        lighthouse: true
      }));
    parts.push(`${h}: ${K.count(Z ? Z.count(a) : 0, 'URL')} in its XML Sitemaps, ${
        plan.kind === 'all' ? 'Full Site Crawl' : 'Sample Crawl'}`);
  }
  set(r, 'compcrawl', 'run',
      `Competitor crawls, at most ${K.count(r.compUrls, 'URL')} each: ${parts.join(' · ')}`);
  if (Q && Q.next) Q.next();
  return false;
}

// After every crawl's end: the competitor crawls the audit waits for.
async function crawlEnded() {
  const r = current;
  if (!r || r.finished || !r.waiting) return;
  const left = r.waiting.filter(queuedHost);
  if (left.length) {
    set(r, 'compcrawl', 'run',
        `${r.waiting.length - left.length} / ${r.waiting.length} done; next: ${left[0]}`);
    return;
  }
  const crawled = r.waiting
                      .filter((h) => {
                        const c = siteOf(h) && (siteOf(h).crawls || [])[0];
                        return c && nowMs() / 1000 - Number(c.started_at) < DAY_S;
                      })
                      .length;
  const all = r.waiting.length;
  r.waiting = null;
  set(r, 'compcrawl', 'done',
      `${K.count(crawled, 'competitor')} crawled${
          crawled < all ? '; the others kept their earlier crawl or could not be crawled' : ''}`);
  if (!r.snap && r.run && r.run !== App.run && !(App.lives || []).length)
    await window.loadCrawl(r.run);
  if (!r.snap && r.run === App.run) snapshot(r);
  await from(r, 'market');
}

async function market(r) {
  if (!r.market) return set(r, 'market', 'skip', 'Not asked for this audit.');
  const all = (r.comps || []).concat(r.secondary || []);
  set(r, 'market', 'run',
      `Rankings with AI Overviews, keywords, gaps and backlinks of ${
          K.count(all.length + 1, 'domain')}`);
  let a;
  try {
    a = await store(
        'market', 'run', r.host,
        {comps: all, discover: 0, cap: Math.max(0.5, r.cap - r.spent), audit: r.id});
  } catch (e) {
    const text = lastLine(e);
    if (/not connected|no login|log in|DataForSEO login/i.test(text) || notYet(e))
      return set(
          r, 'market', 'skip',
          notYet(e) ? notYet(e).text :
                      'DataForSEO is not connected: Settings › Connections › SEO Data.');
    throw e;
  }
  r.spent = Number(a.audit_spent) || r.spent + (Number(a.spent) || 0);
  const me = a.me || {};
  const parts = [
    `${K.n(me.keywords || 0)} searches ranked, ${K.n(me.top10 || 0)} in the top 10`,
    `${K.n((a.aio || 0))} / ${K.n(a.searches || 0)} with an AI Overview`,
    K.count((a.gaps || []).length || Number(a.gaps) || 0, 'keyword gap'),
    `$${(Number(a.spent) || 0).toFixed(2)}`
  ];
  if ((a.errors || []).length) parts.push(`${a.errors.length} failed`);
  set(r, 'market', 'done', parts.join(' · '));
}

function normTitle(t) {
  return String(t || '')
      .replace(/^resolve:\s*/i, '')
      .replace(/\s*\([^)]*\)\s*$/, '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, ' ')
      .trim();
}
function shortTitle(t) { return String(t || '').replace(/\s*\([^)]*\)\s*$/, ''); }
function pid() { return `p${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`; }

// Items for the flagged checks not yet in the plan, Must Fix first.
function draftItems(existing, issues, max) {
  const taken = new Set((existing || []).map((i) => normTitle(i.title)));
  const ids = new Set((existing || []).map((i) => i.check).filter(Boolean));
  const flagged = (issues || [])
                      .filter((i) => Number(i.count) > 0 && i.state !== 'cant')
                      .slice()
                      .sort(
                          (a, b) => (a.type === 'Fix' ? 0 : 1) - (b.type === 'Fix' ? 0 : 1) ||
                              (Number(b.clicks) || 0) - (Number(a.clicks) || 0) ||
                              Number(b.count) - Number(a.count));
  const out = [];
  for (const c of flagged) {
    const n = normTitle(c.title);
    if (ids.has(c.check_id) || taken.has(n)) continue;
    taken.add(n);
    out.push({
      id: pid(),
      title: `Resolve: ${shortTitle(c.title)}`,
      why: `${K.count(c.count, 'URL')}, ${c.type === 'Fix' ? 'Must Fix' : 'Review'}`,
      check: c.check_id,
      status: 'todo',
      done: false,
      owner: '',
      note: ''
    });
    if (out.length >= (max || 12)) break;
  }
  return out;
}

async function plan(r) {
  set(r, 'plan', 'run', 'Drafting the Action plan');
  const Q = window.ZeltoQuoril;
  const got = Q && Q.planFor ? await Q.planFor(r.host, true) : await store('plan', 'get', r.host);
  const items = (got && got.items) || [];
  if (items.length) {
    r.plan = {items};
    return set(r, 'plan', 'done', `Kept: ${K.count(items.length, 'item')}`);
  }
  const fresh = (Q && Q.draftItems || draftItems)(items, (r.snap && r.snap.issues) || App.issues);
  const all = items.concat(fresh);
  if (Q && Q.addItems)
    await Q.addItems(r.host, fresh);
  else
    await store('plan', 'put', r.host, {items: all, cleared: !all.length});
  r.plan = {items: all};
  set(r, 'plan', 'done', `${K.count(fresh.length, 'item')} drafted from the crawl`);
}

function todayShort() {
  return new Date().toLocaleDateString('en-US', {month: 'short', day: 'numeric', year: 'numeric'});
}

async function analysis(r) {
  set(r, 'analysis', 'run', 'Writing the analysis draft');
  let mk = null;
  try {
    mk = await store('market', 'get', r.host);
  } catch (e) {
    mk = null;
  }
  const title = `Draft Analysis of ${K.siteAddress(r.host)} (${todayShort()})`;
  try {
    const kept = await store('analysis', 'get', r.host);
    const base = title.replace(/\s*\([^)]*\)$/, '');
    for (const a of kept.analyses || []) {
      const sameDay = new Date(Number(a.added) * 1000).toDateString() === new Date().toDateString();
      if (a.by === DRAFT_BY && sameDay && String(a.title).replace(/\s*\([^)]*\)$/, '') === base)
        await store('analysis', 'delete', r.host, {id: a.id}).catch(() => null);
    }
  } catch (e) {
    // A first draft.
  }
  const D = window.ZeltoDraft;
  const comps = (r.comps || []).map((h) => ({host: h, crawled: recentCrawl(h)}));
  const text = D ? D.draft(r.host, r.plan, comps, r.snap, mk, r.cwvRead) : `# ${title}\n`;
  await store('analysis', 'add', r.host, {text, title, run: r.run, by: DRAFT_BY});
  set(r, 'analysis', 'done', title);
}

async function report(r) {
  set(r, 'report', 'run', 'Making the branded PDF');
  const brand = typeof K.callGlobal === 'function' ? K.callGlobal('brandOf', r.host) || {} : {};
  const a =
      await store('report', 'make', r.run, Object.assign({}, brand, {client: r.host, notes: ''}));
  r.pdf = a.path || '';
  set(r, 'report', 'done', a.name || a.path || 'Made');
}

function finish(r) {
  r.finished = nowMs();
  r.held = null;
  r.waiting = null;
  keep(r);
  store('market', 'pending', r.host, {done: 1}).catch(() => null);
  const failed = r.steps.filter((s) => s.state === 'fail').length;
  K.toast(
      `${r.level === 'full' ? 'Full Audit' : 'Site Audit'} of ${K.siteAddress(r.host)} ${
          failed ? `ended with ${failed} failed` : 'done'}.`,
      15000, {label: 'Full Audit', fn: go});
  redraw();
  return r;
}

// ---- Holding, stopping, resuming ------------------------------------------------------

function review(host) {
  const r = current && current.host === bare(host) ? current : null;
  if (!r || r.held !== 'competitors') return;
  if (typeof window.ZeltoAudit.reviewWith === 'function') {
    window.ZeltoAudit.reviewWith(r, async (pick) => {
      r.held = null;
      r.discover = 0;
      await placeCompetitors(r, pick.primary, pick.secondary, true);
      await from(r, 'compcrawl');
    });
    return;
  }
  const found = r.found || [];
  const boxes = found.map(
      (h, i) => K.el(
          'label', {class: 'aurev'},
          K.el('input', {type: 'checkbox', 'data-aurev': h, checked: i < PRIMARY_MAX}), h));
  const dlg = K.dialog({
    title: `Competitors of ${K.siteAddress(r.host)} Found by DataForSEO`,
    body: [
      K.el('p', {}, 'Checked ones are added; the others are set aside and not suggested again.'),
      boxes
    ],
    actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Go On', {id: 'au-rev-go'}, true)],
  });
  dlg.el.querySelector('#au-rev-go').addEventListener('click', async () => {
    const chosen = [...dlg.el.querySelectorAll('[data-aurev]')]
                       .filter((b) => b.checked)
                       .map((b) => b.dataset.aurev);
    dlg.close();
    await goOnAfterReview(r, chosen);
  });
}

async function goOnAfterReview(r, chosen) {
  r.held = null;
  r.discover = 0;
  const lists = listsOf(r.host);
  const primary =
      cleanList((r.comps && r.comps.length ? r.comps : lists.comps).concat(chosen), r.host);
  await placeCompetitors(r, primary, cleanList(r.secondary || lists.secondary, r.host), true);
  await from(r, 'compcrawl');
}

async function stop() {
  const r = current;
  if (!r || r.finished) return;
  if (!(await window.engine.confirm(
          `Stop the audit of ${
              K.siteAddress(r.host)}? What it made so far stays; crawls that run go on.`,
          'Stop the Audit')))
    return;
  for (const s of r.steps) {
    if (s.state === 'run')
      Object.assign(s, {state: 'fail', said: 'Stopped by you.', at: nowMs()});
    else if (s.state === 'ask' || (s.state === 'wait' && s.said))
      Object.assign(s, {state: 'skip', said: '', at: nowMs()});
  }
  r.waiting = null;
  r.held = null;
  App.pendingAudit = null;
  finish(r);
}

async function resume(record) {
  const r = record || stored(App.run && meta() ? meta().host : '');
  if (!r) return null;
  if (current && !current.finished && current.host !== r.host) {
    K.toast(`An audit of ${K.siteAddress(current.host)} is running.`, 6000);
    return null;
  }
  const first = r.steps.find((s) => s.state !== 'done' && s.state !== 'skip');
  if (!first || first.k === 'crawl') {
    return start(r.host, r.level, {
      comps: r.comps,
      secondary: r.secondary,
      cap: r.cap,
      compUrls: r.compUrls,
      market: r.market,
      again: true
    });
  }
  current = r;
  keep(r);
  if (r.run && r.run !== App.run) await window.loadCrawl(r.run);
  snapshot(r);
  if (first.state === 'ask' && r.held === 'competitors') {
    redraw();
    return r;
  }
  return from(r, first.k);
}

// A monthly audit the scheduler left: finish its plan, analysis and PDF.
async function pending() {
  if ((current && !current.finished) || (App.lives || []).length || App.busy) return null;
  let got;
  try {
    got = await store('market', 'pending', '');
  } catch (e) {
    return null;
  }
  const [host, mark] = Object.entries((got && got.pending) || {})[0] || [];
  if (!host || !mark || !mark.run) return null;
  if ((current && !current.finished) || (App.lives || []).length || App.busy) return null;
  const r = newRecord(bare(host), 'full', {});
  r.run = mark.run;
  const before = App.run;
  if (App.run !== r.run) await Promise.resolve(window.loadCrawl(r.run)).catch(() => null);
  current = r;
  if (App.run !== r.run || !App.data) {
    // The scheduled crawl is gone or unreadable: the audit ends here, and
    // its mark with it.
    set(r, 'crawl', 'fail', 'The scheduled crawl did not load.');
    return finish(r);
  }
  const crawled = meta() || {};
  for (const s of r.steps) {
    if (s.k === 'crawl')
      Object.assign(
          s, {state: 'done', said: `Scheduled crawl of ${K.crawlDate(crawled)}`, at: nowMs()});
    else if (['sources', 'cwv', 'competitors', 'compcrawl', 'market'].includes(s.k))
      Object.assign(s, {state: 'done', said: 'Done by the scheduler', at: nowMs()});
  }
  keep(r);
  K.toast(
      `Monthly audit of ${
          K.siteAddress(r.host)}: finishing the Action plan, the analysis and the PDF.`,
      8000, {label: 'Full Audit', fn: go});
  snapshot(r);
  await from(r, 'plan');
  if (before && before !== r.run && !(App.lives || []).length) await window.loadCrawl(before);
  return r;
}

// The scheduler's monthly audits are finished a while after the window
// opens, once the first screens are drawn.
const PENDING_AFTER_MS = 15000;
if (!window.ZELTO_ONLINE) setTimeout(() => pending().catch(() => null), PENDING_AFTER_MS);

// ---- Every month -------------------------------------------------------------------

// Stores a monthly schedule of this audit's crawl; the window finishes the
// analysis and the PDF when it opens.
async function monthly(r) {
  const last = usable(r.host)[0];
  const url = (last && last.start) || `https://${K.siteAddress(r.host)}/`;
  const opts = Object.assign(
      siteOpts(r.host, url), {url, kind: 'all', render: 'all', lighthouse: true, external: true});
  for (const k of ['sample', 'sections', 'seeds', 'onlyList', 'dataforseo']) delete opts[k];
  const day = new Date().getDate();
  try {
    await store('schedule', 'put', '', {
      host: r.host,
      kind: 'crawl',
      url,
      every: 'monthly',
      day,
      time: '06:00',
      args: window.engine.crawlArgs(opts),
      label: 'Full Audit',
      notify: true,
      audit: {
        comps: r.comps,
        secondary: r.secondary,
        cap: r.cap,
        market: r.market,
        compUrls: r.compUrls || 500
      },
    });
    K.toast(
        `Full audit of ${K.siteAddress(r.host)} scheduled every month, on day ${
            day}, 06:00. Zelto finishes the analysis and the PDF when it opens.`,
        10000);
    window.dispatchEvent(new window.Event('zelto-schedules'));
  } catch (e) {
    K.toast(lastLine(e), 8000);
  }
}

// ---- The screen ----------------------------------------------------------------------

function go() {
  if (window.ZeltoShell) window.ZeltoShell.go('audit');
}

// The screen is drawn by analyst/audit-screen.js.
function redraw() {
  const A = window.ZeltoAudit;
  if (App.section === 'audit' && A.draw) {
    const studio = window.document.getElementById('studio');
    if (studio) A.draw(studio);
  }
}

window.ZeltoAudit = {
  start,
  run,
  resume,
  crawlEnded,
  pending,
  review,
  stop,
  monthly,
  draftItems,
  STEPS,
  PRIMARY_MAX,
  CAP_DEFAULT,
  RECENT_DAYS,
  // What the screen and the dialog read.
  stored,
  step,
  titleOf,
  listsOf,
  siteOf,
  usable,
  recentCrawl,
  meta,
  bare,
  store,
  lastLine,
  running: () => !!(current && !current.finished),
  host: () => (current ? current.host : ''),
  record: () => current,
  now() {
    if (!current || current.finished) return null;
    const i = current.steps.findIndex((s) => s.state === 'run');
    const n = i >= 0 ? i : current.steps.findIndex((s) => s.state !== 'done' && s.state !== 'skip');
    const s = current.steps[Math.max(0, n)];
    return {
      host: current.host,
      level: current.level,
      step: titleOf(s.k),
      said: s.said,
      n: n + 1,
      of: current.steps.length,
      waiting: current.waiting
    };
  },
  draft: (...args) => (window.ZeltoDraft ? window.ZeltoDraft.draft(...args) : ''),
};
})();
