// property-head.js: the head of the property view (its name, code,
// colour and actions), the banners of the open crawl's state and the strip
// of counts. Adds `head`, `stripOf`, `stripItems`, `issues`,
// `crawlRest` and `notYetToast` to `ZeltoProperty`, drawing with the
// crawls, buttons and redraw `ZeltoProperty` publishes.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoProperty;
if (!base) return;
const {btn, running, draw} = base;
// Held by property-cards.js, reached when called.
const card = K.later('ZeltoProperty', 'card');

function doc() { return window.document || null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function sites() { return window.ZeltoSites; }
function info(key) { return K.info(key); }

// ---- Head -----------------------------------------------------------------------------

function headActions(host, m, latest, live) {
  const S = sites();
  const name = K.siteAddress(host);
  const acts = [];
  const set = K.el(
      'button', {
        type: 'button',
        class: 'btn',
        id: 'pp-set',
        title: `Color, portfolio, code, crawl settings and schedules of ${name}`,
      },
      K.el('span', {
        class: 'ppdot',
        'aria-hidden': 'true',
        style: typeof S.propColor === 'function' ? `background:${S.propColor(host)}` : null
      }),
      'Property Settings');
  set.addEventListener('click', () => settingsMenu(host, set));
  acts.push(set, info('btnPropSettings'));
  const blocked = m && m.state === 'blocked';
  const audit = btn('Run a Full Audit…', {
    id: 'pp-audit',
    disabled: blocked,
    title: blocked ?
        'The crawl was blocked: re-crawl with Chrome or another user agent first' :
        'Everything: the crawl, the connected data, Core Web Vitals, the competitors, the Action Plan, the analysis and the PDF',
    on: {click: () => askAudit(host)},
  });
  acts.push(audit, info('btnAudit'));
  acts.push(crawlButton(host, latest, live));
  const more = K.el(
      'button', {
        type: 'button',
        class: 'kmore',
        'aria-haspopup': 'menu',
        'aria-label': `More for ${name}`,
        title: `More for ${name}`,
      },
      K.el('span', {translate: 'no', 'aria-hidden': 'true'}, '⋯'));
  more.addEventListener('click', () => K.menu(more, name, [
    {
      l: 'Share a Link…',
      fn: () =>
          window.ZeltoLinks ? window.ZeltoLinks.open({hosts: [host]}) : notYetToast('Share links')
    },
    {
      l: 'Share This Property as a Zelto File…',
      fn: () =>
          (window.ZeltoShare ? window.ZeltoShare.open({hosts: [host]}) :
                               notYetToast('Sharing a property')),
    },
    {l: 'Delete Property…', danger: true, fn: () => S.deleteProperty(host)},
  ]));
  acts.push(more);
  return acts;
}

// The crawl wizard for a site with preset choices, else New Crawl.
function openWizard(address, preset) {
  const W = window.ZeltoWizard;
  if (W && typeof W.open === 'function' && !App.busy)
    W.open(Object.assign({host: address}, preset || {}));
  else
    call('newCrawl', address);
}

// Fetching the rest of a sample, where the crawl controls offer it.
function crawlRest(c) {
  if (typeof window.crawlRest === 'function')
    window.crawlRest(c.run);
  else
    notYetToast('Crawling the rest of a sample');
}

function notYetToast(what) {
  K.toast(`Not available yet: ${what} comes with a later version of Zelto.`, 5000);
}

function askAudit(host) {
  const A = window.ZeltoAudit;
  if (A && typeof A.ask === 'function')
    A.ask(host);
  else
    notYetToast('The full audit');
}

function settingsMenu(host, anchor) {
  const S = sites();
  const folder = S.orgOf(host);
  K.menu(anchor, 'Property Settings', [
    {
      l: 'Color…',
      d: 'In the list, on its dashboard and in its charts',
      fn: () =>
          (typeof S.colorDialog === 'function' ? S.colorDialog(host, draw) :
                                                 notYetToast('Property colors')),
    },
    {
      l: folder ? `Portfolio: ${folder.name}…` : 'Portfolio: None…',
      d: 'The portfolio it is listed in',
      fn: () =>
          (typeof S.assignDialog === 'function' ? S.assignDialog(host, draw) :
                                                  notYetToast('The portfolio dialog')),
    },
    {
      l: 'Property Code…',
      d: 'Its tickets start with it',
      fn: () =>
          (typeof S.codeDialog === 'function' ? S.codeDialog(host, draw) :
                                                notYetToast('Property codes')),
    },
    'sep',
    {
      l: 'Crawl Settings…',
      d: 'Its own speed, limits, URL rules and rendering; the rest follows the defaults',
      fn: () => {
        const St = window.ZeltoSettings;
        if (St && typeof St.open === 'function')
          St.open('Crawl', host);
        else
          notYetToast('Crawl settings');
      },
    },
    {
      l: 'Schedules…',
      d: 'Crawls, snapshots and archives that run on their own',
      fn: () => {
        const card = doc().querySelector('[data-card="pc-sch"]');
        if (card) card.scrollIntoView({behavior: 'smooth', block: 'start'});
      },
    },
  ]);
}

function crawlButton(host, latest, live) {
  const name = K.siteAddress(host);
  const recrawl = () => call('newCrawl', latest && latest.start ? latest.start : host);
  if (!live && latest && !latest.saving && (K.resumable(latest) || K.sampleRest(latest))) {
    const resumable = K.resumable(latest);
    const main =
        btn(resumable ? K.resumeLabel(latest) : 'Crawl the Rest', {
          id: 'pp-crawl',
          title: resumable ?
              (K.pastLimit(latest) ?
                   `The crawl of ${K.crawlDate(latest)} stopped at its URL limit with ${
                       K.n(latest.left)} URLs left: raise the limit and it goes on` :
                   `Goes on with the crawl of ${K.crawlDate(latest)} where it stopped`) :
                   K.sampleRestSay(latest),
          on: {
            click: () =>
                (resumable ? call('resumeCrawl', latest.run, {focus: true}) : crawlRest(latest))
          },
        },
            'go');
    const arrow = K.el(
        'button', {
          type: 'button',
          class: 'btn go',
          id: 'pp-crawlmore',
          'aria-haspopup': 'menu',
          'aria-label': 'Other Ways to Crawl',
          title: 'Other Ways to Crawl',
        },
        K.chevron('down'));
    arrow.addEventListener('click', () => K.menu(arrow, 'Other Ways to Crawl', [
      resumable ? {
        l: K.resumeLabel(latest),
        d: K.pastLimit(latest) ? 'Raises the URL limit and goes on where it stopped' :
                                 'Goes on where it stopped, with the same settings',
        fn: () => call('resumeCrawl', latest.run, {focus: true}),
      } :
                  {
                    l: 'Crawl the Rest',
                    d: 'Fetches what this sample left out, in the same crawl',
                    fn: () => crawlRest(latest),
                  },
      resumable ? {
        l: 'Resume With Changes…',
        d: 'Other speed, limits or URL rules for the rest of this crawl',
        fn: () => {
          const R = window.ZeltoResumeOpts;
          if (R && typeof R.open === 'function')
            R.open(latest.run);
          else
            notYetToast('Resume options');
        },
      } :
                  null,
      {
        l: 'Re-Crawl…',
        d: 'A new crawl from the start; this one stays in Historical Data',
        fn: recrawl
      },
    ]));
    return K.el('span', {class: 'ksplit'}, main, arrow, info(resumable ? 'btnResume' : 'btnRest'));
  }
  return K.el(
      'span', {}, btn('Re-Crawl…', {
        id: 'pp-recrawl',
        title: latest ? `A new crawl of ${name} with its crawl settings; the crawl of ${
                            K.crawlDate(latest)} stays in Historical Data` :
                        `A new crawl of ${name}`,
        on: {click: recrawl},
      }),
      info('btnRecrawl'));
}

// The property code as a large chip, when the property has one.
function codeChip(host) {
  const S = sites();
  return typeof S.codeChip === 'function' ? S.codeChip(host, draw, {large: true, id: 'pp-code'}) :
                                            '';
}

function head(host, m, latest, live) {
  const tag = live ? K.tag(K.liveState(live), 'live') : latest ? K.crawlTag(latest) : '';
  return K.el(
      'div', {class: 'khead pphead'},
      K.el(
          'div', {class: 'khead-t'},
          K.el(
              'h1', {}, sites().favicon(host), ' ', K.siteAddress(host), ' ', codeChip(host), ' ',
              tag),
          K.el(
              'p', {},
              'Everything Zelto keeps for this site: its crawls, connected data, competitors, analysis and plan. Overview covers one crawl.')),
      K.el('div', {class: 'khead-a'}, headActions(host, m, latest, live)));
}

// ---- Banners and strip ------------------------------------------------------------------

function stateBanner(m, latest) {
  const out = [];
  const status = typeof window.crawlStatus === 'function' ? window.crawlStatus(App.data, m) : null;
  if (status && status.code !== 'access') {
    const acts = [];
    if (K.resumable(m) && latest && m.run !== latest.run)
      acts.push(btn(
          K.resumeLabel(m), {on: {click: () => call('resumeCrawl', m.run, {focus: true})}}, 'go'));
    else if (status.code === 'blocked')
      acts.push(btn('Re-Crawl With Chrome…', {
        id: 'pp-chrome',
        on: {click: () => openWizard(m.start || m.host, {chrome: true, speed: 1})},
      }));
    else if (status.code === 'norun' && typeof window.crawlActions === 'function')
      acts.push(window.crawlActions(status, true));
    out.push(K.el(
        'div', {class: ['kbanner', status.tone], role: 'status'},
        K.el(
            'div', {class: 'kbanner-t'}, K.el('b', {}, status.title || ''), ' ',
            K.el('span', {}, status.line || '')),
        acts.length ? K.el('div', {class: 'kbanner-a'}, acts) : null));
  }
  if (latest && m.run !== latest.run) {
    out.push(K.el(
        'div', {class: 'kbanner', role: 'status'},
        K.el(
            'div', {class: 'kbanner-t'}, K.el('b', {}, `This is the crawl of ${K.crawlDate(m)}.`),
            ' ', K.el('span', {}, `The latest crawl is ${K.crawlDate(latest)}.`)),
        K.el('div', {class: 'kbanner-a'}, btn('Open Latest Crawl', {
               on: {
                 click: async () => {
                   await window.loadCrawl(latest.run);
                   draw();
                 }
               }
             }))));
  }
  return out;
}

// The kit's strip as a node. A cell that opens a view is a button, which
// cannot hold the tip's own button: such cells go without the mark.
function stripOf(items) {
  return K.strip(items.map((it) => (it.go ? Object.assign({}, it, {info: null}) : it)));
}

function issues() { return Array.isArray(App.issues) ? App.issues : []; }

function stripItems(m, latest, live) {
  if (live) {
    const why = K.notRun(m || {state: 'running'}) || 'The checks run when the crawl ends';
    return [
      {v: live.fetched || 0, l: 'URLs Fetched (Crawling Now)', info: 'prUrls'},
      {v: 'After the Crawl', l: 'Must Fix Checks', info: 'prMustFix', title: why},
      {v: 'After the Crawl', l: 'Review Checks', info: 'prReview', title: why},
    ];
  }
  const urls = m.urls !== undefined && m.urls !== null ?
      Number(m.urls) :
      ((App.data && App.data.pages) || []).length;
  const isLatest = latest && latest.run === m.run;
  const items = [{
    v: urls,
    l: isLatest ? (urls === 1 ? 'URL (Latest Crawl)' : 'URLs (Latest Crawl)') :
                  (urls === 1 ? 'URL (This Crawl)' : 'URLs (This Crawl)'),
    info: 'prUrls',
    go: urls > 0 ? 'urls' : null,
  }];
  const why = K.notRun(m);
  if (why) {
    items.push({v: 'Not Run', l: 'Must Fix Checks', info: 'prMustFix', title: why});
    items.push({v: 'Not Run', l: 'Review Checks', info: 'prReview', title: why});
  } else {
    const fix = issues().filter((c) => c.count > 0 && c.type === 'Fix').length;
    const rev = issues().filter((c) => c.count > 0 && c.type !== 'Fix').length;
    items.push({
      v: fix,
      l: 'Must Fix Checks',
      tone: fix ? 'bad' : 'ok',
      info: 'prMustFix',
      go: fix ? 'issues' : null
    });
    items.push({
      v: rev,
      l: 'Review Checks',
      tone: rev ? 'warn' : 'ok',
      info: 'prReview',
      go: rev ? 'issues' : null
    });
  }
  const diff = App.diff;
  if (diff && diff.comparable !== false && Array.isArray(diff.new)) {
    const prev = typeof window.crawlMeta === 'function' && App.prevRun ?
        window.crawlMeta(App.prevRun) :
        null;
    const vs = prev ? `Compared with ${K.crawlDate(prev)}` : 'vs. Previous Crawl';
    const n = diff.new.length;
    const fixed = Array.isArray(diff.fixed) ? diff.fixed.length : Number(diff.fixed) || 0;
    // Each label is a whole text and the crawl compared with its own line,
    // so that a language translates both (a label put together from pieces
    // kept "Check" and "vs." in English).
    items.push({
      v: n,
      l: n === 1 ? 'Check Newly Flagged' : 'Checks Newly Flagged',
      sub: vs,
      tone: n ? 'bad' : '',
      info: 'prNewChecks',
      go: 'compare'
    });
    items.push({
      v: fixed,
      l: fixed === 1 ? 'Check Resolved' : 'Checks Resolved',
      sub: vs,
      tone: fixed ? 'ok' : '',
      info: 'prResolved',
      go: 'compare'
    });
  }
  return items;
}

Object.assign(base, {crawlRest, notYetToast, head, stripOf, issues, stripItems, stateBanner});
})();
