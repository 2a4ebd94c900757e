// grow-discovery.js: the Discovery box of a running crawl's live screen:
// where the last minute's new URLs came from, by pattern, with the kind of
// each group, its trap flags, the advice that fits it and its controls
// (Choose…, the ⋯ menu). Adds `growHtml` and `advice` to `ZeltoGrow`; the
// choices themselves are grow-choose.js's.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrow;
if (!base) return;
const {KIND_LABELS, FLAG_LABELS, TRAP_FLAGS, SKIP_LABELS, GOOGLE_DOCS, outLink} = base;

const RUSH_LINES = 3;
const RUSH_ABOVE = 20;
const DEEP_WARN = 10;
// The bar of new URLs: each kind's class, and the classes in their order.
const BAR_CLASS = {
  page: 'pages',
  images: 'images',
  css: 'files',
  js: 'files',
  pdf: 'docs'
};
const BAR_ORDER = ['pages', 'images', 'files', 'docs', 'other'];
const BAR_LABELS = {
  pages: 'Pages',
  images: 'Images',
  files: 'CSS, JavaScript and Fonts',
  docs: 'Documents',
  other: 'Other Resources'
};
// The advice of a resource kind: its headline and what changes.
const KIND_ADVICE = {
  images: [
    'Your choice: skip the rest once enough are fetched for a view of the images, or keep crawling to check every image file.',
    'What changes: the images still queued are not requested. Every page is still crawled and checked, and image alt text is still read from the HTML. Checks that need the image file itself (broken images, file size) cover only the images already fetched.'
  ],
  css: [
    'Recommended: Skip CSS, unless you need every CSS file checked.',
    'What changes: the CSS files still queued are not requested. Every page is still crawled and checked. Checks that need the CSS files themselves (broken or blocked CSS) cover only those already fetched.'
  ],
  js: [
    'Recommended: Skip JavaScript, unless you need every script checked.',
    'What changes: the scripts still queued are not requested. Every page is still crawled and checked. Checks that need the scripts themselves (broken or blocked JavaScript) cover only those already fetched.'
  ],
  pdf: [
    'Recommended: Skip PDFs, unless you need every PDF checked.',
    'What changes: the PDFs still queued are not requested. Every page is still crawled and checked. PDF checks cover only the PDFs already fetched.'
  ],
  other: [
    'Recommended: Keep crawling them.',
    'Files the pages use. Zelto requests each once, to check that it answers.'
  ],
};
// The advice of a page group, by its first flag that has one.
const FLAG_ADVICE = [
  [
    'repeating', 'Recommended: Exclude.',
    'These URLs repeat the same folder over and over: a broken relative link creates them without end. Excluding them keeps the crawl finite. The link that creates them is worth fixing on the site.'
  ],
  [
    'calendar', 'Recommended: Exclude.',
    'A calendar makes a page for every date, without end. Excluding it keeps the crawl finite. The calendar pages already fetched stay in this crawl.'
  ],
  [
    'session', 'Recommended: Exclude.',
    'Session IDs make a new URL for the same page at every visit. Excluding them avoids crawling duplicates; the pages are still crawled through their URLs without a session ID.'
  ],
  [
    'parameters', 'Worth excluding if these are filters or sort orders.',
    'Each combination of parameters is a new URL for nearly the same content. Excluding them saves the crawl for real pages. Check that the pages without parameters are linked, so they are still crawled.'
  ],
  [
    'long', 'Look at a few before deciding.',
    'Very long URLs are often made by tracking or filters. Open an example from ⋯ to see what they are.'
  ],
];
const PAGE_ADVICE =
    ['Recommended: Keep crawling them.', 'Pages of the site, found through its links.'];
const KEPT = 'Kept: they stay in the crawl.';

function num(v) { return Number(v) || 0; }

