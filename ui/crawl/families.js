// families.js: the words for a crawl's page groups (the page templates it
// found), what a ticket says about one, the page groups with their open
// tickets, the views of a crawl and the way from a tab to its section.
// Publishes `ZeltoFamilies`, and `VIEWLIST`, `setView`, `toTechnical`,
// `fam`, `famPath`, `famOfUrl`, `FAMS`, `SAY`, `sentence`, `sentenceParts`,
// `openTickets`, `groupFlags`, `tplPages` and `CHGW` on the window.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const VIEW_KEY = 'zelto-view';
const VIEWLIST = [
  ['overview', 'Overview'],
  ['technical', 'Technical'],
  ['content', 'Content'],
  ['ai', 'AI visibility'],
  ['dashboard', 'Dashboard'],
];

// Known template names: [title, plural, singular].
const FAMS = {
  'single-post': ['Blog Posts', 'blog posts', 'blog post'],
  post: ['Blog Posts', 'blog posts', 'blog post'],
  page: ['Static Pages', 'static pages', 'static page'],
  home: ['Home Page', 'home pages', 'home page'],
  category: ['Category Pages', 'category pages', 'category page'],
  'category-paged': ['Category pages, page 2 on', 'category pages', 'category page'],
  tag: ['Tag pages', 'tag pages', 'tag page'],
  'tag-paged': ['Tag pages, page 2 on', 'tag pages', 'tag page'],
  author: ['Author pages', 'author pages', 'author page'],
  'author-paged': ['Author pages, page 2 on', 'author pages', 'author page'],
  archive: ['Archives', 'archive pages', 'archive page'],
  search: ['Search pages', 'search pages', 'search page'],
  'not-fetched': ['Sitemap URLs not crawled', 'sitemap URLs', 'sitemap URL'],
};
const NAMELESS_CHARS = 8;

// What a ticket says, by check: {n} URLs, {f} the group's words; the
// sentence for many URLs, then the one for one URL. Each is a text of its
// own, so each language words both.
const SAY = {
  'DU-006':
      ['{n} {f} share their title with another page', '{n} {f} shares its title with another page'],
  'ON-014': ['{n} {f} have images with no alt text', '{n} {f} has images with no alt text'],
  'ON-025': [
    '{n} {f} carry more than one meta description', '{n} {f} carries more than one meta description'
  ],
  'ON-027': ['{n} {f} carry more than one title tag', '{n} {f} carries more than one title tag'],
  'XM-007': ['{n} {f} are never linked from the site', '{n} {f} is never linked from the site'],
  'ON-019': [
    '{n} {f} have meta descriptions over 155 characters, so results may cut them',
    '{n} {f} has a meta description over 155 characters, so results may cut it'
  ],
  'ON-037': [
    '{n} {f} have titles over 60 characters, so results may cut them',
    '{n} {f} has a title over 60 characters, so results may cut it'
  ],
  'ON-001': [
    '{n} {f} have an H1 over 70 characters or 10 words',
    '{n} {f} has an H1 over 70 characters or 10 words'
  ],
  'ON-002': ['{n} {f} have an H1 of under 3 words', '{n} {f} has an H1 of under 3 words'],
  'ON-038': ['{n} {f} have a title under 30 characters', '{n} {f} has a title under 30 characters'],
  'ON-020': [
    '{n} {f} have a meta description under 70 characters',
    '{n} {f} has a meta description under 70 characters'
  ],
  'IN-016': [
    '{n} {f} point their canonical at another page', '{n} {f} points its canonical at another page'
  ],
  'ON-024': [
    '{n} {f} have a first H1 that is not the page title',
    '{n} {f} has a first H1 that is not the page title'
  ],
  'ON-036': ['{n} {f} have no title', '{n} {f} has no title'],
  'ON-018': ['{n} {f} have no meta description', '{n} {f} has no meta description'],
  'ON-004': ['{n} {f} have no H1', '{n} {f} has no H1'],
  'IN-001B': ['{n} {f} link to broken pages', '{n} {f} links to broken pages'],
  'LI-020': [
    '{n} {f} are paginated pages with no internal inlinks',
    '{n} {f} is a paginated page with no internal inlinks'
  ],
  'IN-021': [
    '{n} {f} point their canonical at a missing page',
    '{n} {f} points its canonical at a missing page'
  ],
  'IN-019':
      ['{n} {f} point their canonical at a redirect', '{n} {f} points its canonical at a redirect'],
};

