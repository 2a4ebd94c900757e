// tree.js: the tree of properties in the property switcher: pinned
// properties, the property crawled now, every portfolio with its
// sub-portfolios, properties and their competitors, then the properties in
// no portfolio. Filters by a search, carries the row menus and the
// presenting mode that dims every other portfolio. Publishes `ZeltoTree`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const CLOSED_KEY = 'zelto-tree-closed';
const PRESENTING_KEY = 'zelto-presenting';
const WATCH_MS = 400;
const NO_ORG = 'c:';
const NAME_MAX = 80;
const STAR = 'M8 1.8l1.9 3.9 4.3.6-3.1 3 .7 4.3L8 11.6l-3.8 2 .7-4.3-3.1-3 4.3-.6z';

const state = {
  q: '',
  menu: null,
  adding: false
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function S() { return window.ZeltoSites || {}; }
function has(name) { return typeof S()[name] === 'function'; }
// A site as the tree matches it, the engine's one site identity: a crawl's
// "http://127.0.0.1:42005/" and its folder's "127.0.0.1_42005" are one.
function bare(host) { return K.siteKey(host); }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }

function record() {
  const r = has('projects') ? S().projects() : null;
  return r && typeof r === 'object' ? r : {folders: [], pinned: []};
}
function folders() { return Array.isArray(record().folders) ? record().folders : []; }
function pinned() { return Array.isArray(record().pinned) ? record().pinned : []; }
function orgOf(host) { return has('orgOf') ? S().orgOf(host) : null; }
function kidsOf(id) { return folders().filter((f) => f.parent === id); }
function orgPath(f) { return has('orgPath') ? S().orgPath(f) : f.name; }
function compFolder(f) { return has('compFolder') && S().compFolder(f); }

// ---- Kept choices --------------------------------------------------------------------

function closedSet() {
  const v = K.getJson(CLOSED_KEY, []);
  return new Set(Array.isArray(v) ? v.map(String) : []);
}
function isOpen(key) { return !!state.q || !closedSet().has(key); }
function toggle(key) {
  const set = closedSet();
  if (set.has(key))
    set.delete(key);
  else
    set.add(key);
  K.set(CLOSED_KEY, [...set]);
  draw();
}
function presenting() { return K.getJson(PRESENTING_KEY, false) === true; }

// ---- What is current -------------------------------------------------------------------

function siteOf(host) { return (App.sites || []).find((s) => bare(s.host) === bare(host)) || null; }
function isProperty(host) { return !!siteOf(host); }

function currentHost() {
  if (App.live && App.live.url) return bare(App.live.url);
  const site = (App.sites || []).find((s) => (s.crawls || []).some((c) => c.run === App.run));
  return site ? bare(site.host) : '';
}

// The portfolio of the current property: its id, '' for none, null when no
// property is current.
function currentOrg() {
  const host = currentHost();
  if (!host) return null;
  const f = orgOf(host);
  return f ? f.id : '';
}

// ---- Actions ---------------------------------------------------------------------

function closeSwitcher() {
  const pop = byId('swpop');
  if (pop) pop.hidden = true;
  closeMenu();
}

const PROPERTY_SECTIONS = new Set(['home', 'calendar', 'org']);

function openProperty(host) {
  closeSwitcher();
  const site = siteOf(host);
  if (!site) return;
  const crawls = site.crawls || [];
  // A crawl running live shows over every screen: the property chosen
  // shows in its place (the In Progress row leads back to it).
  call('browseAway');
  if (has('opened')) S().opened(site.host);
  // A screen that needed a property asked for the switcher: it opens now.
  const wanted = App.wantSec;
  App.wantSec = null;
  if (wanted) {
    openNewest(crawls, wanted);
    focusScreen();
    return;
  }
  if (!App.data || PROPERTY_SECTIONS.has(App.section || 'home')) {
    if (has('openProperty')) {
      S().openProperty(site.host);
      return;
    }
  } else if (crawls.some((c) => c.run === App.run)) {
    call('drawAll');
    focusScreen();
    return;
  }
  openNewest(crawls, App.data && !PROPERTY_SECTIONS.has(App.section) ? App.section : 'overview');
  focusScreen();
}

// The screen of the property chosen has the keyboard (its heading), not
// the switcher's button the closed popup gives it back to.
function focusScreen() {
  if (window.K.focusPage) window.K.focusPage();
}

