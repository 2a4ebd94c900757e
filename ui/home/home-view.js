// home-view.js: the Home screen. The crawls running now, the scheduled
// crawls, the queue, a strip of counts, and every property on this
// computer as family cards (a property and its competitors), portfolio
// sections or the property list; searching, filtering by portfolio,
// sorting, folding and the first-run screen. Adds `draw` and `forget` to
// `ZeltoHome` (the queue's script may have made it first).
(function() {
'use strict';

const K = window.K;
const App = window.App;

const VIEW_KEY = 'zelto-home-view';
const FILTER_KEY = 'zelto-home-filter';
const FOLDED_KEY = 'zelto-home-folded';
const FOLDED_ORGS_KEY = 'zelto-home-folded-orgs';
const INFO_KEY = 'zelto-info-seen';
const SCHEDULES_KEEP_MS = 30000;
const SEARCH_WAIT_MS = 150;
const LIVE_TICK_MS = 1000;
const NO_FOLDER = '-';
const PER_URL_MARGIN = 1.1;
const NOT_FINISHED_TIP_MAX = 8;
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
function latestOf(site) { return (site.crawls || [])[0] || null; }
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

function schedulesKnown() { return !!(schedules.answer || schedules.notYet); }

function askSchedules() {
  if (schedules.asking) return schedules.asking;
  schedules.asking = window.engine.store('schedule', 'get')
                         .then((answer) => {
                           schedules.answer = answer && typeof answer === 'object' ? answer : {};
                           schedules.notYet = null;
                         })
                         .catch((e) => {
                           schedules.notYet = window.engine.notYet(e);
                           schedules.answer =
                               schedules.notYet ? null : {schedules: [], running: []};
                         })
                         .then(() => {
                           schedules.at = Date.now();
                           schedules.asking = null;
                           if (App.section === 'home' && !App.live) draw();
                         });
  return schedules.asking;
}

function freshSchedules() {
  if (!schedulesKnown() || Date.now() - schedules.at > SCHEDULES_KEEP_MS) askSchedules();
}

function forget() {
  schedules.answer = null;
  schedules.notYet = null;
  schedules.at = 0;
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
                 (s) => s.on !== false && (s.kind || 'crawl') === 'crawl' && Number(s.next) > now)
             .sort((a, b) => a.next - b.next)[0] ||
      null;
}

// ---- Small builders -------------------------------------------------------------------

function markup(html) { return K.fromKitMarkup(html); }
function info(key) { return markup(K.info(key)); }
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

// ---- Live crawl cards ---------------------------------------------------------------

function suffix(i) { return i ? `-${i + 1}` : ''; }

// The numbers line with its leading "fetched / found" pair shown large.
function numsLine(record, nums) {
  if (!nums) return [];
  const pair = `${K.n(record.fetched || 0)} / ${K.n(nums.of || 0)}`;
  if (!nums.line.startsWith(pair)) return [nums.line];
  return [K.el('b', {class: 'hmbig'}, pair), nums.line.slice(pair.length)];
}

function liveCard(record, i) {
  const nums = typeof window.liveNums === 'function' ? window.liveNums(record) : null;
  const host = typeof window.liveName === 'function' ? window.liveName(record) : record.url;
  const wait = typeof window.waitNotice === 'function' ? window.waitNotice(record) : null;
  return K.el(
      'section', {class: 'cbox hmlive', 'data-live-i': String(i)},
      K.el(
          'div', {class: 'hmlive-h'}, K.el('span', {class: 'hmpulse', 'aria-hidden': 'true'}),
          sites().favicon(host), K.el('b', {}, host),
          K.el('span', {id: `hm-phase${suffix(i)}`}, markup(K.tag(K.liveState(record), 'live'))),
          info('hmLive'),
          btn('Open', {id: `hm-open${suffix(i)}`, on: {click: () => openLive(record)}})),
      K.el('p', {class: 'hmnum', id: `hm-num${suffix(i)}`}, ...numsLine(record, nums)),
      K.el('div', {class: 'hmtrack'}, K.el('div', {
        class: 'hmfill',
        id: `hm-bar${suffix(i)}`,
        style: `width:${nums ? Math.round(nums.width) : 0}%`
      })),
      K.el(
          'p', {class: ['hmwait', wait && wait.kind], id: `hm-wait${suffix(i)}`, hidden: !wait},
          wait ? wait.text || '' : ''));
}

function openLive(record) {
  const C = window.ZeltoControls;
  if (typeof window.focusLive === 'function')
    window.focusLive(record, true);
  else if (C && typeof C.focusLive === 'function')
    C.focusLive(record, true);
  else if (window.ZeltoShell)
    window.ZeltoShell.go('overview');
}

let liveTimer = null;

function tickLive() {
  if (App.section !== 'home' || App.live || !doc()) {
    clearInterval(liveTimer);
    liveTimer = null;
    return;
  }
  (App.lives || []).forEach((record, i) => {
    const nums = typeof window.liveNums === 'function' ? window.liveNums(record) : null;
    const num = byId(`hm-num${suffix(i)}`);
    if (num && nums) K.fill(num, ...numsLine(record, nums));
    const bar = byId(`hm-bar${suffix(i)}`);
    if (bar && nums) bar.style.width = `${Math.round(nums.width)}%`;
    K.fill(byId(`hm-phase${suffix(i)}`), markup(K.tag(K.liveState(record), 'live')));
    const wait = byId(`hm-wait${suffix(i)}`);
    if (wait && typeof window.paintWait === 'function') window.paintWait(wait, record);
  });
}

function startLiveTimer() {
  if (liveTimer || !(App.lives || []).length) return;
  liveTimer = setInterval(tickLive, LIVE_TICK_MS);
}

// ---- Scheduled crawls and queue --------------------------------------------------------

function scheduleBlock() {
  if (!schedules.notYet) return null;
  return K.el(
      'section', {class: 'cbox hmsch', 'data-card': 'hm-sch'},
      K.el('div', {class: 'pcard-h'}, K.el('h3', {}, 'Scheduled Crawls'), info('hmSchSoon')),
      K.notYetState(schedules.notYet));
}

function queueCard() {
  const Q = window.ZeltoQueue;
  const waiting = Array.isArray(App.queue) ? App.queue : [];
  if (!Q || !waiting.length) return null;
  const title = waiting.length === 1 ? 'Queue: 1 Crawl Waiting' :
                                       `Queue: ${K.n(waiting.length)} Crawls Waiting`;
  const why = typeof Q.why === 'function' ? Q.why() : '';
  const rows = typeof Q.rows === 'function' ? Q.rows() : null;
  const actions = [];
  if (Q.idle && Q.idle() && typeof Q.begin === 'function')
    actions.push(btn('Start the Queue', {id: 'hm-qstart', on: {click: () => Q.begin()}}, 'go'));
  if (typeof Q.clear === 'function')
    actions.push(btn('Clear Queue…', {id: 'hm-qclear', on: {click: () => Q.clear(true)}}));
  return K.el(
      'section', {class: 'cbox hmqueue', id: 'hm-queue'},
      K.el('div', {class: 'pcard-h'}, K.el('h3', {}, title), info('hmQueue')),
      why ? K.el('p', {}, String(why)) : null,
      rows && rows.nodeType        ? rows :
          typeof rows === 'string' ? markup(rows) :
                                     null,
      K.el('div', {class: 'pcard-a'}, actions));
}

// ---- Strip of counts ---------------------------------------------------------------------

function mains(list) {
  const S = sites();
  const all = new Set(list.map((s) => bare(s.host)));
  return list.filter((s) => !S.ownerOf(s.host, all));
}

function notFinishedItem(list) {
  const S = sites();
  const open = list.filter(S.notFinished);
  if (!open.length) return null;
  const lines =
      open.slice(0, NOT_FINISHED_TIP_MAX).map((s) => `${bare(s.host)}: ${K.crawlState(metaOf(s))}`);
  if (open.length > NOT_FINISHED_TIP_MAX)
    lines.push(`and ${K.n(open.length - NOT_FINISHED_TIP_MAX)} more`);
  return {
    v: open.length,
    l: open.length === 1 ? 'Crawl Not Finished' : 'Crawls Not Finished',
    tone: 'warn',
    info: 'stNotFinished',
    title: lines.join('\n'),
    act: () => {
      mode.notFinished = true;
      draw();
    },
  };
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
      html: `<span class="hmsmall">${K.esc('Not Available Yet')}</span>`,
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
    const on = scheduleList().filter((s) => s.on !== false).length;
    items.push({
      v: on,
      l: on === 1 ? 'Active Schedule' : 'Active Schedules',
      info: 'stSchedules',
      go: 'calendar'
    });
    const next = nextCrawl();
    if (next) {
      items.push({
        v: K.dt(next.next),
        l: 'Next Crawl',
        sub: bare(next.host),
        info: 'stNext',
        title: `${bare(next.host)}: ${K.every ? K.every(next) : ''}`,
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
      markup(
          K.strip(items.map((it) => (it.go || it.act ? Object.assign({}, it, {info: null}) : it))))
          .firstElementChild;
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

// ---- Bar of search, filters and sort ---------------------------------------------------

const mode = {
  notFinished: false
};
let searchTimer = null;

function folderOptions(filter) {
  const S = sites();
  const opts = [['', 'All']];
  for (const f of S.orgList()) opts.push([f.id, S.orgPath(f)]);
  opts.push([NO_FOLDER, 'No Portfolio']);
  return opts.map(
      ([value, label]) => K.el('option', {value, selected: filter.folder === value}, label));
}

function bar(list, shown, filter, familiesShown) {
  const parts = [];
  if (viewMode() === 'cards') parts.push(pickBox(familiesShown, '', 'Select all properties shown'));
  const q = K.el('input', {
    type: 'search',
    id: 'hm-q',
    class: 'ktq',
    value: filter.q,
    placeholder: 'Search properties and portfolios',
    'aria-label': 'Search properties and portfolios',
    'aria-keyshortcuts': '/',
    spellcheck: 'false',
  });
  q.addEventListener('input', () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => {
      writeFilter(Object.assign(readFilter(), {q: q.value}));
      draw();
      const again = byId('hm-q');
      if (again) {
        again.focus();
        again.setSelectionRange(again.value.length, again.value.length);
      }
    }, SEARCH_WAIT_MS);
  });
  q.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && q.value) {
      ev.preventDefault();
      writeFilter(Object.assign(readFilter(), {q: ''}));
      draw();
    }
  });
  parts.push(q);
  const folded = new Set(listKey(FOLDED_KEY));
  const allFolded = familiesShown.length > 0 && familiesShown.every((h) => folded.has(h));
  parts.push(btn(allFolded ? 'Expand All' : 'Collapse All', {
    id: 'hm-foldall',
    on: {
      click: () => {
        const keep = new Set(folded);
        familiesShown.forEach((h) => (allFolded ? keep.delete(h) : keep.add(h)));
        K.set(FOLDED_KEY, [...keep]);
        draw();
      }
    }
  }));
  if (shown.length < list.length)
    parts.push(K.el(
        'span', {class: 'hmcount'},
        `${K.n(shown.length)} / ${K.count(list.length, 'property', 'properties')}`));
  if (mode.notFinished) {
    parts.push(markup(K.tag('Crawls Not Finished', 'warn')));
    parts.push(btn('Show All', {
      id: 'hm-all',
      on: {
        click: () => {
          mode.notFinished = false;
          draw();
        }
      }
    }));
  }
  const folder = K.el('select', {id: 'hm-folder'}, folderOptions(filter));
  folder.addEventListener('change', () => {
    writeFilter(Object.assign(readFilter(), {folder: folder.value}));
    draw();
  });
  parts.push(K.el('label', {class: 'hmsel'}, 'Portfolio ', folder));
  if (viewMode() === 'cards') {
    const sort = K.el(
        'select', {id: 'hm-sort'},
        SORTS.map(
            ([value, label]) => K.el('option', {value, selected: filter.sort === value}, label)));
    sort.addEventListener('change', () => {
      writeFilter(Object.assign(readFilter(), {sort: sort.value}));
      draw();
    });
    parts.push(K.el('label', {class: 'hmsel'}, 'Sort By ', sort));
  }
  return K.el('div', {class: 'hmbar', role: 'search'}, parts);
}

