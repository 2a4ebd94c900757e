// org.js: the Portfolios section: all portfolios, one portfolio, the
// properties in none, and the lists of crawls not finished. The dialogs it
// opens are in org-dialogs.js. Publishes `ZeltoOrg`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SCHEDULES_MS = 30000;
const CHIPS = 4;
const NOT_FINISHED = ['blocked', 'interrupted', 'empty', 'stopped'];
// Latest-crawl outcomes, in the order the table shows them.
const OUTCOMES = [
  ['running', 'In Progress', 'live'],
  ['done', 'Complete', 'ok'],
  ['stopped', 'Not Finished', 'warn'],
  ['limit', 'URL Limit Reached', 'warn'],
  ['blocked', 'Blocked', 'bad'],
  ['empty', 'No URLs Fetched', 'bad'],
];

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function S() { return window.ZeltoSites || {}; }
function has(name) { return typeof S()[name] === 'function'; }
function bare(host) { return window.K.siteKey(host); }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
function redraw() {
  if (window.ZeltoTree) window.ZeltoTree.draw();
  call('drawAll');
}

function folders() { return S().projects().folders; }
function byOrgId(id) { return folders().find((f) => f.id === id) || null; }
function siteOf(host) { return (App.sites || []).find((s) => bare(s.host) === bare(host)) || null; }

// The properties of a portfolio and of its sub-portfolios; for '-', those
// in no portfolio.
function propertiesOf(id) {
  const sites = App.sites || [];
  if (id === '-') return sites.filter((s) => !S().orgOf(s.host));
  const f = byOrgId(id);
  return f ? sites.filter((s) => S().inOrg(s.host, f)) : [];
}

// ---- Schedules ----------------------------------------------------------------------

const schedules = {
  answer: null,
  at: 0,
  asking: false
};

function forget() {
  schedules.answer = null;
  schedules.at = 0;
}

function readSchedules() {
  if (schedules.asking || (schedules.answer && Date.now() - schedules.at < SCHEDULES_MS)) return;
  schedules.asking = true;
  window.engine.store('schedule', 'get')
      .then((a) => {
        schedules.answer = a && typeof a === 'object' ? a : {schedules: []};
      })
      .catch(() => {
        schedules.answer = schedules.answer || {schedules: []};
      })
      .then(() => {
        schedules.at = Date.now();
        schedules.asking = false;
        if (App.section === 'org') call('drawAll');
      });
}

// The soonest enabled crawl schedule to come of the given properties.
function nextCrawl(sites) {
  if (!schedules.answer) return undefined;
  const hosts = new Set(sites.map((s) => bare(s.host)));
  return K.nextCrawlSchedule(schedules.answer.schedules, (h) => hosts.has(bare(h)));
}

function nextCell(sites) {
  const s = nextCrawl(sites);
  if (s === undefined) return K.el('span', {class: 'knone'}, 'Reading Schedules');
  if (!s) return K.el('span', {class: 'knone', title: 'No scheduled crawl'}, 'Not Scheduled');
  if (K.wontRun(s)) return K.el('span', {class: 'bad', title: K.wontRunTip(s)}, K.WONT_RUN);
  return K.el(
      'span', {title: `${K.siteAddress(s.host)}: ${K.every(s)}`}, K.dt(s.next), K.el('br'),
      K.el('small', {}, K.siteAddress(s.host)));
}

// ---- Rows of the portfolios table -----------------------------------------------------

function latest(site) { return (site.crawls || [])[0] || null; }

function outcomeOf(site) {
  const c = latest(site);
  if (!c) return '';
  if (c.state === 'interrupted') return 'stopped';
  return c.state;
}

function notFinished(site) {
  const c = latest(site);
  return !!c && NOT_FINISHED.includes(c.state);
}

function outcomes(sites) {
  const by = {};
  for (const s of sites) {
    const o = outcomeOf(s);
    if (o) (by[o] = by[o] || []).push(bare(s.host));
  }
  return by;
}

