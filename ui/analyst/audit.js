// audit.js: the Full Audit and the shorter Site Audit of one property: the
// steps in order (the crawl, the connected sources, Core Web Vitals, the
// competitors and their crawls, search data, the Action Plan, the analysis
// draft and the PDF), waiting for crawls and for the user where a step
// needs them, one audit at a time, each record kept under "zelto-audit:" +
// host so an audit stopped by closing the window resumes from its step.
// The DataForSEO cap of an audit is spent by the engine, which refuses a
// request past it; the record only shows what the engine says was spent.
// Publishes `ZeltoAudit`.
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
const SIZES = [500, 750, 1000, 2500, 5000];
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

function siteOf(host) { return (App.sites || []).find((s) => bare(s.host) === bare(host)) || null; }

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
    K.toast(`An audit of ${current.host} is running. This one can start when it ends.`, 8000);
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
  const from = (last || (siteOf(host).crawls || [])[0] || {}).start || `https://${host}/`;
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
    set(r, 'crawl', 'run', `Crawling ${host}`);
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
            `Full audit of ${r.host}: ${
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
  return !!(Q && Q.list().some((e) => bare(e.host) === h)) ||
      (App.lives || []).some((l) => bare(K.siteKey ? K.siteKey(l.url) : l.url) === h);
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
                      'DataForSEO is not connected: Settings › Connections › More connections.');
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
  const title = `Draft Analysis of ${r.host} (${todayShort()})`;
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
      `${r.level === 'full' ? 'Full Audit' : 'Site Audit'} of ${r.host} ${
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
    title: `Competitors of ${r.host} Found by DataForSEO`,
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
          `Stop the audit of ${r.host}? What it made so far stays; crawls that run go on.`,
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
    K.toast(`An audit of ${current.host} is running.`, 6000);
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
      `Monthly audit of ${r.host}: finishing the Action plan, the analysis and the PDF.`, 8000,
      {label: 'Full Audit', fn: go});
  snapshot(r);
  await from(r, 'plan');
  if (before && before !== r.run && !(App.lives || []).length) await window.loadCrawl(before);
  return r;
}

// The scheduler's monthly audits are finished a while after the window
// opens, once the first screens are drawn.
const PENDING_AFTER_MS = 15000;
if (!window.ZELTO_ONLINE) setTimeout(() => pending().catch(() => null), PENDING_AFTER_MS);

// ---- The screen ----------------------------------------------------------------------

function go() {
  if (window.ZeltoShell) window.ZeltoShell.go('audit');
}

function redraw() {
  if (App.section === 'audit') {
    const studio = window.document.getElementById('studio');
    if (studio) draw(studio);
  }
}

const ICON = {
  done: '✓',
  skip: '–',
  fail: '!',
  ask: '?'
};

function stepNode(s, i) {
  const parts = String(s.said || '').split(' · ').filter(Boolean);
  return K.el(
      'li', {class: ['austep', s.state], 'data-step': s.k},
      K.el(
          'span', {class: 'auicon', 'aria-hidden': 'true'},
          s.state === 'run' ? K.el('span', {class: 'kspin'}) : ICON[s.state] || String(i + 1)),
      K.el(
          'div', {class: 'aubody'}, K.el('b', {}, titleOf(s.k)),
          K.el('span', {class: 'ausr'}, ` (${s.state})`),
          parts.length ?
              K.el(
                  'p', {},
                  parts.map(
                      (p, j) => K.el('span', {class: 'aupart'}, j ? ' · ' : '', boldNumbers(p)))) :
              K.el('p', {class: 'knone'}, (STEPS.find((x) => x[0] === s.k) || [])[2]),
          s.state === 'ask' ? K.btn('Review Competitors…', {'data-aureview': true}) : null,
          s.state !== 'wait' && s.at ?
              K.el('small', {class: 'knone'}, K.time ? K.time(s.at / 1000) : '') :
              null));
}