// ---- Property cards ----------------------------------------------------------------------

function openProperty(host) {
  const S = sites();
  if (typeof S.openProperty === 'function') S.openProperty(host);
}

function field(label, tip, value, title) {
  return K.el(
      'div', {class: 'hmf'}, K.el('span', {class: 'hmf-l'}, label, info(tip)),
      K.el('span', {class: 'hmf-v', title}, value));
}

function nextCell(site) {
  if (schedules.notYet)
    return [
      'Not Available Yet', `${schedules.notYet.what} comes with ${schedules.notYet.capability}.`
    ];
  if (!schedulesKnown()) return ['Reading Schedules', 'Reading the schedules on this computer'];
  const now = Date.now() / 1000;
  const next = scheduleList()
                   .filter(
                       (s) => bare(s.host) === bare(site.host) && s.on !== false &&
                           (s.kind || 'crawl') === 'crawl' && Number(s.next) > now)
                   .sort((a, b) => a.next - b.next)[0];
  return next ? [K.dt(next.next), ''] :
                ['Not Scheduled', `No scheduled crawl for ${bare(site.host)}`];
}

function summary(site, comps) {
  const m = metaOf(site);
  const parts = [];
  if (m) parts.push(K.count(Number(m.urls) || 0, 'URL'));
  if (m && !K.notRun(m)) {
    if (m.flagged !== undefined && m.flagged !== null)
      parts.push(K.count(Number(m.flagged), 'check with flags', 'checks with flags'));
    else
      parts.push(K.count(Number(m.findings) || 0, 'flag'));
  }
  if (comps) parts.push(K.count(comps, 'competitor'));
  // One text per count, so that each translates on its own.
  return parts.flatMap((p, i) => (i ? [' · ', K.el('span', {}, p)] : [K.el('span', {}, p)]));
}