// The headline and text of the advice for a growth group.
function advice(g) {
  const kind = g.kind || 'other';
  if (kind !== 'page') return KIND_ADVICE[kind] || KIND_ADVICE.other;
  const flags = g.flags || [];
  for (const [flag, head, text] of FLAG_ADVICE)
    if (flags.includes(flag)) return [head, text];
  if (flags.includes('deep')) {
    const d = num(g.depth);
    return [
      'Recommended: Keep crawling them, and fix their depth.',
      `These are real pages, reached only through long chains of links (${
          K.n(d)} clicks from the home page). Pages that deep are hard to reach for visitors and crawlers alike: important pages should be a few clicks from the home page. When the crawl ends, Pages With High Crawl Depth flags every page 4 or more clicks deep.`
    ];
  }
  return PAGE_ADVICE;
}

// The deepest page known: the crawl's own, else the deepest page group's.
function deepest(r) {
  if (num(r.maxDepth)) return num(r.maxDepth);
  return Math.max(0, ...((r.grow && r.grow.groups) || []).map((g) => num(g.depth)));
}

function flagTag(g, f) {
  if (f === 'deep') return K.tag(`${num(g.depth)} Clicks Deep`, 'warn');
  return K.tag(FLAG_LABELS[f] || f, TRAP_FLAGS.has(f) ? 'warn' : '');
}

function headLine(r, grow) {
  const d = deepest(r);
  const tag = !d ? null :
      d === 1    ? K.tag('Deepest Page: 1 Click', '') :
                   K.tag(`Deepest Page: ${K.n(d)} Clicks`, d >= DEEP_WARN ? 'warn' : '');
  return K.el(
      'p', {class: 'gdhead'},
      K.el('span', {}, `Last minute: ${K.n(num(grow.new))} found · ${K.n(num(grow.got))} fetched`),
      tag ? [' ', tag] : null);
}

// The new URLs of the last minute, as a bar of their kinds.
function newBar(groups) {
  const sums = {};
  for (const g of groups) {
    const c = BAR_CLASS[g.kind] || 'other';
    sums[c] = (sums[c] || 0) + num(g.new);
  }
  const shown = BAR_ORDER.filter((c) => sums[c] > 0);
  const total = shown.reduce((a, c) => a + sums[c], 0);
  if (!total) return null;
  return K.el(
      'div', {class: 'gdbar', 'data-grow': 'newbar'},
      K.el('div', {class: 'gdbar-b'}, shown.map((c) => K.el('span', {
        class: ['gdseg', c],
        style: `width:${((sums[c] / total) * 100).toFixed(1)}%`,
        title: `${BAR_LABELS[c]}: ${K.n(sums[c])} new`
      }))),
      K.el(
          'p', {class: 'gdlegend'}, K.el('span', {}, 'New in the last minute, by kind:'),
          shown.map(
              (c) =>
                  [' ', K.el('span', {class: ['gdkey', c]}, BAR_LABELS[c], ' ', K.n(sums[c]))])));
}

function warnings(r, groups) {
  const out = [];
  const hist = r.growHist || [];
  const rush = hist.length >= RUSH_LINES &&
      hist.slice(-RUSH_LINES).every((h) => h.new > h.got && h.new > RUSH_ABOVE);
  if (groups.some((g) => (g.flags || []).some((f) => TRAP_FLAGS.has(f))))
    out.push(
        'Some patterns look like crawl traps: they can keep a crawl discovering URLs without end.');
  else if (rush)
    out.push('New URLs are coming in faster than the crawl fetches them.');
  const d = deepest(r);
  if (d >= DEEP_WARN)
    out.push(`Some pages are ${
        K.n(d)} clicks from the home page. Pages that deep are hard to reach for visitors and crawlers alike; important pages should be a few clicks from the home page.`);
  return out.map((t) => K.el('p', {class: 'gdwarn', role: 'note'}, t));
}

