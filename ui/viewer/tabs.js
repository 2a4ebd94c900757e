// tabs.js: the link viewer's own tabs over one property of the copy: its
// cards, figures and status line, the tabs All Crawls, HTML Pages, Flags,
// Tickets, Alerts, Page Groups, Action Plan, Analysis, Competitors and
// Files (with their downloads), and the hub of a link with several
// properties. Adds `choose`, `draw`, `showProperty` and `hub` to
// `ZeltoViewer`, drawing with its kit.
(function() {
'use strict';

const V = window.ZeltoViewer;
if (!V) return;
const {
  FILE_TAG,
  SUBTITLE,
  ROWS,
  TIPS,
  $,
  tr,
  num,
  list,
  plural,
  el,
  outLink,
  sizeText,
  kindText,
  openBlob,
  fetchBlob,
  S,
  setStatus,
  ready,
  loadScript,
  htmlOf,
  openOf,
  labelOf,
  complete,
  siteText,
  closeTip,
  badge,
  table,
  sev,
  urlCell,
  markdown,
  crawl
} = V;

// ---- Views ---------------------------------------------------------------------

function tabsOf() {
  const t = [];
  const many = S.crawls.length > 1;
  const suffix = many ? ` · ${labelOf(crawl())}` : '';
  if (many) t.push(['all', 'All Crawls']);
  t.push(
      ['html', 'HTML Pages' + suffix], ['flags', 'Flags' + suffix], ['tickets', 'Tickets' + suffix],
      ['alerts', 'Alerts' + suffix], ['groups', 'Page Groups' + suffix]);
  const q = (S.entry && S.entry.quoril) || {};
  if (q.plan) t.push(['plan', 'Action Plan']);
  if (q.analysis) t.push(['analysis', 'Analysis']);
  if (q.competitors) t.push(['competitors', 'Competitors']);
  if (S.entry && list(S.entry.files).length) t.push(['files', 'Files']);
  return t;
}

function choose(tab) {
  S.tab = tab;
  S.sort = null;
  S.asc = true;
  S.detail = null;
  S.rows = ROWS;
  draw();
}

function stat(key, value, under, pct) {
  const text = typeof value === 'string';
  const box =
      el('div', {class: 'card stat'}, el('div', {}, tr(TIPS[key][0]), badge(key)),
         el('div', {class: text ? 'value text' : 'value'}, text ? tr(value) : num(value)),
         el('div', {class: 'under'}, tr(under)));
  if (pct !== undefined) {
    box.style.setProperty('--pct', pct.toFixed(2));
    box.dataset.pct = pct >= 99.5 && pct < 100 ? pct.toFixed(2) : String(Math.round(pct));
  }
  return box;
}

// The flags tile: the crawl's counts as the engine gave them (the flags of
// the counted checks, from the checks with flags, as Home and the Export
// sheet say), else what an older copy lists.
function flagsFigure(c) {
  const {flags, checks} = flagsCounted(c);
  return [flags, `from ${num(checks)} checks`];
}

// The crawl's flags and the checks with flags, as the engine counted them,
// else as an older copy lists them.
function flagsCounted(c) {
  const s = (c.counts && typeof c.counts === 'object' ? c.counts : c.summary) || {};
  const counted = ['flags', 'must_fix', 'review'].every((k) => typeof s[k] === 'number');
  if (!counted) return {flags: list(c.findings).length, checks: list(c.checks).length};
  return {flags: s.flags, checks: s.must_fix + s.review};
}

function drawStats() {
  const c = crawl();
  const html = htmlOf(c).length;
  const pages = list(c.pages).length;
  const tickets = list(c.tickets);
  const groups = list(c.templates);
  const box = $('stats');
  box.replaceChildren(
      stat(
          'stHtml', html, `${num(html)} / ${num(pages)} URLs with a response`,
          pages ? html / pages * 100 : undefined),
      stat('stFlags', ...flagsFigure(c)),
      tickets.length ? stat(
                           'stTickets', openOf(c).length, `${num(tickets.length)} tickets in all`,
                           openOf(c).length / tickets.length * 100) :
                       stat('stTickets', 'Not in this copy', 'Written in Zelto SEO Platform'),
      groups.length ?
          stat('stGroups', groups.length, 'read from the HTML') :
          stat('stGroups', 'Not in this copy', 'Read from the HTML in Zelto SEO Platform'));
  box.hidden = false;
}

function drawCards() {
  const box = $('cards');
  box.className = 'cards';
  if (S.crawls.length < 2) return box.replaceChildren();
  box.replaceChildren(...S.crawls.map(
      (c, i) =>
          el('button', {
            type: 'button',
            class: i === S.cur ? 'card on' : 'card',
            on: {
              click: () => {
                S.cur = i;
                if (S.tab === 'all') S.tab = 'html';
                S.detail = null;
                S.sort = null;
                S.rows = ROWS;
                draw();
              }
            }
          },
             el('b', {}, labelOf(c)), el('div', {class: 'muted'}, c.fetched_on || ''),
             el('div', {}, el('b', {}, num(htmlOf(c).length)), ` ${tr('HTML pages')} · `,
                el('b', {}, num(list(c.findings).length)), ` ${tr('flags')} · `,
                el('b', {}, num(openOf(c).length)), ` ${tr('open tickets')}`))));
}

function drawStatus() {
  const c = crawl();
  const s = $('status');
  s.classList.remove('bad');
  const p = S.payload.packed_on || c.packed_on || '';
  const lab = el('b', {}, labelOf(c));
  if (S.crawls.length > 1) {
    s.replaceChildren(
        S.embedded ? tr(`${num(S.crawls.length)} crawls of this site, read ${
                         p} · read from the crawl files on this computer`) :
                     tr(`${num(S.crawls.length)} crawls of this site in one locked copy, packed ${
                         p} · unlocked in this browser, the server holds only the locked copy`),
        el('br'), lab, ` · fetched ${c.fetched_on || ''}`);
  } else {
    s.replaceChildren(
        lab, ` · fetched ${c.fetched_on || ''}`,
        S.embedded ? ' · read from the crawl files on this computer' :
                     ` · copy packed ${p} · unlocked in this browser`);
  }
}

function viewAll(v) {
  const sets = S.crawls.map((c) => new Set(htmlOf(c).map((p) => p.url)));
  const every = sets.length ? [...sets[0]].filter((u) => sets.every((s) => s.has(u))).length : 0;
  const any = new Set(sets.flatMap((s) => [...s])).size;
  if (S.detail && S.detail.urls) {
    v.append(
        el('button', {
          type: 'button',
          class: 'linkish',
          on: {
            click: () => {
              S.detail = null;
              draw();
            }
          }
        },
           tr('← All Crawls')),
        el('h3', {}, S.detail.title), el('p', {}, tr(`${num(S.detail.urls.length)} HTML pages`)),
        table(
            [{head: 'URL', tip: 'colUrl', get: (u) => u, show: (u) => urlCell(u)}],
            S.detail.urls.slice().sort()));
    return;
  }
  v.append(el(
      'p', {},
      tr(`${num(S.crawls.length)} crawls of this site. ${
          num(every)} HTML pages are in all of them, ${
          num(any)} in at least one. Select a crawl above to open its HTML pages, flags and tickets; select a number to list the URLs.`)));
  const rows = S.crawls.map((c, i) => {
    const others = sets.filter((_, j) => j !== i);
    const only = [...sets[i]].filter((u) => others.every((s) => !s.has(u)));
    const fullOthers =
        S.crawls.map((x, j) => j !== i && complete(x) ? sets[j] : null).filter(Boolean);
    const missing = [...new Set(fullOthers.flatMap((s) => [...s]))].filter((u) => !sets[i].has(u));
    return {c, only, missing};
  });
  const countButton = (urls, title) => urls.length ? el('button', {
    type: 'button',
    class: 'linkish',
    on: {
      click: (e) => {
        e.stopPropagation();
        S.detail = {urls, title};
        S.sort = null;
        S.rows = ROWS;
        draw();
      }
    }
  },
                                                        urls.length.toLocaleString()) :
                                                     '0';
  v.append(table(
      [
        {head: 'Crawl', tip: 'colCrawl', get: (r) => labelOf(r.c)},
        {head: 'Fetched', tip: 'colFetched', get: (r) => r.c.fetched_on || ''},
        {head: 'HTML Pages', tip: 'colHtml', num: true, get: (r) => htmlOf(r.c).length},
        {
          head: 'Only in This Crawl',
          tip: 'colOnly',
          num: true,
          get: (r) => r.only.length,
          show: (r) => countButton(r.only, `Only in ${labelOf(r.c)}`)
        },
        {
          head: 'Missing From This Crawl',
          tip: 'colMissing',
          num: true,
          get: (r) => r.missing.length,
          show: (r) => countButton(r.missing, `Missing from ${labelOf(r.c)}`)
        },
        {head: 'Flags', tip: 'colFlags', num: true, get: (r) => list(r.c.findings).length},
        {head: 'Open Tickets', tip: 'colOpen', num: true, get: (r) => openOf(r.c).length},
      ],
      rows));
  // The same check on each crawl: the checks that flag at least one of them.
  const ids = new Set();
  const titles = {};
  for (const c of S.crawls) {
    for (const k of list(c.checks)) titles[k.check_id] = k.title || titles[k.check_id] || '';
    for (const f of list(c.findings)) ids.add(f.check_id);
  }
  const perCrawl = S.crawls.map((c) => {
    const n = {};
    for (const f of list(c.findings)) n[f.check_id] = (n[f.check_id] || 0) + 1;
    const runs = {};
    for (const k of list(c.checks)) runs[k.check_id] = k;
    return {n, runs};
  });
  const cols = [
    {head: 'Check', tip: 'colCheck', get: (id) => id},
    {head: 'Title', tip: 'colTitle', get: (id) => titles[id] || ''}
  ];
  S.crawls.forEach((c, i) => cols.push({
    head: labelOf(c),
    num: true,
    get: (id) => perCrawl[i].n[id] || 0,
    show: (id) => perCrawl[i].runs[id] && notRun(perCrawl[i].runs[id]) ? tr('Not Run') :
                                                                         num(perCrawl[i].n[id] || 0)
  }));
  v.append(
      el('h3', {}, tr('Checks on Every Crawl'), badge('colPerCrawl')),
      el('p', {},
         tr('Same check, same threshold, on each crawl. Not Run: that crawl does not carry what the check needs (no HTML or no links in an export).')),
      table(cols, [...ids].sort(), null, 'checks'));
}

function viewHtml(v) {
  const c = crawl();
  const all = htmlOf(c);
  const q = S.search.toLowerCase();
  const shown = q ? all.filter(
                        (p) => String(p.url || '').toLowerCase().includes(q) ||
                            String(p.title || '').toLowerCase().includes(q)) :
                    all;
  const box =
      el('input', {type: 'search', placeholder: tr('Search URL or title'), value: S.search});
  box.addEventListener('input', () => {
    const at = box.selectionStart;
    S.search = box.value;
    S.rows = ROWS;
    draw();
    const again = $('view').querySelector('input[type=search]');
    if (again) {
      again.focus();
      again.setSelectionRange(at, at);
    }
  });
  v.append(
      box,
      el('p', {},
         tr(`${num(shown.length)} / ${num(all.length)} HTML pages with status 200 in ${
             labelOf(c)}'s crawl. Select a column head to sort.`)),
      table(
          [
            {head: 'URL', tip: 'colUrl', get: (p) => p.url, show: (p) => urlCell(p.url)},
            {head: 'Title', get: (p) => p.title || ''},
            {
              head: 'Canonical',
              tip: 'colCanonical',
              get: (p) => p.canonical || '',
              show: (p) => p.canonical && p.canonical === p.url ? tr('Self') : (p.canonical || '')
            },
            {head: 'Robots', get: (p) => p.robots || ''},
            {head: 'H1', get: (p) => p.h1 || ''},
            {head: 'Inlinks', tip: 'colInlinks', num: true, get: (p) => p.inlinks},
            {head: 'Bytes', tip: 'colBytes', num: true, get: (p) => p.size},
          ],
          shown));
}

function notRun(k) {
  return k.state === 'cant' || (!k.state && !k.pages_judged && k.not_checkable > 0);
}

function viewFlags(v) {
  const c = crawl();
  const findings = list(c.findings);
  if (S.detail && S.detail.check) {
    const k = S.detail.check;
    v.append(
        el('button', {
          type: 'button',
          class: 'linkish',
          on: {
            click: () => {
              S.detail = null;
              S.sort = null;
              draw();
            }
          }
        },
           tr('← All Checks')),
        el('h3', {}, `${k.check_id} ${k.title || ''}`),
        el('p', {}, k.acceptance || '', k.source ? [' · ', outLink(k.source, tr('Source'))] : null),
        table(
            [
              {head: 'URL', tip: 'colUrl', get: (f) => f.url, show: (f) => urlCell(f.url)},
              {
                head: 'Evidence',
                tip: 'colEvidence',
                get: (f) =>
                    typeof f.evidence === 'string' ? f.evidence : JSON.stringify(f.evidence ?? '')
              },
              {
                head: 'Severity',
                tip: 'colSeverity',
                get: (f) => f.severity || '',
                show: (f) => sev(f.severity)
              },
            ],
            findings.filter((f) => f.check_id === k.check_id)));
    return;
  }
  const per = {};
  for (const f of findings) per[f.check_id] = (per[f.check_id] || 0) + 1;
  const checks = list(c.checks).slice().sort(
      (a, b) => (per[b.check_id] || 0) - (per[a.check_id] || 0) ||
          (a.severity === 'fail' ? 0 : 1) - (b.severity === 'fail' ? 0 : 1));
  // Counted as the Flags tile counts them, so the two say one figure.
  const counted = flagsCounted(c);
  v.append(
      el('p', {},
         tr(`${num(counted.flags)} flags from ${num(counted.checks)} checks on ${
             labelOf(c)}'s crawl. Select a check for its URLs.`)),
      table(
          [
            {head: 'Check', tip: 'colCheck', get: (k) => k.check_id},
            {head: 'Title', tip: 'colTitle', get: (k) => k.title || ''},
            {
              head: 'Severity',
              tip: 'colSeverity',
              get: (k) => k.severity || '',
              show: (k) => sev(k.severity)
            },
            {
              head: 'Flags',
              tip: 'colFlags',
              num: true,
              get: (k) => per[k.check_id] || 0,
              show: (k) => notRun(k) ? tr('Not Run') :
                  per[k.check_id]    ? el('b', {class: k.severity === 'fail' ? 'alarm' : null},
                                          num(per[k.check_id])) :
                                       tr('No flags')
            },
            {head: 'URLs Checked', tip: 'colJudged', num: true, get: (k) => k.pages_judged},
            {head: 'Not Run On', tip: 'colNotRun', num: true, get: (k) => k.not_checkable},
          ],
          checks, (k) => {
            S.detail = {check: k};
            S.sort = null;
            S.rows = ROWS;
            draw();
          }));
}

function viewTickets(v) {
  const c = crawl();
  const all = list(c.tickets);
  if (!all.length) {
    v.append(el(
        'p', {},
        tr('No tickets in this copy: tickets are written in Zelto SEO Platform, one per check and page group, and this copy was packed without them.')));
    return;
  }
  if (S.detail && S.detail.ticket) {
    const t = S.detail.ticket;
    v.append(
        el('button', {
          type: 'button',
          class: 'linkish',
          on: {
            click: () => {
              S.detail = null;
              draw();
            }
          }
        },
           tr('← All Tickets')),
        el('h3', {}, t.summary || t.key || ''), el('pre', {}, t.description || ''));
    return;
  }
  v.append(
      el('p', {},
         tr(`${num(openOf(c).length)} / ${num(all.length)} tickets open on ${
             labelOf(c)}'s crawl, one per check and page group. Select one for its 7 fields.`)),
      table(
          [
            {
              head: 'State',
              get: (t) => typeof t.state === 'string' && t.state ?
                  t.state[0].toUpperCase() + t.state.slice(1) :
                  ''
            },
            {
              head: 'Severity',
              tip: 'colSeverity',
              get: (t) => t.severity || '',
              show: (t) => sev(t.severity)
            },
            {head: 'Check', tip: 'colCheck', get: (t) => t.check_id || ''},
            {head: 'Page Group', tip: 'colGroup', get: (t) => t.group || t.template || ''},
            {
              head: 'URLs',
              tip: 'colUrls',
              num: true,
              get: (t) => Array.isArray(t.urls) ? t.urls.length : t.urls
            },
            {head: 'Summary', get: (t) => t.summary || ''},
          ],
          all, (t) => {
            S.detail = {ticket: t};
            draw();
          }));
}

function viewAlerts(v) {
  const a = list(crawl().alerts);
  if (!a.length) {
    v.append(el(
        'p', {},
        tr('No alerts on this crawl: alerts come from comparing a Monitoring crawl with the previous one.')));
    return;
  }
  const text = (x) => typeof x === 'string' ? x :
      x === undefined || x === null         ? '' :
                                              JSON.stringify(x);
  v.append(
      el('p', {}, tr(`${num(a.length)} alerts`)),
      table(
          [
            {
              head: 'Severity',
              tip: 'colSeverity',
              get: (x) => x.severity || '',
              show: (x) => sev(x.severity)
            },
            {head: 'Rule', get: (x) => text(x.rule)},
            {head: 'URL', tip: 'colUrl', get: (x) => x.url, show: (x) => urlCell(x.url)},
            {head: 'Before', get: (x) => text(x.before)},
            {head: 'After', get: (x) => text(x.after)},
            {head: 'Evidence', tip: 'colEvidence', get: (x) => text(x.evidence)},
          ],
          a));
}

function viewGroups(v) {
  const g = list(crawl().templates);
  if (!g.length) {
    v.append(el(
        'p', {},
        tr('No page groups in this copy: an export carries no HTML, so page groups cannot be read from it.')));
    return;
  }
  v.append(table(
      [
        {head: 'Page Group', tip: 'colGroup', get: (x) => x.label || x.name || ''},
        {head: 'HTML Pages', tip: 'colHtml', num: true, get: (x) => x.pages},
        {head: 'Skeleton', get: (x) => x.skeleton_hash || ''},
        {
          head: 'Example',
          tip: 'colUrl',
          get: (x) => x.example || '',
          show: (x) => urlCell(x.example)
        },
      ],
      g));
}

const STATUS = {
  todo: ['To Do', 'muted'],
  doing: ['In Progress', 'warning'],
  done: ['Done', 'success'],
  wontfix: ['Won\'t Fix', 'muted']
};
function viewPlan(v) {
  const items = list(S.entry.quoril.plan.items);
  const statusOf = (i) => i.done === true ? 'done' : (i.status || '');
  v.append(
      el('p', {},
         tr(`${plural(items.length, 'item')} in the Action Plan of ${S.host}, in their order.`)),
      table(
          [
            {
              head: 'Status',
              tip: 'colPlanStatus',
              get: statusOf,
              show: (i) => {
                const s = statusOf(i);
                if (!s) return tr('To Do');
                const known = STATUS[s];
                return known ? el('span', {class: known[1]}, tr(known[0])) : s;
              }
            },
            {head: 'Item', tip: 'colPlanItem', get: (i) => i.title || ''},
            {
              head: 'Why',
              tip: 'colPlanWhy',
              get: (i) => typeof i.why === 'string' ? i.why : (i.why ? JSON.stringify(i.why) : '')
            },
            {head: 'Check', tip: 'colCheck', get: (i) => i.check || ''},
            {head: 'Owner', tip: 'colPlanOwner', get: (i) => i.owner || ''},
            {head: 'Note', tip: 'colPlanNote', get: (i) => i.note || ''},
          ],
          items));
}

function viewAnalysis(v) {
  const docs = list(S.entry.quoril.analysis);
  if (!docs.length) return v.append(el('p', {}, tr('No analysis in this copy.')));
  for (const d of docs)
    v.append(
        el('article', {class: 'card'}, el('h3', {}, d.title || ''),
           el('div', {class: 'muted'}, d.by || ''), markdown(d.text)));
}

function viewCompetitors(v) {
  const c = S.entry.quoril.competitors || {};
  const rows = Object.entries(c.domains || {})
                   .map(([site, m]) => Object.assign({site}, m || {}))
                   .sort((a, b) => (b.etv || 0) - (a.etv || 0));
  v.append(
      el('p', {}, tr(`${S.host} and the sites it competes with in search.`),
         c.market ? tr(` Market: ${c.market}.`) : '', tr(' Figures from DataForSEO.')),
      table(
          [
            {
              head: 'Site',
              tip: 'colCompSite',
              get: (r) => r.site,
              show: (r) =>
                  r.site === S.host || r.site === 'www.' + S.host ? el('b', {}, r.site) : r.site
            },
            {head: 'Keywords', tip: 'colCompKw', num: true, get: (r) => r.keywords},
            {head: 'Top 3', tip: 'colCompTop3', num: true, get: (r) => r.top3},
            {head: 'Top 10', tip: 'colCompTop10', num: true, get: (r) => r.top10},
            {
              head: 'Est. Visits',
              tip: 'colCompEtv',
              num: true,
              get: (r) => typeof r.etv === 'number' ? Math.round(r.etv) : r.etv
            },
            {
              head: 'Referring Domains',
              tip: 'colCompRd',
              num: true,
              get: (r) => r.referring_domains
            },
            {head: 'AI Overview Citations', tip: 'colCompAio', num: true, get: (r) => r.aio_cited},
          ],
          rows));
  const gaps = list(c.gaps);
  if (gaps.length) {
    v.append(
        el('h3', {}, tr('Keyword Gaps'), badge('colGaps')),
        el('p', {},
           tr(`Searches a competitor ranks for and ${S.host} does not, the most searched first.`)),
        table(
            [
              {head: 'Keyword', get: (g) => g.keyword || ''},
              {head: 'Searches a Month', tip: 'colGapVol', num: true, get: (g) => g.volume},
              {head: 'Difficulty', tip: 'colGapKd', num: true, get: (g) => g.kd},
              {
                head: 'Competitors Ranking',
                tip: 'colGapWho',
                get: (g) =>
                    Object.entries(g.competitors || {}).map(([s, r]) => `${s} #${r}`).join(', ')
              },
            ],
            gaps));
  }
}

async function download(entry, button) {
  button.disabled = true;
  button.textContent = tr('Unlocking…');
  try {
    const ids = Array.isArray(entry.blobs) ? entry.blobs : [entry.blob];
    const parts = [];
    let total = 0;
    for (let i = 0; i < ids.length; i++) {
      if (ids.length > 1) button.textContent = tr(`Downloading ${i + 1} of ${ids.length}…`);
      const p = await fetchBlob(ids[i]);
      parts.push(p);
      total += p.length;
    }
    const joined = new Uint8Array(total);
    let at = 0;
    for (const p of parts) {
      joined.set(p, at);
      at += p.length;
    }
    parts.length = 0;
    button.textContent = tr('Unlocking…');
    const plain = await openBlob(S.key, joined, FILE_TAG);
    const url = URL.createObjectURL(new Blob([plain]));
    const a = el('a', {href: url, download: entry.name || 'file'});
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    button.textContent = tr('Download');
  } catch (e) {
    button.textContent = tr('Not unlocked: try again');
  }
  button.disabled = false;
}

function viewFiles(v) {
  const files = list(S.entry.files);
  v.append(
      el('p', {},
         tr(`${
             plural(
                 files.length,
                 'file')} Zelto made from these crawls, locked like the rest of this copy: Download unlocks one in this browser.`)),
      table(
          [
            {
              head: 'File',
              tip: 'colFile',
              get: (f) => f.name || '',
              show: (f) => el('b', {}, f.name || '')
            },
            {head: 'What It Is', tip: 'colFileKind', get: (f) => kindText(f.kind)},
            {
              head: 'Size',
              tip: 'colFileSize',
              num: true,
              get: (f) => f.bytes,
              show: (f) => sizeText(f.bytes)
            },
            {
              head: '',
              get: () => '',
              show: (f) => {
                const b = el('button', {type: 'button', class: 'dl'}, tr('Download'));
                b.addEventListener('click', (e) => {
                  e.stopPropagation();
                  download(f, b);
                });
                return b;
              }
            },
          ],
          files));
}

const VIEWS = {
  all: viewAll,
  html: viewHtml,
  flags: viewFlags,
  tickets: viewTickets,
  alerts: viewAlerts,
  groups: viewGroups,
  plan: viewPlan,
  analysis: viewAnalysis,
  competitors: viewCompetitors,
  files: viewFiles
};

function draw() {
  closeTip();
  drawCards();
  drawStats();
  drawStatus();
  const tabs = tabsOf();
  if (!tabs.some(([k]) => k === S.tab)) S.tab = tabs[0][0];
  $('tabs').replaceChildren(...tabs.map(
      ([k, label]) =>
          el('button', {
            type: 'button',
            role: 'tab',
            'aria-selected': k === S.tab ? 'true' : 'false',
            on: {click: () => choose(k)}
          },
             tr(label))));
  $('tabs').hidden = false;
  const v = $('view');
  v.replaceChildren();
  VIEWS[S.tab](v);
  v.hidden = false;
}

function showProperty(payload) {
  S.payload = payload;
  S.crawls = Array.isArray(payload.crawls) ? payload.crawls : [payload];
  const first = S.crawls.findIndex((c) => c.mode !== 'import' && c.mode !== 'watch');
  S.cur = S.embedded ? 0 : Math.max(0, first);
  S.tab = S.crawls.length > 1 ? 'all' : 'html';
  const site = siteText(payload.site || crawl().site);
  $('title').textContent = site || tr('Shared Crawl');
  document.title = `${site} · Zelto ${SUBTITLE}`;
  draw();
}

// ---- The hub of a link with several properties ----------------------------------
function hub(index) {
  const sites = list(index.sites);
  document.title = `${index.name || ''} · Zelto ${SUBTITLE}`;
  $('title').textContent = index.name || '';
  setStatus(`${
      sites.length === 1 ? '1 property' :
                           `${num(sites.length)} properties`} in one locked copy, packed ${
      index.packed_on ||
      ''}. Unlocked in this browser: the server holds only the locked copy. Select a property to open it.`);
  const box = $('cards');
  box.className = 'cards hub';
  box.replaceChildren(...sites.map((s) => {
    const q = s.quoril || {};
    const parts = [];
    if (q.plan)
      parts.push(plural(list(q.plan.items).length, 'Action Plan item', 'Action Plan items'));
    if (q.analysis) parts.push(plural(list(q.analysis).length, 'analysis', 'analyses'));
    if (q.competitors)
      parts.push(plural(
          Object.keys(q.competitors.domains || {}).length, 'site compared', 'sites compared'));
    if (list(s.files).length) parts.push(plural(list(s.files).length, 'file'));
    const fig = (n, words, cls) =>
        el('div', {class: 'fig'}, el('b', {class: n > 0 ? cls : null}, num(n || 0)),
           el('small', {}, tr(words)));
    return el(
        'button', {
          type: 'button',
          class: 'card',
          on: {
            click: () => {
              location.search = `?p=${encodeURIComponent(s.host)}`;
            }
          }
        },
        el('b', {}, s.host || ''),
        el('div', {class: 'muted'}, list(s.crawls).map((c) => c.label).join(', ')),
        el('div', {class: 'figs'}, fig(s.html, 'HTML pages'),
           fig(s.must_fix, 'Must Fix tickets', 'alarm'),
           fig(s.review, 'Review tickets', 'warning')),
        el('div', {class: 'muted'}, parts.map(tr).join(' · ')));
  }));
  loadScript('/i18n.js').catch(() => {}).finally(ready);
}

Object.assign(V, {choose, draw, showProperty, hub});
})();
