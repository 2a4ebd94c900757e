// info.js: the texts behind the small "i" marks the kit draws with
// K.info(key), and the tip that shows them on hover, focus or click. Also
// two page-wide click handlers with no other home: the switch between URL
// paths and full URLs, and links to outside addresses (`data-ourl`).
// Publishes `ZeltoInfo`: tip key -> [title, text]. The table is open: other
// scripts add tips to it at run time.
(function() {
'use strict';

const HIDE_MS = 150;
const GAP = 8;
const EDGE = 12;
const SHIFT = 12;

// Each text states the rule this window applies, in its own numbers.
const TIPS = {
  // Grid columns.
  col_url: [
    'URL',
    'The address of the page or file. Shown as a path or in full, as the switch above the table says.'
  ],
  col_status: [
    'Status Code',
    'What the server answered: 2xx the page, 3xx a redirect, 4xx missing or refused, 5xx a server failure. 429 means the server asked the crawler to slow down.'
  ],
  col_content_type: [
    'Content Type',
    'The kind of file the server said it sent: an HTML page, an image, a style sheet, a script or a document.'
  ],
  col_size: ['Size', 'The bytes of the answer as it arrived, before it was unpacked.'],
  col_ms: [
    'Response Time',
    'From request to last byte. Green at 800 ms or less, orange over 800 ms, red over 1,800 ms.'
  ],
  col_depth: [
    'Crawl Depth',
    'How many clicks from the start URL the crawler needed to reach the URL by following links. Orange from 4 clicks, where Indexable URL Is at Crawl Depth 4 or More flags it: pages that deep are hard to reach for visitors and crawlers alike. A dash: reached only through an XML Sitemap.'
  ],
  col_inlinks: [
    'Internal Inlinks',
    'How many links on HTML pages of this site point to the URL, every link counted. Internal links tell search engines which pages matter. Orange at 0 on an HTML page other than the start URL: an orphan page.'
  ],
  col_outlinks: ['Outlinks', 'How many links the page holds to other pages of this site.'],
  col_title: ['Title', 'The page\'s title element, as search results show it in their headline.'],
  col_title_len: [
    'Title Length',
    'The title\'s length in characters. Orange below 30 or above 60 characters, where results may cut it or it says too little.'
  ],
  col_description: [
    'Meta Description', 'The page\'s meta description, which results often show under the title.'
  ],
  col_description_len: [
    'Description Length',
    'The description\'s length in characters. Orange below 70 or above 155 characters.'
  ],
  col_h1: ['H1', 'The page\'s first main heading.'],
  col_canonical: [
    'Canonical',
    'The address the page names as its own preferred version. Another address here means the page asks to be left out in favour of that one.'
  ],
  col_robots: [
    'Meta Robots',
    'What the page tells crawlers in its robots meta tag or header: noindex keeps it out of results, nofollow asks them not to follow its links.'
  ],
  col_indexability: [
    'Indexability',
    'Whether search engines may list the page: an HTML page that answers 200, is not blocked by robots.txt, has no noindex and names itself as canonical.'
  ],
  col_flags: ['Flags', 'How many checks flagged the URL on this crawl.'],
  col_redirect_to: ['Redirects To', 'Where a 3xx answer sends the visitor next.'],
  col_in_sitemap: ['In Sitemap', 'Whether an XML Sitemap of the site lists the URL.'],
  col_render_need: [
    'Needs JavaScript',
    'Whether the page shows its text and links only once JavaScript has run in Chrome.'
  ],
  // Live crawl.
  lvSpeed: [
    'Response Time',
    'The median of the latest 60 URLs, from request to last byte, and their curve. Green at 800 ms or less, orange over 800 ms, red over 1,800 ms. A curve that climbs while the crawl runs can mean the server struggles: lower the URL/s limit.'
  ],
  lvMap: [
    'Live Crawl Map',
    'The latest URLs fetched, as dots: the center is the start URL and each ring one more click away, colored by status code (green 2xx, orange 3xx, red 4xx and 5xx). It covers the latest URLs, not the full crawl.'
  ],
  lvLeft: [
    'Left to Fetch',
    'URLs found and not fetched yet. It grows while new links turn up and falls as the crawler works through them.'
  ],
  lvFeed: [
    'Latest URLs', 'The URLs fetched last, newest first, with their status code and response time.'
  ],
  qWait: [
    'Why It Waits',
    'What holds this crawl now, and what happens next: a free slot of Crawls at Once, the crawl of the same site running now, or the memory it needs. It starts on its own when that changes.'
  ],
  step_links:
      ['Website Crawled', 'Following the links of the site\'s HTML pages from the start URL.'],
  step_sitemaps: [
    'XML Sitemaps Crawled', 'Reading the XML Sitemaps robots.txt names, and the URLs they list.'
  ],
  step_resources: [
    'Resources Crawled',
    'The images, CSS and scripts the pages use, each checked once, after the pages.'
  ],
  step_rendering: ['Rendering', 'Opening pages in Chrome to see what only JavaScript shows.'],
  step_checks: ['Checks', 'Running the checks on everything stored.'],
  imgchoice: [
    'Images',
    'A sample checks the images of a few pages per page group and skips the rest; keeping all fetches every image once. Skipping fetches none, and the image checks cannot run.'
  ],
  // Crawl overview.
  ovHtml: ['HTML Pages', 'Pages the server answered with HTML: the ones search engines read.'],
  ovMustFix:
      ['Must Fix', 'Checks whose flags keep pages out of results or break them for visitors.'],
  ovReview: ['Review', 'Checks whose flags deserve a look: they may be right for this site.'],
  ovErrors: ['Errors', 'URLs that answered 4xx or 5xx, or did not answer at all.'],
  ovNew: ['New', 'Flags this crawl raised that the previous crawl of the site did not.'],
  ovResolved: ['Resolved', 'Flags of the previous crawl that this crawl no longer raises.'],
  ovChecksNotRun: [
    'Checks Not Run',
    'Checks that need something this crawl did not have: a connection, rendering, or a setting. Each says what it needs.'
  ],
  // Settings.
  render: [
    'JavaScript Rendering',
    'How many HTML pages of each page group new crawls open in Chrome: 5 per group unless changed.'
  ],
  lighthouse: [
    'Lighthouse', 'Measures the start page\'s speed and accessibility with Lighthouse in Chrome.'
  ],
  external: [
    'Check External Links',
    'Asks each link to another site once whether it answers, so broken outside links are flagged.'
  ],
};

const table = Object.assign({}, TIPS);

const S = {
  el: null,
  trigger: null,
  pinned: false,
  timer: null,
  closedWith: null,
  // Whether focus opened the tip shown, so that it goes when focus moves on.
  byFocus: false
};

function zoom() {
  const z = parseFloat(window.getComputedStyle(window.document.body).zoom);
  return z > 0 ? z : 1;
}

function tipOf(key) {
  const tip = key ? table[key] : null;
  if (!tip) return null;
  if (Array.isArray(tip)) return {title: tip[0] || '', text: tip[1] || ''};
  if (typeof tip === 'string') return {title: tip, text: ''};
  return {title: tip.title || tip.t || '', text: tip.text || tip.x || ''};
}

function element() {
  if (S.el) return S.el;
  const doc = window.document;
  const el = doc.createElement('div');
  el.id = 'kinfo';
  el.setAttribute('role', 'tooltip');
  el.hidden = true;
  el.addEventListener('mouseenter', () => clearTimeout(S.timer));
  el.addEventListener('mouseleave', () => {
    if (!S.pinned) hideLater();
  });
  doc.body.appendChild(el);
  S.el = el;
  return el;
}

function place(el, mark) {
  const z = zoom();
  const r = mark.getBoundingClientRect();
  const box = {left: r.left / z, top: r.top / z, bottom: r.bottom / z};
  const vw = window.K.viewWidth() / z;
  const vh = window.innerHeight / z;
  const w = el.offsetWidth;
  const h = el.offsetHeight;
  let left = box.left - SHIFT;
  let top = box.bottom + GAP;
  if (left + w > vw - EDGE) left = vw - EDGE - w;
  if (top + h > vh - EDGE) top = box.top - h - GAP;
  el.style.left = `${Math.max(EDGE, left)}px`;
  el.style.top = `${Math.max(EDGE, top)}px`;
}

function show(mark) {
  const tip = tipOf(mark.getAttribute('data-info'));
  if (!tip) return;
  clearTimeout(S.timer);
  const el = element();
  el.replaceChildren();
  const b = window.document.createElement('b');
  b.textContent = tip.title;
  const p = window.document.createElement('p');
  p.textContent = tip.text;
  el.append(b, p);
  if (S.trigger && S.trigger !== mark) S.trigger.setAttribute('aria-expanded', 'false');
  el.hidden = false;
  place(el, mark);
  S.trigger = mark;
  mark.setAttribute('aria-expanded', 'true');
}

function hide() {
  clearTimeout(S.timer);
  S.pinned = false;
  S.byFocus = false;
  if (S.trigger) S.trigger.setAttribute('aria-expanded', 'false');
  if (S.el) S.el.hidden = true;
  S.trigger = null;
}

function hideLater() {
  clearTimeout(S.timer);
  S.timer = setTimeout(hide, HIDE_MS);
}

const shown = () => !!(S.el && !S.el.hidden);
const markOf = (target) => (target && target.closest ? target.closest('.kinfo[data-info]') : null);

function onOver(ev) {
  const mark = markOf(ev.target);
  if (mark) {
    if (mark !== S.closedWith) show(mark);
    return;
  }
  S.closedWith = null;
  if (shown() && !S.pinned && !S.el.contains(ev.target)) hideLater();
}

function onClick(ev) {
  const mark = markOf(ev.target);
  if (mark) {
    ev.preventDefault();
    ev.stopPropagation();
    if (shown() && S.pinned && S.trigger === mark) {
      hide();
      return;
    }
    show(mark);
    S.pinned = true;
    return;
  }
  const form = ev.target.closest && ev.target.closest('[data-urlform]');
  if (form) {
    ev.preventDefault();
    ev.stopPropagation();
    switchUrlForm(form.getAttribute('data-urlform'));
    return;
  }
  const out = ev.target.closest && ev.target.closest('[data-ourl]');
  if (out) {
    ev.preventDefault();
    ev.stopPropagation();
    const engine = window.engine;
    if (engine && typeof engine.openUrl === 'function')
      Promise.resolve(engine.openUrl(out.getAttribute('data-ourl'))).catch(() => {});
    return;
  }
  if (shown() && !S.el.contains(ev.target)) hide();
}

function switchUrlForm(value) {
  const form = value === 'full' ? 'full' : 'path';
  try {
    window.localStorage.setItem('zelto-urlform', form);
  } catch (e) {
    // The switch still redraws; the choice lasts until the page reloads.
  }
  window.document.querySelectorAll('.kurlseg [data-urlform]').forEach((b) => {
    const on = b.getAttribute('data-urlform') === form;
    b.classList.toggle('on', on);
    b.setAttribute('aria-pressed', String(on));
  });
  if (typeof window.drawAll === 'function') window.drawAll();
  const rows = window.document.getElementById('vl-feedrows');
  const app = window.App;
  if (rows && app && app.live && typeof window.liveFeed === 'function') window.liveFeed(app.live);
}

function onKey(ev) {
  if (ev.key !== 'Escape' || !shown()) return;
  ev.stopImmediatePropagation();
  ev.preventDefault();
  S.closedWith = S.trigger;
  hide();
}

function start() {
  const doc = window.document;
  doc.addEventListener('mouseover', onOver);
  doc.addEventListener('focusin', (ev) => {
    const mark = markOf(ev.target);
    if (mark && mark !== S.closedWith) {
      show(mark);
      S.byFocus = shown();
      return;
    }
    // Focus moved on: a tip that focus opened goes with it.
    if (shown() && S.byFocus && !S.pinned && !S.el.contains(ev.target)) hide();
  });
  doc.addEventListener('focusout', (ev) => {
    if (!ev.relatedTarget && shown() && S.byFocus && !S.pinned) hide();
  });
  doc.addEventListener('click', onClick, true);
  window.addEventListener('keydown', onKey, true);
  window.addEventListener('scroll', () => {
    if (shown()) hide();
  }, {capture: true, passive: true});
}

window.ZeltoInfo = table;
if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
