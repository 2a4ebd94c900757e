// compare.js: the Competitors screen of the analyst section: this property
// against its primary competitors, each at its comparable crawl, metric by
// metric (the numbers of compare-model.js), with the side pane of the
// listed sites, the two tabs (all metrics, the competitors' advantages),
// the checks behind each number and CSV export; the competitor lists and
// their crawls are managed by compare-lists.js. Adds `drawCompetitors` to
// `ZeltoQuoril` and `csvRows` to `ZeltoCompetitors`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const M = window.ZeltoCompareModel;
const C = window.ZeltoCompetitors;
if (!C) return;
const {addDialog, crawlOne, listOf, newest, openRun, recheck, redraw, rowAction, rowMenu, siteOf} =
    C;

const CHECKS_SHOWN = 8;
const view = {
  tab: 'all',
  q: '',
  open: new Set(),
  all: new Set()
};

function Q() { return window.ZeltoQuoril || {}; }
function checkTitle(id) {
  const lib = window.ZELTO_LIBRARY || {};
  const own = (App.issues || []).find((c) => c.check_id === id);
  return (own && own.title) || (lib[id] && (lib[id].title || lib[id].t)) || id;
}

// ---- Side pane ---------------------------------------------------------------

function whyNot(c) {
  if (!c) return '';
  if (K.liveCrawl(c)) return 'Not compared: still running';
  if (c.state === 'interrupted') return 'Not compared: interrupted, Resume goes on';
  if (c.state === 'blocked') return 'Not compared: the site blocked it';
  if (c.state === 'empty') return 'Not compared: no URLs fetched';
  return 'Not compared';
}

function propertyRow(host, role, compared, tally) {
  const site = siteOf(host);
  const c = compared || newest(site);
  const mine = role === 'this';
  const tags = c ?
      [
        K.tag(K.crawlType ? K.crawlType(c) : c.kind || 'Crawl'),
        c.state && c.state !== 'done' ? K.tag(K.crawlState ? K.crawlState(c) : c.state, 'warn') :
                                        null
      ] :
      [K.tag('Not Crawled Yet', 'off')];
  const line = [];
  if (c) line.push(`${K.crawlDate(c)} · ${K.count(c.urls || 0, 'URL')}`);
  if (compared && K.notRun && K.notRun(compared))
    line.push(K.notRun(compared));
  else if (!compared && c)
    line.push(whyNot(c));
  if (tally && tally.of)
    line.push(`Best on ${tally.best} and worst on ${tally.worst} of ${tally.of}`);
  const resumable = c && K.resumable && K.resumable(c) && role !== 'secondary';
  const label = resumable  ? K.resumeLabel(c) :
      role === 'secondary' ? 'Make Primary' :
      !mine                ? 'Crawl…' :
      site                 ? 'Re-Crawl…' :
                             'New Crawl…';
  return K.el(
      'div', {class: 'cmprow', 'data-cmphost': host, 'data-cmprole': role},
      K.el('b', {}, K.siteAddress(host)), K.el('span', {class: 'cmptags'}, tags),
      role === 'secondary' ? K.tag('Search Data Only') : null,
      K.el('span', {class: 'knone'}, line.join(' · ')),
      K.el(
          'span', {class: 'cmpacts'}, K.btn(label, {
            'data-cmpact': resumable ? 'resume' :
                role === 'secondary' ? 'primary' :
                                       'crawl'
          }),
          K.moreBtn(K.siteAddress(host), host)));
}

function legend(model) {
  const sw = (cls, label, text) => K.el(
      'li', {}, K.el('span', {class: ['cmpsw', cls], 'aria-hidden': 'true'}), K.el('b', {}, label),
      ` ${text}`);
  return K.el(
      'section', {class: 'cmplegend'}, K.el('h4', {}, 'Reading the Table'),
      K.el(
          'ul', {},
          model && model.ranking ?
              [
                sw('cmpbest', 'Best', 'the lowest value of the ranked crawls'),
                sw('cmpmid', 'In Between', ''),
                sw('cmpworst', 'Worst', 'the highest value'),
                sw('cmptie', 'Tied', 'the same value on every ranked crawl'),
              ] :
              null,
          sw('cmpoff', 'Not Ranked', 'a size, or a crawl cut short')),
      K.el(
          'p', {class: 'knone'},
          'Lower is better on every ranked metric. A share (%) is of the HTML pages or URLs of that crawl, so a bigger site never loses for its size. Every number opens its URLs or flags; a row with an arrow lists its checks.',
          model && !model.common ?
              ' Competitor samples are crawled without JavaScript rendering, Lighthouse and external links: checks that need them can flag this property alone.' :
              ''));
}