function actionButton(site) {
  const m = metaOf(site);
  if (!m) return btn('Crawl…', {on: {click: () => call('newCrawl', site.host)}});
  const resumable = K.resumable(m) && !m.saving;
  return btn(
      resumable ? K.resumeLabel(m) : 'Open', {
        on: {
          click: (ev) => {
            ev.stopPropagation();
            if (resumable)
              call('resumeCrawl', m.run, {focus: true});
            else
              sites().openCrawl(m.run);
          }
        }
      },
      resumable ? 'go' : '');
}

// Color… and Property Code…, where the property marks are loaded.
function markItems(host) {
  const S = sites();
  const items = [];
  if (typeof S.colorDialog === 'function')
    items.push({l: 'Color…', fn: () => S.colorDialog(host, draw)});
  if (typeof S.codeDialog === 'function')
    items.push({l: 'Property Code…', fn: () => S.codeDialog(host, draw)});
  return items;
}

function propertyMenu(site, anchor, ev) {
  const host = bare(site.host);
  const m = metaOf(site);
  K.menu(
      anchor, host,
      [
        {l: 'Open Property', fn: () => openProperty(site.host)},
        m ? {l: 'Open Overview', fn: () => sites().openCrawl(m.run)} : null,
        {l: 'Re-Crawl…', fn: () => call('newCrawl', site.host)},
        ...markItems(host),
        {l: 'Delete Property…', danger: true, fn: () => sites().deleteProperty(site.host)},
      ],
      ev);
}

