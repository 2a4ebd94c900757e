// home-cards.js: Home's property cards: a property's card with its counts,
// latest crawl and schedules, the family of a property with its competitor
// block (flags per URL against the main, the bars), and the portfolio
// sections with their heads. Adds `familyNode`, `sectionsOf`,
// `sectionHead` and `sectionNode` to `ZeltoHome`, drawing with what
// home-view.js adds to it.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoHome;
if (!base || typeof base.draw !== 'function') return;
const {
  toggleKept,
  FOLDED_KEY,
  FOLDED_ORGS_KEY,
  NO_FOLDER,
  metaOf,
  listKey,
  flagsOf,
  urlsOf,
  flagsPerUrl,
  perUrlClass,
  barWidth,
  schedules,
  schedulesKnown,
  scheduleList,
  info,
  btn,
  mode,
  picked,
  draw
} = base;

// Held by home-select.js and home-order.js, reached when called.
const isPicked = K.later('ZeltoHome', 'isPicked');
const pickBox = K.later('ZeltoHome', 'pickBox');
const dragGrip = K.later('ZeltoHome', 'dragGrip');

function call(name, ...args) { return K.callGlobal(name, ...args); }
function sites() { return window.ZeltoSites; }
function bare(host) { return K.siteKey(host); }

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
  const next = K.nextCrawlSchedule(scheduleList(), (h) => bare(h) === bare(site.host));
  if (K.wontRun(next)) return [K.WONT_RUN, K.wontRunTip(next)];
  return next ? [K.dt(next.next), ''] :
                ['Not Scheduled', `No scheduled crawl for ${K.siteAddress(site.host)}`];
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

