// sites.js: what the page knows about a property outside one crawl: the
// bare host, the site's icon, the projects record as Home and the property
// view read it (portfolios, pins, order, competitors), the not-finished
// test, deleting a crawl or a property, and the property table that Home
// shows (latest crawl, status, URLs, flags, crawls, and the action to open
// it). Publishes `ZeltoSites`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Only raster data addresses become an image; anything else (SVG markup,
// a web address) is never loaded.
const RASTER_ICON =
    /^data:image\/(png|gif|jpeg|webp|x-icon|vnd\.microsoft\.icon);base64,[A-Za-z0-9+/=]+$/;

function doc() { return window.document || null; }
// A site as the page matches it, the engine's one site identity: the
// schedule's "127.0.0.1:8080" and the run folder's "127.0.0.1_8080" are one.
function bare(host) { return K.siteKey(host); }

const icons = new Map();  // host -> address, '' for none, or a pending promise

function placeholder(host) {
  return K.el('span', {class: 'fav none', 'data-fh': host}, (bare(host)[0] || '?').toUpperCase());
}

function image(host, src) { return K.el('img', {class: 'fav', src, alt: '', 'data-fh': host}); }

function askIcon(host) {
  const pending = window.engine.icon(host)
                      .then((a) => (a && RASTER_ICON.test(String(a.icon || '')) ? a.icon : ''))
                      .catch(() => '')
                      .then((src) => {
                        icons.set(host, src);
                        if (src && doc()) {
                          doc()
                              .querySelectorAll(`.fav.none[data-fh="${CSS.escape(host)}"]`)
                              .forEach((el) => el.replaceWith(image(host, src)));
                        }
                      });
  icons.set(host, pending);
}

// The site's icon as a node: the image once known, else a letter.
function favicon(host) {
  if (!host) return '';
  if (!icons.has(host)) askIcon(host);
  const src = icons.get(host);
  return typeof src === 'string' && src ? image(host, src) : placeholder(host);
}

function latest(site) { return window.K.latestCrawl(site); }

// ---- The projects record ----------------------------------------------------

const NOT_FINISHED_STATES = ['blocked', 'interrupted', 'empty', 'stopped'];
const EMPTY_PROJECTS = {
  folders: [],
  recent: [],
  pinned: [],
  order: [],
  competitors: {},
  competitors2: {}
};

let projectsRecord = null;  // null until read; a failed read keeps the empty record

// The projects module, when loaded, keeps the record and its operations on
// this same global; these readers then go through it.
function keeper() {
  const S = window.ZeltoSites;
  return S && typeof S.projects === 'function' && S.projects !== projects ? S : null;
}

function projects() {
  const k = keeper();
  return (k ? k.projects() : projectsRecord) || EMPTY_PROJECTS;
}

// Reads the record once per page (again with `again`); never rejects.
async function loadProjects(again) {
  if (keeper()) return projects();
  if (projectsRecord && !again) return projectsRecord;
  try {
    const answer = await window.engine.projects('get');
    projectsRecord =
        Object.assign({}, EMPTY_PROJECTS, answer && typeof answer === 'object' ? answer : {});
  } catch (e) {
    projectsRecord = Object.assign({}, EMPTY_PROJECTS);
  }
  return projectsRecord;
}

// Writes the whole record; the answer (the record as kept) replaces it.
async function saveProjects(record) {
  const kept = await window.engine.projects('put', record);
  projectsRecord =
      Object.assign({}, EMPTY_PROJECTS, record, kept && typeof kept === 'object' ? kept : {});
  return projectsRecord;
}

function folderList() { return Array.isArray(projects().folders) ? projects().folders : []; }
function folderById(id) { return folderList().find((f) => f.id === id) || null; }
function hostList(list) { return (Array.isArray(list) ? list : []).map(bare); }