function sidePane(host, primary, secondary, compared, model) {
  const byHost = new Map(compared.map((x) => [x.host, x.crawl]));
  const tallyOf = (h) => {
    if (!model || !model.ranking) return null;
    const i = model.entries.findIndex((e) => K.siteKey(e.host) === K.siteKey(h));
    return i >= 0 ? model.tallies[i] : null;
  };
  return [
    K.el('h4', {}, 'This Property', K.info('cpThis', true)),
    propertyRow(host, 'this', byHost.get(host), tallyOf(host)),
    K.el(
        'h4', {}, secondary.length ? 'Primary Competitors' : 'Competitors',
        K.info('cpPrimary', true)),
    primary.map((h) => propertyRow(h, 'primary', byHost.get(h), tallyOf(h))),
    K.el(
        'p', {class: 'knone'},
        'A sample crawl of each page group is enough to compare. Crawl a Sample to keep it current.'),
    secondary.length ?
        [
          K.el('h4', {}, 'Secondary Competitors', K.info('cpSecondary', true)),
          secondary.map((h) => propertyRow(h, 'secondary', null, null)),
          K.el(
              'p', {class: 'knone'},
              'Search data only: rankings, keyword gaps and backlinks on the Dashboard. Not crawled, so not in this table.'),
        ] :
        null,
    legend(model),
  ];
}

// ---- The numbers --------------------------------------------------------------

function shown(m, v) {
  if (v === null) return 'Not Measured';
  if (m.base) return `${M.pct(v)}%`;
  return `${K.n(Math.round(v * 10) / 10)}${m.unit}`;
}

function shareUnder(m, e) {
  if (!m.base) return null;
  const raw = m.raw(e);
  return raw === null || raw === undefined ? null : `${K.n(raw)} / ${K.n(e[m.base])}`;
}

function targetName(m) {
  return m.opens.flags === 'fix' ? 'All Flags, Must Fix' :
      m.opens.flags === 'rev'    ? 'All Flags, Review' :
      m.topic                    ? m.label :
                                   'All URLs';
}

function cellTip(model, r, i) {
  const e = model.entries[i];
  const n = model.entries.filter((x) => !model.short.has(x.run)).length;
  const s = r.standing[i];
  const head = model.short.has(e.run) ? 'Not ranked: a crawl cut short. ' :
      s === 'best'                    ? `Best of ${n}. ` :
                         s === 'worst' ? `Worst of ${n}. ` :
                         s === 'tie' ? 'Tied: the same value on every ranked crawl. ' :
                                       '';
  const own = e.run === App.run;
  return `${head}${
      own ? `Opens ${targetName(r.m)}.` :
            `Opens the crawl of ${K.siteAddress(e.host)} in ${targetName(r.m)}.`}`;
}

function gapCell(model, r) {
  if (!r.ranked) return r.m.group === 'size' ? 'Size: Not Ranked' : 'Not Compared';
  const a = model.advantages.find((x) => x.row === r);
  if (a)
    return [
      K.el('b', {class: 'bad'}, `${M.gapText(r.m, a.gap, (g) => K.count(g, 'check'))} behind`),
      K.el('span', {class: 'knone'}, ` vs. ${K.siteAddress(a.comp.host)}`)
    ];
  const led = model.led.includes(r);
  if (!led) return 'Not Compared';
  const mine = r.values[0];
  const others =
      r.values.filter((v, i) => i > 0 && v !== null && !model.short.has(model.entries[i].run));
  const best = Math.min(...others);
  if (best === mine) return 'Tied';
  const at = r.values.indexOf(best);
  return [
    K.el('b', {class: 'ok'}, `${M.gapText(r.m, best - mine, (g) => K.count(g, 'check'))} ahead`),
    K.el('span', {class: 'knone'}, ` vs. ${K.siteAddress(model.entries[at].host)}`)
  ];
}