// The URLs cell of a property's latest crawl.
function urlsCell(m) {
  if (!m) return K.none('No Crawl Yet');
  if (m.urls === undefined || m.urls === null) return K.none('Not Known');
  return sites().urlsHtml(m);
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

// Share a Link… and Share as a Zelto File…, where the share panels are loaded.
function shareItems(host) {
  const items = [];
  if (window.ZeltoLinks) {
    items.push({
      l: 'Share a Link…',
      d: 'Read-only, for your people',
      fn: () => window.ZeltoLinks.open({hosts: [host]})
    });
  }
  if (window.ZeltoShare) {
    items.push({
      l: 'Share as a Zelto File…',
      d: 'Its crawls, settings and data, in one file',
      fn: () => window.ZeltoShare.open({hosts: [host]})
    });
  }
  return items;
}

// The menu also opens from the Portfolios section: what changed is drawn
// in the section that shows.
function redrawShown() {
  if (typeof window.drawAll === 'function')
    window.drawAll();
  else
    draw();
}

// Portfolio…, Remove From Portfolio (when in one) and Pin or Unpin.
function portfolioItems(host) {
  const S = sites();
  const items = [];
  if (typeof S.assignDialog === 'function')
    items.push({l: 'Portfolio…', fn: () => S.assignDialog(host, redrawShown)});
  const folder = typeof S.orgOf === 'function' ? S.orgOf(host) : null;
  if (folder && typeof S.assign === 'function') {
    const name = S.orgPath(folder);
    items.push({
      l: 'Remove From Portfolio',
      d: name,
      fn: async () => {
        await S.assign(host, '');
        K.toast(`${K.siteAddress(host)} is out of ${name}. Its crawls stay.`, 5000);
        redrawShown();
      }
    });
  }
  if (typeof S.pin === 'function') {
    const on = typeof S.pinned === 'function' && !!S.pinned(host);
    items.push({
      l: on ? 'Unpin' : 'Pin',
      fn: async () => {
        await S.pin(host, !on);
        redrawShown();
      }
    });
  }
  return items;
}

function propertyMenu(site, anchor, ev) {
  const host = bare(site.host);
  const m = metaOf(site);
  const scheduled = scheduledRun(host);
  K.menu(
      anchor, K.siteAddress(host),
      [
        {l: 'Open Property', fn: () => openProperty(site.host)},
        scheduled && scheduled.schedule ? {
          l: 'Stop the Scheduled Crawl…',
          fn: () => sites().stopScheduled(scheduled.schedule.id)
        } :
                                          null,
        m ? {l: 'Open Overview', fn: () => sites().openCrawl(m.run)} : null,
        scheduled ? null : {
          l: 'Re-Crawl…',
          fn: () => call('newCrawl', (m && m.start) || K.siteAddress(site.host))
        },
        ...shareItems(host),
        ...portfolioItems(host),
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
        title: `More for ${K.siteAddress(host)}`,
        'aria-label': `More for ${K.siteAddress(host)}`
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
        'aria-label': folded ? `Expand ${K.siteAddress(host)}` : `Collapse ${K.siteAddress(host)}`,
        title: folded ? 'Expand' : 'Collapse',
        on: {
          click: (ev) => {
            ev.stopPropagation();
            toggleKept(FOLDED_KEY, host);
          }
        }
      },
      K.chevron(folded ? 'right' : 'down'));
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

// The scheduled crawl of a site running now: {run, schedule} (schedule null
// when it is not known), or null when none runs.
function scheduledRun(host) {
  const S = sites();
  return typeof S.runningOf === 'function' ? S.runningOf(schedules.answer, host) : null;
}

function runningFields(run) {
  const kind = run.schedule ? K.scheduleKind(run.schedule.kind || 'crawl') : 'Full Site Crawl';
  return [
    field('Latest Crawl', 'colLatest', 'Now'),
    field('Status', 'colStatus', K.tag('In Progress (Scheduled)', 'live')),
    field('Type', 'colType', kind),
    field(
        'URLs', 'colUrls', 'When It Ends',
        'The crawl runs in the background: its URLs show here when it ends'),
    field('Flags', 'colFlags', 'After the Crawl Ends', 'The checks run when the crawl ends'),
  ];
}

// The newer import or partial crawl the card's figures leave out, in words.
function newerLine(site, running) {
  const S = sites();
  const say = !running && typeof S.newerSay === 'function' ? S.newerSay(site) : null;
  return say ? K.el('p', {class: 'hmnewer'}, say) : null;
}

function propertyCard(site, comps, folded) {
  const host = bare(site.host);
  const m = metaOf(site);
  const [next, nextTip] = nextCell(site);
  const S = sites();
  const run = scheduledRun(host);
  const fields = run ? runningFields(run) : [
    field('Latest Crawl', 'colLatest', m ? K.crawlDate(m) : K.none('No Crawl Yet')),
    field('Status', 'colStatus', S.statusHtml(site, schedules.answer)),
    field('Type', 'colType', m ? K.crawlType(m) : K.none('No Crawl Yet')),
    field('URLs', 'colUrls', urlsCell(m)),
    field('Flags', 'colFlags', S.flagsHtml(site)),
  ];
  fields.splice(3, 0, field('Next Crawl', 'colNext', next, nextTip));
  fields.push(field('Crawls', 'colCrawls', S.crawlsHtml(site)));
  const action = run && run.schedule ?
      btn('Stop', {on: {click: () => S.stopScheduled(run.schedule.id)}}) :
      S.actions(site, schedules.answer);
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
                'aria-label': `Open the property ${K.siteAddress(host)}`,
                on: {click: () => openProperty(site.host)}
              },
              K.siteAddress(host)),
          typeof S.codeChip === 'function' ? S.codeChip(site.host, draw) : null,
          S.pinMark(site.host), portfolioCell(site),
          K.el('span', {class: 'hmsum'}, summary(site, comps)), K.grow ? K.grow() : null, action,
          moreButton(site)),
      K.el('div', {class: 'hmfields'}, fields), newerLine(site, run));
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
          'div', {class: 'hmcard-grip'}, pickBox([host], '', `Select ${K.siteAddress(host)}`),
          dragGrip(host), foldButton(host, folded)),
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
    tip = `${K.siteAddress(host)}: ${pu.toFixed(1)} flags per URL, ${K.siteAddress(of)}: ${
              mainPu.toFixed(1)}` +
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
      K.el('span', {role: 'cell'}, pickBox([site.host], of, `Select ${K.siteAddress(site.host)}`)),
      K.el(
          'span', {role: 'cell', class: 'hmcomp-h'}, sites().favicon(site.host),
          K.el(
              'button',
              {type: 'button', class: 'klink', on: {click: () => openProperty(site.host)}}, host),
          K.el('small', {}, m ? `${K.crawlDate(m)} · ${K.crawlType(m)}` : 'No Crawl Yet')),
      K.el('span', {role: 'cell'}, m ? K.crawlTag(m) : ''),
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
      K.el(
          'span', {role: 'cell', class: 'hmcomp-a'}, sites().actions(site, schedules.answer),
          moreButton(site)));
}

function compBlock(fam, searching) {
  const S = sites();
  const mainKey = bare(fam.main.host);
  const mainHost = K.siteAddress(mainKey);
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
                          fam.comps.map((c) => c.host), mainKey,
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
        on: {click: () => toggleKept(FOLDED_ORGS_KEY, sec.id)}
      },
      K.chevron(folded ? 'right' : 'down'));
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
              'button', {type: 'button', class: 'klink', on: {click: () => openOrg(sec.folder.id)}},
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

Object.assign(base, {familyNode, sectionsOf, sectionHead, sectionNode, moreButton});
})();