// The portfolio a property is listed in, or null.
function orgOf(host) {
  const key = bare(host);
  return folderList().find((f) => hostList(f.sites).includes(key)) || null;
}
function parentOrg(folder) { return folder && folder.parent ? folderById(folder.parent) : null; }
function topOrg(folder) { return parentOrg(folder) || folder || null; }
function orgPath(folder) {
  if (!folder) return '';
  const parent = parentOrg(folder);
  return parent ? `${parent.name} › ${folder.name}` : String(folder.name || '');
}
// Every top-level portfolio followed by its sub-portfolios.
function orgList() {
  const all = folderList();
  const tops = all.filter((f) => !f.parent || !folderById(f.parent));
  return tops.flatMap((t) => [t, ...all.filter((f) => f.parent === t.id)]);
}
function inOrg(host, id) {
  const folder = orgOf(host);
  return !!folder && (folder.id === id || folder.parent === id);
}
function competitorsOf(host) { return hostList((projects().competitors || {})[bare(host)]); }
function pinned(host) { return hostList(projects().pinned).includes(bare(host)); }
// The property that lists a host among its competitors, or ''.
function rivalOf(host) {
  const key = bare(host);
  const map = projects().competitors || {};
  return Object.keys(map).find(
             (owner) => bare(owner) !== key && hostList(map[owner]).includes(key)) ||
      '';
}
// The top owner of a host among the given hosts, or '' when no listed
// property owns it. Owners that list each other in a ring share one top
// owner: the first of the ring by name.
function ownerOf(host, hosts) {
  const among = hosts instanceof Set ? hosts : new Set([...(hosts || [])].map(bare));
  const chain = [bare(host)];
  let at = bare(rivalOf(host));
  while (at && among.has(at) && !chain.includes(at)) {
    chain.push(at);
    at = bare(rivalOf(at));
  }
  const top =
      chain.includes(at) ? chain.slice(chain.indexOf(at)).sort()[0] : chain[chain.length - 1];
  return top === bare(host) ? '' : top;
}

// A property whose latest crawl ended before it was finished, and is not live.
function notFinished(site) {
  const c = latest(site);
  if (!c || K.liveCrawl(Object.assign({host: site.host}, c))) return false;
  return NOT_FINISHED_STATES.includes(c.state);
}

// ---- Deleting ------------------------------------------------------------------

// Moves one crawl to the Trash through the engine; throws the engine's text.
async function deleteRun(run) {
  const answer = await window.engine.store('crawldelete', 'delete', run);
  if (!answer || !answer.ok)
    throw new Error((answer && answer.error) || `The crawl ${run} was not moved to the Trash.`);
  return answer;
}

function crawlCount(hosts) {
  return (App.sites || [])
      .filter((s) => hosts.includes(bare(s.host)))
      .reduce((n, s) => n + (s.crawls || []).length, 0);
}

// Keeps the user's order of properties in the projects record.
function saveOrder(order) {
  const k = keeper();
  if (k && typeof k.setOrder === 'function') return k.setOrder(order);
  return saveProjects(Object.assign({}, projects(), {order}));
}

// The hosts leave every list of the projects record, which is saved.
async function forgetInProjects(hosts) {
  const k = keeper();
  if (k && typeof k.forgetHost === 'function' && typeof k.save === 'function') {
    for (const h of hosts) await k.forgetHost(h, true);
    await k.save();
    return;
  }
  const gone = new Set(hosts);
  const r = JSON.parse(JSON.stringify(projects()));
  const keep = (list) => hostList(list).filter((h) => !gone.has(h));
  for (const f of r.folders || [])
    if (f.sites) f.sites = keep(f.sites);
  for (const key of ['recent', 'pinned', 'order']) r[key] = keep(r[key]);
  for (const key of ['competitors', 'competitors2'])
    for (const h of Object.keys(r[key] || {}))
      if (gone.has(bare(h))) delete r[key][h];
  try {
    await saveProjects(r);
  } catch (e) {
    projectsRecord = r;
  }
}

async function deleteOne(host) {
  const answer = await window.engine.store('crawldelete', 'property', host);
  if (!answer || !answer.ok)
    throw new Error((answer && answer.error) || `${host} was not deleted.`);
}

function afterDeleting(hosts, after) {
  const openHost = window.crawlMeta && App.run && window.crawlMeta(App.run) ?
      bare(window.crawlMeta(App.run).host) :
      '';
  if (typeof after === 'function') {
    after();
  } else if (hosts.includes(openHost) || App.section === 'property') {
    App.run = null;
    App.data = null;
    if (window.ZeltoShell) window.ZeltoShell.go('home');
  } else if (typeof window.drawAll === 'function') {
    window.drawAll();
  }
}