function moreButton(site) {
  const host = bare(site.host);
  const b = K.el(
      'button', {
        type: 'button',
        class: 'kmore',
        'aria-haspopup': 'menu',
        title: `More for ${host}`,
        'aria-label': `More for ${host}`
      },
      K.el('span', {translate: 'no', 'aria-hidden': 'true'}, '⋯'));
  b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    propertyMenu(site, b);
  });
  return b;
}

function foldButton(host, folded) {
  return K.el(
      'button', {
        type: 'button',
        class: 'kfold',
        'aria-expanded': String(!folded),
        'aria-label': folded ? `Expand ${host}` : `Collapse ${host}`,
        title: folded ? 'Expand' : 'Collapse',
        on: {
          click: (ev) => {
            ev.stopPropagation();
            const keep = new Set(listKey(FOLDED_KEY));
            if (keep.has(host))
              keep.delete(host);
            else
              keep.add(host);
            K.set(FOLDED_KEY, [...keep]);
            draw();
          }
        }
      },
      markup(K.chevron(folded ? 'right' : 'down')));
}

// The portfolio cell: the portfolios module's own cell when it is loaded,
// else the portfolio's path; without one, "No Portfolio", which opens the
// portfolio dialog where there is one.
function portfolioCell(site) {
  const S = sites();
  const folder = S.orgOf(site.host);
  if (folder && typeof S.orgCell === 'function') return S.orgCell(folder);
  if (folder) return K.el('span', {class: 'hmorg'}, S.orgPath(folder));
  if (typeof S.assignDialog === 'function')
    return K.el(
        'button',
        {type: 'button', class: 'klink', on: {click: () => S.assignDialog(site.host, draw)}},
        'No Portfolio');
  return K.el('span', {class: 'knone'}, 'No Portfolio');
}

// The schedule of a site whose scheduled crawl runs now: {schedule} (null
// when its schedule is not known), or null when none runs.
function scheduledRun(host) {
  const a = schedules.answer;
  if (!a || !Array.isArray(a.running) || !a.running.some((r) => bare(r.host) === bare(host)))
    return null;
  return {schedule: scheduleList().find((s) => bare(s.host) === bare(host)) || null};
}

function runningFields(run) {
  const kind = run.schedule ? K.scheduleKind(run.schedule.kind || 'crawl') : 'Full Site Crawl';
  return [
    field('Latest Crawl', 'colLatest', 'Now'),
    field('Status', 'colStatus', markup(K.tag('In Progress (Scheduled)', 'live'))),
    field('Type', 'colType', kind),
    field(
        'URLs', 'colUrls', 'When It Ends',
        'The crawl runs in the background: its URLs show here when it ends'),
    field('Flags', 'colFlags', 'After the Crawl Ends', 'The checks run when the crawl ends'),
  ];
}

