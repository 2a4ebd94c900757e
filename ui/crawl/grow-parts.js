// grow-parts.js: two pieces of a running crawl's live screen: the notice
// when a step is stuck (or nothing has moved for minutes), and the bars of
// the parts fetched (HTML pages from links and from the XML Sitemaps, and
// each kind of resource) with the note on the sitemaps' URL count. Adds
// `stuckHtml` and `partsHtml` to `ZeltoGrow`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrow;
if (!base) return;
const {stageOf, sitemapFetched, refresh} = base;

const QUIET_FROM_MIN = 3;
const STEP_LABELS = {
  rendering: 'Rendering in Chrome',
  'extra requests': 'Extra Requests',
  Lighthouse: 'Lighthouse'
};
const QUIET_SAID = {
  Rendering:
      'Rendering is waiting on a page. Nothing to do: at 15 minutes without progress, Zelto ends this step itself, keeps the pages rendered and goes on with the checks. To go on now: Stop, then Skip Rendering in Chrome.',
  Crawling:
      'The site may be slow or holding Zelto back. If it stays this way: Stop, then Stop and run the checks. Every URL fetched is kept and checked, and Resume fetches the rest later.',
};
QUIET_SAID.Sitemaps = QUIET_SAID.Crawling;
const QUIET_OTHER =
    'If it stays this way: Stop, then Stop and keep what was done. The checks run on what is stored.';
const BUCKETS = ['images', 'files', 'docs', 'media', 'other'];

function num(v) { return Number(v) || 0; }


// ---- The stuck-step notice ----------------------------------------------------------------

function stuckHtml(r) {
  if (!r) return null;
  if (r.stall)
    return K.el(
        'div', {class: 'gstuck', 'data-grow': 'stuck', role: 'note'},
        K.el('b', {}, 'Zelto Ended a Stuck Step'), ' ',
        K.el('span', {}, STEP_LABELS[r.stall.step] || r.stall.step), ' ',
        K.el(
            'span', {},
            `Nothing moved for ${
                num(r.stall
                        .m)} minutes, so Zelto ended this step, kept what it did and went on with the next one.`));
  const controls = window.ZeltoControls;
  const quiet = controls && typeof controls.quietMin === 'function' ? controls.quietMin : null;
  const t = quiet ? num(quiet(r)) : 0;
  if (t < QUIET_FROM_MIN) return null;
  const ask = typeof window.askStop === 'function' ? window.askStop : null;
  return K.el(
      'div', {class: 'gstuck', 'data-grow': 'stuck', role: 'note'},
      K.el('b', {}, `Nothing Has Moved for ${K.n(t)} Minutes`), ' ',
      K.el('span', {}, QUIET_SAID[r.phase] || QUIET_OTHER), ' ',
      K.el(
          'button', {type: 'button', class: 'btn', on: {click: () => ask && ask(r)}},
          'Stop or Skip…'));
}

// ---- The parts fetched ---------------------------------------------------------------------

// The HTML rows: from links and from the sitemaps when the sitemaps' pages
// are known, else one row of every HTML page.
function htmlRows(r) {
  const k = r.kq || {};
  const sm = stageOf(r, 'sitemaps');
  const one = String(sm.files) === '1';
  const pd = num(k.pd), pq = num(k.pq);
  const known = k.sd !== undefined && num(k.sd) + num(k.sq) > 0;
  const listed = (sm.state === 'run' || sm.state === 'done') ? num(sm.detail) : 0;
  if (!known && !listed) return [{key: 'html', label: 'HTML Pages', done: pd, total: pd + pq}];
  const c = known ? num(k.sd) + num(k.sq) : listed;
  const h = sitemapFetched(r);
  const u = Math.max(0, pd - h);
  return [
    {key: 'links', label: 'HTML Pages From Links', done: u, total: u + Math.max(0, pq - (c - h))},
    {
      key: 'sitemaps',
      label: one ? 'HTML Pages From the XML Sitemap' : 'HTML Pages From the XML Sitemaps',
      done: h,
      total: c
    },
  ];
}