// Deletes properties after the dialog; resolves true when every one went.
// `of`: the property whose competitors these are.
function deleteProperties(list, opts, after) {
  const o = opts || {};
  const hosts = [...new Set((list || []).map(bare))].filter(
      (h) => (App.sites || []).some((s) => bare(s.host) === h));
  if (!hosts.length) return Promise.resolve(false);
  const live = (App.lives || [])
                   .find(
                       (r) => !r.ended &&
                           hosts.includes(bare(window.siteKey ? window.siteKey(r.url) : r.url)));
  if (live) {
    K.toast(`A crawl of ${K.siteAddress(live.url)} is running: stop it first`, 5000);
    return Promise.resolve(false);
  }
  const one = hosts.length === 1;
  const crawls = crawlCount(hosts);
  const folder = one ? orgOf(hosts[0]) : null;
  const noun = o.of ? 'Competitors' : 'Properties';
  const title = one ? `Delete ${K.siteAddress(hosts[0])}?` :
                      (o.of ? `Delete ${hosts.length} competitors of ${K.siteAddress(o.of)}?` :
                              `Delete ${hosts.length} properties?`);
  const lines = one ?
      [
        crawls === 1 ?
            'Its crawl goes to the Trash, where Put Back restores it.' :
            `Its ${K.n(crawls)} crawls go to the Trash, where Put Back restores each one.`,
        folder ? `Its schedules are removed, and it leaves ${folder.name}.` :
                 'Its schedules are removed.'
      ] :
      [
        crawls === 1 ?
            'Their crawl goes to the Trash, where Put Back restores it.' :
            `Their ${K.n(crawls)} crawls go to the Trash, where Put Back restores each one.`,
        'Their schedules are removed, and they leave their portfolios.'
      ];
  const label = one ? 'Delete Property' : `Delete ${hosts.length} ${noun}`;
  return new Promise((resolve) => {
    let done = false;
    const dlg = K.dialog({
      title,
      actions: K.btn('Cancel', {'data-kclose': true}),
      onclose: () => resolve(done),
    });
    const error = K.el('p', {class: 'kerrline', role: 'alert', hidden: true});
    const go = K.el('button', {type: 'button', class: 'btn kdanger', 'data-delprops': ''}, label);
    K.fill(
        dlg.el.querySelector('.kdlg-b'),
        one ? null :
              K.el('ul', {class: 'kdellist'}, hosts.map((h) => K.el('li', {}, favicon(h), ' ', h))),
        lines.map((l) => K.el('p', {}, l)), error);
    dlg.el.querySelector('.kdlg-f').appendChild(go);
    go.addEventListener('click', async () => {
      go.disabled = true;
      error.hidden = true;
      let gone = 0;
      let failure = null;
      for (const h of hosts) {
        go.textContent = one ? 'Deleting…' : `Deleting ${gone + 1} of ${hosts.length}…`;
        try {
          await deleteOne(h);
          gone++;
        } catch (e) {
          failure = K.lastLine(e && e.message ? e.message : e);
          break;
        }
      }
      if (gone) {
        await forgetInProjects(hosts.slice(0, gone));
        await window.loadSites();
      }
      if (failure) {
        error.textContent = (gone && !one ? `Deleted ${gone} of ${hosts.length}. ` : '') + failure;
        error.hidden = false;
        go.disabled = false;
        go.textContent = label;
        return;
      }
      done = true;
      dlg.close();
      K.toast(
          one ? `${K.siteAddress(hosts[0])} is deleted. Its crawls are in the Trash.` :
              o.of ? `${K.n(gone)} competitors are deleted. Their crawls are in the Trash.` :
                     `${K.n(gone)} properties are deleted. Their crawls are in the Trash.`,
          5000);
      afterDeleting(hosts, after);
    });
  });
}

// Resumes a crawl, or, while a job holds the window, queues the resume for
// its site; without the queue it says to wait.
function resume(run) {
  const busy = typeof window.busyBlocks === 'function' ? window.busyBlocks() : App.busy;
  if (!busy) return window.resumeCrawl(run, {focus: true});
  const Q = window.ZeltoQueue;
  const meta = (typeof window.crawlMeta === 'function' && window.crawlMeta(run)) || {};
  const host = bare(meta.host || (meta.start && window.siteKey ? window.siteKey(meta.start) : ''));
  if (Q && typeof Q.addResume === 'function' && host) {
    Q.addResume(run, host);
    return false;
  }
  K.toast('A crawl is running: resume this one when it ends', 5000);
  return false;
}

function deleteProperty(host, after) { return deleteProperties([host], {}, after); }

function openCrawl(run) {
  window.loadCrawl(run);
  if (window.ZeltoShell) window.ZeltoShell.go('overview');
}

// Opens a property in the property view: the open crawl when it is of
// this site, else its latest crawl (the newest that ended, `K.latestCrawl`).
async function openProperty(host) {
  const site = (App.sites || []).find((s) => bare(s.host) === bare(host));
  const crawls = site ? site.crawls || [] : [];
  if (!crawls.length) return;
  const pick = crawls.find((c) => c.run === App.run) || window.K.latestCrawl(site);
  const S = window.ZeltoSites;
  if (S && typeof S.opened === 'function') S.opened(site.host);
  // A crawl running live shows over every screen: the property shows in
  // its place.
  window.K.callGlobal('browseAway');
  // The open crawl is read again when it changed since it was read (it
  // went on behind another screen).
  if (!window.crawlCurrent(pick.run)) await window.loadCrawl(pick.run);
  if (!window.ZeltoShell) return;
  window.ZeltoShell.go('property');
  // The property's heading has the keyboard, not the menu or the switcher
  // it was chosen from.
  if (K.focusPage) K.focusPage();
}