// The flagged checks a metric counts on one crawl.
function checksBehind(model, m, e) {
  let list = model.counts.flaggedOf(e);
  if (m.key === 'fix' || m.key === 'pfail') list = list.filter((f) => f.fix);
  if (m.key === 'review') list = list.filter((f) => !f.fix);
  if (m.topic) list = list.filter((f) => model.topicOf(f.id) === m.topic);
  return list;
}

function checksRow(model, r) {
  const lists = model.entries.map((e) => checksBehind(model, r.m, e));
  const elsewhere = new Set(lists.slice(1).flat().map((f) => f.id));
  const cells = model.entries.map((e, i) => {
    if (!e.flagged) return K.el('td', {}, 'Not Measured');
    const list = lists[i].slice().sort(
        (a, b) => (i === 0 ? (elsewhere.has(a.id) ? 1 : 0) - (elsewhere.has(b.id) ? 1 : 0) : 0) ||
            (b.fix ? 1 : 0) - (a.fix ? 1 : 0) ||
            K.collator.compare(checkTitle(a.id), checkTitle(b.id)));
    if (!list.length) return K.el('td', {}, K.none('No flags'));
    const key = `${r.m.key}:${i}`;
    const all = view.all.has(key);
    const items =
        (all ? list : list.slice(0, CHECKS_SHOWN))
            .map(
                (f) => K.el(
                    'li', {},
                    K.el(
                        'button', {
                          type: 'button',
                          class: 'klink',
                          'data-cmpcheck': f.id,
                          'data-cmprun': e.run,
                          title: e.run === App.run ?
                              'Open the check' :
                              `Opens the crawl of ${K.siteAddress(e.host)} at this check`
                        },
                        checkTitle(f.id)),
                    K.checkLink ? K.checkLink(f.id, {inline: true}) : null,
                    i === 0 && !elsewhere.has(f.id) && model.entries.length > 1 ?
                        K.tag('Only Here', 'live') :
                        null,
                    r.m.topic ? K.tag(f.fix ? 'Must Fix' : 'Review', f.fix ? 'bad' : 'warn') :
                                null));
    return K.el(
        'td', {}, K.el('ul', {class: 'cmpchecks'}, items),
        list.length > CHECKS_SHOWN ?
            K.btn(all ? 'Show the First 8' : `Show All ${list.length}`, {'data-cmpall': key}) :
                        null);
  });
  return K.el(
      'tr', {class: 'cmpsub', 'data-cmpsub': r.m.key},
      K.el(
          'th', {scope: 'row'},
          r.m.key === 'pfail' ? 'The Must Fix checks behind them' :
                                'The checks behind each number'),
      cells, model.ranking ? K.el('td', {}) : null);
}