function boldNumbers(text) {
  const out = [];
  const re = /(\$\d[\d,.]*(?: \/ \$\d[\d,.]*)?|\b\d[\d,.]*(?= [A-Za-z%]))/g;
  let at = 0;
  let m;
  while ((m = re.exec(text))) {
    const before = text.slice(Math.max(0, m.index - 4), m.index);
    if (/[A-Z][a-z]{2} $|: ?$/.test(before) ||
        /^ ?[AP]M/.test(text.slice(re.lastIndex, re.lastIndex + 3)))
      continue;
    out.push(text.slice(at, m.index), K.el('b', {}, m[0]));
    at = re.lastIndex;
  }
  out.push(text.slice(at));
  return out;
}

function shown(host) {
  if (current && current.host === host) return current;
  return stored(host);
}

function made(r) {
  const row = (label, k, btn) => {
    const s = step(r, k);
    if (!s) return null;
    const text = s.state === 'done' ? s.said :
        s.state === 'fail'          ? s.said || 'Failed' :
        s.state === 'skip'          ? s.said || 'Skipped' :
                                      'When the audit gets there';
    return K.el(
        'div', {class: 'aumade'}, K.el('b', {}, label),
        K.el('p', {class: s.state === 'fail' ? 'bad' : null}, text),
        btn ? K.btn(
                  btn[0], {
                    'data-augo': btn[1],
                    disabled: s.state !== 'done',
                    title: s.state !== 'done' ? text : null
                  },
                  !!r.finished && k === 'analysis') :
              null);
  };
  return K.card('au-made', 'What the Audit Made', null, null, null, null, null, [
    row('Analysis', 'analysis', ['Open Analysis', 'analysis']),
    row('Action Plan', 'plan', ['Open Action Plan', 'plan']),
    row('PDF Report', 'report', ['Open the PDF', 'pdf']),
    row('Competitors', 'competitors', ['Competitors', 'competitors']),
    row('Search Data', 'market', null),
    r.finished && r.level === 'full' ?
        K.el('div', {class: 'schact'}, K.btn('Repeat Every Month…', {'data-aumonthly': true})) :
        null,
  ]);
}