function outcomeSort(sites) {
  const by = outcomes(sites);
  const n = (k) => (by[k] || []).length;
  return n('stopped') + n('limit') + 1000 * (n('blocked') + n('empty'));
}

function outcomeCell(sites) {
  const by = outcomes(sites);
  const tags =
      OUTCOMES.filter(([k]) => by[k])
          .map(
              ([k, label, tone]) => K.el(
                  'span', {title: by[k].join(', ')}, K.tag(`${K.n(by[k].length)} ${label}`, tone)));
  return tags.length ? tags.flatMap((t, i) => (i ? [' ', t] : [t])) : K.none('No Crawl Yet');
}

function chipsCell(sites) {
  const shown = sites.slice(0, CHIPS);
  const rest = sites.slice(CHIPS);
  const chips = shown.map(
      (s) => K.el(
          'button', {
            type: 'button',
            class: 'ochip',
            'data-host': bare(s.host),
            title: `Open the property ${K.siteAddress(bare(s.host))}`
          },
          K.siteAddress(bare(s.host))));
  const more = rest.length ?
      K.el(
          'span', {class: 'kmuted', title: rest.map((s) => K.siteAddress(bare(s.host))).join(', ')},
          `+${K.n(rest.length)} more`) :
      '';
  return [
    K.el('b', {}, K.n(sites.length)), ' ', chips.flatMap((c, i) => (i ? [' ', c] : [c])), ' ', more
  ];
}

function newestStart(sites) {
  let best = 0;
  for (const s of sites) best = Math.max(best, Number((latest(s) || {}).started_at) || 0);
  return best;
}

function orgRows() {
  const rows = S().orgList().map((f) => ({f, id: f.id, sites: propertiesOf(f.id)}));
  const loose = propertiesOf('-');
  if (loose.length) rows.push({f: null, id: '-', sites: loose});
  return rows;
}

function mark(f) {
  return f ? S().orgMark(f) : K.el('span', {class: 'orgmark none', 'aria-hidden': 'true'});
}

const ORG_COLS = [
  {
    k: 'name',
    l: 'Portfolio',
    info: 'colOrgName',
    v: (r) => (r.f ? S().orgPath(r.f).toLowerCase() : ''),
    h: (r) =>
        [r.f && r.f.parent ? K.el('span', {class: 'kmuted'}, '↳ ') : null,
         mark(r.f),
         ' ',
         K.el(
             'button', {type: 'button', class: 'klink', 'data-org': r.id},
             r.f ? r.f.name : 'No Portfolio'),
]
  },
  {
    k: 'props',
    l: 'Properties',
    info: 'colOrgProps',
    n: true,
    v: (r) => r.sites.length,
    h: (r) => chipsCell(r.sites)
  },
  {
    k: 'out',
    l: 'Latest Crawls',
    info: 'colOrgStatus',
    v: (r) => outcomeSort(r.sites),
    h: (r) => outcomeCell(r.sites)
  },
  {
    k: 'crawls',
    l: 'Crawls',
    info: 'colOrgCrawls',
    n: true,
    v: (r) => r.sites.reduce((n, s) => n + (s.crawls || []).length, 0)
  },
  {
    k: 'recent',
    l: 'Latest Crawl',
    info: 'colOrgLatest',
    v: (r) => newestStart(r.sites) || '',
    h: (r) => (newestStart(r.sites) ? K.day(newestStart(r.sites)) : K.none('No Crawl Yet'))
  },
  {
    k: 'next',
    l: 'Next Crawl',
    info: 'colOrgNext',
    v: (r) => {
      const s = nextCrawl(r.sites);
      return s && !K.wontRun(s) ? s.next : '';
    },
    h: (r) => nextCell(r.sites)
  },
  {
    k: 'more',
    l: '',
    nosort: true,
    h: (r) => (r.f ? K.moreBtn('org:' + r.id, S().orgPath(r.f)) : '')
  },
];

// ---- Screens ------------------------------------------------------------------------

const view = {
  notFinished: false,
  shownOrg: null
};

