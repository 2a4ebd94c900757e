// home-view.js: the Home screen. The crawls running now, the scheduled
// crawls, the queue, a strip of counts, and every property on this
// computer as family cards (a property and its competitors), portfolio
// sections or the property list; searching, filtering by portfolio,
// sorting, folding and the first-run screen. Adds `draw` and `forget` to
// `ZeltoHome` (the queue's script may have made it first), with what the
// scripts of Home's parts draw with: the stored choices, the counts of a
// property, the kept schedules and Home's mode and selection.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Held by home-live.js, reached when called.
const liveCard = window.K.later('ZeltoHome', 'liveCard');
const startLiveTimer = window.K.later('ZeltoHome', 'startLiveTimer');
const scheduleBlock = window.K.later('ZeltoHome', 'scheduleBlock');
const queueCard = window.K.later('ZeltoHome', 'queueCard');

// Held by home-cards.js, reached when called.
const familyNode = window.K.later('ZeltoHome', 'familyNode');
const sectionsOf = window.K.later('ZeltoHome', 'sectionsOf');
const sectionHead = window.K.later('ZeltoHome', 'sectionHead');
const sectionNode = window.K.later('ZeltoHome', 'sectionNode');
const moreButton = window.K.later('ZeltoHome', 'moreButton');

// Held by home-select.js and home-bar.js, reached when called.
const dropGone = window.K.later('ZeltoHome', 'dropGone');
const selectionBar = window.K.later('ZeltoHome', 'selectionBar');
const deletePicked = window.K.later('ZeltoHome', 'deletePicked');
const bar = window.K.later('ZeltoHome', 'bar');

const VIEW_KEY = 'zelto-home-view';
const FILTER_KEY = 'zelto-home-filter';
const FOLDED_KEY = 'zelto-home-folded';
const FOLDED_ORGS_KEY = 'zelto-home-folded-orgs';
const INFO_KEY = 'zelto-info-seen';
const SCHEDULES_KEEP_MS = 30000;
const NO_FOLDER = '-';
const PER_URL_MARGIN = 1.1;
const SORTS = [
  ['mine', 'My Order'],
  ['recent', 'Latest Crawl'],
  ['name', 'Property'],
  ['flags', 'Flags'],
  ['urls', 'URLs'],
  ['org', 'Portfolio'],
];
const VIEWS = [['cards', 'Cards'], ['list', 'List']];