function draw(studio) {
  const m = meta();
  const host = bare((m && m.host) || (current && current.host) || '');
  const r = host ? shown(host) : null;
  const level = r ? r.level : 'full';
  const head = `${level === 'full' ? 'Full Audit' : 'Site Audit'}${host ? ` · ${host}` : ''}`;
  const body = [];
  let purpose;
  let action;
  if (!r) {
    purpose =
        'Every step of an SEO audit in one run, in order. The rest of Zelto stays usable while it runs.';
    action = K.btn('Run a Full Audit…', {'data-auask': true, disabled: !host}, true);
    body.push(K.card(
        'au-what', 'What a Full Audit Does', null, null, null, null, null,
        K.el(
            'ol', {class: 'aulist'},
            STEPS.map((s) => K.el('li', {}, K.el('b', {}, s[1]), ' ', s[2])))));
    const last = host ? usable(host)[0] : null;
    body.push(K.card('au-from', 'What It Starts From', null, null, null, null, null, [
      K.el(
          'div', {class: 'aumade'}, K.el('b', {}, 'Crawl'),
          K.el(
              'p', {},
              last ? [
                K.el('span', {}, K.crawlName(last)), ' · ',
                `${K.count(last.urls, 'URL')}. Before it starts, you choose to read it or to crawl again.`
              ] :
                     host ? `No crawl with checks yet: the audit crawls ${host} first.` :
                            'No crawl with checks yet: the audit crawls the site first.')),
      K.el(
          'div', {class: 'aumade'}, K.el('b', {}, 'Competitors'),
          K.el('p', {}, (() => {
                 const l = listsOf(host);
                 return l.comps.length || l.secondary.length ?
                     `${K.count(l.comps.length, 'primary competitor', 'primary competitors')}, ${
                         K.n(l.secondary.length)} secondary` :
                     'None listed: list them before it starts, or let DataForSEO find them.';
               })())),
      K.el(
          'p', {class: 'knone'},
          `No audit of ${
              host ||
              'this property'} yet. Every step shows here while it runs, with what it found and what it cost.`),
    ]));
  } else {
    const runningNow = current === r && !r.finished;
    purpose = `Started ${K.dt(r.started / 1000)}${
        r.finished ? ` · ended ${K.dt(r.finished / 1000)}` :
            runningNow ? ' · You can use the rest of Zelto meanwhile.' :
                         ''}`;
    action = r.finished ? K.btn('Run Again…', {'data-auask': true}) :
        runningNow      ? K.btn('Stop the Audit', {'data-austop': true}) :
                          K.btn('Resume', {'data-auresume': true}, true);
    if (r.held === 'competitors' && runningNow) {
      body.push(K.banner(
          'warn', 'The audit waits for you',
          `DataForSEO found competitors of ${
              r.host}. Review them: none is crawled and no search data is bought for them until you choose.`,
          K.btn('Review Competitors…', {'data-aureview': true})));
    } else if (!r.finished && !runningNow) {
      body.push(K.banner(
          'warn', 'This audit stopped when Zelto closed',
          'Resume goes on from the first step that did not end.'));
    }
    const done = r.steps.filter((s) => s.state === 'done' || s.state === 'skip').length;
    const failed = r.steps.filter((s) => s.state === 'fail').length;
    const tiles = [
      {
        l: 'Steps Done',
        v: `${done} / ${r.steps.length}`,
        tone: r.finished && !failed ? 'ok' : null
      },
      {l: failed === 1 ? 'Step Failed' : 'Steps Failed', v: failed, tone: failed ? 'bad' : null},
    ];
    if (r.level === 'full')
      tiles.push({
        l: 'Primary Competitors',
        v: (r.comps || []).length,
        sub: `${K.n((r.secondary || []).length)} secondary`,
        go: 'competitors'
      });
    if (r.plan) tiles.push({l: 'Action Plan Items', v: (r.plan.items || []).length, go: 'plan'});
    if (r.level === 'full' && r.market)
      tiles.push(
          {l: 'DataForSEO Spent', v: `$${r.spent.toFixed(2)} / $${Number(r.cap).toFixed(2)}`});
    body.push(K.strip(tiles));
    body.push(K.el(
        'div', {class: 'aucols'},
        K.card(
            'au-steps', 'Steps', null, null, null, null, null,
            K.el('ol', {class: 'austeps'}, r.steps.map(stepNode))),
        made(r)));
  }
  const view = K.el(
      'div', {class: 'ov', 'data-screen': 'audit'},
      K.head(
          head, purpose, action, undefined, undefined, K.info ? K.info('fullaudit', true) : null),
      body);
  K.fill(studio, view);
  wire(studio, r);
}

function wire(root, r) {
  const on = (sel, fn) => {
    for (const el of root.querySelectorAll(sel)) el.addEventListener('click', () => fn(el));
  };
  on('[data-auask]', () => ask(bare((meta() || {}).host)));
  on('[data-austop]', () => stop());
  on('[data-auresume]', () => resume(r));
  on('[data-aureview]', () => review(r && r.host));
  on('[data-augo]', (el) => {
    const where = el.dataset.augo;
    if (where === 'pdf') {
      if (r.pdf) window.engine.openPath(r.pdf).catch(() => window.engine.reveal(r.pdf));
      return;
    }
    if (window.ZeltoShell) window.ZeltoShell.go(where);
  });
  on('[data-aumonthly]', () => monthly(r));
  on('.kstrip [data-go]', (el) => window.ZeltoShell && window.ZeltoShell.go(el.dataset.go));
}