// The site's latest crawl (the newest that ended, `K.latestCrawl`), in that
// section.
function openNewest(crawls, section) {
  const pick = window.K.latestCrawl({crawls});
  if (!pick) return;
  call('browseAway');
  call('loadCrawl', pick.run);
  if (window.ZeltoShell) window.ZeltoShell.go(section);
}

function openOrg(id) {
  closeSwitcher();
  if (window.ZeltoShell) window.ZeltoShell.go('org', {org: id});
}

function pin(host, on) {
  if (has('pin')) S().pin(host, on);
}

async function addPortfolio(name, forHost) {
  const clean = String(name || '').trim();
  if (!clean || !has('createOrg')) return;
  const id = await S().createOrg(clean);
  if (forHost && has('assign')) await S().assign(forHost, id);
  draw();
}

// ---- Rows ------------------------------------------------------------------------

function moreButton(kind, id, name) {
  return K.el(
      'button', {
        type: 'button',
        class: 'tmore',
        'aria-label': `More for ${name}`,
        title: `More for ${name}`,
        'aria-haspopup': 'menu',
        on: {click: (ev) => openMenu(ev, kind, id, ev.currentTarget)}
      },
      '⋯');
}

function propColor(host) {
  if (has('propColor')) return S().propColor(host);
  return 'var(--muted)';
}

function rowClasses(base, org, current) {
  const cur = currentOrg();
  const other = presenting() && cur !== null && org !== cur;
  return [base, current ? 'current' : '', other ? 'other' : ''];
}

function propertyRow(host, opts) {
  const o = opts || {};
  const site = siteOf(host);
  const newest = site && (site.crawls || [])[0];
  const f = orgOf(host);
  const current = bare(host) === currentHost();
  const name = K.siteAddress(host);
  const title = o.owner ? `Open ${name}, a competitor of ${o.owner}` : `Open ${name}`;
  return K.el(
      'div', {
        class: rowClasses(o.owner ? 'trow tprop tcomp' : 'trow tprop', f ? f.id : '', current),
        'data-host': host,
        'aria-current': current ? 'true' : null,
        on: {contextmenu: (ev) => openMenu(ev, 'site', host, null)}
      },
      K.el('span', {
        class: 'tcolor',
        style: `background:${propColor(host)}`,
        title: `Color of ${name}: Color… on its Property screen`
      }),
      has('favicon') ? S().favicon(host) : '',
      K.el(
          'button', {type: 'button', class: 'tname', title, on: {click: () => openProperty(host)}},
          name),
      o.code ? K.el('span', {class: 'tcode'}, o.code) : '',
      newest ? K.el('span', {class: 'tday'}, K.day(newest.started_at || newest.start)) : '',
      moreButton('site', host, name));
}

function orgRow(f, count, sub) {
  const key = 'c:' + f.id;
  const open = isOpen(key);
  const cur = currentOrg();
  return K.el(
      'div', {
        class: rowClasses(sub ? 'trow torg tsub' : 'trow torg', f.id, cur === f.id),
        'data-org': f.id,
        on: {contextmenu: (ev) => openMenu(ev, 'org', f.id, null)}
      },
      K.el(
          'button', {
            type: 'button',
            class: 'ttoggle',
            'aria-expanded': String(open),
            'aria-label': `${open ? 'Collapse ' : 'Expand '}${f.name}`,
            on: {click: () => toggle(key)}
          },
          K.chevron(open ? 'down' : 'right')),
      K.el('button', {
        type: 'button',
        class: 'tdot',
        style: `background:${has('orgColor') ? S().orgColor(f) : f.color}`,
        'aria-label': `Color of ${f.name}`,
        on: {click: (ev) => openMenu(ev, 'color', f.id, ev.currentTarget)}
      }),
      K.el(
          'button', {
            type: 'button',
            class: 'tname',
            title: `Open the portfolio ${orgPath(f)}`,
            on: {click: () => openOrg(f.id)}
          },
          f.name),
      K.el('span', {class: 'tcount'}, K.n(count)), moreButton('org', f.id, f.name));
}