function flagsCell(c) {
  const why = K.notRun(c);
  return why ? K.el('span', {class: 'kdash', title: why}, '–') : K.n(c.findings);
}

function propertyRow(site) {
  const c = latest(site);
  if (!c) return null;
  const meta = Object.assign({host: site.host}, c);
  const resumable = K.resumable(meta);
  return K
      .el('tr', {'data-host': site.host},
          K.el(
              'td', {}, favicon(site.host), ' ',
              K.el(
                  'button', {type: 'button', class: 'klink', on: {click: () => openCrawl(c.run)}},
                  site.host)),
          K.el('td', {}, K.crawlDate(meta)), K.el('td', {}, K.crawlTag(meta)),
          K.el('td', {class: 'n'}, window.ZeltoSites.urlsHtml(meta)),
          K.el('td', {class: 'n'}, window.ZeltoSites.flagsHtml(site)),
          K.el('td', {class: 'n'}, window.ZeltoSites.crawlsHtml(site)),
          K.el(
              'td', {},
              K.el(
                  'button', {
                    type: 'button',
                    class: ['btn', resumable ? 'go' : ''],
                    on: {click: () => (resumable ? resume(c.run) : openCrawl(c.run))}
                  },
                  resumable ? K.resumeLabel(meta) : 'Open')));
}

// Home's table of properties, until the Home screen is built.
function homeTable() {
  const sites = App.sites || [];
  const headRow = K.el(
      'div', {class: 'khead'},
      K.el(
          'div', {class: 'khead-t'}, K.el('h1', {}, 'Home'),
          K.el('p', {}, sites.length ? K.count(sites.length, 'property', 'properties') : '')),
      K.el(
          'div', {class: 'khead-a'},
          K.el(
              'button', {type: 'button', class: 'btn go', on: {click: () => window.newCrawl()}},
              'New Crawl…')));
  if (!App.loaded)
    return [headRow, K.el('p', {class: 'empty'}, 'Reading the crawls on this computer…')];
  if (App.sitesError) {
    const notYet = window.engine.notYet(App.sitesError);
    return [
      headRow,
      notYet ?
          K.notYetState(notYet) :
          K.el(
              'div', {class: 'kstate kerr', role: 'alert'},
              K.el('h3', {}, 'The Crawls Could Not Be Read'), K.el('p', {}, String(App.sitesError)))
    ];
  }
  if (!sites.length) {
    return [
      headRow,
      K.el(
          'div', {class: 'kstate'}, K.el('h3', {}, 'No Crawls Yet'),
          K.el(
              'p', {},
              'Crawl a site, or import a crawl from Screaming Frog, Sitebulb or SiteOne. ' +
                  'The crawl and everything in it stay on this computer.'))
    ];
  }
  return [headRow, homeList(sites)];
}

function portfolioCell(site) {
  const folder = orgOf(site.host);
  return K.el('td', {}, folder ? orgPath(folder) : K.el('span', {class: 'knone'}, 'No Portfolio'));
}

// Home's list of properties over the given sites; with `portfolio`, a Portfolio
// column after the property; with `groups` ({head(columns), sites} each), the
// sites in groups, each under its head row.
function homeList(sites, opts) {
  const o = opts || {};
  const cols = ['Property', 'Latest Crawl', 'Status', 'URLs', 'Flags', 'Crawls', ''];
  if (o.portfolio) cols.splice(1, 0, 'Portfolio');
  const under = o.under || {};
  const rowOf = (site) => {
    const row = propertyRow(site);
    if (row && o.portfolio) row.insertBefore(portfolioCell(site), row.children[1]);
    const owner = under[bare(site.host)];
    if (row && owner) {
      row.classList.add('ksub');
      row.firstChild.appendChild(K.el('small', {class: 'knone'}, ` competitor of ${owner}`));
    }
    return row;
  };
  const rows = o.groups ? o.groups.flatMap((g) => [g.head(cols.length), ...g.sites.map(rowOf)]) :
                          sites.map(rowOf);
  return K.el(
      'table', {class: 'ktbl props', 'data-table': o.id || 'home'},
      K.el('thead', {}, K.el('tr', {}, cols.map((c) => K.el('th', {}, c)))),
      K.el('tbody', {}, rows.filter(Boolean)));
}

window.ZeltoSites = {
  bare,
  favicon,
  homeTable,
  homeList,
  openCrawl,
  openProperty,
  latest,
  flagsCell,
  notFinished,
  projects,
  loadProjects,
  saveProjects,
  saveOrder,
  orgOf,
  orgPath,
  orgList,
  topOrg,
  inOrg,
  competitorsOf,
  rivalOf,
  ownerOf,
  pinned,
  deleteRun,
  deleteProperty,
  deleteProperties,
  resume,
  RASTER_ICON
};
})();