// Stores a monthly schedule of this audit's crawl; the window finishes the
// analysis and the PDF when it opens.
async function monthly(r) {
  const last = usable(r.host)[0];
  const url = (last && last.start) || `https://${r.host}/`;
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
        `Full audit of ${r.host} scheduled every month, on day ${
            day}, 06:00. Zelto finishes the analysis and the PDF when it opens.`,
        10000);
    window.dispatchEvent(new window.Event('zelto-schedules'));
  } catch (e) {
    K.toast(lastLine(e), 8000);
  }
}

// ---- The Run a Full Audit dialog ---------------------------------------------------------

// The crawl time of the property's largest crawl, in words.
function tookText(c) {
  const secs = Number(c && c.finished_at) - Number(c && c.started_at);
  if (!(secs > 0)) return '';
  const d = Math.floor(secs / DAY_S);
  const h = Math.floor((secs % DAY_S) / 3600);
  const m = Math.round((secs % 3600) / 60);
  return d ? `${d} d ${h} h` : h ? `${h} h ${m} min` : `${Math.max(1, m)} min`;
}

function money(v) { return `$${(Number(v) || 0).toFixed(2)}`; }

// The dialog's status: what the competitor crawls and the search data will
// cost, recomputed after each change.
async function askStatus(host, f) {
  const lines = [];
  const pick = f.pick || {primary: [], secondary: [], discover: 0};
  const discovering = f.market && pick.discover > 0;
  if (discovering)
    lines.push(K.el(
        'p', {},
        'The competitors are found when the audit runs, and it waits for you to review them before any is crawled: up to 5 primary and 7 secondary.'));
  const kept = pick.primary.filter(recentCrawl);
  if (kept.length)
    lines.push(K.el(
        'p', {}, `${kept.length} with a crawl from the last 30 days: kept, not crawled again.`));
  const toCrawl = pick.primary.length ? pick.primary.length - kept.length :
      discovering                     ? PRIMARY_MAX :
                                        0;
  if (toCrawl) {
    const total = toCrawl * f.size;
    lines.push(K.el(
        'p', {},
        `Competitor crawls: ${K.count(toCrawl, 'site')}, at most ${
            K.count(f.size, 'URL')} each, so up to ${K.count(total, 'URL')} to fetch besides ${
            host}.`));
    if (total >= 5000)
      lines.push(K.el(
          'p', {class: 'swarn'},
          'That is a lot of crawling: lower the URLs per competitor, or list fewer competitors.'));
  }
  if (f.market) {
    const listed = pick.primary.concat(pick.secondary);
    try {
      const est = await store(
          'market', 'estimate', host,
          {comps: listed, discover: discovering ? Math.max(0, 12 - listed.length) : 0, cap: f.cap});
      const per = (est.rows || [])
                      .filter((r) => r.kind === 'ranked' || r.kind === 'backlinks')
                      .reduce((t, r) => t + (Number(r.unit) || 0), 0);
      lines.push(K.el(
          'p', {},
          `DataForSEO: up to about ${
              money(est.rounded)}, rounded up to be safe; never more than your cap of ${
              money(f.cap)}. About ${
              money(
                  per)} per competitor; 500 searches read per site, the biggest ones, whatever its size.`));
      if (Number(est.rounded) > f.cap)
        lines.push(K.el(
            'p', {class: 'kerr'},
            `The estimate is over your cap: Zelto stops at ${
                money(
                    f.cap)}, so the search data of the last sites may be missing. Raise the cap or list fewer competitors.`));
      else if (Number(est.rounded) >= 5)
        lines.push(K.el(
            'p', {class: 'swarn'}, `A large audit: about ${money(est.rounded)} at DataForSEO.`));
    } catch (e) {
      // Without an estimate the rest still says what the audit does.
    }
  }
  return lines;
}