function metricRows(model) {
  const q = view.q.toLowerCase();
  const out = [];
  let group = '';
  const cols = model.entries.length + 1 + (model.ranking ? 1 : 0);
  for (const r of model.rows) {
    const gLabel = (M.GROUPS.find((g) => g[0] === r.m.group) || [])[1];
    if (q && !`${r.m.label} ${gLabel}`.toLowerCase().includes(q)) continue;
    if (r.m.group !== group) {
      group = r.m.group;
      out.push(K.el(
          'tr', {class: 'cmpgroup'},
          K.el('th', {scope: 'rowgroup', colspan: String(cols)}, gLabel)));
    }
    const open = view.open.has(r.m.key);
    const badge = /^c[345]$/.test(r.m.key) ? K.el('span', {class: 'kcode'}, `${r.m.key[1]}xx`) :
        r.m.key === 'nores' ? K.el('span', {class: 'kcode'}, 'None') :
                              null;
    const head = K.el(
        'th', {scope: 'row'},
        r.m.checks ? K.el(
                         'button', {
                           type: 'button',
                           class: 'cmpexp',
                           'data-cmpexp': r.m.key,
                           'aria-expanded': String(open),
                           title: open ? 'Hide the checks' : 'List the checks behind each number'
                         },
                         open ? '▾' : '▸') :
                     null,
        badge, K.el('span', {class: 'cmplabel'}, r.m.label),
        K.info(r.m.topic ? 'cpmCat' : `cpm${r.m.key[0].toUpperCase()}${r.m.key.slice(1)}`, true));
    const cells = model.entries.map((e, i) => {
      const v = r.values[i];
      if (v === null)
        return K.el(
            'td', {class: 'n', title: 'Not measured by that crawl: re-crawl to fill it'},
            'Not Measured');
      const s = model.short.has(e.run) ? 'off' : r.standing[i];
      return K.el(
          'td', {class: ['n', s && `cmp${s}`]},
          K.el(
              'button', {
                type: 'button',
                class: 'cmpnum',
                'data-cmpopen': r.m.key,
                'data-cmprun': e.run,
                title: cellTip(model, r, i)
              },
              shown(r.m, v)),
          shareUnder(r.m, e) ? K.el('span', {class: 'ksub'}, shareUnder(r.m, e)) : null);
    });
    const cellsWithGap = cells.slice(0, 1).concat(
        model.ranking ? [K.el('td', {class: 'cmpgap'}, gapCell(model, r))] : [], cells.slice(1));
    out.push(
        K.el('tr', {'data-metric': r.m.key, class: open ? 'focus' : null}, head, cellsWithGap));
    if (open) {
      const sub = checksRow(model, r);
      // The checks row follows the same column order as the metric row.
      const tds = [...sub.children];
      const subCells = tds.slice(1, 1 + model.entries.length);
      sub.replaceChildren(
          tds[0], ...subCells.slice(0, 1), ...(model.ranking ? [K.el('td', {})] : []),
          ...subCells.slice(1));
      out.push(sub);
    }
  }
  if (!out.length)
    out.push(
        K.el('tr', {class: 'kempty'}, K.el('td', {colspan: String(cols)}, 'No metrics match')));
  return out;
}

function entryHead(model, e, i) {
  const c = e.crawl || {};
  return K.el(
      'th', {scope: 'col'}, K.el('span', {class: 'cmplabel'}, K.siteAddress(e.host)),
      K.info(i ? 'cpColComp' : 'cpColMe', true),
      K.el(
          'span', {class: 'ksub'},
          [c.kind ? K.crawlType(c) : '', c.started_at ? K.day(c.started_at) : '']
              .filter(Boolean)
              .join(' · ')),
      i === 0 ? K.tag('This Property', 'live') : null,
      model.short.has(e.run) ? K.tag('Not Ranked', 'off') : null);
}

function allMetrics(model) {
  const heads = model.entries.map((e, i) => entryHead(model, e, i));
  const bestComp = model.ranking ?
      [K.el(
          'th', {scope: 'col'}, K.el('span', {class: 'cmplabel'}, 'vs. Best Competitor'),
          K.info('cpColGap', true))] :
      [];
  return K.el(
      'div', {class: 'ktscroll'},
      K.el(
          'table', {class: 'ktbl cmptable'},
          K.el(
              'thead', {},
              K.el(
                  'tr', {},
                  K.el(
                      'th', {scope: 'col'}, K.el('span', {class: 'cmplabel'}, 'Metric'),
                      K.info('cpColMetric', true)),
                  heads.slice(0, 1), bestComp, heads.slice(1))),
          K.el('tbody', {}, metricRows(model))));
}