const CHGW = {
  status: 'Status',
  redirect_target: 'Redirect target',
  title: 'Title',
  canonical: 'Canonical',
  canonical_away: 'Canonical points away',
  noindex_gained: 'Became noindex',
  noindex_lost: 'No longer noindex',
  h1: 'H1',
  size: 'Size',
};

// The tabs that are column sets of All URLs.
const URL_SETS = ['internal', 'codes', 'titles', 'desc', 'h1', 'canon', 'dir'];
const TAB_SECTIONS = {
  logs: 'log',
  bots: 'ai',
  compare: 'compare'
};

// ---- Page groups -------------------------------------------------------------------

// A template's name from its example URL's path.
function famPath(name, example) {
  const m = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]+([^?#]*)(\?[^#]*)?/i.exec(String(example || ''));
  if (!m) return `Page group ${String(name || '').slice(0, NAMELESS_CHARS)}`;
  const path = m[1] || '/';
  const query = m[2] || '';
  if (query.length > 1) return `${path}?${query.slice(1).split('&')[0].split('=')[0]}…`;
  const segments = path.split('/').filter(Boolean);
  if (segments.length > 1) return `/${segments.slice(0, -1).join('/')}/…`;
  if (segments.length === 1) return `/${segments[0]}`;
  return '/';
}

// The path segments of an address, or null when it is none.
function segmentsOf(url) {
  const m = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]+([^?#]*)/i.exec(String(url || ''));
  return m ? (m[1] || '/').split('/').filter(Boolean) : null;
}

// A page group's name from what most of its pages share: the deepest
// folder more than half of them are in ("/calendar/…"), else the depth
// more than half of them have ("/*/*"), else '' (its example names it).
// One page of another kind (the example an "/about/" among calendar
// months) no longer names the group.
function sharedName(urls) {
  const folders = new Map();
  const depths = new Map();
  for (const url of urls) {
    const segments = segmentsOf(url);
    if (!segments) continue;
    depths.set(segments.length, (depths.get(segments.length) || 0) + 1);
    for (let d = 1; d < segments.length; d++) {
      const folder = segments.slice(0, d).join('/');
      folders.set(folder, (folders.get(folder) || 0) + 1);
    }
  }
  const most = (n) => n * 2 > urls.length;
  let best = '';
  for (const [folder, n] of folders) {
    if (most(n) && folder.split('/').length > (best ? best.split('/').length : 0)) best = folder;
  }
  if (best) return `/${best}/…`;
  for (const [depth, n] of depths) {
    if (most(n) && depth > 0) return `/${Array(depth).fill('*').join('/')}`;
  }
  return '';
}

// Each page group's name from its pages (sharedName), per loaded crawl.
// Two groups never read alike: a name another group has already (an
// address group's own pattern, or the name of a group with more pages)
// takes its example's folder after it, "/*/* (/blog/…)".
const sharedNames = new WeakMap();
function groupName(data, name) {
  if (!data || !Array.isArray(data.pages)) return '';
  if (!sharedNames.has(data)) sharedNames.set(data, sharedNamesOf(data));
  return sharedNames.get(data).get(name) || '';
}

function sharedNamesOf(data) {
  const names = new Map();
  const groups = Object.entries(tplPages(data)).sort((a, b) => b[1].length - a[1].length);
  const taken = new Set(groups.map(([g]) => g).filter((g) => g.startsWith('/')));
  for (const t of templatesOf(data))
    if (t.label) taken.add(String(t.label));
  for (const [group, pages] of groups) {
    if (group.startsWith('/') || FAMS[group]) continue;
    const t = templatesOf(data).find((x) => x.name === group);
    // The name the ticket builder gave it, as the ticket files read it.
    if (t && t.label) {
      taken.add(t.label);
      names.set(group, t.label);
      continue;
    }
    let shared = pages.length > 1 ? sharedName(pages.map((p) => p.url)) : '';
    const example = (t && t.example) || (pages[0] && pages[0].url) || '';
    if (!shared) shared = famPath(group, example);
    if (taken.has(shared)) {
      const own = famPath(group, example);
      shared = own === shared ? `${shared} (${group})` : `${shared} (${own})`;
    }
    taken.add(shared);
    names.set(group, shared);
  }
  return names;
}

function templatesOf(data) {
  const list = data && Array.isArray(data.templates) ? data.templates : [];
  return list.filter((t) => t && t.name);
}

// A template's words: form 0 title, 1 plural, 2 singular.
function fam(name, form) {
  const known = FAMS[name];
  if (known) return known[form || 0];
  // An address group is named by its path pattern already ("/shop/*/").
  if (String(name || '').startsWith('/')) return String(name);
  const shared = groupName(App.data, name);
  if (shared) return shared;
  // A group no page is in (the site's "not found" pages a ticket names)
  // has the name the ticket builder gave it, as its ticket files read it.
  const t = templatesOf(App.data).find((x) => x.name === name);
  if (t && t.label) return String(t.label);
  return famPath(name, t ? t.example : '');
}

// A page group's words inside a sentence: an address pattern reads as the
// pages in it ("82 pages in /blog/* have…"), a template by its words.
function famWords(name, one) {
  const words = fam(name, one ? 2 : 1);
  if (!words.startsWith('/')) return words;
  return one ? `page in ${words}` : `pages in ${words}`;
}

let famCache = {run: null, byName: new Map()};
// A page row's group title, cached per loaded crawl.
function famOfUrl(row) {
  if (!row || !row.group) return '';
  if (famCache.run !== App.run) famCache = {run: App.run, byName: new Map()};
  if (!famCache.byName.has(row.group)) famCache.byName.set(row.group, fam(row.group, 0));
  return famCache.byName.get(row.group);
}

// Template name to its pages.
function tplPages(data) {
  const out = {};
  for (const p of (data && data.pages) || [])
    if (p.group) (out[p.group] = out[p.group] || []).push(p);
  return out;
}

// The open tickets, Must Fix first, then most URLs.
function openTickets(data) {
  const rank = (t) => (t.severity === 'fail' ? 0 : 1);
  return ((data && data.tickets) || [])
      .filter((t) => t.state === 'open')
      .sort((a, b) => rank(a) - rank(b) || (Number(b.urls) || 0) - (Number(a.urls) || 0));
}

// A ticket's words drawn in the page: its sentence, or, for a check
// without one, the check's title in an element of its own beside how many
// URLs of which group it flags (an address pattern is the crawl's, never
// translated).
function sentenceParts(ticket) {
  if (SAY[ticket.check_id]) return [sentence(ticket)];
  const n = Number(ticket.urls) || 0;
  const words = fam(ticket.template, n === 1 ? 2 : 1);
  return [
    K.el('span', {}, checkTitle(ticket)), ' · ', K.count(n, 'URL'), ' · ',
    K.el('span', words.startsWith('/') ? {translate: 'no'} : {}, words)
  ];
}

function checkTitle(ticket) {
  const lib = (window.ZELTO_LIBRARY || {})[ticket.check_id];
  const check = ((App.data && App.data.checks) || []).find((c) => c.check_id === ticket.check_id);
  return (check && check.title) || (lib && lib.title) || ticket.check_id;
}

// A ticket's sentence as text: "{n} {f} have no title".
function sentence(ticket) {
  const n = Number(ticket.urls) || 0;
  const words = famWords(ticket.template, n === 1);
  const say = SAY[ticket.check_id];
  if (!say) return `${checkTitle(ticket)} on ${K.n(n)} ${words}`;
  return say[n === 1 ? 1 : 0].replace('{n}', K.n(n)).replace('{f}', words);
}

// Better of two tickets for a group's top: Must Fix over Review, then more URLs.
function better(now, other) {
  if (!now) return other;
  if (now.severity !== 'fail' && other.severity === 'fail') return other;
  if (now.severity === other.severity && (Number(other.urls) || 0) > (Number(now.urls) || 0))
    return other;
  return now;
}

// Page group title to {label, pages, names, fix, rev, top}.
function groupFlags(data) {
  const out = {};
  for (const t of templatesOf(data)) {
    if (!(Number(t.pages) > 0)) continue;
    const label = fam(t.name, 0);
    const g = out[label] ||
        (out[label] = {label, pages: 0, names: [], fix: new Set(), rev: new Set(), top: null});
    g.pages += Number(t.pages);
    g.names.push(t.name);
  }
  for (const ticket of openTickets(data)) {
    const g = Object.values(out).find((x) => x.names.includes(ticket.template));
    if (!g) continue;
    (ticket.severity === 'fail' ? g.fix : g.rev).add(ticket.check_id);
    g.top = better(g.top, ticket);
  }
  return out;
}

// ---- Views --------------------------------------------------------------------------

function view() {
  const v = K.get(VIEW_KEY, 'overview');
  return VIEWLIST.some(([key]) => key === v) ? v : 'overview';
}

function setView(key) {
  const known = VIEWLIST.some(([k]) => k === key) ? key : 'overview';
  App.view = known;
  K.set(VIEW_KEY, known);
  if (known === 'overview' && window.ZeltoShell)
    window.ZeltoShell.go('overview');
  else
    K.callGlobal('drawAll');
}

// The view switch: one button per view, the current one on. The switch
// stays hidden in this layout; the palette and the shortcuts reach it.
function drawViewSwitch() {
  const box = window.document && window.document.getElementById('views');
  if (!box) return;
  const current = App.view || view();
  K.fill(
      box,
      VIEWLIST.map(
          ([key, label]) => K.el(
              'button', {
                type: 'button',
                class: key === current ? 'on' : null,
                'aria-pressed': String(key === current),
                'data-view': key,
                on: {click: () => setView(key)}
              },
              label)));
}

// A table tab to its section, through the shell.
function toTechnical(tab, options) {
  const shell = window.ZeltoShell;
  if (!shell) return;
  const o = options || {};
  const pass = {};
  if ('issue' in o) pass.issue = o.issue;
  if ('filter' in o) pass.filter = o.filter;
  if (TAB_SECTIONS[tab]) {
    shell.go(TAB_SECTIONS[tab], pass);
  } else if (URL_SETS.includes(tab) || (window.ZeltoTabs && window.ZeltoTabs.URL_TABS[tab])) {
    shell.go('urls', Object.assign({urlset: tab}, pass));
  } else {
    const sub = ['tickets', 'alerts'].includes(tab) ? tab : 'hints';
    shell.go('issues', Object.assign({tab: sub}, pass));
  }
}

App.view = view();

// The words and helpers other scripts call as globals.
const GLOBALS = {
  VIEWLIST,
  setView,
  toTechnical,
  fam,
  famPath,
  famOfUrl,
  FAMS,
  SAY,
  sentence,
  sentenceParts,
  openTickets,
  groupFlags,
  tplPages,
  CHGW
};
Object.assign(window, GLOBALS);
window.ZeltoFamilies = Object.assign({view, drawViewSwitch}, GLOBALS);
})();