function looseRow(count) {
  const open = isOpen(NO_ORG);
  const cur = currentOrg();
  return K.el(
      'div', {class: rowClasses('trow torg tloose', '', cur === ''), 'data-org': '-'},
      K.el(
          'button', {
            type: 'button',
            class: 'ttoggle',
            'aria-expanded': String(open),
            'aria-label': `${open ? 'Collapse ' : 'Expand '}No Portfolio`,
            on: {click: () => toggle(NO_ORG)}
          },
          K.chevron(open ? 'down' : 'right')),
      K.el('span', {class: 'tdot none', 'aria-hidden': 'true'}),
      K.el(
          'button', {
            type: 'button',
            class: 'tname',
            title: 'Open the properties with no portfolio',
            on: {click: () => openOrg('-')}
          },
          'No Portfolio'),
      K.el('span', {class: 'tcount'}, K.n(count)));
}

function head(text, icon, extra) {
  return K.el(
      'div', {class: 'thead'},
      icon ? K.svg(
                 'svg', {width: 12, height: 12, viewBox: '0 0 16 16', 'aria-hidden': 'true'},
                 K.svg('path', {d: icon, fill: 'currentColor'})) :
             '',
      K.el('span', {}, text), extra || '');
}

// ---- The portfolios' branches ----------------------------------------------------

function matches(text) { return !state.q || String(text).toLowerCase().includes(state.q); }

// The competitors of each owner host of this portfolio, from its competitor
// sub-portfolios: host -> [competitor hosts].
function attachedCompetitors(f) {
  const under = new Map();
  const taken = new Set();
  for (const k of kidsOf(f.id).filter(compFolder)) {
    for (const h of k.sites || []) {
      if (!isProperty(h)) continue;
      const owner = bare(k.rivals || (has('rivalOf') ? S().rivalOf(h) : ''));
      if (!owner || owner === h || !(f.sites || []).includes(owner)) continue;
      if (!under.has(owner)) under.set(owner, []);
      under.get(owner).push(h);
      taken.add(h);
    }
  }
  return {under, taken};
}

// A property with its competitor rows, as they pass the search.
function propertyBranch(host, comps, all) {
  const shownComps = comps.filter((c) => all || matches(c));
  if (!all && !matches(host) && !shownComps.length) return null;
  return {
    rows: [
      propertyRow(host, {code: codeOf(host)}),
      ...shownComps.map((c) => propertyRow(c, {owner: host, code: codeOf(c)}))
    ],
    count: 1 + shownComps.length
  };
}

function codeOf(host) { return has('propCode') ? S().propCode(host) : ''; }

function subBranch(k, taken, all) {
  const everything = all || matches(k.name);
  const hosts = (k.sites || []).filter((h) => isProperty(h) && !taken.has(h));
  if (compFolder(k) && !hosts.length) return null;
  const shown = hosts.filter((h) => everything || matches(h));
  if (state.q && !everything && !shown.length) return null;
  const open = isOpen('c:' + k.id);
  const rows = [orgRow(k, shown.length, true)];
  if (open) {
    rows.push(...shown.map((h) => propertyRow(h, {code: codeOf(h)})));
    if (!shown.length) rows.push(K.el('p', {class: 'tnone tin'}, 'No property yet.'));
  }
  return {rows, count: shown.length};
}

function orgBranch(f) {
  const all = matches(f.name) && !!state.q;
  const {under, taken} = attachedCompetitors(f);
  const own = [];
  let count = 0;
  for (const h of (f.sites || []).filter(isProperty)) {
    const b = propertyBranch(h, under.get(h) || [], all);
    if (!b) continue;
    own.push(...b.rows);
    count += b.count;
  }
  const subs = [];
  for (const k of kidsOf(f.id)) {
    const b = subBranch(k, taken, all);
    if (!b) continue;
    subs.push(...b.rows);
    count += b.count;
  }
  if (state.q && !all && !own.length && !subs.length) return [];
  const rows = [orgRow(f, count, false)];
  if (!isOpen('c:' + f.id)) return rows;
  rows.push(...own);
  if (!own.length && !kidsOf(f.id).length)
    rows.push(K.el('p', {class: 'tnone'}, 'No property yet. Choose this portfolio in New Crawl.'));
  rows.push(...subs);
  return [K.el('div', {class: 'tgroup', role: 'group', 'aria-label': f.name}, rows)];
}