function advantagesTable(host, model) {
  if (!model.advantages.length) {
    const measured = model.led.length;
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Competitor Leads'),
        K.el(
            'p', {},
            `No competitor leads on the ${K.count(measured, 'metric')} measured on both sides.`,
            model.unmeasured.length ?
                ` ${model.unmeasured.length} have no data on all properties.` :
                ''));
  }
  const cnt = (g) => K.count(g, 'check');
  return K.table({
    id: 'cp-adv',
    file: `competitor-advantages-${host}`,
    count: ['advantage', 'advantages'],
    sort: {k: 'rel', dir: -1},
    cols: [
      {
        k: 'label',
        l: 'Metric',
        h: (a) => K.el(
            'button', {
              type: 'button',
              class: 'klink',
              'data-cmpshow': a.m.key,
              title: 'Show it in All Metrics'
            },
            a.m.label)
      },
      {
        k: 'best',
        l: 'Best Competitor',
        v: (a) => a.row.values[a.at],
        h: (a) =>
            [shown(a.m, a.row.values[a.at]),
             K.el('span', {class: 'ksub'}, ` ${K.siteAddress(a.comp.host)}`)],
        csv: (a) => `${shown(a.m, a.row.values[a.at])} ${K.siteAddress(a.comp.host)}`
      },
      {
        k: 'mine',
        l: host,
        v: (a) => a.row.values[0],
        h: (a) => shown(a.m, a.row.values[0]),
        csv: (a) => shown(a.m, a.row.values[0])
      },
      {
        k: 'gap',
        l: 'Gap',
        v: (a) => a.gap,
        h: (a) => K.el('b', {class: a.rel >= 0.5 ? 'bad' : 'warn'}, M.gapText(a.m, a.gap, cnt)),
        csv: (a) => M.gapText(a.m, a.gap, cnt)
      },
      {
        k: 'rel',
        l: 'Relative Gap',
        n: true,
        v: (a) => a.rel,
        h: (a) =>
            [K.el(
                 'span', {class: 'cmpbar', 'aria-hidden': 'true'},
                 K.el('i', {style: `width:${Math.max(4, Math.round(a.rel * 100))}%`})),
             ` ${Math.round(a.rel * 100)}%`],
        csv: (a) => `${Math.round(a.rel * 100)}%`
      },
      {
        k: 'ahead',
        l: 'Competitors Ahead',
        v: (a) => a.ahead,
        h: (a) => `${a.ahead} / ${a.of}`,
        csv: (a) => `${a.ahead} / ${a.of}`
      },
    ],
    rows: model.advantages,
  });
}

// "Export CSV" of All Metrics: cells as shown, a share as its count and
// percentage.
function csvRows(model) {
  const rows = [];
  for (const r of model.rows) {
    const cells = model.entries.map((e, i) => {
      const v = r.values[i];
      if (v === null) return 'Not Measured';
      return r.m.base ? `${K.n(r.m.raw(e))} (${M.pct(v)}%)` : shown(r.m, v);
    });
    const row = [r.m.csv || r.m.label].concat(cells);
    if (model.ranking) {
      const g = gapCell(model, r);
      row.push(
          typeof g === 'string' ? g :
                                  g.map((n) => n.textContent).join('').replace(/ vs\. .*$/, ''));
    }
    rows.push(row);
  }
  return rows;
}

function exportCsv(host, model) {
  const header = ['Metric'].concat(model.entries.map((e) => K.siteAddress(e.host)));
  if (model.ranking) header.push('vs. Best Competitor');
  return K.saveCsv(`competitors-${host}`, header, csvRows(model));
}

function strip(host, model) {
  const led = model.led.length;
  const lost = model.advantages.length;
  const based = model.advantages.filter((a) => a.m.base);
  const widest =
      based.length ? based.reduce((w, a) => (a.gap > w.gap ? a : w)) : model.advantages[0];
  const notRanked = {
    v: 'Not Ranked',
    title: 'Not ranked: no complete crawl of both sides to compare'
  };
  const tiles = [
    {l: 'Properties Compared', v: model.entries.length},
    model.ranking ? {
      l: `Metrics Led or Tied by ${K.siteAddress(host)}`,
      v: led,
      tone: led ? 'ok' : null,
      go: 'cmp-all',
      title: 'Show All Metrics'
    } :
                    Object.assign({l: `Metrics Led or Tied by ${K.siteAddress(host)}`}, notRanked),
    model.ranking ? {
      l: 'Metrics Led by a Competitor',
      v: lost,
      tone: lost > led ? 'bad' :
          lost         ? 'warn' :
                         'ok',
      go: 'cmp-adv',
      title: 'Show the Competitor Advantages'
    } :
                    Object.assign({l: 'Metrics Led by a Competitor'}, notRanked),
  ];
  if (model.ranking && widest)
    tiles.push({
      l: `Widest Gap: ${widest.m.label}`,
      v: M.gapText(widest.m, widest.gap, (g) => K.count(g, 'check')),
      tone: 'bad',
      go: 'cmp-adv',
      title: 'Show the Competitor Advantages'
    });
  if (model.unmeasured.length)
    tiles.push({l: 'Metrics Not Measured on All Properties', v: model.unmeasured.length});
  return K.strip(tiles);
}

