// compare-model.js: the numbers of the Competitors screen, worked out from
// the stored comparison (`sitescompare get`) of this property and its
// primary competitors: each metric's value on each crawl (a share of the
// crawl's own HTML pages or URLs where it has a base), its standing among
// the crawls that are ranked, the competitors' advantages and each crawl's
// best and worst counts. Lower is better on every ranked metric. Publishes
// `ZeltoCompareModel`; it draws nothing.
(function() {
'use strict';

const GROUPS = [
  ['size', 'Size'],
  ['flags', 'Flags'],
  ['codes', 'Status Codes and Response Time'],
  ['onpage', 'On-Page'],
  ['cats', 'Checks With Flags by Category'],
];

const URL_LIST = {
  section: 'urls',
  filter: 'all',
  conds: []
};
const HTML200 = {
  section: 'urls',
  filter: 'html200',
  conds: []
};
const onPage = (key) => ({
  section: 'urls',
  filter: 'all',
  conds: [
    {k: 'content_type', op: 'has', v: 'text/html'}, {k: 'status', op: '=', v: 200},
    {k: key, op: 'empty', v: ''}
  ]
});
const between = (lo, hi) => ({
  section: 'urls',
  filter: 'all',
  conds: [{k: 'status', op: '>=', v: lo}, {k: 'status', op: '<', v: hi}]
});

// [key, label, value of an entry, base, group, what a click opens, unit]
const METRICS = [
  ['html', 'HTML Pages', (e) => e.html, '', 'size', HTML200],
  ['urls', 'URLs', (e) => e.urls, '', 'size', URL_LIST],
  ['fix', 'Checks With Must Fix Flags', (e, m) => m.fix(e), '', 'flags', {flags: 'fix'}],
  ['review', 'Checks With Review Flags', (e, m) => m.review(e), '', 'flags', {flags: 'rev'}],
  ['pfail', 'HTML Pages With Must Fix Flags', (e) => e.pages_fail, 'html', 'flags', {flags: 'fix'}],
  ['c3', 'Redirects (3xx)', (e) => e.c3, 'urls', 'codes', between(300, 400)],
  ['c4', 'Client Error (4xx)', (e) => e.c4, 'urls', 'codes', between(400, 500)],
  ['c5', 'Server Error (5xx)', (e) => e.c5, 'urls', 'codes', between(500, 600)],
  [
    'nores', 'No Response', noResponse, 'urls', 'codes', {
      section: 'urls',
      filter: 'all',
      any: true,
      conds: [{k: 'status', op: 'empty', v: ''}, {k: 'status', op: '<', v: 100}]
    }
  ],
  ['ms', 'Response Time (Median)', (e) => e.ms_median, '', 'codes', HTML200, ' ms'],
  ['title', 'HTML Pages Missing Title', (e) => e.no_title, 'html', 'onpage', onPage('title')],
  [
    'desc', 'HTML Pages Missing Meta Description', (e) => e.no_desc, 'html', 'onpage',
    onPage('description')
  ],
  ['h1', 'HTML Pages Missing H1', (e) => e.no_h1, 'html', 'onpage', onPage('h1')],
  [
    'js', 'HTML Pages That Need JavaScript', (e) => e.js_pages, 'html', 'onpage',
    {section: 'urls', filter: 'rn:javascript', conds: []}
  ],
];

const num = (v) => typeof v === 'number' && isFinite(v);

function noResponse(e) {
  if (!num(e.c2) || !num(e.urls)) return null;
  return Math.max(0, e.urls - e.c2 - (e.c3 || 0) - (e.c4 || 0) - (e.c5 || 0));
}



// The topics flagged checks are counted under: the navigation's, without
// Search Console's, and "Other" when a flagged check has none of them.
function topicsOf(shell) {
  const list = ((shell && shell.TOPICS) || []).filter((t) => t[0] !== 'gsc');
  return list.map((t) => ({key: t[0], label: t[1]}));
}

function topicKey(shell, topics, id) {
  const key = shell && typeof shell.topicOf === 'function' ? shell.topicOf({check_id: id}) : '';
  return topics.some((t) => t.key === key) ? key : 'other';
}

// The comparison's crawls in order (this property first), the checks that
// ran on every ranked crawl, and the flag counts over those.
function basis(answer, crawls, host, shell) {
  const all = ((answer && answer.sites) || []).filter((e) => e && !e.missing);
  // This property, matched by the one site identity (K.siteKey).
  const own = all.find((e) => window.K.siteKey(e.host) === window.K.siteKey(host)) || all[0];
  const entries = own ? [own].concat(all.filter((e) => e !== own)) : [];
  const byRun = new Map((crawls || []).map((x) => [x.crawl.run, x]));
  const short = new Set(entries.filter((e) => (byRun.get(e.run) || {}).short).map((e) => e.run));
  let common = null;
  if (entries.length && entries.every((e) => Array.isArray(e.ran))) {
    const ranked = entries.filter((e) => !short.has(e.run));
    const sets = (ranked.length ? ranked : entries).map((e) => new Set(e.ran));
    common = new Set([...sets[0]].filter((id) => sets.every((s) => s.has(id))));
  }
  const flaggedOf = (e) => Object.entries(e.flagged || {})
                               .filter(([id]) => !common || common.has(id))
                               .map(([id, sev]) => ({id, fix: sev === 'fix'}));
  const topics = topicsOf(shell);
  const counts = {
    fix: (e) => (common ? flaggedOf(e).filter((f) => f.fix).length : e.fix),
    review: (e) => (common ? flaggedOf(e).filter((f) => !f.fix).length : e.review),
    flaggedOf,
  };
  const other =
      entries.some((e) => flaggedOf(e).some((f) => topicKey(shell, topics, f.id) === 'other'));
  if (other) topics.push({key: 'other', label: 'Other'});
  return {entries, short, common, topics, counts};
}

function metricList(b, shell) {
  const list = METRICS.map(([key, label, value, base, group, opens, unit]) => ({
                             key,
                             label,
                             raw: (e) => value(e, b.counts),
                             base,
                             group,
                             opens,
                             unit: unit || '',
                             checks: ['fix', 'review', 'pfail'].includes(key),
                           }));
  for (const t of b.topics) {
    list.push({
      key: `cat-${t.key}`,
      label: t.label,
      csv: `${t.label}: Checks With Flags`,
      topic: t.key,
      raw: (e) =>
          b.counts.flaggedOf(e).filter((f) => topicKey(shell, b.topics, f.id) === t.key).length,
      base: '',
      group: 'cats',
      opens: {section: t.key},
      unit: '',
      checks: true,
    });
  }
  return list;
}

// A metric's value on a crawl: a share of its base, or the number itself;
// null when unknown.
function valueOf(m, e) {
  const v = m.raw(e);
  if (!num(v)) return null;
  if (!m.base) return v;
  const base = e[m.base];
  return num(base) && base > 0 ? v / base : null;
}

function standings(b, metrics) {
  const ownShort = b.entries.length && b.short.has(b.entries[0].run);
  const rankedEntries = b.entries.filter((e) => !b.short.has(e.run));
  const ranking = !ownShort && rankedEntries.length >= 2;
  const rows = [];
  for (const m of metrics) {
    const values = b.entries.map((e) => valueOf(m, e));
    if (values.every((v) => v === null)) continue;
    const standing = b.entries.map(() => '');
    if (ranking && m.group !== 'size') {
      const idx = b.entries.map((e, i) => i)
                      .filter((i) => !b.short.has(b.entries[i].run) && values[i] !== null);
      if (idx.length >= 2) {
        const vs = idx.map((i) => values[i]);
        const lo = Math.min(...vs);
        const hi = Math.max(...vs);
        for (const i of idx)
          standing[i] = lo === hi ? 'tie' :
              values[i] === lo    ? 'best' :
              values[i] === hi    ? 'worst' :
                                    'mid';
      }
    }
    rows.push({m, values, standing, ranked: ranking && m.group !== 'size'});
  }
  return {ranking, rows};
}

// Where a competitor does better than this property: the best other value
// is lower than this property's.
function advantagesOf(b, st) {
  const adv = [];
  const led = [];
  const unmeasured = [];
  if (!st.ranking) return {adv, led, unmeasured};
  for (const r of st.rows) {
    if (!r.ranked) continue;
    const mine = r.values[0];
    const others =
        b.entries.map((e, i) => i)
            .filter((i) => i > 0 && !b.short.has(b.entries[i].run) && r.values[i] !== null);
    if (mine === null || !others.length) {
      unmeasured.push(r);
      continue;
    }
    let best = others[0];
    for (const i of others)
      if (r.values[i] < r.values[best]) best = i;
    if (r.values[best] < mine) {
      adv.push({
        row: r,
        m: r.m,
        comp: b.entries[best],
        at: best,
        gap: mine - r.values[best],
        rel: mine ? (mine - r.values[best]) / mine : 0,
        ahead: others.filter((i) => r.values[i] < mine).length,
        of: others.length,
      });
    } else {
      led.push(r);
    }
  }
  adv.sort((x, y) => y.rel - x.rel || (x.m.base ? 0 : 1) - (y.m.base ? 0 : 1) || y.gap - x.gap);
  return {adv, led, unmeasured};
}

// How many ranked metrics each crawl is best and worst on.
function tallies(b, st) {
  const ranked = st.rows.filter((r) => r.ranked && r.standing.some(Boolean));
  return b.entries.map((e, i) => ({
                         best: ranked.filter((r) => r.standing[i] === 'best').length,
                         worst: ranked.filter((r) => r.standing[i] === 'worst').length,
                         of: ranked.length,
                       }));
}

// Everything the screen draws from one answer. `crawls`: [{host, crawl,
// short}] of the compared properties.
function model(answer, crawls, host, shell) {
  const b = basis(answer, crawls, host, shell);
  const metrics = metricList(b, shell);
  const st = standings(b, metrics);
  const a = advantagesOf(b, st);
  return {
    entries: b.entries,
    short: b.short,
    common: b.common,
    counts: b.counts,
    ranking: st.ranking,
    rows: st.rows,
    advantages: a.adv,
    led: a.led,
    unmeasured: a.unmeasured,
    tallies: tallies(b, st),
    topicOf: (id) => topicKey(shell, b.topics, id),
  };
}

function pct(v) {
  const p = v * 100;
  if (p > 0 && p < 0.1) return '<0.1';
  return p < 10 ? p.toFixed(1) : String(Math.round(p));
}

// A gap in words: percentage points for a share, the unit for a metric
// with one, else a count of checks.
function gapText(m, gap, n) {
  if (m.base) return `${pct(gap)} pts`;
  if (m.unit) return `${Math.round(gap)}${m.unit}`;
  return typeof n === 'function' ? n(gap) : String(gap);
}

window.ZeltoCompareModel = {
  GROUPS,
  METRICS,
  model,
  valueOf,
  pct,
  gapText
};
})();
