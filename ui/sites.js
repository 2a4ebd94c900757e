// sites.js: what the page knows about a property outside one crawl: the
// bare host, the site's icon, and the property table that Home shows
// (latest crawl, status, URLs, flags, crawls, and the action to open it).
// Publishes `ZeltoSites`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Only raster data addresses become an image; anything else (SVG markup,
// a web address) is never loaded.
const RASTER_ICON =
    /^data:image\/(png|gif|jpeg|webp|x-icon|vnd\.microsoft\.icon);base64,[A-Za-z0-9+/=]+$/;

function doc() { return window.document || null; }
function bare(host) { return String(host || '').toLowerCase().replace(/^www\./, ''); }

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

function latest(site) { return (site.crawls || [])[0] || null; }

function openCrawl(run) {
  window.loadCrawl(run);
  if (window.ZeltoShell) window.ZeltoShell.go('overview');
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
          K.el('td', {}, K.crawlDate(meta)), K.el('td', {}, K.fromKitMarkup(K.crawlTag(meta))),
          K.el('td', {class: 'n'}, K.n(c.urls)), K.el('td', {class: 'n'}, flagsCell(meta)),
          K.el('td', {class: 'n'}, K.n((site.crawls || []).length)),
          K.el(
              'td', {},
              K.el(
                  'button', {
                    type: 'button',
                    class: ['btn', resumable ? 'go' : ''],
                    on: {
                      click:
                          () =>
                              (resumable ? window.resumeCrawl(c.run, {focus: true}) :
                                           openCrawl(c.run))
                    }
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
  const cols = ['Property', 'Latest Crawl', 'Status', 'URLs', 'Flags', 'Crawls', ''];
  return [
    headRow,
    K.el(
        'table', {class: 'ktbl props'},
        K.el('thead', {}, K.el('tr', {}, cols.map((c) => K.el('th', {}, c)))),
        K.el('tbody', {}, sites.map(propertyRow).filter(Boolean)))
  ];
}

window.ZeltoSites = {
  bare,
  favicon,
  homeTable,
  openCrawl,
  RASTER_ICON
};
})();