function banners(host, model, compared) {
  const out = [];
  for (const x of compared) {
    if (!x.short) continue;
    const c = x.crawl;
    const mine = x.host === host;
    const canResume = K.resumable && K.resumable(c);
    if (c.kind === 'sample' && !c.checks_ran) {
      out.push(K.banner(
          'warn', K.siteAddress(x.host),
          `Its checks did not run: its ${
              K.count(
                  c.urls || 0,
                  'URL')} are kept, and Run the Checks reads them as they are, with no new crawl.`,
          [K.btn('Run the Checks', {'data-cmprecheck': c.run, 'data-cmphost': x.host})]));
      continue;
    }
    const said = (K.crawlSay && K.crawlSay(c)) ||
        `${K.crawlType(c)} ${c.state} at ${K.count(c.urls || 0, 'URL')}`;
    out.push(K.banner(
        'warn', K.siteAddress(x.host),
        `${said} ${
            mine ? `Nothing is ranked against a crawl cut short. ${
                       canResume ? 'Resume continues it; Re-Crawl… starts a new one.' :
                                   'Re-Crawl… to compare.'}` :
                   `Its numbers are not comparable and are not ranked. ${
                       canResume ? 'Resume continues it; Crawl a Sample starts a new one.' :
                                   'Crawl a Sample to compare.'}`}`));
  }
  return out;
}

function results(host, model, compared) {
  const tabs = model.ranking ? K.seg(
                                   [
                                     ['all', `All Metrics (${model.rows.length})`],
                                     ['adv', `Competitor Advantages (${model.advantages.length})`]
                                   ],
                                   view.tab, 'data-cmptab') :
                               null;
  const tab = model.ranking ? view.tab : 'all';
  return [
    strip(host, model),
    banners(host, model, compared),
    K.bar(
        K.count(model.rows.length, 'metric'),
        [
          tabs, K.filter('cmp-q', view.q, 'Filter metrics'), K.grow(),
          tab === 'all' ? K.btn('Export CSV', {'data-cmpcsv': true}) : null
        ]),
    tab === 'all' ? allMetrics(model) : advantagesTable(host, model),
  ];
}

// ---- Opening a number -------------------------------------------------------------

async function openMetric(key, run, model) {
  const r = model.rows.find((x) => x.m.key === key);
  if (!r) return;
  await openRun(run);
  const o = r.m.opens;
  const shell = window.ZeltoShell;
  if (!shell) return;
  if (o.flags) return shell.go('issues', {filter: o.flags});
  if (o.section !== 'urls') return shell.go(o.section);
  const G = window.ZeltoGrid;
  if (G && typeof G.state === 'function') {
    const s = G.state('urls:internal:url');
    s.list = o.conds.map((c) => Object.assign({}, c));
    s.any = !!o.any;
    G.save();
  }
  shell.go('urls', {urlset: 'internal', tab: 'internal', filter: o.filter, issue: null, sel: null});
}

async function openCheck(id, run) {
  await openRun(run);
  const shell = window.ZeltoShell;
  if (!shell) return;
  const topic = shell.topicOf ? shell.topicOf({check_id: id}) : '';
  shell.go(topic && topic !== 'other' ? topic : 'issues', {issue: id});
}

// ---- The screen -------------------------------------------------------------------------

