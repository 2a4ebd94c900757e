// viewer.js: the link viewer's start: the link opened from its address
// (the key after "#"), a crawl's progress followed while it runs, the
// window's crawl views over a run pack's own copy with the top bar and its
// crawl picker (the page's own tabs when the views do not load), and the
// page inside a frame of the window, fed by message.
(function() {
'use strict';

const V = window.ZeltoViewer;
if (!V || !V.draw) return;
const {
  TAG,
  SUBTITLE,
  ROWS,
  SECTION_TABS,
  KIT,
  $,
  tr,
  num,
  list,
  el,
  importKey,
  openBlob,
  gunzipJson,
  fetchBlob,
  S,
  setStatus,
  ready,
  loadScript,
  loadStyle,
  fail,
  htmlOf,
  labelOf,
  siteText,
  crawl,
  choose,
  draw,
  showProperty,
  hub
} = V;

// ---- A crawl's progress, shared while it runs --------------------------------------
const FOLLOW_MS = 30000;
const ENDED = {
  done: 'The crawl ended: every URL it found was fetched.',
  limit: 'The crawl ended at its URL limit, with URLs still to fetch.',
  stopped: 'The crawl was stopped before its end.',
  blocked: 'The site blocked the crawl.',
  empty: 'The crawl ended without fetching a URL.',
  interrupted: 'The crawl was cut off before its end.',
};

// A moment in the zone of the computer that shows the copy, named: "Dec 30,
// 2026, 6:13 PM CST", as the copy's packing date is written in the zone of
// the computer that packed it.
const ZONE = {
  timeZoneName: 'short',
  month: 'short',
  day: 'numeric',
  year: 'numeric',
  hour: 'numeric',
  minute: '2-digit',
};
function when(seconds) {
  return typeof seconds === 'number' ? new Date(seconds * 1000).toLocaleString('en-US', ZONE) : '';
}

function progressFig(label, value) {
  return el(
      'div', {class: 'card stat'}, el('div', {class: 'under'}, label),
      el('div', {class: 'value'}, value === null || value === undefined ? '–' : num(value)));
}

function drawProgress(f) {
  const site = siteText(f.site || '');
  $('title').textContent = site || tr('Shared Crawl');
  document.title = `${site || tr('Shared Crawl')} · Zelto ${SUBTITLE}`;
  document.querySelector('.closing').hidden = true;
  $('cards').replaceChildren();
  if (f.state === 'off') {
    $('stats').hidden = true;
    return setStatus('The sharing of this crawl stopped: this link shows nothing more.');
  }
  const live = f.state === 'live';
  const stage = live ?
      `${f.stage || 'Crawling'}${f.step && f.of ? ` (step ${f.step} of ${f.of})` : ''}.` :
      (ENDED[f.state] || ENDED.interrupted);
  const closes = !live && f.until ? ` This link closes ${when(f.until)}.` : '';
  $('status').replaceChildren(
      el('b', {}, tr(live ? 'Crawling now' : 'Ended')), ' · ', tr(stage), el('br'),
      `${tr('Updated')} ${when(f.at)}.${
          live ? ` ${tr('This page reads it again every 30 seconds.')}` : closes}`);
  $('stats').hidden = false;
  $('stats').replaceChildren(
      progressFig(tr('URLs Fetched'), f.urls), progressFig(tr('Still to Fetch'), f.left),
      progressFig(tr('HTML Pages'), f.html));
}

async function followProgress(id, f) {
  drawProgress(f);
  ready();
  if (f.state !== 'live') return;
  setTimeout(async () => {
    let next;
    try {
      next = await gunzipJson(await openBlob(S.key, await fetchBlob(id), TAG));
    } catch (e) {
      if (e.status === 404)
        return fail('No copy at this link: it was removed, or the link is not complete.');
      return followProgress(id, f);
    }
    followProgress(id, next && next.follow ? next.follow : f);
  }, FOLLOW_MS);
}

async function openLink() {
  const id = location.pathname.split('/').filter(Boolean).pop() || '';
  const keyText = location.hash.slice(1);
  loadStyle('/skins.css');
  loadStyle('/views.css');
  if (!keyText)
    return fail(
        'This link has no key after the #, so the copy cannot be unlocked here. Ask the person who shared it for the whole link.');
  let bytes;
  try {
    bytes = await fetchBlob(id);
  } catch (e) {
    if (e.status === 404)
      return fail('No copy at this link: it was removed, or the link is not complete.');
    if (e.status) return fail(`The server answered HTTP ${e.status}. Try again in a moment.`);
    return fail('The server did not answer. Check the connection, then reload the page.');
  }
  let payload;
  try {
    S.key = await importKey(keyText);
    payload = await gunzipJson(await openBlob(S.key, bytes, TAG));
  } catch (e) {
    return fail(
        'This key does not open the copy: the link is not complete. Ask the person who shared it to send it again.');
  }
  if (payload && payload.follow && typeof payload.follow === 'object')
    return followProgress(id, payload.follow);
  if (payload && payload.portfolio === true) {
    const sites = list(payload.sites);
    const p = new URLSearchParams(location.search).get('p');
    let entry = sites.find((s) => s.host === p);
    if (!entry && sites.length === 1) entry = sites[0];
    if (!entry) return hub(payload);
    S.entry = entry;
    S.host = entry.host || '';
    setStatus(`Unlocking ${S.host}…`);
    let bundle;
    try {
      bundle = await gunzipJson(await openBlob(S.key, await fetchBlob(entry.blob), TAG));
    } catch (e) {
      const why = e.status === 404 ? 'it was removed from the link' :
          e.status                 ? `the server answered HTTP ${e.status}` :
                                     (e.message || 'it could not be unlocked');
      return fail(`${S.host} could not be opened: ${why}. Try again in a moment.`);
    }
    if (sites.length > 1) {
      $('back').replaceChildren(
          el('button', {
            type: 'button',
            on: {
              click: () => {
                location.search = '';
              }
            }
          },
             `‹ ${payload.name || ''}`),
          ' · ', tr('All Properties'));
    }
    showProperty(bundle);
    return loadScript('/i18n.js').catch(() => {}).finally(ready);
  }
  // A locked bundle of the run pack: the desktop's shared views when they load here.
  S.host = '';
  showProperty(payload);
  await sharedViews();
  loadScript('/i18n.js').catch(() => {}).finally(ready);
}

// The globals the desktop's crawl views read, for the current crawl.
function viewGlobals() {
  window.App = {
    view: 'overview',
    data: null,
    fam: null,
    live: false,
    sites: [],
    issues: [],
    byUrl: {},
    byCheck: {},
    tab: null,
    issue: null
  };
  window.$ = $;
  window.E = (t) => String(t ?? '').replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
  window.n = (v) => v === undefined || v === null || v === '' ? '' :
      typeof v === 'number'                                   ? v.toLocaleString('en-US') :
                                                                window.E(v);
  window.html200 = (d) => htmlOf(d || crawl());
  window.checkOf = (id) => list(crawl().checks).find((k) => k.check_id === id) || null;
  window.crawlMeta = () =>
      ({label: labelOf(crawl()), host: siteText(S.payload.site || crawl().site)});
  window.run = () => {};
  window.engine = null;
  window.drawAll = drawShared;
  // The views' links to other screens of the window open the page's own tabs.
  window.ZeltoShell = {
    go: (section) => {
      if (section === 'overview') return window.drawAll();
      window.App.tab = SECTION_TABS[section] || null;
      if (window.App.tab) ownTabs();
    }
  };
  useCrawl();
}

// The checks of a crawl as the views list them: one entry per check run with
// the URLs it flagged, Must Fix (a "fail" flag) before Review, then most URLs first.
function issuesOf(c, byCheck) {
  const out = list(c.checks)
                  .map((k) => {
                    const found = byCheck[k.check_id] || [];
                    const guess = k.guess === true;
                    const urls = new Set(found.map((f) => f.url)).size;
                    return {
                      check_id: k.check_id,
                      title: k.title,
                      acceptance: k.acceptance,
                      source: k.source,
                      type: found.some((f) => f.severity === 'fail') ? 'Fix' : 'Review',
                      count: guess ? 0 : urls,
                      aiCount: guess ? urls : 0,
                      flags: guess ? 0 : found.length,
                      judged: k.pages_judged,
                      not_checkable: k.not_checkable,
                      needs: k.needs,
                      state: k.state,
                      why: k.why,
                      guess
                    };
                  })
                  .filter((k) => !k.guess || k.aiCount);
  return out.sort((a, b) => a.type === b.type ? b.count - a.count : a.type === 'Fix' ? -1 : 1);
}

// Hands the current crawl to the views. Their figures read the crawl's counts
// as the engine gives them, which a run pack carries as `counts`; an older
// pack's summary says only whether checks ran, not how many, so the views count those.
function useCrawl() {
  const c = crawl();
  if (c.counts && typeof c.counts === 'object')
    c.summary = c.counts;
  else if (c.summary && typeof c.summary.ran === 'boolean')
    c.summary = {...c.summary, ran: undefined};
  const byCheck = {};
  for (const f of list(c.findings)) (byCheck[f.check_id] = byCheck[f.check_id] || []).push(f);
  Object.assign(window.App, {
    data: c,
    fam: null,
    issues: issuesOf(c, byCheck),
    byUrl: Object.fromEntries(list(c.pages).map((p) => [p.url, p])),
    byCheck
  });
}

// The top bar of the shared views: the site, the brand, and a crawl picker
// when the copy holds more than one crawl.
function drawBar() {
  const back = $('views').hidden ?
      [
        ' ',
        el('button', {type: 'button', class: 'linkish', on: {click: () => window.drawAll()}},
           tr('Overview'))
      ] :
      [];
  const parts = [
    el('b', {}, `${siteText(S.payload.site || crawl().site)} `),
    el('small', {}, `Zelto · ${SUBTITLE}`), ...back
  ];
  if (S.crawls.length > 1) {
    const pick =
        el('select', {id: 'barcrawl', on: {change: () => pickCrawl(Number(pick.value))}},
           S.crawls.map((c, i) => el('option', {value: String(i)}, labelOf(c))));
    pick.value = String(S.cur);
    parts.push(' ', el('label', {for: 'barcrawl'
               }, tr('Crawl')), ' ', pick);
  }
  $('bar').replaceChildren(...parts);
}

function pickCrawl(i) {
  S.cur = i;
  if (window.App.view === 'technical' && S.tab === 'all') S.tab = 'html';
  S.detail = null;
  S.sort = null;
  S.rows = ROWS;
  useCrawl();
  window.drawAll();
}

// Draws the shared views; when they have no view for the state, the page's own tabs.
function drawShared() {
  const shown = window.drawViews();
  if (shown) {
    for (const id of ['stats', 'tabs', 'view', 'cards']) $(id).hidden = true;
    for (const id of ['bar', 'views', 'foot']) $(id).hidden = false;
    // The bar names the site and the brand, so the heading under it does not again.
    for (const id of ['brand', 'title']) $(id).hidden = true;
    drawBar();
    $('foot').replaceChildren(...[...$('status').childNodes].map((x) => x.cloneNode(true)));
    return;
  }
  ownTabs();
}

// The page's own tabs in place of the views, at the tab App.tab names.
function ownTabs() {
  const to = {internal: 'html', issues: 'flags', tickets: 'tickets'}[window.App.tab];
  const issue = window.App.issue;
  window.App.tab = null;
  window.App.issue = null;
  $('views').hidden = true;
  $('cards').hidden = false;
  $('stats').hidden = false;
  if (!$('bar').hidden) drawBar();
  if (to) {
    choose(to);
    const k = issue && list(crawl().checks).find((x) => x.check_id === issue);
    if (k) {
      S.detail = {check: k};
      draw();
    }
  } else {
    draw();
  }
}

async function sharedViews() {
  viewGlobals();
  try {
    for (const src of [...KIT, '/views.js']) await loadScript(src);
  } catch (e) {
    delete window.App;
    return;
  }
  if (typeof window.drawViews !== 'function') return;
  try {
    drawShared();
  } catch (e) {
    for (const id of ['bar', 'foot', 'views']) $(id).hidden = true;
    for (const id of ['brand', 'title']) $(id).hidden = false;
    console.log('Zelto viewer: the views could not draw here, the tabs show instead:', e);
    draw();
  }
}

// ---- Inside a frame of the window, fed by message ------------------------------------
function embedded() {
  S.embedded = true;
  $('brand').hidden = true;
  setStatus('Loading…');
  loadStyle('skins.css');
  loadScript('i18n.js').catch(() => {});
  // Only the page that embeds this one is answered, and only its messages are read.
  let parentOrigin = null;
  if (location.ancestorOrigins && location.ancestorOrigins.length)
    parentOrigin = location.ancestorOrigins[0];
  else if (document.referrer) {
    try {
      parentOrigin = new URL(document.referrer).origin;
    } catch (e) {
      parentOrigin = null;
    }
  }
  let fed = false;
  window.addEventListener('message', (ev) => {
    if (ev.source !== window.parent || !parentOrigin || ev.origin !== parentOrigin) return;
    const d = ev.data || {};
    if (d.zeltoSkin) {
      document.documentElement.dataset.skin = String(d.zeltoSkin);
      for (const [k, val] of Object.entries(d.zeltoTokens || {}))
        if (/^--[\w-]+$/.test(k)) document.documentElement.style.setProperty(k, String(val));
      document.documentElement.dataset.theme = d.dark ? 'dark' : 'light';
    }
    if (d.zelto && !fed) {
      fed = true;
      showProperty(d.zelto);
      ready();
    }
  });
  if (parentOrigin && parentOrigin !== 'null')
    window.parent.postMessage({zeltoViewer: 'ready'}, parentOrigin);
}

if (!location.hash.slice(1) && window.parent !== window)
  embedded();
else
  openLink();
})();