// The tips behind Home's "i" marks, added to the open table of tips.
const TIPS = {
  hmLive: [
    'Crawling Now',
    'A crawl running on this computer. The numbers count the URLs fetched of those found so far; Open shows its live screen.'
  ],
  hmQueue: [
    'Queue',
    'Crawls you started that wait for a free slot, for their site or for memory. They start one after another, on their own.'
  ],
  hmSchRun: [
    'Scheduled Crawl Running',
    'A crawl its schedule started. It runs in the background, also with the window closed; Stop ends it safely and keeps what it fetched.'
  ],
  hmSchSoon: [
    'Scheduled Crawls',
    'Crawls whose schedule starts them within the hour. Postpone moves one run; the schedule keeps its rhythm after it.'
  ],
  hmComps: [
    'Competitors',
    'The sites listed as this property\'s competitors. Flags per URL compares each crawled one with your property: fewer is better.'
  ],
  stProperties: [
    'Properties',
    'The sites crawled on this computer that are not a competitor of another property.'
  ],
  stCompetitors: ['Competitors', 'Crawled sites listed as the competitor of a property.'],
  stPortfolios: ['Portfolios', 'The portfolios and sub-portfolios that group your properties.'],
  stCrawls: ['Crawls', 'Every crawl of every property kept on this computer.'],
  stSchedules: [
    'Active Schedules',
    'Schedules that are switched on: crawls, Core Web Vitals snapshots and archives that run on their own.'
  ],
  stNext: ['Next Crawl', 'The soonest crawl a schedule starts.'],
  stNotFinished: [
    'Crawls Not Finished',
    'Properties whose latest crawl was blocked, interrupted, stopped or fetched nothing. Press to list only those.'
  ],
  colLatest: ['Latest Crawl', 'When the newest crawl of the property started.'],
  colStatus: ['Status', 'How the latest crawl ended, or what it is doing now.'],
  colType: [
    'Type', 'The kind of the latest crawl: a full site, a sample, folders, a URL list or an import.'
  ],
  colNext: ['Next Crawl', 'When a schedule crawls the property next.'],
  colUrls: ['URLs', 'The URLs the latest crawl fetched.'],
  colFlags: ['Flags', 'The flags of the latest crawl: one per URL and check that flagged it.'],
  colCrawls: ['Crawls', 'The crawls of the property kept on this computer.'],
  colProperty: ['Competitor', 'The competitor\'s site, with the day and type of its latest crawl.'],
  colFlagsPerUrl: [
    'Flags per URL',
    'The latest crawl\'s flags divided by its URLs. Green when the competitor has more than 1.1 times yours, red when it has fewer than yours divided by 1.1.'
  ],
  chkFree: ['Checks From the Crawl', 'Checks that need nothing but the crawl: no account, no key.'],
  hmChkSetting: [
    'Checks With a Setting',
    'Checks that run when you turn on a setting as you start a crawl, such as JavaScript rendering or Lighthouse.'
  ],
  hmChkConn: [
    'Checks With a Connection',
    'Checks that read a connected service, such as Google Search Console.'
  ],
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function sites() { return window.ZeltoSites; }
function bare(host) { return window.K.siteKey(host); }
function latestOf(site) { return window.K.latestCrawl(site); }
function metaOf(site) {
  const c = latestOf(site);
  return c ? Object.assign({host: site.host}, c) : null;
}

// ---- Stored choices ---------------------------------------------------------------

function viewMode() {
  const v = K.get(VIEW_KEY, 'cards');
  return v === 'list' || v === 'compact' ? 'list' : 'cards';
}

function readFilter() {
  const f = K.getJson(FILTER_KEY, null) || {};
  const sort = SORTS.some((s) => s[0] === f.sort) ? f.sort : 'recent';
  return {
    q: typeof f.q === 'string' ? f.q : '',
    folder: typeof f.folder === 'string' ? f.folder : '',
    sort
  };
}
function writeFilter(f) { K.set(FILTER_KEY, f); }

function listKey(key) {
  const v = K.getJson(key, []);
  return Array.isArray(v) ? v.map(String) : [];
}

// ---- Filtering, sorting and families (no document needed) --------------------------

// The sites the filter keeps, in the given order.
function filterSites(list, filter, notFinishedOnly) {
  const S = sites();
  const q = String(filter.q || '').trim().toLowerCase();
  return list.filter((site) => {
    if (notFinishedOnly && !S.notFinished(site)) return false;
    if (filter.folder === NO_FOLDER && S.orgOf(site.host)) return false;
    if (filter.folder && filter.folder !== NO_FOLDER && !S.inOrg(site.host, filter.folder))
      return false;
    if (!q) return true;
    return bare(site.host).includes(q) || site.host.toLowerCase().includes(q) ||
        S.orgPath(S.orgOf(site.host)).toLowerCase().includes(q);
  });
}

function startOf(site) { return Number((latestOf(site) || {}).started_at) || 0; }
function flagsOf(site) {
  const m = metaOf(site);
  return m && !K.notRun(m) ? Number(m.findings) || 0 : -1;
}
function urlsOf(site) {
  const c = latestOf(site);
  return c && c.urls !== undefined && c.urls !== null ? Number(c.urls) : -1;
}

const ORDERS = {
  mine: (order) => (a, b) => {
    const at = (s) => {
      const i = order.indexOf(bare(s.host));
      return i < 0 ? Infinity : i;
    };
    return at(a) - at(b) || startOf(b) - startOf(a);
  },
  recent: () => (a, b) => startOf(b) - startOf(a),
  name: () => (a, b) => K.collator.compare(bare(a.host), bare(b.host)),
  flags: () => (a, b) => flagsOf(b) - flagsOf(a),
  urls: () => (a, b) => urlsOf(b) - urlsOf(a),
  org: () => (a, b) => {
    const S = sites();
    const pa = S.orgPath(S.orgOf(a.host));
    const pb = S.orgPath(S.orgOf(b.host));
    if (!pa !== !pb) return pa ? -1 : 1;
    return K.collator.compare(pa, pb) || K.collator.compare(bare(a.host), bare(b.host));
  },
};

// Pinned properties first, then by the chosen order.
function sortSites(list, sort) {
  const S = sites();
  const order = (S.projects().order || []).map(bare);
  const by = (ORDERS[sort] || ORDERS.recent)(order);
  const pin = (s) => (S.pinned(s.host) ? 0 : 1);
  return list.slice().sort((a, b) => pin(a) - pin(b) || by(a, b));
}

// Families of the shown sites: each joins its top owner's family (the owner
// comes along even when the filter hides it), in the order of the mains
// among all sorted sites that have no owner.
function familiesOf(sorted, shown) {
  const S = sites();
  const all = new Set(sorted.map((s) => bare(s.host)));
  const byHost = new Map(sorted.map((s) => [bare(s.host), s]));
  const members = new Map();
  for (const site of shown) {
    const owner = S.ownerOf(site.host, all) || bare(site.host);
    if (!members.has(owner)) members.set(owner, []);
    if (owner !== bare(site.host)) members.get(owner).push(site);
  }
  return sorted.filter((s) => members.has(bare(s.host)))
      .map((main) => ({main, comps: members.get(bare(main.host)) || []}))
      .concat([...members.keys()]
                  .filter((h) => !byHost.has(h))
                  .map((h) => ({main: {host: h, crawls: []}, comps: members.get(h)})));
}

// Flags per URL of a site's latest crawl, or null when not known.
function flagsPerUrl(site) {
  const m = metaOf(site);
  if (!m || K.notRun(m)) return null;
  const urls = Number(m.urls);
  return urls > 0 ? (Number(m.findings) || 0) / urls : null;
}

// "better" when the competitor does worse than the main (more flags per URL).
function perUrlClass(comp, main) {
  if (comp === null || main === null) return 'same';
  if (comp > main * PER_URL_MARGIN) return 'better';
  if (comp < main / PER_URL_MARGIN) return 'worse';
  return 'same';
}

function barWidth(value, max) {
  if (value === null || value === undefined || value < 0) return 0;
  return Math.min(100, Math.max(2, Math.round((value / Math.max(1, max)) * 100)));
}

// ---- Schedules --------------------------------------------------------------------

const schedules = {
  answer: null,
  notYet: null,
  at: 0,
  asking: null
};

// The sites list remembers the scheduled crawls running now.
function remember(answer) {
  const S = sites();
  if (S && typeof S.setSchedules === 'function') S.setSchedules(answer);
}

function schedulesKnown() { return !!(schedules.answer || schedules.notYet); }

// What Home shows is the schedules read, kept from an action's answer or
// forgotten last: a read asked before a schedule changed that lands after
// is dropped.
const newestSchedules = K.newestWins();

function askSchedules() {
  if (!schedules.asking) schedules.asking = newestSchedules(readSchedules);
  return schedules.asking;
}

async function readSchedules(current) {
  let answer;
  let error = null;
  try {
    answer = await window.engine.store('schedule', 'get');
  } catch (e) {
    error = e;
  }
  if (!current()) return;
  if (error) {
    schedules.notYet = window.engine.notYet(error);
    schedules.answer = schedules.notYet ? null : {schedules: [], running: []};
  } else {
    schedules.answer = answer && typeof answer === 'object' ? answer : {};
    schedules.notYet = null;
    remember(schedules.answer);
  }
  schedules.at = Date.now();
  schedules.asking = null;
  if (App.section === 'home' && !App.live) draw();
}

function freshSchedules() {
  if (!schedulesKnown() || Date.now() - schedules.at > SCHEDULES_KEEP_MS) askSchedules();
}

function forget() {
  newestSchedules(() => {
    Object.assign(schedules, {answer: null, notYet: null, at: 0, asking: null});
  });
}

function scheduleList() {
  return schedules.answer && Array.isArray(schedules.answer.schedules) ?
      schedules.answer.schedules :
      [];
}

function nextCrawl() {
  const now = Date.now() / 1000;
  return scheduleList()
             .filter(
                 (s) => s.on !== false && !K.wontRun(s) && (s.kind || 'crawl') === 'crawl' &&
                     Number(s.next) > now)
             .sort((a, b) => a.next - b.next)[0] ||
      null;
}

// ---- Small builders -------------------------------------------------------------------

function info(key) { return K.info(key); }
function btn(label, props, cls) {
  return K.el('button', Object.assign({type: 'button', class: ['btn', cls]}, props || {}), label);
}

function head(anySite) {
  const actions = [];
  if (anySite) {
    const seg =
        K.el(
            'div', {class: 'seg hmview', role: 'group', 'aria-label': 'Show the properties as'},
            VIEWS.map(
                ([key, label]) =>
                    K.el(
                        'button', {
                          type: 'button',
                          class: viewMode() === key ? 'on' : '',
                          'aria-pressed': String(viewMode() === key),
                          on: {
                            click: () => {
                              K.set(VIEW_KEY, key);
                              draw();
                            }
                          }
                        },
                        label)));
    actions.push(seg);
  }
  actions.push(btn('New Crawl…', {on: {click: () => call('newCrawl')}}, 'go'));
  return K.el(
      'div', {class: 'khead'}, K.el('div', {class: 'khead-t'}, K.el('h1', {}, 'Home')),
      K.el('div', {class: 'khead-a'}, actions));
}

function infoBanner() {
  if (K.get(INFO_KEY, '') === '1') return null;
  const box = K.el(
      'div', {class: 'kbanner hminfo', role: 'note'},
      K.el(
          'div', {class: 'kbanner-t'},
          K.el('b', {}, 'Zelto’s results are automated analysis, for information.'), ' ',
          K.el(
              'span', {},
              'You decide what to change on your sites: review each suggestion with what you know of the business behind them.')),
      K.el('div', {class: 'kbanner-a'}, btn('Got It', {
             id: 'hm-info-ok',
             on: {
               click: () => {
                 K.set(INFO_KEY, '1');
                 box.remove();
               }
             }
           })));
  return box;
}

// ---- Strip of counts ---------------------------------------------------------------------

function mains(list) {
  const S = sites();
  const all = new Set(list.map((s) => bare(s.host)));
  return list.filter((s) => !S.ownerOf(s.host, all));
}

function notFinishedItem(list) {
  const S = sites();
  if (typeof S.notFinishedCell !== 'function') return null;
  return S.notFinishedCell(list, () => {
    mode.notFinished = true;
    draw();
  });
}

function stripItems(list) {
  const S = sites();
  const main = mains(list);
  const comps = list.length - main.length;
  const folders = (S.projects().folders || []).length;
  const crawls = list.reduce((n, s) => n + (s.crawls || []).length, 0);
  const items = [
    {v: main.length, l: main.length === 1 ? 'Property' : 'Properties', info: 'stProperties'},
  ];
  if (comps)
    items.push({v: comps, l: comps === 1 ? 'Competitor' : 'Competitors', info: 'stCompetitors'});
  items.push({
    v: folders,
    l: folders === 1 ? 'Portfolio' : 'Portfolios',
    info: 'stPortfolios',
    go: 'org',
  });
  items.push({v: crawls, l: crawls === 1 ? 'Crawl' : 'Crawls', info: 'stCrawls'});
  if (schedules.notYet) {
    items.push({
      v: 'Not Available Yet',
      node: K.el('span', {class: 'hmsmall'}, 'Not Available Yet'),
      l: 'Active Schedules',
      info: 'stSchedules',
      title: `${schedules.notYet.what} comes with ${schedules.notYet.capability}.`,
    });
  } else if (!schedulesKnown()) {
    items.push({
      v: 'Reading',
      l: 'Active Schedules',
      info: 'stSchedules',
      title: 'Reading the schedules on this computer',
    });
  } else {
    const on = scheduleList().filter((s) => s.on !== false && !K.wontRun(s)).length;
    items.push({
      v: on,
      l: on === 1 ? 'Active Schedule' : 'Active Schedules',
      info: 'stSchedules',
      go: 'calendar'
    });
    const next = nextCrawl();
    const stuck = scheduleList().find(K.wontRun);
    if (stuck) {
      items.push({
        v: K.WONT_RUN,
        l: 'Next Crawl',
        sub: K.siteAddress(stuck.host),
        info: 'stNext',
        title: K.SCHEDULER_FIX,
        go: 'calendar',
      });
    } else if (next) {
      items.push({
        v: K.dt(next.next),
        l: 'Next Crawl',
        sub: K.siteAddress(next.host),
        info: 'stNext',
        title: `${K.siteAddress(next.host)}: ${K.every ? K.every(next) : ''}`,
        go: 'calendar',
      });
    }
  }
  const nf = notFinishedItem(list);
  if (nf) items.push(nf);
  return items;
}

function strip(list) {
  const items = stripItems(list);
  // A cell that acts is a button, which cannot hold the tip's own button.
  const node =
      K.strip(items.map((it) => (it.go || it.act ? Object.assign({}, it, {info: null}) : it)));
  // Cells that act on Home itself rather than going to a section.
  items.forEach((it, i) => {
    if (!it.act) return;
    const old = node.children[i];
    const cell = K.el(
        'button',
        {type: 'button', class: ['k', 'kgo', it.tone], title: it.title, on: {click: it.act}},
        [...old.childNodes]);
    old.replaceWith(cell);
  });
  return node;
}

// ---- Home's choices on the screen ---------------------------------------------------

// The not-finished mode: only the properties whose latest crawl did not
// finish.
const mode = {
  notFinished: false
};
// The selection: properties (of '') or the competitors of one property.
const picked = {
  of: '',
  hosts: new Set()
};

// ---- Empty states ----------------------------------------------------------------------------

// The crawl the user started, before its job runs: its site's connections
// and this computer's room are read first.
function startingCard(starting) {
  return K.el(
      'section', {class: 'cbox hmlive', 'data-card': 'hm-starting', role: 'status'},
      K.el(
          'div', {class: 'hmlive-h'}, K.el('span', {class: 'hmpulse', 'aria-hidden': 'true'}),
          K.el('b', {}, K.siteAddress(starting.host)), K.tag('Starting', 'live')),
      K.el(
          'p', {class: 'hmnum'},
          'Checking the site\'s connections and the room on this computer; the crawl begins next.'));
}

function firstRun() {
  const parts = [K.el(
      'div', {class: 'kstate'}, K.el('h3', {}, 'No Crawls Yet'),
      K.el(
          'p', {},
          'Crawl a site from this computer, or import a crawl you already have from Screaming Frog, Sitebulb or SiteOne. The crawls stay on this computer.'),
      K.el(
          'div', {class: 'kstate-a'},
          btn('New Crawl…', {id: 'hm-new', on: {click: () => call('newCrawl')}}, 'go'),
          btn('Import a Crawl…', {
            id: 'hm-imp',
            on: {
              click: () => {
                const b = byId('b-import');
                if (b) b.click();
              }
            }
          })))];
  const N = window.ZeltoNeeds;
  const needs = window.ZELTO_NEEDS;
  if (N && needs && typeof N.outOfBox === 'function') {
    const c = N.outOfBox() || {};
    const box = (n, label, tip, text, extra) => K.el(
        'div', {class: 'cbox hmchk'},
        K.el('p', {}, K.el('b', {}, K.n(n || 0)), ' ', label, info(tip)), K.el('p', {}, text),
        extra || null);
    parts.push(K.el(
        'div', {class: 'hmchks'},
        box(c.crawl, 'checks work without an account', 'chkFree',
            'No sign-up, no key: indexability, redirects, links, content, images, security and structured data, from the crawl alone.'),
        box(c.setting, 'more with a setting', 'hmChkSetting',
            'JavaScript rendering, Lighthouse and external links: choose them when you start a crawl.'),
        box(c.connect, 'more with a connection', 'hmChkConn',
            'Google Search Console, Google Analytics 4, Bing Webmaster Tools and others, each optional.',
            btn('Connections…', {on: {click: openConnections}})),
        // The fourth family, so the boxes add up to the checks Connections
        // and a crawl's counts name.
        box(c.yours, 'more with your own file or answer', 'hmChkYours',
            'These checks read a file or an answer only you can give: a server log, a decision written in the check.')));
  }
  return parts;
}

function openConnections() {
  const C = window.ZeltoConnections;
  if (C && typeof C.open === 'function') {
    C.open();
    return;
  }
  K.toast('Not available yet: the connections panel comes with a later version of Zelto.', 5000);
}

function noMatch() {
  return K.el(
      'div', {class: 'kstate'}, K.el('h3', {}, 'No Property Matches'),
      K.el('p', {}, 'No property has that name or portfolio.'),
      K.el('div', {class: 'kstate-a'}, btn('Show All', {
             id: 'hm-clear',
             on: {
               click: () => {
                 writeFilter(Object.assign(readFilter(), {q: '', folder: ''}));
                 mode.notFinished = false;
                 draw();
               }
             }
           })));
}

// ---- Drawing --------------------------------------------------------------------------------

function sitesError() {
  const notYet = window.engine.notYet(App.sitesError);
  return notYet ?
      K.notYetState(notYet) :
      K.el(
          'div', {class: 'kstate kerr', role: 'alert'},
          K.el('h3', {}, 'The Crawls Could Not Be Read'), K.el('p', {}, String(App.sitesError)));
}

// The property table with each property's competitors under it (left
// out while its family is folded), the next crawl of each, sortable and
// exportable. While portfolios exist, the rows are grouped by top-level
// portfolio under foldable heads, as the portfolio sections of the cards view.
function listView(fams) {
  const S = sites();
  const folded = new Set(listKey(FOLDED_KEY));
  const under = {};
  const rows = [];
  for (const fam of fams) {
    rows.push(fam.main);
    for (const c of fam.comps) {
      under[bare(c.host)] = bare(fam.main.host);
      rows.push(c);
    }
  }
  const portfolio = S.orgList().length > 0;
  const table = {
    id: 'home',
    rows,
    schedules: schedules.notYet ? {notYet: schedules.notYet} : schedules.answer,
    org: true,
    file: 'zelto-properties',
    under,
    folded: (host) => folded.has(host),
    onFold: (host) => toggleKept(FOLDED_KEY, host),
    more: (site) => moreButton(site),
    after: draw,
  };
  if (portfolio) {
    const shut = new Set(listKey(FOLDED_ORGS_KEY));
    const groupOf = new Map();
    for (const sec of sectionsOf(fams)) {
      const grp = {id: sec.id, head: () => groupHead(sec)};
      for (const fam of sec.fams) {
        groupOf.set(bare(fam.main.host), grp);
        for (const c of fam.comps) groupOf.set(bare(c.host), grp);
      }
    }
    table.group = {of: (site) => groupOf.get(bare(site.host)), folded: (g) => shut.has(g.id)};
  }
  return S.propertyTable(table);
}

// Adds a key to a kept list, or takes it out, and draws again.
function toggleKept(storeKey, value) {
  const keep = new Set(listKey(storeKey));
  if (keep.has(value))
    keep.delete(value);
  else
    keep.add(value);
  K.set(storeKey, [...keep]);
  draw();
}

// The head of a portfolio's group in the list.
function groupHead(sec) {
  const head = sectionHead(sec);
  return K.el(
      'div', {class: ['hmsec-h', 'hmgrp', head.folded ? 'folded' : ''], 'data-org': sec.id},
      head.parts);
}

function body(list, filter) {
  if (!App.loaded)
    return K.el('p', {class: 'empty kbusy-line'}, 'Reading the crawls on this computer');
  if (App.sitesError) return sitesError();
  // The first crawl being started is no empty state.
  if (!list.length) return App.starting ? null : firstRun();
  const S = sites();
  const sorted = sortSites(list, filter.sort);
  const shown = filterSites(sorted, filter, mode.notFinished);
  if (!shown.length) return noMatch();
  const searching = !!String(filter.q || '').trim();
  const fams = familiesOf(sorted, shown);
  if (viewMode() === 'list') return listView(fams);
  if (filter.sort === 'org' && S.orgList().length)
    return K.el('div', {class: 'hmsecs'}, sectionsOf(fams).map((s) => sectionNode(s, searching)));
  return K.el('div', {class: 'hmfams'}, fams.map((f) => familyNode(f, searching)));
}

function screen() {
  const list = App.sites || [];
  const filter = readFilter();
  const nodes = [head(list.length > 0), infoBanner()];
  if (App.starting) nodes.push(startingCard(App.starting));
  (App.lives || []).forEach((r, i) => nodes.push(liveCard(r, i)));
  const H = window.ZeltoHome;
  if (schedules.answer && H && typeof H.scheduleRows === 'function') nodes.push(H.scheduleRows());
  nodes.push(scheduleBlock(), queueCard());
  if (App.loaded && !App.sitesError && list.length) {
    nodes.push(strip(list));
    if (list.length > 1) {
      const sorted = sortSites(list, filter.sort);
      const shown = filterSites(sorted, filter, mode.notFinished);
      const famHosts = viewMode() === 'list' ?
          mains(list).map((s) => bare(s.host)) :
          familiesOf(sorted, shown).map((f) => bare(f.main.host));
      nodes.push(bar(list, shown, filter, famHosts));
    }
  }
  dropGone();
  nodes.push(body(list, filter), selectionBar());
  return K.el('div', {class: 'hmscreen'}, nodes);
}

// A redraw while the search has the caret (an engine answer, a schedule
// change, the live timer) keeps what is typed there and where the caret is.
function searchBeingTyped() {
  const q = byId('hm-q');
  if (!q || doc().activeElement !== q) return null;
  return {value: q.value, start: q.selectionStart, end: q.selectionEnd};
}

// What is typed but not yet searched for is searched for when the wait the
// typing started ends, as before the redraw; starting it again here would
// put the search off for as long as redraws keep coming.
function restoreSearch(typed) {
  const q = typed && byId('hm-q');
  if (!q) return;
  q.value = typed.value;
  q.focus();
  q.setSelectionRange(typed.start, typed.end);
}

function draw() {
  const studio = byId('studio');
  if (!studio) return;
  // A card being dragged would be drawn away from under the pointer: the
  // drawing waits for the drag to end (home-order.js draws then).
  if (doc().body.classList.contains('hmdragging')) {
    App.homeHeld = true;
    return;
  }
  App.view = 'technical';
  const tabs = byId('tabs');
  if (tabs) tabs.hidden = true;
  const work = doc().querySelector('main.content .work');
  if (work) work.hidden = true;
  studio.hidden = false;
  // The centre alone.
  if (typeof window.studioLayout === 'function')
    window.studioLayout(studio);
  else
    studio.classList.add('one');
  freshSchedules();
  const S = sites();
  if (S && !S.projectsRead) {
    S.projectsRead = true;
    S.loadProjects().then(() => {
      if (App.section === 'home' && !App.live) draw();
    });
  }
  const typed = searchBeingTyped();
  // Home is drawn again from more than the shell (the schedules or the
  // portfolios read, a card dropped): each keeps the link a person was on.
  K.keepPlace(studio, () => {
    K.fill(studio, screen());
    K.wire(studio);
    K.wireTable(studio);
    sites().wireProperties(studio);
  });
  restoreSearch(typed);
  startLiveTimer();
  call('drawStatus');
  call('setButtons');
}

function typing(t) {
  return !!t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName));
}