function looseBranch() {
  const loose = (App.sites || []).map((s) => bare(s.host)).filter((h) => !orgOf(h) && matches(h));
  if (!loose.length) return [];
  const rows = [looseRow(loose.length)];
  if (isOpen(NO_ORG)) rows.push(...loose.map((h) => propertyRow(h, {code: codeOf(h)})));
  return rows;
}

// ---- Drawing ------------------------------------------------------------------------

function searchField() {
  return K.el('input', {
    id: 't-q',
    type: 'search',
    placeholder: 'Search properties',
    'aria-label': 'Search properties',
    spellcheck: 'false',
    autocomplete: 'off',
    'aria-keyshortcuts': 'Meta+K',
    title: 'Search properties, ⌘K',
    value: state.q,
    on: {
      input: (ev) => {
        state.q = ev.target.value.trim().toLowerCase();
        drawBody();
      },
      keydown: onSearchKey
    }
  });
}

// The rows' buttons that open a portfolio or a property, in the order shown.
function rowNames() {
  const body = byId('tree') && byId('tree').querySelector('.tbody');
  return body ? [...body.querySelectorAll('.trow .tname')] : [];
}

// In the search field: Escape empties it, Down goes to the first row and
// Enter opens the first property found, else the first crawl running now.
function onSearchKey(ev) {
  if (ev.key === 'Escape' && ev.target.value) {
    ev.stopPropagation();
    ev.target.value = '';
    state.q = '';
    drawBody();
  } else if (ev.key === 'ArrowDown') {
    const first = rowNames()[0];
    if (!first) return;
    ev.preventDefault();
    first.focus();
  } else if (ev.key === 'Enter' && state.q) {
    const names = rowNames();
    const found = names.find((b) => b.closest('.tprop')) || names.find((b) => b.closest('.tlive'));
    if (!found) return;
    ev.preventDefault();
    found.click();
  }
}

// On a row: Up and Down move between the rows, Up from the first goes back
// to the search field.
function onRowKey(ev) {
  if (ev.key !== 'ArrowDown' && ev.key !== 'ArrowUp') return;
  const names = rowNames();
  const at = names.indexOf(ev.target);
  if (at < 0) return;
  ev.preventDefault();
  const next = ev.key === 'ArrowDown' ? names[Math.min(at + 1, names.length - 1)] :
                                        names[at - 1] || byId('t-q');
  if (next) next.focus();
}

function pinnedBlock() {
  const hosts = pinned().map(bare).filter(isProperty);
  if (state.q || !hosts.length) return [];
  return [head('Pinned', STAR), ...hosts.map((h) => propertyRow(h, {code: codeOf(h)}))];
}

// The crawls running now, shown or browsed away from, each on a row that
// leads back to its live screen, named with its port as its screen names
// it and found by it: typing "42005" finds the crawl of 127.0.0.1:42005,
// also while no crawl of any site has ended yet.
function liveBlock() {
  const lives = (App.lives || []).filter((r) => !r.ended && matches(liveName(r)));
  if (!lives.length) return [];
  const title = lives.length === 1 ? K.liveState(lives[0]) : 'In Progress';
  return [head(title), ...lives.map((r) => liveRow(r, lives.length > 1))];
}

function liveName(r) { return call('liveName', r) || K.siteAddress(r.url); }

function liveRow(live, several) {
  const host = K.siteKey(live.url);
  const name = liveName(live);
  const fetched = Number(live.fetched) || 0;
  const total = fetched + (Number(live.queued) || 0);
  const state = K.liveState(live);
  return K.el(
      'div', {
        class: rowClasses('trow tlive', orgOf(host) ? orgOf(host).id : '', App.live === live),
        'data-live': name
      },
      has('favicon') ? S().favicon(host) : '',
      K.el(
          'button', {
            type: 'button',
            class: 'tname',
            title: `Open the crawl of ${name}`,
            on: {
              click: () => {
                closeSwitcher();
                call('focusLive', live, true);
              }
            }
          },
          name),
      several && state !== 'In Progress' ? K.el('span', {class: 'tcode'}, state) : '',
      K.el('span', {class: 'tday'}, K.el('b', {}, K.n(fetched)), ' / ', K.n(total)));
}