function propertyCard(site, comps, folded) {
  const host = bare(site.host);
  const m = metaOf(site);
  const [next, nextTip] = nextCell(site);
  const S = sites();
  const run = scheduledRun(host);
  const fields = run ? runningFields(run) : [
    field('Latest Crawl', 'colLatest', m ? K.crawlDate(m) : 'No Crawl Yet'),
    field('Status', 'colStatus', m ? markup(K.crawlTag(m)) : '–'),
    field('Type', 'colType', m ? K.crawlType(m) : '–'),
    field('URLs', 'colUrls', m ? K.n(m.urls) : '–'),
    field('Flags', 'colFlags', m ? S.flagsCell(m) : '–'),
  ];
  fields.splice(3, 0, field('Next Crawl', 'colNext', next, nextTip));
  fields.push(field('Crawls', 'colCrawls', K.n((site.crawls || []).length)));
  const H = window.ZeltoHome;
  const action = run && run.schedule && H && typeof H.act === 'function' ? btn('Stop', {
    on: {
      click: async () => {
        const sure = await window.engine.confirm(
            'Stop the scheduled crawl now? It stops safely and keeps what it fetched. Resume continues it; the schedule runs again at its next time.',
            'Stop');
        if (sure) H.act('stop', {id: run.schedule.id}, 'The scheduled crawl stops safely.');
      }
    }
  }) :
                                                                           actionButton(site);
  // The whole card opens the property on a click; for the keyboard and
  // screen readers, its name is the button that does (a card holding
  // buttons cannot itself be one).
  const link = K.el(
      'div', {class: 'hmcard-link', 'data-prop': host},
      K.el(
          'div', {class: 'hmcard-top'}, S.favicon(site.host),
          K.el(
              'button', {
                type: 'button',
                class: 'klink hmhost',
                'aria-label': `Open the property ${host}`,
                on: {click: () => openProperty(site.host)}
              },
              host),
          typeof S.codeChip === 'function' ? S.codeChip(site.host, draw) : null,
          S.pinned(site.host) ? K.el('span', {class: 'hmpin', title: 'Pinned'}, '📌') : null,
          portfolioCell(site), K.el('span', {class: 'hmsum'}, summary(site, comps)),
          K.grow ? markup(K.grow()) : null, action, moreButton(site)),
      K.el('div', {class: 'hmfields'}, fields));
  link.addEventListener('click', (ev) => {
    if (ev.target.closest('button, a, select, input')) return;
    openProperty(site.host);
  });
  link.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    propertyMenu(site, link, ev);
  });
  return K.el(
      'div', {class: ['hmcard', isPicked(host) && !picked.of ? 'hmpicked' : '']},
      K.el(
          'div', {class: 'hmcard-grip'}, pickBox([host], '', `Select ${host}`), dragGrip(host),
          foldButton(host, folded)),
      link);
}

// ---- Competitor block ---------------------------------------------------------------------

function compRow(site, main, max) {
  const of = bare(main.host);
  const m = metaOf(site);
  const pu = flagsPerUrl(site);
  const mainPu = flagsPerUrl(main);
  const cls = perUrlClass(pu, mainPu);
  const host = bare(site.host);
  let tip = 'Not known: the crawl has no URLs or its checks did not run';
  if (pu !== null && mainPu !== null) {
    tip = `${host}: ${pu.toFixed(1)} flags per URL, ${bare(main.host)}: ${mainPu.toFixed(1)}` +
        (cls === 'better'    ? '. More than yours: your property does better.' :
             cls === 'worse' ? '. Fewer than yours: this competitor does better.' :
                               '. About the same as yours.');
  }
  const bar = (value) => K.el(
      'span', {class: 'hmbar-c'}, K.el('span', {}, value < 0 ? '–' : K.n(value)),
      K.el(
          'span', {class: 'hmbar-t'},
          K.el('span', {class: 'hmbar-f', style: `width:${barWidth(value, max.urls)}%`})));
  return K.el(
      'div',
      {class: ['hmcomp', picked.of === of && isPicked(site.host) ? 'hmpicked' : ''], role: 'row'},
      K.el('span', {role: 'cell'}, pickBox([site.host], of, `Select ${bare(site.host)}`)),
      K.el(
          'span', {role: 'cell', class: 'hmcomp-h'}, sites().favicon(site.host),
          K.el(
              'button',
              {type: 'button', class: 'klink', on: {click: () => openProperty(site.host)}}, host),
          K.el('small', {}, m ? `${K.crawlDate(m)} · ${K.crawlType(m)}` : 'No Crawl Yet')),
      K.el('span', {role: 'cell'}, m ? markup(K.crawlTag(m)) : ''),
      K.el('span', {role: 'cell'}, bar(urlsOf(site))),
      K.el('span', {role: 'cell'}, (() => {
             const f = flagsOf(site);
             const b = bar(f);
             b.querySelector('.hmbar-f').style.width = `${barWidth(f, max.flags)}%`;
             return b;
           })()),
      K.el(
          'span', {role: 'cell', class: ['hmpu', cls], title: tip},
          pu === null ? 'Not Known' : pu.toFixed(1)),
      K.el('span', {role: 'cell', class: 'hmcomp-a'}, actionButton(site), moreButton(site)));
}