// Command+Backspace (Ctrl+Backspace where Ctrl stands for it) asks to
// delete the selection, else the property whose card or row has the focus.
function onDeleteKey(ev) {
  if (ev.key !== 'Backspace' || !ev.metaKey || ev.altKey || ev.shiftKey) return;
  if (App.section !== 'home' || typing(ev.target) || doc().querySelector('.kdlg')) return;
  const row =
      ev.target && ev.target.closest ? ev.target.closest('[data-prop], tr[data-host]') : null;
  const host = row ? row.getAttribute('data-prop') || row.getAttribute('data-host') : '';
  if (!picked.hosts.size && !host) return;
  ev.preventDefault();
  if (picked.hosts.size)
    deletePicked();
  else
    sites().deleteProperty(host, draw);
}

// "/" focuses the search on Home, outside a field and without a modifier.
function onKey(ev) {
  onDeleteKey(ev);
  if (ev.key !== '/' || ev.ctrlKey || ev.metaKey || ev.altKey) return;
  if (App.section !== 'home') return;
  if (typing(ev.target)) return;
  const q = byId('hm-q');
  if (!q) return;
  ev.preventDefault();
  q.focus();
  q.select();
}
if (window.ZeltoInfo) {
  for (const [key, tip] of Object.entries(TIPS))
    if (!window.ZeltoInfo[key]) window.ZeltoInfo[key] = tip;
}
if (doc()) doc().addEventListener('keydown', onKey);
if (typeof window.addEventListener === 'function')
  window.addEventListener('zelto-schedules', () => {
    forget();
    if (App.section === 'home' && !App.live) draw();
  });

// The answer of a schedule action replaces the kept schedules.
function keepSchedules(answer) {
  if (!answer || typeof answer !== 'object') return;
  newestSchedules(() => {
    Object.assign(schedules, {answer, notYet: null, at: Date.now(), asking: null});
    remember(answer);
  });
}

window.ZeltoHome = Object.assign(window.ZeltoHome || {}, {
  draw,
  forget,
  schedulesAnswer: () => schedules.answer,
  keepSchedules,
  filterSites,
  sortSites,
  familiesOf,
  flagsPerUrl,
  perUrlClass,
  barWidth,
  stripItems,
  SORTS,
  FOLDED_KEY,
  FOLDED_ORGS_KEY,
  NO_FOLDER,
  viewMode,
  readFilter,
  writeFilter,
  listKey,
  toggleKept,
  metaOf,
  flagsOf,
  urlsOf,
  schedules,
  schedulesKnown,
  scheduleList,
  info,
  btn,
  mode,
  picked,
});
})();