function wire(box, host, model) {
  const on = (sel, type, fn) => {
    for (const el of box.querySelectorAll(sel)) el.addEventListener(type, (ev) => fn(el, ev));
  };
  on('[data-cmpfind]', 'click', () => {
    if (window.ZeltoAudit && window.ZeltoAudit.findDialog)
      window.ZeltoAudit.findDialog(host, () => {
        if (Q().forget) Q().forget();
        redraw();
      });
  });
  on('[data-cmpaddd]', 'click', () => addDialog(host));
  on('[data-cmpact]', 'click', (el) => {
    const row = el.closest('[data-cmphost]');
    rowAction(host, row.dataset.cmphost, row.dataset.cmprole, el.dataset.cmpact);
  });
  on('.cmprow', 'contextmenu', (el, ev) => {
    ev.preventDefault();
    rowMenu(host, el.dataset.cmphost, el.dataset.cmprole, el, ev);
  });
  on('.cmprow .kmore', 'click', (el) => {
    const row = el.closest('[data-cmphost]');
    rowMenu(host, row.dataset.cmphost, row.dataset.cmprole, el);
  });
  on('[data-cmpcrawlfirst]', 'click', (el) => crawlOne(el.dataset.cmpcrawlfirst, host));
  on('[data-cmprecheck]', 'click', (el) => recheck(el.dataset.cmprecheck, el.dataset.cmphost));
  if (!model) return;
  on('[data-cmptab]', 'click', (el) => {
    view.tab = el.dataset.cmptab;
    redraw();
  });
  on('.kstrip [data-go]', 'click', (el) => {
    view.tab = el.dataset.go === 'cmp-adv' ? 'adv' : 'all';
    redraw();
  });
  on('#cmp-q', 'input', (el) => {
    view.q = el.value;
    const body = box.querySelector('.cmptable tbody');
    if (body) {
      body.replaceChildren(...metricRows(model));
      wireRows(box, model);
    }
  });
  on('[data-cmpcsv]', 'click', () => exportCsv(host, model));
  on('[data-cmpshow]', 'click', (el) => {
    view.tab = 'all';
    view.q = '';
    view.open.add(el.dataset.cmpshow);
    redraw();
    const row = box.querySelector(`tr[data-metric="${el.dataset.cmpshow}"]`);
    if (row) {
      if (row.scrollIntoView) row.scrollIntoView({block: 'center'});
      row.classList.add('cmpflash');
    }
  });
  if (K.wireTable) K.wireTable(box, redraw);
  wireRows(box, model);
}

function wireRows(box, model) {
  const on = (sel, fn) => {
    for (const el of box.querySelectorAll(sel)) {
      if (el.__cmp) continue;
      el.__cmp = true;
      el.addEventListener('click', (ev) => fn(el, ev));
    }
  };
  on('[data-cmpopen]', (el) => openMetric(el.dataset.cmpopen, el.dataset.cmprun, model));
  on('[data-cmpcheck]', (el) => openCheck(el.dataset.cmpcheck, el.dataset.cmprun));
  on('[data-cmpexp]', (el) => {
    const k = el.dataset.cmpexp;
    if (view.open.has(k))
      view.open.delete(k);
    else
      view.open.add(k);
    redraw();
  });
  on('tr[data-metric]', (el, ev) => {
    if (ev.target.closest('button, a, input')) return;
    const exp = el.querySelector('[data-cmpexp]');
    if (exp) exp.click();
  });
  on('[data-cmpall]', (el) => {
    const k = el.dataset.cmpall;
    if (view.all.has(k))
      view.all.delete(k);
    else
      view.all.add(k);
    redraw();
  });
}

function emptyState(host, ownCrawl, primary, compared) {
  if (!ownCrawl)
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Comparison Yet'),
        K.el('p', {}, `${K.siteAddress(host)} has no usable crawl to compare.`),
        K.btn(`Re-Crawl ${K.siteAddress(host)}…`, {'data-cmpcrawlfirst': host}, true));
  if (!primary.length)
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Comparison Yet'),
        K.el(
            'p', {},
            `Add the sites ${
                K.siteAddress(
                    host)} competes with for the same searches. Other brands of the same company are properties of their own.`),
        K.btn('Find Competitors…', {'data-cmpfind': true}, true),
        K.btn('Add Competitors…', {'data-cmpaddd': true}));
  const first = primary.find((h) => !compared.some((x) => x.host === h)) || primary[0];
  return K.el(
      'div', {class: 'kstate'}, K.el('h3', {}, 'No Comparison Yet'),
      K.el('p', {}, 'Crawl at least one competitor: a sample of each page group is enough.'),
      K.btn(`Crawl a Sample of ${K.siteAddress(first)}`, {'data-cmpcrawlfirst': first}, true));
}