function state(title, text, action) {
  return K.el(
      'div', {class: 'kstate'}, title ? K.el('h3', {}, title) : null, K.el('p', {}, text), action);
}

function notFinishedButton(nf) {
  return K.el(
      'button', {type: 'button', class: 'btn onf', 'data-act': 'nf'},
      nf.length === 1 ? '1 Crawl Not Finished' : `${K.n(nf.length)} Crawls Not Finished`);
}

function allPortfolios() {
  const list = folders();
  const sites = App.sites || [];
  const placed = sites.filter((s) => S().orgOf(s.host)).length;
  const loose = sites.length - placed;
  const out = [K.head(
      'Portfolios', 'A portfolio holds properties: your company, or a company you work for.',
      K.btn('New Portfolio…', {id: 'org-new'}, true))];
  if (!list.length) {
    out.push(state(
        'No Portfolios Yet', 'Create one, then add properties to it.',
        K.btn('New Portfolio…', {'data-act': 'new'}, true)));
    return out;
  }
  const nf = sites.filter(notFinished);
  out.push(K.strip([
    {l: 'Portfolios', v: list.length, info: 'orgCount'},
    {l: 'Properties', v: sites.length, info: 'stProperties'},
    {
      l: 'In a Portfolio',
      v: placed,
      info: 'orgPlaced',
      sub: loose ? `${K.n(loose)} with No Portfolio` : ''
    },
    {l: 'Crawls', v: sites.reduce((n, s) => n + (s.crawls || []).length, 0), info: 'stCrawls'},
  ]));
  if (nf.length) out.push(notFinishedButton(nf));
  if (view.notFinished && nf.length) {
    out.push(K.el(
        'p', {}, K.tag('Crawls Not Finished', 'warn'),
        ' The properties whose latest crawl did not finish, from every portfolio ',
        K.btn('Show All', {'data-act': 'all'})));
    out.push(propertyTable('orgnf', nf, true, 'zelto-crawls-not-finished'));
    return out;
  }
  out.push(K.table({
    id: 'orgs',
    cols: ORG_COLS,
    rows: orgRows(),
    pin: (r) => r.id === '-',
    file: 'zelto-portfolios',
    attrs: (r) => ({'data-orgrow': r.id}),
  }));
  return out;
}

function fileName(f) {
  if (!f) return 'zelto-no-portfolio-properties';
  return `zelto-${
      f.name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '')}-properties`;
}

// The property table of the sites list when it is there; else a plain one.
function propertyTable(id, sites, withOrg, file) {
  if (has('propertyTable')) {
    return S().propertyTable({
      id,
      rows: sites,
      schedules: schedules.answer,
      org: withOrg,
      file,
      extra: (s) =>
          K.el('button', {type: 'button', class: 'btn', 'data-assign': bare(s.host)}, 'Portfolio…'),
      // The property's menu, as Home draws it.
      more: (s) =>
          (window.ZeltoHome && typeof window.ZeltoHome.moreButton === 'function' ?
               window.ZeltoHome.moreButton(s) :
               null),
    });
  }
  const cols = [
    {
      k: 'name',
      l: 'Property',
      v: (s) => bare(s.host),
      h: (s) =>
          K.el('button', {type: 'button', class: 'klink', 'data-popen': bare(s.host)}, bare(s.host))
    },
    withOrg ? {
      k: 'org',
      l: 'Portfolio',
      v: (s) => (S().orgOf(s.host) ? S().orgPath(S().orgOf(s.host)) : 'No Portfolio')
    } :
              null,
    {
      k: 'recent',
      l: 'Latest Crawl',
      v: (s) => Number((latest(s) || {}).started_at) || '',
      h: (s) => (latest(s) ? K.day(latest(s).started_at) : K.none('No Crawl Yet'))
    },
    {
      k: 'status',
      l: 'Status',
      v: (s) => (latest(s) ? K.crawlState(latest(s)) : ''),
      h: (s) => (latest(s) ? K.tag(K.crawlState(latest(s)), K.crawlTone(latest(s))) : '')
    },
    {k: 'urls', l: 'URLs', n: true, v: (s) => Number((latest(s) || {}).urls) || 0},
    {k: 'crawls', l: 'Crawls', n: true, v: (s) => (s.crawls || []).length},
    {
      k: 'act',
      l: '',
      nosort: true,
      h: (s) =>
          K.el('button', {type: 'button', class: 'btn', 'data-assign': bare(s.host)}, 'Portfolio…')
    },
  ].filter(Boolean);
  return K.table({
    id,
    cols,
    rows: sites,
    file,
    count: ['property', 'properties'],
    sort: {k: 'recent', dir: -1}
  });
}