function newPortfolioField() {
  if (!state.adding) return [];
  const input = K.el('input', {
    id: 't-newname',
    type: 'text',
    placeholder: 'Portfolio name',
    'aria-label': 'Portfolio name',
    maxlength: String(NAME_MAX),
    on: {
      keydown: (ev) => {
        if (ev.key === 'Enter') create(ev.target.value);
        if (ev.key === 'Escape') {
          ev.stopPropagation();
          state.adding = false;
          drawBody();
        }
      }
    }
  });
  return [K.el(
      'div', {class: 'tnew'}, input,
      K.el(
          'button',
          {type: 'button', class: 'btn go', id: 't-ok', on: {click: () => create(input.value)}},
          'Create'))];
}

async function create(name) {
  if (!String(name || '').trim()) return;
  state.adding = false;
  await addPortfolio(name);
}

function portfoliosHead() {
  return head(
      'Portfolios', null,
      K.el(
          'button', {
            type: 'button',
            class: 'klink tadd',
            id: 't-add',
            on: {
              click: () => {
                state.adding = !state.adding;
                drawBody();
                const field = byId('t-newname');
                if (field) field.focus();
              }
            }
          },
          'New Portfolio…'));
}

function bodyNodes() {
  // The first crawls of a new user run before any has ended: they are
  // listed, never "No crawls yet."
  const lives = liveBlock();
  if (!(App.sites || []).length && !folders().length) {
    if (lives.length) return lives;
    const running = (App.lives || []).some((r) => !r.ended);
    return [K.el(
        'p', {class: 'tnone'},
        running ? 'No crawl running now matches this search.' : 'No crawls yet.')];
  }
  const tops = folders().filter((f) => !f.parent || !folders().some((p) => p.id === f.parent));
  const out = [...pinnedBlock(), ...lives, portfoliosHead(), ...newPortfolioField()];
  for (const f of tops) out.push(...orgBranch(f));
  out.push(...looseBranch());
  if (!(App.sites || []).length && !lives.length)
    out.push(K.el('p', {class: 'tnone'}, 'No crawls yet.'));
  return out;
}

function drawBody() {
  const tree = byId('tree');
  if (!tree) return;
  let body = tree.querySelector('.tbody');
  if (!body) {
    body = K.el('div', {class: 'tbody', on: {keydown: onRowKey}});
    tree.appendChild(body);
  }
  // A redraw landing while someone names a new portfolio (the portfolios
  // or the property colours read late) keeps the field and its text; one
  // landing while the keyboard is on a row (the live crawl's count moves
  // on) keeps it on that row's button.
  const onRow = focusedRow(body);
  K.keepFocus(body, () => K.fill(body, bodyNodes()), true);
  if (onRow) focusRow(body, onRow);
  signature = signatureNow();
}

// The rows' buttons carry no ids: the one focused is known by its row's
// property, portfolio or live crawl, its kind, and which of the alike it
// is (a pinned property is listed twice).
const ROW_BUTTONS = ['tname', 'tmore', 'ttoggle', 'tdot'];

function rowWord(row) {
  return JSON.stringify([row.dataset.host, row.dataset.org, row.dataset.live]);
}

function alike(body, word, kind) {
  return [...body.querySelectorAll(`.trow .${kind}`)].filter(
      (b) => rowWord(b.closest('.trow')) === word);
}

function focusedRow(body) {
  const a = doc().activeElement;
  const row = a && body.contains(a) ? a.closest('.trow') : null;
  const kind = row && ROW_BUTTONS.find((k) => a.classList.contains(k));
  if (!kind) return null;
  const word = rowWord(row);
  return {word, kind, at: alike(body, word, kind).indexOf(a)};
}

function focusRow(body, was) {
  if (body.contains(doc().activeElement)) return;
  const same = alike(body, was.word, was.kind);
  const to = same[Math.max(0, Math.min(was.at, same.length - 1))];
  if (to) to.focus({preventScroll: true});
}

function draw() {
  const tree = byId('tree');
  if (!tree) return;
  let field = byId('t-q');
  if (!field) {
    K.fill(tree, searchField());
    field = byId('t-q');
  }
  if (field.value.trim().toLowerCase() !== state.q) field.value = state.q;
  drawBody();
  showPresenting();
}

// ---- Row menus -------------------------------------------------------------------

function closeMenu() {
  state.menu = null;
  const pop = byId('tpop');
  if (pop) pop.remove();
}

function menuButton(label, fn, opts) {
  const o = opts || {};
  return K.el(
      'button', {
        type: 'button',
        role: 'menuitem',
        class: [o.danger ? 'kdanger' : '', o.on ? 'on' : ''],
        'aria-current': o.on ? 'true' : null,
        on: {
          click: () => {
            closeMenu();
            fn();
          }
        }
      },
      label);
}