function compBlock(fam, searching) {
  const S = sites();
  const mainHost = bare(fam.main.host);
  const listed = S.competitorsOf(fam.main.host);
  const propertyHosts = new Set((App.sites || []).map((s) => bare(s.host)));
  const notCrawled =
      searching || mode.notFinished ? [] : listed.filter((h) => !propertyHosts.has(h));
  if (!fam.comps.length && !notCrawled.length) return null;
  const max = {
    urls: Math.max(1, urlsOf(fam.main), ...fam.comps.map(urlsOf)),
    flags: Math.max(1, flagsOf(fam.main), ...fam.comps.map(flagsOf)),
  };
  const mainPu = flagsPerUrl(fam.main);
  const headers = [
    ['Competitor', 'colProperty'],
    ['Status', 'colStatus'],
    ['URLs', 'colUrls'],
    ['Flags', 'colFlags'],
    ['Flags / URL', 'colFlagsPerUrl'],
    ['', ''],
  ];
  return K.el(
      'div', {class: 'hmcomps'},
      K.el(
          'div', {class: 'hmcomps-h'},
          K.el(
              'b', {}, 'Competitors ',
              K.el('span', {class: 'knone'}, K.n(fam.comps.length + notCrawled.length))),
          info('hmComps'),
          mainPu !== null && fam.comps.length ?
              K.el(
                  'span', {class: 'hmcomps-me'},
                  `${mainHost}: ${mainPu.toFixed(1)} flags per URL`) :
              null),
      fam.comps.length ?
          K.el(
              'div',
              {class: 'hmcomps-t', role: 'table', 'aria-label': `Competitors of ${mainHost}`},
              K.el(
                  'div', {class: 'hmcomp hmcomp-head', role: 'row'},
                  K.el(
                      'span', {role: 'columnheader'},
                      pickBox(
                          fam.comps.map((c) => c.host), mainHost,
                          `Select all competitors of ${mainHost}`)),
                  headers.map(
                      ([l, tip]) =>
                          K.el('span', {role: 'columnheader'}, l, tip ? info(tip) : null))),
              fam.comps.map((c) => compRow(c, fam.main, max))) :
          null,
      notCrawled.length ?
          K.el(
              'div', {class: 'hmnotyet'}, K.el('b', {}, 'Not Crawled Yet'),
              notCrawled.map((h) => K.el('span', {class: 'hmnc'}, S.favicon(h), h, btn('Crawl…', {
                                           on: {click: () => call('newCrawl', h)}
                                         })))) :
          null);
}

function familyNode(fam, searching) {
  const host = bare(fam.main.host);
  const folded = listKey(FOLDED_KEY).includes(host);
  const comps = fam.comps.length +
      sites()
          .competitorsOf(fam.main.host)
          .filter(
              (h) => !fam.comps.some((c) => bare(c.host) === h) &&
                  !(App.sites || []).some((s) => bare(s.host) === h))
          .length;
  return K.el(
      'div',
      {class: ['hmfam', fam.comps.length ? '' : 'solo', folded ? 'folded' : ''], 'data-host': host},
      propertyCard(fam.main, comps, folded), folded ? null : compBlock(fam, searching));
}

// ---- Portfolio sections -------------------------------------------------------------------

function sectionsOf(fams) {
  const S = sites();
  const order = [];
  const by = new Map();
  for (const fam of fams) {
    const top = S.topOrg(S.orgOf(fam.main.host));
    const id = top ? top.id : NO_FOLDER;
    if (!by.has(id)) {
      by.set(id, {id, folder: top, fams: []});
      order.push(id);
    }
    by.get(id).fams.push(fam);
  }
  if (order.includes(NO_FOLDER)) {
    order.splice(order.indexOf(NO_FOLDER), 1);
    order.push(NO_FOLDER);
  }
  return order.map((id) => by.get(id));
}

function openOrg(id) {
  const S = sites();
  if (typeof S.openOrg === 'function')
    S.openOrg(id);
  else if (window.ZeltoShell)
    window.ZeltoShell.go('org');
}

// The box, fold chevron, name and count of a portfolio's section or group.
function sectionHead(sec) {
  const folded = listKey(FOLDED_ORGS_KEY).includes(sec.id);
  const name = sec.folder ? sec.folder.name : 'No Portfolio';
  const n = sec.fams.length;
  const toggle = K.el(
      'button', {
        type: 'button',
        class: 'kfold',
        'aria-expanded': String(!folded),
        'aria-label': folded ? `Expand ${name}` : `Collapse ${name}`,
        on: {
          click: () => {
            const keep = new Set(listKey(FOLDED_ORGS_KEY));
            if (keep.has(sec.id))
              keep.delete(sec.id);
            else
              keep.add(sec.id);
            K.set(FOLDED_ORGS_KEY, [...keep]);
            draw();
          }
        }
      },
      markup(K.chevron(folded ? 'right' : 'down')));
  return {
    folded,
    parts: [
      pickBox(
              sec.fams.map((f) => f.main.host), '',
              sec.folder ? `Select the properties of ${name}` :
                           'Select the properties with no portfolio'),
          toggle,
          sec.folder ?
              K.el(
                  'button',
                  {type: 'button', class: 'klink', on: {click: () => openOrg(sec.folder.id)}},
                  name) :
              K.el('b', {}, name),
      K.el('span', {class: 'knone'}, K.count(n, 'property', 'properties'))
    ]
  };
}