function onePortfolio(id) {
  const f = id === '-' ? null : byOrgId(id);
  const sites = propertiesOf(id);
  const kids = f ? S().kidsOf(f.id) : [];
  const out = [];
  const purpose = !f ?
      'Properties that belong to no portfolio yet.' :
      kids.length ?
      'The properties of this portfolio and of its sub-portfolios, their latest crawls and schedules, and where their messages and exports go.' :
      'The properties of this portfolio, their latest crawls and schedules, and where their messages and exports go.';
  const parent = f ? S().parentOrg(f) : null;
  const acts =
      [parent ? K.btn(`‹ ${parent.name}`, {id: 'org-up'}) :
                K.btn('All Portfolios', {id: 'org-all'})];
  if (f) {
    acts.push(
        K.btn('Edit…', {id: 'org-rename', title: 'Name, color and logo'}),
        K.btn('Add a Property…', {id: 'org-add'}), K.btn('New Crawl…', {id: 'org-crawl'}, true),
        K.moreBtn('orghead:' + f.id, S().orgPath(f)));
  }
  out.push(K.head(f ? S().orgPath(f) : 'No Portfolio', purpose, acts, [mark(f), ' ']));
  if (f && !f.parent) {
    const subs = kids.map(
        (k) => K.el(
            'button', {type: 'button', class: 'btn', 'data-org': k.id}, mark(k), ` ${k.name} `,
            K.el('span', {class: 'kmuted'}, K.n(propertiesOf(k.id).length))));
    out.push(K.el(
        'div', {class: 'osubs'},
        K.el('b', {}, kids.length ? 'Sub-Portfolios' : 'No Sub-Portfolio Yet'), ' ',
        subs.flatMap((b, i) => (i ? [' ', b] : [b])), ' ',
        K.btn('New Sub-Portfolio…', {'data-act': 'sub'})));
  }
  if (!sites.length) {
    out.push(
        f ? state(
                'No Properties Yet',
                'Add a property already on this computer, or start a crawl of a new one.',
                K.btn('Add a Property…', {'data-act': 'add'}, true)) :
            state('', 'Every property on this computer is in a portfolio.'));
    return out;
  }
  const next = nextCrawl(sites);
  out.push(K.strip([
    {l: 'Properties', v: sites.length, info: f ? 'pfProps' : 'pfLoose'},
    kids.length ? {l: 'Sub-Portfolios', v: kids.length, info: 'pfSubs'} : null,
    {l: 'Crawls', v: sites.reduce((n, s) => n + (s.crawls || []).length, 0), info: 'pfCrawls'},
    {
      l: 'Next Crawl',
      info: 'stNext',
      v: next === undefined ? 'Reading Schedules' :
          K.wontRun(next)   ? K.WONT_RUN :
          next              ? K.dt(next.next) :
                              'Not Scheduled',
      sub: next ? K.siteAddress(next.host) : '',
      go: next ? 'calendar' : null
    },
  ].filter(Boolean)));
  const nf = sites.filter(notFinished);
  if (nf.length && !view.notFinished) out.push(notFinishedButton(nf));
  if (view.notFinished && nf.length) {
    out.push(K.el(
        'p', {}, K.tag('Crawls Not Finished', 'warn'), ' ',
        K.btn('Show All', {'data-act': 'all'})));
  }
  out.push(propertyTable(
      'org', view.notFinished && nf.length ? nf : sites, kids.length > 0, fileName(f)));
  const routes = window.ZeltoRoutes;
  if (f && routes && typeof routes.box === 'function') {
    out.push(K.el(
        'section', {class: 'cbox pcard oroutes'},
        K.el('div', {class: 'pcard-h'}, K.el('h3', {}, 'Messages and Exports'), K.info('routes')),
        routes.box({kind: 'portfolio', id: f.id, name: f.name})));
  }
  return out;
}