async function drawCompetitors(host) {
  const box = window.document.getElementById('studio');
  const primary = listOf('competitorsOf', host);
  const secondary = listOf('secondaryOf', host);
  const compared =
      [host]
          .concat(primary)
          .map((h) => siteOf(h))
          .filter(Boolean)
          .map((s) => ({host: K.siteKey(s.host), crawl: Q().lastRun ? Q().lastRun(s) : null}))
          .filter((x) => x.crawl)
          .map((x) => Object.assign(x, {short: !!(Q().cutShort && Q().cutShort(x.crawl))}));
  const actions = [
    K.btn('Find Competitors…', {'data-cmpfind': true}, !primary.length && !secondary.length),
    K.btn('Add Competitors…', {'data-cmpaddd': true}),
  ];
  const frame = (res, model) => K.el(
      'div', {class: 'ov cmpscreen', 'data-screen': 'competitors'},
      K.tool(
          'Competitors',
          'This property against its competitors, each at the crawl named at the left.', 'cmptool',
          sidePane(host, primary, secondary, compared, model), res, null, actions));
  const draw = (res, model) => {
    K.fill(box, frame(res, model));
    wire(box, host, model);
  };
  const own = compared.find((x) => x.host === host);
  if (!own || compared.length < 2) return draw(emptyState(host, own, primary, compared), null);
  const runs = compared.map((x) => x.crawl.run).join(',');
  draw(K.el(
      'p', {class: 'knone'},
      `Reading ${K.count(compared.length, 'crawl')} stored on this computer: ${
          compared.map((x) => K.siteAddress(x.host)).join(', ')}.`));
  const got = await Q().compareOf(runs);
  if (App.section !== 'competitors') return;
  if (got.notYet) return draw(K.notYetState(got.notYet), null);
  if (got.error)
    return draw(
        K.el(
            'div', {class: 'kstate kerr', role: 'alert'}, K.el('h3', {}, 'Comparison Failed'),
            K.el(
                'p', {},
                `${K.clause(got.error)}. Try again; if it fails again, re-crawl the competitor.`),
            K.btn('Run Again', {'data-cmpagain': true})),
        null);
  const byRun = new Map(compared.map((x) => [x.crawl.run, x]));
  // Each crawl is named by its property, as the side pane names it.
  const answer = Object.assign({}, got.value, {
    sites: ((got.value && got.value.sites) || []).map((e) => {
      const x = byRun.get(e.run);
      return Object.assign({}, e, x ? {crawl: x.crawl, host: x.host} : {});
    })
  });
  const model = M.model(answer, compared, host, window.ZeltoShell);
  if (model.entries.length < 2) {
    Q().dropCompare(runs);
    return draw(
        K.el(
            'div', {class: 'kstate kerr', role: 'alert'}, K.el('h3', {}, 'Comparison Failed'),
            K.el(
                'p', {},
                'The stored crawls could not be read. Try again; if it fails again, re-crawl the competitor.'),
            K.btn('Run Again', {'data-cmpagain': true})),
        null);
  }
  draw(results(host, model, compared), model);
}

// "Run Again" after a failed comparison reads it afresh.
if (window.document) {
  window.document.addEventListener('click', (ev) => {
    const again = ev.target.closest && ev.target.closest('[data-cmpagain]');
    if (!again) return;
    if (Q().forget) Q().forget();
    redraw();
  });
}

const Quoril = window.ZeltoQuoril || (window.ZeltoQuoril = {});
Object.assign(Quoril, {drawCompetitors});
C.csvRows = csvRows;
})();