function sectionNode(sec, searching) {
  const {folded, parts} = sectionHead(sec);
  return K.el(
      'section', {class: ['hmsec', folded ? 'folded' : ''], 'data-org': sec.id},
      K.el('div', {class: 'hmsec-h'}, parts),
      folded ? null :
               K.el('div', {class: 'hmfams'}, sec.fams.map((f) => familyNode(f, searching))));
}

// ---- Selection ------------------------------------------------------------------------------

const SELECTION_TOAST_MS = 4000;
const picked = {
  of: '',
  hosts: new Set()
};

function isPicked(host) { return picked.hosts.has(bare(host)); }

// Ticks or unticks hosts of one kind: properties (of '') or the
// competitors of one property. Ticking the other kind clears the other.
function pickHosts(hosts, of, on) {
  if (on && picked.hosts.size && picked.of !== of) {
    picked.hosts.clear();
    K.toast(
        'A selection holds properties, or the competitors of one property: the earlier one is cleared.',
        SELECTION_TOAST_MS);
  }
  if (on) picked.of = of;
  for (const h of hosts) {
    if (on)
      picked.hosts.add(bare(h));
    else
      picked.hosts.delete(bare(h));
  }
  if (!picked.hosts.size) picked.of = '';
  draw();
}

function dropGone() {
  const known = new Set((App.sites || []).map((s) => bare(s.host)));
  for (const h of [...picked.hosts])
    if (!known.has(h)) picked.hosts.delete(h);
  if (!picked.hosts.size) picked.of = '';
}

function pickBox(hosts, of, label) {
  const list = hosts.map(bare);
  const n = picked.of === of ? list.filter((h) => picked.hosts.has(h)).length : 0;
  const box = K.el('input', {
    type: 'checkbox',
    class: 'hmpick',
    'aria-label': label,
    title: label,
    checked: list.length > 0 && n === list.length,
  });
  box.indeterminate = n > 0 && n < list.length;
  box.addEventListener('click', (ev) => ev.stopPropagation());
  box.addEventListener('change', () => pickHosts(list, of, box.checked));
  return box;
}

function selectionBar() {
  if (!picked.hosts.size) return null;
  const n = picked.hosts.size;
  const text = picked.of ? `${K.count(n, 'competitor')} of ${picked.of} selected` :
                           `${K.count(n, 'property', 'properties')} selected`;
  return K.el(
      'div', {class: 'hmselbar', role: 'region', 'aria-label': 'Selection'}, K.el('b', {}, text),
      btn('Clear Selection', {
        on: {
          click: () => {
            picked.hosts.clear();
            picked.of = '';
            draw();
          }
        }
      }),
      btn(`Delete Selected (${K.n(n)})…`, {class: ['btn', 'kdanger'], on: {click: deletePicked}}));
}

// Hands the selection to the delete of properties; it clears afterwards.
function deletePicked() {
  sites().deleteProperties([...picked.hosts], {of: picked.of}, () => {
    picked.hosts.clear();
    picked.of = '';
    draw();
  });
}

// ---- Drag into order ---------------------------------------------------------------------------

const DRAG_EDGE_PX = 60;
const DRAG_SCROLL_PX = 18;
const ORDER_TOAST_MS = 4000;

function columnsOf(list) {
  const cols = window.getComputedStyle(list).gridTemplateColumns || '';
  return cols.split(' ').filter(Boolean).length;
}

function dragGrip(host) {
  const grip = K.el(
      'span',
      {class: 'hmgrip', title: 'Drag to put in your order', 'aria-hidden': 'true', translate: 'no'},
      '⠿');
  grip.addEventListener('pointerdown', (ev) => startDrag(ev, grip));
  return grip;
}