// ---- The portfolio menu -----------------------------------------------------------

function notYetShare() {
  K.toast('Not available yet: sharing a portfolio comes with share files.', 5000);
}

function orgMenu(anchor, id, ev) {
  const f = byOrgId(id);
  if (!f) return;
  K.menu(
      anchor, S().orgPath(f),
      [
        {l: 'Open Portfolio', fn: () => go('org', {org: id})},
        {l: 'Edit…', fn: () => S().editOrg(id)},
        {
          l: 'Share a Link…',
          d: 'Its properties, read-only, for your people',
          fn: () => window.ZeltoLinks ? window.ZeltoLinks.open({portfolio: id}) : notYetShare()
        },
        {
          l: 'Share as a Zelto File…',
          d: 'Its properties and their crawls, in one file',
          fn: () => (window.ZeltoShare ? window.ZeltoShare.open({portfolio: id}) : notYetShare()),
        },
        f.parent ? null : {l: 'New Sub-Portfolio…', fn: () => S().subOrgDialog(id)},
        S().isDemo(f) ? {l: 'Remove the Demo…', danger: true, fn: () => S().removeDemo()} : null,
        {l: 'Delete Portfolio…', danger: true, fn: () => S().deleteOrgAsk(id)},
      ],
      ev);
}

// The more button of one portfolio's head: its actions and the way back.
function headMenu(anchor, id) {
  const f = byOrgId(id);
  if (!f) return;
  K.menu(anchor, S().orgPath(f), [
    {l: 'Edit…', fn: () => S().editOrg(id)},
    {l: 'Add a Property…', fn: () => S().addProperty(f)},
    {l: 'New Crawl…', fn: () => IDS['org-crawl'](f)},
    f.parent ? null : {l: 'New Sub-Portfolio…', fn: () => S().subOrgDialog(id)},
    {l: 'All Portfolios', fn: () => go('org', {org: '*'})},
    S().isDemo(f) ? {l: 'Remove the Demo…', danger: true, fn: () => S().removeDemo()} : null,
    {
      l: 'Delete Portfolio…',
      danger: true,
      fn: () => S().deleteOrgAsk(id, () => go('org', {org: '*'}))
    },
  ]);
}

// ---- Drawing and wiring -------------------------------------------------------------

function shownId() {
  const id = App.org;
  if (id === '*' || id === '-' || (id && byOrgId(id))) return id;
  const meta = call('crawlMeta');
  const own = meta && meta.host ? S().orgOf(meta.host) : null;
  if (own) return own.id;
  return App.data ? '-' : '*';
}

function title() {
  const id = shownId();
  if (id === '*') return 'Portfolios';
  if (id === '-') return 'No Portfolio';
  return S().orgPath(byOrgId(id));
}

function draw() {
  const studio = byId('studio');
  if (!studio || !has('projects')) return;
  readSchedules();
  const id = shownId();
  if (id !== view.shownOrg) view.notFinished = false;
  view.shownOrg = id;
  const parts = id === '*' ? allPortfolios() : onePortfolio(id);
  studio.classList.add('one');
  studio.dataset.org = '1';
  K.fill(studio, parts);
  wire(studio, id);
}

function act(name, id) {
  const f = byOrgId(id);
  const acts = {
    new: () => S().newOrgDialog(),
    nf: () => {
      view.notFinished = true;
      call('drawAll');
    },
    all: () => {
      view.notFinished = false;
      call('drawAll');
    },
    sub: () => f && S().subOrgDialog(f.id),
    add: () => f && S().addProperty(f),
  };
  if (acts[name]) acts[name]();
}