function groupRow(r, g, i, said) {
  const kept = (r.keptChoices || []).includes(g.key);
  const [head, text] = advice(g);
  const pair = `${head}\n${text}`;
  const first = !said.has(pair);
  said.add(pair);
  return K.el(
      'div', {class: 'gdrow', 'data-key': g.key, 'data-grow-row': i, title: g.example || g.key},
      K.el(
          'div', {class: 'gdrow-h'}, K.el('code', {translate: 'no'}, g.label || g.key), ' ',
          K.el(
              'span', {class: ['gdkind', BAR_CLASS[g.kind] || 'other']},
              KIND_LABELS[g.kind] || KIND_LABELS.other),
          ' ',
          K.el('span', {class: 'gdnew'}, num(g.new) ? `+${K.n(num(g.new))} new` : 'No new URLs'),
          ' ', K.el('span', {class: 'knone'}, `${K.n(num(g.queued))} queued`),
          kept ? [' ', K.tag('Kept', 'ok')] : null,
          (g.flags || []).map((f) => [' ', flagTag(g, f)]),
          K.el(
              'span', {class: 'gdacts'},
              K.el('button', {type: 'button', class: 'btn', 'data-gchoose': i}, 'Choose…'),
              K.el(
                  'button', {
                    type: 'button',
                    class: 'btn',
                    'data-gmenu': i,
                    'aria-label': 'More',
                    title: 'More'
                  },
                  '⋯'))),
      K.el(
          'p', {class: 'gdadvice'},
          kept ? KEPT : [K.el('b', {}, head), first ? [' ', K.el('span', {}, text)] : null]));
}

function changesList(r) {
  const list = r.changes || [];
  if (!list.length) return null;
  return K.el('ul', {class: 'gdchanges'}, list.map((c) => {
    const label = c.do === 'skip' ? SKIP_LABELS[c.value] || c.value : 'Excluded';
    return K.el(
        'li', {}, `${label}: ${K.n(num(c.n))} queued URLs left out`,
        c.do === 'exclude' ? [' ', K.el('code', {translate: 'no'}, String(c.value))] : null);
  }));
}

function footer(groups) {
  const faceted = groups.some(
      (g) => (g.flags ||
              []).some((f) => ['parameters', 'calendar', 'session', 'repeating'].includes(f)));
  const links = faceted ? [GOOGLE_DOCS.faceted, GOOGLE_DOCS.budget] : [GOOGLE_DOCS.budget];
  return K.el(
      'p', {class: 'gdfoot knone'},
      K.el('span', {}, faceted ? 'From Google:' : 'About crawl traps, from Google:'),
      links.map(([label, url], i) => [i ? ' · ' : ' ', outLink(label, url)]));
}

function isOpen() {
  return typeof window.rbOpen === 'function' ? window.rbOpen('grow') !== false : true;
}

// The Discovery box of the live screen.
function growHtml(r) {
  if (!r) return null;
  const attrs =
      {class: 'gdisc', id: 'vl-grow', 'data-grow': 'discovery', 'aria-label': 'Discovery'};
  const grow = r.grow;
  if (!grow)
    return K.el(
        'section', attrs, K.el('h3', {}, 'Discovery', ' ', K.info('lvGrow')),
        K.el(
            'p', {class: 'knone'},
            'Every minute: where new URLs come from, by pattern. Patterns that look like crawl traps are flagged, and you can leave them out without stopping the crawl.'));
  const groups = Array.isArray(grow.groups) ? grow.groups : [];
  // The last minute's figures hold only while URLs are fetched.
  const fetching = base.ACTIVE_PHASES.has(r.phase || 'Crawling') && !r.ended;
  const open = isOpen();
  const said = new Set();
  return K.el(
      'section', Object.assign({}, attrs, {class: ['gdisc', open ? '' : 'folded']}),
      K.el('h3', {}, 'Discovery', ' ', K.info('lvGrow')),
      fetching ?
          [headLine(r, grow), newBar(groups)] :
          K.el(
              'p', {class: 'knone'},
              'Fetching has ended: the URL patterns the crawl found, with the URLs of each.'),
      open ?
          [
            warnings(r, groups),
            groups.length ?
                K.el('div', {class: 'gdrows'}, groups.map((g, i) => groupRow(r, g, i, said))) :
                K.el('p', {class: 'knone'}, 'No new URLs in the last minute.'),
            changesList(r), footer(groups)
          ] :
          null);
}

Object.assign(base, {growHtml, advice, deepest, BAR_CLASS});
})();