function siteMenu(host) {
  const f = orgOf(host);
  const on = pinned().map(bare).includes(bare(host));
  const targets = [{id: '', label: 'No Portfolio'}];
  const ordered = has('orgList') ? S().orgList() : folders();
  for (const o of ordered) targets.push({id: o.id, label: (o.parent ? '↳ ' : '') + o.name});
  return [
    K.el('div', {class: 'kmenu-h'}, K.siteAddress(host)),
    menuButton('Open Property', () => openProperty(host)),
    menuButton(
        `Re-Crawl ${K.siteAddress(host)}…`,
        () => {
          closeSwitcher();
          call('newCrawl', K.siteAddress(host));
        }),
    menuButton(on ? 'Unpin' : 'Pin', () => pin(host, !on)),
    K.el('div', {class: 'tlabel'}, 'Portfolio'),
    ...targets.map(
        (t) => menuButton(t.label, () => S().assign(host, t.id), {on: (f ? f.id : '') === t.id})),
    menuButton('New Portfolio…', () => askNewPortfolio(host)),
    K.el('hr'),
    menuButton('Delete Property…', () => deleteProperty(host), {danger: true}),
  ];
}

function deleteProperty(host) {
  if (has('deleteProperty')) {
    closeSwitcher();
    S().deleteProperty(host);
  } else {
    K.toast('Not available yet: deleting a property comes with the sites list.');
  }
}

function askNewPortfolio(host) {
  if (has('newOrgDialog')) S().newOrgDialog({host, after: draw});
}

function orgMenu(id) {
  const f = folders().find((o) => o.id === id);
  if (!f) return [];
  const wasShowing = App.section === 'org';
  const items = [
    K.el('div', {class: 'kmenu-h'}, orgPath(f)),
    menuButton('Open Portfolio', () => openOrg(id)),
    menuButton('Edit…', () => has('editOrg') && S().editOrg(id)),
  ];
  if (!f.parent)
    items.push(menuButton('New Sub-Portfolio…', () => has('subOrgDialog') && S().subOrgDialog(id)));
  items.push(K.el('hr'), menuButton('Delete Portfolio…', () => {
               if (!has('deleteOrgAsk')) return;
               S().deleteOrgAsk(id, () => {
                 if (wasShowing && window.ZeltoShell) window.ZeltoShell.go('org', {org: '*'});
                 draw();
               });
             }, {danger: true}));
  return items;
}

function colorMenu(id) {
  const f = folders().find((o) => o.id === id);
  if (!f) return [];
  const now = has('orgColor') ? S().orgColor(f) : f.color;
  const palette = Array.isArray(S().COLORS) ? S().COLORS : [];
  return [
    K.el('div', {class: 'kmenu-h'}, `Color of ${f.name}`),
    K.el(
        'div', {class: 'tswatches', role: 'group', 'aria-label': `Color of ${f.name}`},
        palette.map((c) => K.el('button', {
          type: 'button',
          class: ['tswatch', String(now).toUpperCase() === c.toUpperCase() ? 'on' : ''],
          style: `background:${c}`,
          'aria-label': c,
          'aria-pressed': String(String(now).toUpperCase() === c.toUpperCase()),
          on: {
            click: () => {
              closeMenu();
              S().setOrg(id, {color: c});
            }
          }
        }))),
    K.el(
        'p', {class: 'tnote'},
        'No red, orange or green: they mark states (Must Fix, Review, Done).'),
  ];
}

const MENUS = {
  site: siteMenu,
  org: orgMenu,
  color: colorMenu
};

function openMenu(ev, kind, id, anchor) {
  const t = ev.target;
  if (!anchor && t && t.closest && t.closest('input, textarea')) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (anchor && state.menu && state.menu.kind === kind && state.menu.id === id && byId('tpop')) {
    closeMenu();
    return;
  }
  closeMenu();
  const items = MENUS[kind](id);
  if (!items.length) return;
  const pop = K.el('div', {id: 'tpop', class: 'menu tpop', role: 'menu'}, items);
  const host = byId('swpop') || doc().body;
  host.appendChild(pop);
  placeMenu(pop, ev, anchor);
  state.menu = {kind, id, y: parseFloat(pop.style.top) || 0};
  const first = pop.querySelector('button');
  if (first) first.focus();
}