function startDrag(ev, grip) {
  if (ev.button !== 0) return;
  const card = grip.closest('.hmfam');
  const list = card && card.parentElement;
  const studio = byId('studio');
  if (!card || !list || !studio) return;
  ev.preventDefault();
  grip.setPointerCapture(ev.pointerId);
  card.classList.add('hmdrag');
  doc().body.classList.add('hmdragging');
  const wide = columnsOf(list) > 1;
  let moved = false;
  const move = (e) => {
    const box = studio.getBoundingClientRect();
    if (e.clientY - box.top < DRAG_EDGE_PX) studio.scrollTop -= DRAG_SCROLL_PX;
    if (box.bottom - e.clientY < DRAG_EDGE_PX) studio.scrollTop += DRAG_SCROLL_PX;
    const over = [...list.children].find((el) => {
      if (el === card || !el.classList.contains('hmfam')) return false;
      const r = el.getBoundingClientRect();
      return e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top &&
          e.clientY <= r.bottom;
    });
    if (!over) return;
    const r = over.getBoundingClientRect();
    const after = wide ? e.clientX > r.left + r.width / 2 : e.clientY > r.top + r.height / 2;
    const target = after ? over.nextSibling : over;
    if (target === card || (target && target.previousSibling === card && !after) ||
        (after && over.nextSibling === card))
      return;
    list.insertBefore(card, target);
    moved = true;
  };
  // Moving the card in the page drops the grip's pointer capture, so the
  // drag listens on the document.
  const up = () => {
    doc().removeEventListener('pointermove', move);
    doc().removeEventListener('pointerup', up);
    doc().removeEventListener('pointercancel', up);
    card.classList.remove('hmdrag');
    doc().body.classList.remove('hmdragging');
    if (moved) keepOrder();
  };
  doc().addEventListener('pointermove', move);
  doc().addEventListener('pointerup', up);
  doc().addEventListener('pointercancel', up);
}

// The cards on the screen in order, then the stored order's other hosts.
function keepOrder() {
  const S = sites();
  const shown =
      [...doc().querySelectorAll('#studio .hmfam')].map((el) => el.getAttribute('data-host'));
  const rest = (S.projects().order || []).map(bare).filter((h) => !shown.includes(h));
  const order = [...shown, ...rest];
  writeFilter(Object.assign(readFilter(), {sort: 'mine'}));
  K.toast('Your order is kept. Sort By, My Order shows it.', ORDER_TOAST_MS);
  Promise.resolve(S.saveOrder(order)).catch(() => {});
}

// ---- Empty states ----------------------------------------------------------------------------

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
            btn('Connections…', {on: {click: openConnections}}))));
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
// out while its family is folded).
// While portfolios exist, the rows are grouped by top-level portfolio
// under foldable heads, as the portfolio sections of the cards view.
function listView(fams) {
  const S = sites();
  const folded = new Set(listKey(FOLDED_KEY));
  const under = {};
  const rowsOf = (list) => {
    const rows = [];
    for (const fam of list) {
      const owner = bare(fam.main.host);
      if ((fam.main.crawls || []).length) rows.push(fam.main);
      if (folded.has(owner)) continue;
      for (const c of fam.comps) {
        under[bare(c.host)] = owner;
        rows.push(c);
      }
    }
    return rows;
  };
  const portfolio = S.orgList().length > 0;
  if (!portfolio) return S.homeList(rowsOf(fams), {id: 'home', under});
  const shut = new Set(listKey(FOLDED_ORGS_KEY));
  const groups = sectionsOf(fams).map((sec) => ({
                                        head: (span) => groupHead(sec, span),
                                        sites: shut.has(sec.id) ? [] : rowsOf(sec.fams)
                                      }));
  return S.homeList([], {id: 'home', portfolio, under, groups});
}

// The head row of a portfolio's group in the list.
function groupHead(sec, span) {
  const head = sectionHead(sec);
  return K.el(
      'tr', {class: ['hmgrp', head.folded ? 'folded' : ''], 'data-org': sec.id},
      K.el('td', {colspan: String(span)}, K.el('div', {class: 'hmsec-h'}, head.parts)));
}

function body(list, filter) {
  if (!App.loaded)
    return K.el('p', {class: 'empty kbusy-line'}, 'Reading the crawls on this computer');
  if (App.sitesError) return sitesError();
  if (!list.length) return firstRun();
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

function draw() {
  const studio = byId('studio');
  if (!studio) return;
  App.view = 'technical';
  const tabs = byId('tabs');
  if (tabs) tabs.hidden = true;
  const work = doc().querySelector('main.content .work');
  if (work) work.hidden = true;
  studio.hidden = false;
  studio.classList.add('one');
  freshSchedules();
  const S = sites();
  if (S && !S.projectsRead) {
    S.projectsRead = true;
    S.loadProjects().then(() => {
      if (App.section === 'home' && !App.live) draw();
    });
  }
  K.fill(studio, screen());
  K.wire(studio);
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
  const row = ev.target && ev.target.closest ? ev.target.closest('[data-prop], tr[data-host]') :
                                               null;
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
  schedules.answer = answer;
  schedules.notYet = null;
  schedules.at = Date.now();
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
});
})();