function ask(hostIn) {
  const host = bare(hostIn);
  if (!host) return;
  const last = usable(host)[0];
  const recent = last && nowMs() / 1000 - Number(last.started_at) < RECENT_DAYS * DAY_S;
  const size = Number(K.get('zelto-audit-compurls', '')) || 750;
  const cap = Number(K.get('zelto-audit-cap', '')) || CAP_DEFAULT;
  const largest = (siteOf(host) ? siteOf(host).crawls || [] : [])
                      .slice()
                      .sort((a, b) => (Number(b.urls) || 0) - (Number(a.urls) || 0))[0];
  const took = tookText(largest);
  const banner = K.el('div', {class: 'au-banner'});
  const dfs = K.el('div', {class: 'au-dfs'});
  const status = K.el('div', {class: 'au-status', 'aria-live': 'polite'});
  const pickerEl = K.el('div', {id: 'au-cp'});
  const p =
      window.ZeltoAudit.picker ? window.ZeltoAudit.picker(host, undefined, {quiet: true}) : null;
  const body = [
    banner,
    K.el(
        'ol', {},
        [
          `${
              last ?
                  'Reads the crawl chosen below, or crawls the site again' :
                  `Crawls ${
                      host}`} with every check on: JavaScript rendering of every HTML page, Lighthouse, accessibility, external links.`,
          'Reads Google Search Console, Analytics and Bing when they are connected, and Core Web Vitals.',
          'Takes the competitors below: crawls a sample of each primary one (5 URLs per page group); the secondary ones get the search data only.',
          'Reads the search data: rankings with AI Overviews, the searches each site ranks for, keyword gaps, backlinks.',
          'Drafts the Action Plan and the analysis, and makes the branded PDF.',
        ].map((t) => K.el('li', {}, t))),
    last ?
        K.el(
            'fieldset', {class: 'au-crawl'}, K.el('legend', {}, 'Crawl'),
            K.el(
                'label', {},
                K.el('input', {type: 'radio', name: 'au-crawl', value: 'use', checked: !!recent}),
                ` Use the crawl of ${K.crawlDate(last)} · ${
                    K.count(last.urls, 'URL')} · its checks and tickets`),
            K.el(
                'label', {},
                K.el('input', {type: 'radio', name: 'au-crawl', value: 'again', checked: !recent}),
                ` Crawl ${host} again first: ${
                    K.count(Number(largest && largest.urls) || 0, 'URL')} last time${
                    took ? `, it took ${took}` : ''}. Other crawls wait until it ends.`)) :
                           null,
    K.el('fieldset', {class: 'au-comps'}, K.el('legend', {}, 'Competitors'), pickerEl),
    dfs,
    K.el(
        'label', {class: 'schf'}, 'URLs per Competitor Crawl',
        K.info ? K.info('cpPick', true) : null,
        K.el(
            'select', {id: 'au-size'},
            SIZES.map((n) => K.el('option', {value: String(n), selected: n === size}, K.n(n))))),
    status,
  ];
  const dlg = K.dialog({
    title: `Run a Full Audit of ${host}?`,
    wide: true,
    body,
    actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Run Full Audit', {id: 'au-go'}, true)],
  });
  const f = {connected: false, market: true, cap, size, pick: null};
  const read = () => {
    const box = dlg.el.querySelector('#au-market');
    const capEl = dlg.el.querySelector('#au-cap');
    f.market = f.connected && (!box || box.checked);
    const raw = capEl ? Number(capEl.value) : cap;
    f.cap = !raw ? CAP_DEFAULT : Math.min(50, Math.max(0.5, Math.round(raw * 2) / 2));
    f.size = Number(dlg.el.querySelector('#au-size').value) || 750;
  };
  let timer = null;
  let asked = 0;
  const recompute = () => {
    clearTimeout(timer);
    timer = setTimeout(async () => {
      read();
      const n = ++asked;
      const lines = await askStatus(host, f);
      if (n === asked) K.fill(status, lines);
    }, 250);
  };
  if (p) {
    window.ZeltoAudit.mount(pickerEl, p, (pick) => {
      f.pick = pick;
      recompute();
    });
    f.pick = window.ZeltoAudit.pickOf(p);
  }
  dlg.el.addEventListener('change', recompute);
  dlg.el.addEventListener('input', recompute);
  store('dataforseo', 'get', host)
      .then((a) => !!(a && a.connected))
      .catch(() => false)
      .then(async (connected) => {
        f.connected = connected;
        if (!connected) {
          K.fill(
              dfs,
              K.el(
                  'p', {class: 'knone'},
                  'Connect DataForSEO (Settings › Connections › More connections) for competitors found automatically, rankings with AI Overviews, keyword gaps and backlinks. Without it, the audit does everything else.'));
          return recompute();
        }
        let mk = null;
        try {
          mk = await store('market', 'get', host);
        } catch (e) {
          mk = null;
        }
        const markets = (mk && mk.markets) || [];
        const chosen = Number((mk && mk.market && mk.market.location_code) || 2840);
        K.fill(
            dfs,
            K.el(
                'label', {class: 'cpauto'},
                K.el('input', {type: 'checkbox', id: 'au-market', checked: true}),
                ' Search data from DataForSEO'),
            markets.length ? K.el(
                                 'label', {class: 'schf'}, 'Market',
                                 K.el(
                                     'select', {id: 'au-mkt'},
                                     markets.map(
                                         (m) => K.el(
                                             'option', {
                                               value: `${m.location_code}|${m.language_code}`,
                                               selected: Number(m.location_code) === chosen
                                             },
                                             m.name)))) :
                             null,
            K.el('label', {class: 'schf'}, 'Cap (US Dollars)', K.el('input', {
              id: 'au-cap',
              type: 'number',
              min: '0.5',
              max: '50',
              step: '0.5',
              value: String(cap)
            })),
            K.el(
                'p', {class: 'knone'},
                'Charged by DataForSEO to your account, at its prices. Zelto stops at the cap.'));
        recompute();
      });
  window.engine.connections('status')
      .then((st) => {
        const g = (st && st.google) || {};
        const acct = ((st && st.sites) || {})[host] && st.sites[host].account;
        const revoked = g.expired || (Array.isArray(g.revoked) && acct && g.revoked.includes(acct));
        if (g.connected && revoked)
          K.fill(
              banner,
              K.banner(
                  'warn', 'Google Search Console and Google Analytics 4',
                  `Google revoked the sign-in of ${
                      acct || g.email ||
                      'your Google account'}. Sign in again in Settings, Connections, or the audit reads no Google Search Console or Analytics data.`));
      })
      .catch(() => null);
  dlg.el.querySelector('#au-go').addEventListener('click', async () => {
    read();
    const choice = dlg.el.querySelector('input[name="au-crawl"]:checked');
    K.set('zelto-audit-cap', String(f.cap));
    K.set('zelto-audit-compurls', String(f.size));
    const pick =
        p ? await window.ZeltoAudit.keepPick(p) : {primary: [], secondary: [], discover: 15};
    const mkt = dlg.el.querySelector('#au-mkt');
    if (mkt && mkt.value) {
      const [location, language] = mkt.value.split('|');
      await store('market', 'settings', host, {
        location_code: Number(location),
        language_code: language
      }).catch(() => null);
    }
    const C = window.ZeltoConnections;
    if (C && typeof C.gate === 'function') {
      const goOn = await C.gate(host, 'audit');
      if (!goOn) return;
    }
    dlg.close();
    start(host, 'full', {
      comps: pick.primary,
      secondary: pick.secondary,
      discover: f.market ? pick.discover : 0,
      market: f.market,
      cap: f.cap,
      compUrls: f.size,
      use: choice && choice.value === 'use',
      again: choice && choice.value === 'again'
    });
  });
}

window.ZeltoAudit = {
  start,
  run,
  resume,
  ask,
  draw,
  crawlEnded,
  pending,
  review,
  stop,
  draftItems,
  STEPS,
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
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('audit', (studio) => draw(studio), {crawl: false});
})();