function zoom() {
  const z = parseFloat(window.getComputedStyle(doc().body).zoom);
  return z > 0 ? z : 1;
}

function placeMenu(pop, ev, anchor) {
  const z = zoom();
  const vh = window.innerHeight / z;
  const vw = window.K.viewWidth() / z;
  pop.style.maxHeight = `${Math.max(80, vh - 40)}px`;
  const box = pop.getBoundingClientRect();
  const h = box.height / z;
  const w = box.width / z;
  let top;
  let left;
  if (anchor) {
    const r = anchor.getBoundingClientRect();
    top = r.bottom / z + 4;
    left = r.right / z - w;
  } else {
    top = ev.clientY / z;
    left = ev.clientX / z;
  }
  top = Math.max(8, Math.min(top, vh - h - 12));
  left = Math.max(8, Math.min(left, vw - 8 - w));
  pop.style.top = `${top}px`;
  pop.style.left = `${left}px`;
}

// ---- Presenting -------------------------------------------------------------------

function present(on) {
  const next = on === undefined ? !presenting() : !!on;
  K.set(PRESENTING_KEY, next);
  draw();
  return next;
}

function showPresenting() {
  const on = presenting();
  const body = doc() && doc().body;
  if (body) body.classList.toggle('is-presenting', on);
  const sw = byId('t-present');
  if (sw) sw.setAttribute('aria-checked', String(on));
  const banner = byId('presenting');
  if (!banner) return;
  banner.hidden = !on;
  if (!on) return;
  const id = currentOrg();
  const f = id ? folders().find((o) => o.id === id) : null;
  const what = f ? f.name : K.siteAddress(currentHost()) || 'this property';
  banner.textContent = `Presenting: only ${what} is shown · ⇧⌘P to stop`;
}

// ---- Keys, clicks and the watch ----------------------------------------------------------

function onKey(ev) {
  const meta = ev.metaKey || ev.ctrlKey;
  const key = String(ev.key || '').toLowerCase();
  if (meta && !ev.shiftKey && key === 'k') {
    ev.preventDefault();
    const pop = byId('swpop');
    if (pop && pop.hidden) {
      draw();
      pop.hidden = false;
    }
    const field = byId('t-q');
    if (field) {
      field.focus();
      field.select();
    }
  } else if (meta && ev.shiftKey && key === 'p') {
    ev.preventDefault();
    present();
  } else if (key === 'escape' && byId('tpop')) {
    ev.preventDefault();
    ev.stopPropagation();
    closeMenu();
  }
}

function onDown(ev) {
  const pop = byId('tpop');
  if (pop && !pop.contains(ev.target) && !ev.target.closest('.tmore, .tdot')) closeMenu();
}

let signature = '';

function signatureNow() {
  const r = record();
  const lives = (App.lives || []).map((l) => [l.url, l.fetched, l.paused, App.live === l]);
  return JSON.stringify(
      [App.run || '', lives, (App.sites || []).length, r.folders || [], r.pinned || []]);
}

function watch() {
  const pop = byId('swpop');
  if (!pop || pop.hidden) return;
  const now = signatureNow();
  if (now === signature) return;
  const focused = doc().activeElement;
  const tree = byId('tree');
  if (focused && tree && tree.contains(focused) && focused.matches('input')) return;
  if (byId('tpop')) return;
  drawBody();
  showPresenting();
}

function wire() {
  window.addEventListener('keydown', onKey, true);
  doc().addEventListener('mousedown', onDown, true);
  const presentSwitch = byId('t-present');
  if (presentSwitch) presentSwitch.addEventListener('click', () => present());
  // A click in the tree may redraw the row it landed on; the switcher's
  // outside-click rule must not read that as a click outside.
  const pop = byId('swpop');
  if (pop) {
    pop.addEventListener('click', (ev) => {
      if (ev.composedPath().some((n) => n.id === 'tree' || n.id === 'tpop')) ev.stopPropagation();
    });
  }
  const orgs = byId('sw-orgs');
  if (orgs) orgs.addEventListener('click', () => openOrg('*'));
  showPresenting();
  setInterval(watch, WATCH_MS);
}

window.ZeltoTree = {
  draw,
  present,
  presenting
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