function resourceRows(r) {
  const k = r.kq || {};
  const rows = (r.acct && Array.isArray(r.acct.rows)) ? r.acct.rows : null;
  if (!rows)
    return [{key: 'res', label: 'Resources', done: num(k.rd), total: num(k.rd) + num(k.rq)}];
  const names = (window.ZeltoAcct && window.ZeltoAcct.NAME) || {};
  const out = [];
  for (const b of BUCKETS) {
    const row = rows.find((x) => x && x.b === b);
    if (!row || !num(row.n)) continue;
    const n = num(row.n);
    const f = Math.min(num(row.got), n);
    const y = row.q === undefined ? n - f : Math.min(num(row.q), n - f);
    out.push(
        {key: b, label: names[b] || b, done: f, total: f + y, skipped: Math.max(0, n - f - y)});
  }
  return out;
}

function bar(row) {
  const share = row.total > 0 ? Math.min(100, (row.done / row.total) * 100) : 0;
  return K.el(
      'div', {class: 'gpart', 'data-part': row.key},
      K.el('span', {class: 'gpart-l'}, row.label, ' ', K.info(`part_${row.key}`)), ' ',
      K.el('span', {class: 'gpart-n'}, `${K.n(row.done)} / ${K.n(row.total)}`),
      // The cell stays when empty, so every bar keeps its column.
      K.el('span', {class: 'knone'}, row.skipped > 0 ? `${K.n(row.skipped)} not crawled` : ''),
      K.el('span', {class: 'gpart-b'}, K.el('span', {style: `width:${share.toFixed(1)}%`})));
}

// Asks the site's facts once per crawl for the count of URLs its sitemaps list.
function askListed(r) {
  if (r.listedAsked || !r.url || !window.engine || typeof window.engine.siteinfo !== 'function')
    return;
  r.listedAsked = true;
  Promise.resolve()
      .then(() => window.engine.siteinfo(r.url))
      .then(
          (info) => {
            const a = info || {};
            r.listed = num(a.sitemap_urls);
            r.listedCapped = Boolean(a.sitemap_capped);
            r.listedFiles = Array.isArray(a.sitemaps) ? a.sitemaps.length : 0;
          },
          () => {
            r.listed = -1;
          })
      .then(() => refresh(r));
}

function listedNote(r) {
  const k = r.kq || {};
  if (r.listed === undefined || r.listed === null)
    return K.el('p', {class: 'knone gsmnote'}, 'Reading the XML Sitemaps for their URL count…');
  if (r.listed < 0) return null;
  if (r.listed === 0)
    return num(stageOf(r, 'sitemaps').detail) ?
        null :
        K.el('p', {class: 'knone gsmnote'}, 'No XML Sitemap found: only links lead to the pages.');
  const climbs = r.listed > num(k.pd) + num(k.pq);
  const count = K.el('b', {}, `${K.n(r.listed)}${r.listedCapped ? '+' : ''}`);
  const lead = r.listedFiles === 1 ? 'The XML Sitemap lists ' : 'The XML Sitemaps list ';
  return K.el(
      'p', {class: 'knone gsmnote'}, lead, count,
      climbs ?
          ' URLs: the ones the website crawl does not find are fetched at step 2, so the HTML count climbs.' :
          ' URLs.');
}

function partsHtml(r) {
  const k = (r && r.kq) || {};
  if (!r || !(num(k.pd) + num(k.pq) > 0)) return null;
  askListed(r);
  const rows = [...htmlRows(r), ...resourceRows(r)].filter((x) => x.total > 0);
  return K.el('div', {class: 'gparts', 'data-grow': 'parts'}, rows.map(bar), listedNote(r));
}

Object.assign(base, {stuckHtml, partsHtml});
})();