function openHost(host) {
  if (has('openProperty')) {
    S().openProperty(host);
    return;
  }
  const site = siteOf(host);
  const c =
      site && ((site.crawls || []).find((x) => x.state !== 'running') || (site.crawls || [])[0]);
  if (!c) return;
  call('loadCrawl', c.run);
  go('overview');
}

const IDS = {
  'org-new': () => S().newOrgDialog(),
  'org-all': () => go('org', {org: '*'}),
  'org-up': (f) => go('org', {org: f.parent}),
  'org-rename': (f) => S().editOrg(f.id),
  'org-add': (f) => S().addProperty(f),
  'org-crawl': (f) => {
    if (window.ZeltoWizard)
      window.ZeltoWizard.open({client: f.id});
    else
      call('newCrawl');
  },
};

function wire(root, id) {
  const f = byOrgId(id);
  for (const [bid, fn] of Object.entries(IDS)) {
    const b = root.querySelector('#' + bid);
    if (b) b.addEventListener('click', () => fn(f));
  }
  K.wire(root);
  K.wireTable(root, () => call('drawAll'));
  if (has('wireProperties')) S().wireProperties(root);
  if (root.__orgWired) return;
  // Once for the studio: the handlers read the portfolio shown now.
  root.__orgWired = true;
  root.addEventListener('click', (ev) => {
    if (App.section === 'org') onClick(ev, view.shownOrg);
  });
  root.addEventListener('contextmenu', (ev) => {
    const row = App.section === 'org' && ev.target.closest('tr[data-orgrow]');
    if (!row || row.getAttribute('data-orgrow') === '-') return;
    ev.preventDefault();
    orgMenu(row, row.getAttribute('data-orgrow'), ev);
  });
  root.addEventListener('keydown', (ev) => {
    const row = App.section === 'org' && ev.target.closest('tr[data-orgrow]');
    if (!row || ev.key !== 'Backspace' || !(ev.metaKey || ev.ctrlKey)) return;
    const rowId = row.getAttribute('data-orgrow');
    if (rowId === '-') return;
    ev.preventDefault();
    S().deleteOrgAsk(rowId);
  });
}

function onClick(ev, id) {
  const t = ev.target.closest('button, tr');
  if (!t) return;
  if (t.matches('[data-act]')) return act(t.getAttribute('data-act'), id);
  if (t.matches('.ochip')) return openHost(t.getAttribute('data-host'));
  if (t.matches('[data-popen]')) return openHost(t.getAttribute('data-popen'));
  if (t.matches('[data-assign]')) return S().assignDialog(t.getAttribute('data-assign'));
  if (t.matches('[data-kmenu^="org:"]')) return orgMenu(t, t.getAttribute('data-kmenu').slice(4));
  if (t.matches('[data-kmenu^="orghead:"]'))
    return headMenu(t, t.getAttribute('data-kmenu').slice(8));
  if (t.matches('[data-org]')) return go('org', {org: t.getAttribute('data-org')});
  const row = ev.target.closest('tr[data-orgrow]');
  if (row && !ev.target.closest('button')) go('org', {org: row.getAttribute('data-orgrow')});
}

// The Portfolios section draws in the studio; other sections go on to the
// shell's dispatcher.
const before = window.drawAll;
function drawAll() {
  const shell = window.ZeltoShell;
  if (App.section === 'org' && doc() && has('projects')) {
    if (shell && typeof shell.nav === 'function') shell.nav();
    if (shell && typeof shell.place === 'function') shell.place(true);
    const vt = byId('vt');
    draw();
    if (vt) vt.textContent = title();
    call('drawStatus');
    call('setButtons');
    return;
  }
  const studio = byId('studio');
  if (studio && studio.dataset.org) {
    studio.classList.remove('one');
    delete studio.dataset.org;
  }
  if (typeof before === 'function') before();
}
window.drawAll = drawAll;

window.ZeltoOrg = {
  draw,
  title,
  forget
};
})();
