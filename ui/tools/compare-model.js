// compare-model.js: Compare Crawls' comparison, drawing nothing: which fields
// two stored crawls differ in and how each change is judged, which flags are
// new, resolved or on URLs only one crawl has, what a partial crawl leaves out,
// and the traffic periods with their change per day. Publishes `ZeltoCompare`
// ({compare, judge, partial, …}); compare.js adds the screen's `draw`.
(function() {
'use strict';

const K = window.K;

// The compared fields, in order; depth and inlinks only between complete crawls.
const FIELDS = [
  ['status', 'Status Code'], ['redirect_to', 'Redirects To'], ['title', 'Title'],
  ['description', 'Meta Description'], ['canonical', 'Canonical'], ['robots', 'Meta Robots'],
  ['h1', 'H1'], ['indexability', 'Indexability'], ['depth', 'Crawl Depth'], ['inlinks', 'Inlinks']
];
const COMPLETE_ONLY = new Set(['depth', 'inlinks']);
const PARTIAL_STATES = new Set(['stopped', 'limit', 'interrupted', 'blocked', 'empty']);
// A crawl of part of the site by its kind (K.partByKind) is partial whatever
// its end; the run list's `whole` answers for the rest.
const NO_FLAGS_STATES = new Set(['blocked', 'empty', 'interrupted']);
const GUESS_NEEDS = /(the ai reader|local model)|^embeddings of/i;
// A check whose basis (its `needs`) names the rendered page or the browser
// audits made in it reads the page Chrome rendered, as the engine's
// comparison takes it.
const RENDERED_NEEDS = /render|browser audit/;
// A page row's state when Chrome rendered the page.
const RENDERED = 'rendered';
const TAB_ORDER = ['new', 'removed', 'changed', 'fnew', 'fres', 'fgone', 'fonly'];
const PERIOD = /(\d{4}-\d{2}-\d{2}) to (\d{4}-\d{2}-\d{2})/;
const DAY_MS = 86400000;
const JUDGE = {
  better: ['Better', 'live'],
  worse: ['Worse', 'bad'],
  changed: ['Changed', 'off']
};
const JUDGE_ORDER = {
  worse: 0,
  changed: 1,
  better: 2
};

// ---- The comparison (no drawing) ---------------------------------------------------------

// A crawl that left URLs out. One whose rendering gave pages up fetched
// them all: it is not whole (the engine's `whole`), but says no `partial`.
function partial(c) {
  return !!c &&
      (PARTIAL_STATES.has(c.state) || K.partByKind(c) || (c.whole === false && c.partial !== ''));
}

function flagsComparable(c, data) {
  return !!c && !NO_FLAGS_STATES.has(c.state) && Array.isArray(data.checks) &&
      data.checks.length > 0 && c.checks !== 0;
}

function indexability(p) {
  if (p.indexability) return p.indexability;
  const status = Number(p.status) || 0;
  const off =
      !status || status >= 300 || K.pageNoindex(p) || (p.canonical && p.canonical !== p.url);
  return off ? 'Non-Indexable' : 'Indexable';
}

function text(v) { return v === undefined || v === null ? '' : String(v); }
function valueOf(p, key) { return key === 'indexability' ? indexability(p) : text(p[key]); }

function statusClass(v) {
  const n = Number(v) || 0;
  if (n >= 200 && n < 300) return 3;
  if (n >= 300 && n < 400) return 2;
  if (n >= 400) return 1;
  return 0;
}

// Whether a change of one field from a to b is better, worse or only changed.
function judge(key, a, b) {
  const numbers = a !== '' && b !== '' && isFinite(Number(a)) && isFinite(Number(b));
  if (key === 'status') {
    const d = statusClass(b) - statusClass(a);
    return d > 0 ? 'better' : d < 0 ? 'worse' : 'changed';
  }
  if (key === 'indexability') {
    if (b === 'Indexable') return 'better';
    return a === 'Indexable' ? 'worse' : 'changed';
  }
  if (key === 'depth' && numbers) return Number(b) < Number(a) ? 'better' : 'worse';
  if (key === 'inlinks' && numbers) return Number(b) > Number(a) ? 'better' : 'worse';
  if (key === 'robots') {
    const na = /noindex/i.test(a);
    const nb = /noindex/i.test(b);
    return na && !nb ? 'better' : !na && nb ? 'worse' : 'changed';
  }
  if (['title', 'description', 'h1', 'canonical'].includes(key)) {
    if (!a && b) return 'better';
    if (a && !b) return 'worse';
  }
  return 'changed';
}

function isGuess(check) {
  if (check.guess !== undefined && check.guess !== null) return check.guess === true;
  return GUESS_NEEDS.test(String(check.needs || '').trim());
}

// The checks a side counts, by the id its flags count under: with the
// engine's counted checks those that ran (flagged or not) or had nothing to
// judge; else run (not "cant"), judging something, not AI-judged.
function countedChecks(data) {
  const out = new Map();
  const counted = data.counted;
  if (counted && typeof counted === 'object' && !Array.isArray(counted)) {
    const rows = new Map((data.checks || []).map((c) => [c.check_id, c]));
    for (const [id, word] of Object.entries(counted))
      if (word !== 'not_run') out.set(id, rows.get(id) || {check_id: id});
    return out;
  }
  for (const c of data.checks || []) {
    if (c.state === 'cant') continue;
    if (!c.state && !Number(c.pages_judged) && Number(c.not_checkable) > 0) continue;
    if (isGuess(c)) continue;
    out.set(c.check_id, c);
  }
  return out;
}

function severityCounts() { return {fix: 0, rev: 0, all: 0}; }
function countInto(counts, f) {
  counts.all++;
  if (f.severity === 'fail')
    counts.fix++;
  else
    counts.rev++;
}

// The findings of one side whose evidence matches none of the other's, each
// of the other's evidence matching once.
function unmatched(longer, shorter) {
  const left = new Map();
  for (const f of shorter) left.set(text(f.evidence), (left.get(text(f.evidence)) || 0) + 1);
  const out = [];
  for (const f of longer) {
    const n = left.get(text(f.evidence)) || 0;
    if (n > 0)
      left.set(text(f.evidence), n - 1);
    else
      out.push(f);
  }
  return out;
}

function groupFindings(findings, compared) {
  const groups = new Map();
  for (const f of findings || []) {
    if (!compared.has(f.check_id)) continue;
    const key = `${f.check_id}\t${f.url}`;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(f);
  }
  return groups;
}

function flagEntry(f, checks) {
  const c = checks.get(f.check_id) || {};
  return {
    check: f.check_id,
    title: c.short_title || c.title || '',
    url: f.url,
    severity: f.severity,
    evidence: text(f.evidence)
  };
}

// Whether a crawl fetched a URL: one of its pages, or an address on
// another site it asked when it checked its links to other sites.
function fetchedBy(pages, asked) { return (url) => pages.has(url) || (!!asked && asked.has(url)); }

// The compared checks whose flags say nothing of a change when a crawl
// reached part of the site: those the engine marks as judging a page by the
// other pages (`across_pages`: a duplicate, a template's norm, the links
// into a page), which a crawl that lacks those pages finds clean.
function acrossPages(compared, ca, cb) {
  const marked = (rows, id) => (rows.get(id) || {}).across_pages === true;
  return new Set([...compared].filter((id) => marked(ca, id) || marked(cb, id)));
}

// What a crawl's checks read, as its audit kept what each check could not
// read (the crawl data's `unread`: rows of check id, page and reason, "*"
// for a page no check read, "" for every page of a check, "only" for a
// check that read its "read" pages alone, "named" for a check whose
// findings name the pages they stand on, its `basis` groups); a crawl
// audited before that was kept reads every page but those whose fetch
// failed or that answered an error. `read(id, url)` is asked of a flag the
// crawl does not have: a flag is always a reading.
function readsOf(data) {
  const rows = data.unread && Array.isArray(data.unread.rows) ? data.unread.rows : [];
  const all = new Set();
  const checks = new Map();
  for (const [id, url, reason] of rows) {
    if (id === '*') {
      all.add(url);
      continue;
    }
    if (!checks.has(id))
      checks.set(id, {every: false, only: false, named: false, read: new Set(), not: new Set()});
    const c = checks.get(id);
    if (reason === 'read')
      c.read.add(url);
    else if (url === '' && reason === 'only')
      c.only = true;
    else if (url === '' && reason === 'named')
      c.named = true;
    else if (url === '')
      c.every = true;
    else
      c.not.add(url);
  }
  // Check id -> page -> the other pages its finding there stands on.
  const basis = new Map();
  const groups = (data.unread && data.unread.basis) || {};
  for (const [id, list] of Object.entries(groups)) {
    const on = new Map();
    for (const pages of list || []) {
      for (const url of pages) {
        if (!on.has(url)) on.set(url, new Set());
        for (const other of pages)
          if (other !== url) on.get(url).add(other);
      }
    }
    basis.set(id, on);
  }
  const read = (id, url) => {
    if (all.has(url)) return false;
    const c = checks.get(id);
    if (!c) return true;
    return !c.every && !c.not.has(url) && (!c.only || c.read.has(url));
  };
  return {
    all,
    read,
    named: (id) => !!(checks.get(id) || {}).named,
    standsOn: (id, url) => [...((basis.get(id) || new Map()).get(url) || [])],
  };
}

// Whether a page one crawl read is one the other holds and did not read:
// then a check that judges a page by every page, and named none, says
// nothing of a change.
function unreadDiffer(readsA, readsB, pagesA, pagesB) {
  const readAnswer = (pages, url) => {
    const p = pages.get(url);
    return !!p && Number(p.status) > 0 && Number(p.status) < 400;
  };
  return [...readsA.all].some((u) => !readsB.all.has(u) && readAnswer(pagesB, u)) ||
      [...readsB.all].some((u) => !readsA.all.has(u) && readAnswer(pagesA, u));
}

// The checks of either side that read the page Chrome rendered.
function renderingChecks(compared, ca, cb) {
  const reads = (rows, id) => RENDERED_NEEDS.test(String((rows.get(id) || {}).needs || ''));
  return new Set([...compared].filter((id) => reads(ca, id) || reads(cb, id)));
}

// Whether both crawls read a page alike for a check that reads the rendered
// page: Chrome rendered it in both, or in neither (its raw HTML read).
function renderedAlike(pagesA, pagesB) {
  const rendered = (pages, url) => (pages.get(url) || {}).render_state === RENDERED;
  return (url) => rendered(pagesA, url) === rendered(pagesB, url);
}

function compareFlags(r, dataA, dataB, asked) {
  const ca = countedChecks(dataA);
  const cb = countedChecks(dataB);
  const compared = new Set([...ca.keys()].filter((id) => cb.has(id)));
  r.oneSide = ca.size + cb.size - 2 * compared.size;
  const readsA = readsOf(dataA);
  const readsB = readsOf(dataB);
  let apart = new Set();
  if (r.partialA || r.partialB) {
    apart = acrossPages(compared, ca, cb);
  } else if (unreadDiffer(readsA, readsB, r.pagesA, r.pagesB)) {
    apart = new Set(
        [...acrossPages(compared, ca, cb)].filter((id) => !readsA.named(id) || !readsB.named(id)));
    r.apartUnread = apart.size > 0;
  }
  const ga = groupFindings(K.countedFindings(dataA), compared);
  const gb = groupFindings(K.countedFindings(dataB), compared);
  const inA = fetchedBy(r.pagesA, asked.a);
  const inB = fetchedBy(r.pagesB, asked.b);
  const rendering = renderingChecks(compared, ca, cb);
  const alike = renderedAlike(r.pagesA, r.pagesB);
  // Why the other crawl says nothing of a flag's page: its check did not
  // read the page or a page the flag stands on in the crawl that holds it
  // ("unread"), or the check reads the rendered page and Chrome rendered
  // it in one crawl only ("unrendered"); "" when both read it alike.
  const unreadWhy = (holder, other, id, url) => {
    if (!other.read(id, url) || !holder.standsOn(id, url).every((u) => other.read(id, u)))
      return 'unread';
    return rendering.has(id) && !alike(url) ? 'unrendered' : '';
  };
  // Every flag counts into its side's totals; the head's figures count
  // those on like ground: the pages both crawls' checks read alike (and,
  // when a crawl reached part of the site, the URLs both hold).
  const either = r.partialA || r.partialB;
  for (const [groups, side, other, holder, reader] of [
           [ga, 'a', inB, readsA, readsB], [gb, 'b', inA, readsB, readsA]]) {
    for (const list of groups.values()) {
      for (const f of list) {
        countInto(r.sev[side], f);
        if (other(f.url)) countInto(r.sev[`${side}2`], f);
        if (either && !other(f.url)) continue;
        if ((r.apartUnread && apart.has(f.check_id)) ||
            unreadWhy(holder, reader, f.check_id, f.url))
          r.offGround[side] += 1;
        else
          countInto(r.ground[side], f);
      }
    }
  }
  for (const key of new Set([...ga.keys(), ...gb.keys()])) {
    const la = ga.get(key) || [];
    const lb = gb.get(key) || [];
    r.same += Math.min(la.length, lb.length);
    if (la.length === lb.length) continue;
    const aLonger = la.length > lb.length;
    const extra =
        unmatched(aLonger ? la : lb, aLonger ? lb : la).slice(-Math.abs(la.length - lb.length));
    if (apart.has((la[0] || lb[0]).check_id)) {
      r.apart += extra.length;
      continue;
    }
    for (const f of extra) {
      // A page the other crawl's check did not read, or read otherwise
      // rendered, says nothing of a change.
      const why = aLonger ? unreadWhy(readsA, readsB, f.check_id, f.url) :
                            unreadWhy(readsB, readsA, f.check_id, f.url);
      if (why) {
        r[why] += 1;
        continue;
      }
      if (aLonger)
        (inB(f.url) ? r.fres : r.fgone).push(flagEntry(f, ca));
      else
        (inA(f.url) ? r.fnew : r.fonly).push(flagEntry(f, cb));
    }
  }
}

function hasNumber(pages, key) { return pages.some((p) => Number(p[key]) > 0); }
function numberOr(p, key) {
  return p && p[key] !== undefined && p[key] !== null && p[key] !== '' ? Number(p[key]) : null;
}

// The comparison record of crawl A (meta, data) against crawl B; asked
// holds, for either side (a, b), the addresses on other sites its crawl
// asked (a Set), so that a flag on one both crawls asked is new or
// resolved as a flag on a page both crawls fetched is.
function compare(metaA, dataA, metaB, dataB, asked) {
  const pagesA = new Map((dataA.pages || []).map((p) => [p.url, p]));
  const pagesB = new Map((dataB.pages || []).map((p) => [p.url, p]));
  const eitherPartial = partial(metaA) || partial(metaB);
  const fields = FIELDS.filter(([k]) => !(eitherPartial && COMPLETE_ONLY.has(k)));
  const r = {
    pagesA,
    pagesB,
    partialA: partial(metaA),
    partialB: partial(metaB),
    new: [...pagesB.values()].filter((p) => !pagesA.has(p.url)),
    removed: [...pagesA.values()].filter((p) => !pagesB.has(p.url)),
    changed: [],
    fnew: [],
    fres: [],
    fgone: [],
    fonly: [],
    same: 0,
    oneSide: 0,
    apart: 0,
    apartUnread: false,
    unread: 0,
    unrendered: 0,
    // The head's figures: each side's flags on like ground (the pages both
    // crawls' checks read alike, on URLs both hold when a crawl reached
    // part of the site), and how many they leave out for a page the other
    // crawl's checks did not read alike.
    ground: {a: severityCounts(), b: severityCounts()},
    offGround: {a: 0, b: 0},
    flagsOK: flagsComparable(metaA, dataA) && flagsComparable(metaB, dataB),
    sev: {a: severityCounts(), b: severityCounts(), a2: severityCounts(), b2: severityCounts()},
  };
  for (const [url, pa] of pagesA) {
    const pb = pagesB.get(url);
    if (!pb) continue;
    for (const [key, label] of fields) {
      const a = valueOf(pa, key);
      const b = valueOf(pb, key);
      if (a !== b) r.changed.push({url, key, field: label, a, b, judge: judge(key, a, b)});
    }
  }
  if (r.flagsOK) compareFlags(r, dataA, dataB, asked || {});
  const all = [...pagesA.values(), ...pagesB.values()];
  const clicks = hasNumber(all, 'clicks');
  const sessions = hasNumber(all, 'ga_sessions');
  r.traffic = {clicks, sessions, rows: []};
  if (clicks || sessions) {
    const byUrl = new Map();
    for (const c of r.changed) {
      if (!byUrl.has(c.url)) byUrl.set(c.url, []);
      byUrl.get(c.url).push(c);
    }
    for (const [url, changes] of byUrl) {
      const pa = pagesA.get(url);
      const pb = pagesB.get(url);
      r.traffic.rows.push({
        url,
        changes,
        clicksA: numberOr(pa, 'clicks'),
        clicksB: numberOr(pb, 'clicks'),
        sessionsA: numberOr(pa, 'ga_sessions'),
        sessionsB: numberOr(pb, 'ga_sessions'),
      });
    }
  }
  return r;
}

// The tab shown unless the user chose one: the first with entries.
function firstTab(r) { return TAB_ORDER.find((t) => (r[t] || []).length > 0) || 'new'; }

// ---- Traffic periods --------------------------------------------------------------------

function dayOf(s) {
  const t = Date.parse(`${s}T00:00:00Z`);
  return isFinite(t) ? t : null;
}
function periodOf(data, kind) {
  if (kind === 'clicks') {
    const g = data.gsc || {};
    const pair = Array.isArray(g.period) ? g.period : [g.from, g.to];
    const [from, to] = pair.map(dayOf);
    return from !== null && to !== null && to >= from ? {from, to, days: (to - from) / DAY_MS + 1} :
                                                        null;
  }
  const m = PERIOD.exec(String((data.ga4 && (data.ga4.said || data.ga4.summary)) || ''));
  if (!m) return null;
  const [from, to] = [dayOf(m[1]), dayOf(m[2])];
  return from !== null && to !== null && to >= from ? {from, to, days: (to - from) / DAY_MS + 1} :
                                                      null;
}

// The relative change of a to b, per day when the periods' lengths differ.
function change(a, b, pa, pb) {
  if (a === null || !a) return null;
  const perDay = pa && pb && pa.days !== pb.days;
  const x = perDay ? a / pa.days : a;
  const y = perDay ? (b || 0) / pb.days : b || 0;
  return (y - x) / x;
}

window.ZeltoCompare = {
  compare,
  judge,
  partial,
  flagsComparable,
  change,
  firstTab,
  periodOf,
  text,
  JUDGE,
  JUDGE_ORDER,
  DAY_MS
};
})();
