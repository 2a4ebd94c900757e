// audit-screen.js: the Full Audit screen (section "audit"): what an audit
// does and starts from before the first one, then the audit's steps with
// what each found and cost, the strip of counts, the banners of an audit
// that waits for the user or stopped when the window closed, and what the
// audit made with the ways to open it. Adds `draw` to `ZeltoAudit`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const A = window.ZeltoAudit;
if (!A) return;
const {STEPS, bare, listsOf, meta, monthly, resume, review, step, stop, stored, titleOf, usable} =
    A;

const ICON = {
  done: '✓',
  skip: '–',
  fail: '!',
  ask: '?'
};

function stepNode(s, i) {
  const parts = String(s.said || '').split(' · ').filter(Boolean);
  return K.el(
      'li', {class: ['austep', s.state], 'data-step': s.k},
      K.el(
          'span', {class: 'auicon', 'aria-hidden': 'true'},
          s.state === 'run' ? K.el('span', {class: 'kspin'}) : ICON[s.state] || String(i + 1)),
      K.el(
          'div', {class: 'aubody'}, K.el('b', {}, titleOf(s.k)),
          K.el('span', {class: 'ausr'}, ` (${s.state})`),
          parts.length ?
              K.el(
                  'p', {},
                  parts.map(
                      (p, j) => K.el('span', {class: 'aupart'}, j ? ' · ' : '', boldNumbers(p)))) :
              K.el('p', {class: 'knone'}, (STEPS.find((x) => x[0] === s.k) || [])[2]),
          s.state === 'ask' ? K.btn('Review Competitors…', {'data-aureview': true}) : null,
          s.state !== 'wait' && s.at ?
              K.el('small', {class: 'knone'}, K.time ? K.time(s.at / 1000) : '') :
              null));
}

function boldNumbers(text) {
  const out = [];
  const re = /(\$\d[\d,.]*(?: \/ \$\d[\d,.]*)?|\b\d[\d,.]*(?= [A-Za-z%]))/g;
  let at = 0;
  let m;
  while ((m = re.exec(text))) {
    const before = text.slice(Math.max(0, m.index - 4), m.index);
    if (/[A-Z][a-z]{2} $|: ?$/.test(before) ||
        /^ ?[AP]M/.test(text.slice(re.lastIndex, re.lastIndex + 3)))
      continue;
    out.push(text.slice(at, m.index), K.el('b', {}, m[0]));
    at = re.lastIndex;
  }
  out.push(text.slice(at));
  return out;
}

function shown(host) {
  const current = A.record();
  if (current && current.host === host) return current;
  return stored(host);
}

// The connections an audit reads, per host: the engine's status answer,
// asked once per host the screen shows.
const SERVICES = [
  ['Google Search Console', (a, site) => !!site.gsc],
  ['Google Analytics', (a, site) => !!site.ga4],
  ['DataForSEO', (a) => !!(a.keys && a.keys.dataforseo)],
  ['Chrome UX Report', (a) => !!(a.keys && a.keys.crux)],
];
const conns = {
  host: '',
  answer: null,
  asked: false
};

function readConnections(host, studio) {
  if (conns.host === host && conns.asked) return;
  Object.assign(conns, {host, answer: null, asked: true});
  const eng = window.engine;
  if (!eng || typeof eng.connections !== 'function') return;
  eng.connections('status')
      .then((a) => a, (e) => ({ok: false, error: K.lastLine(e && e.message ? e.message : e)}))
      .then((a) => {
        if (conns.host !== host) return;
        conns.answer = a || {};
        if (App.section === 'audit' && studio.isConnected) draw(studio);
      });
}

function connectionsRow(host, studio) {
  const a = conns.host === host ? conns.answer : null;
  let said;
  if (!a) {
    said = K.el('span', {class: 'knone'}, `Reading the connections of ${K.siteAddress(host)}…`);
  } else if (a.ok === false) {
    said = K.el('span', {class: 'bad'}, a.error || 'The connections could not be read.');
  } else {
    const site = K.siteEntry(a.sites, host) || {};
    said = SERVICES.map(([name, on]) => {
      const yes = on(a, site);
      return K.el(
          'span', {class: 'auconn'}, name, ' ',
          K.tag(yes ? 'Connected' : 'Not Connected', yes ? 'live' : 'off'));
    });
  }
  return K.el(
      'div', {class: 'aumade', 'data-auconns': ''}, K.el('b', {}, 'Connections'),
      K.el('p', {}, said), K.btn('Connections…', {'data-auconn': true}));
}

function made(r) {
  const row = (label, k, btn) => {
    const s = step(r, k);
    if (!s) return null;
    const text = s.state === 'done' ? s.said :
        s.state === 'fail'          ? s.said || 'Failed' :
        s.state === 'skip'          ? s.said || 'Skipped' :
                                      'When the audit gets there';
    return K.el(
        'div', {class: 'aumade'}, K.el('b', {}, label),
        K.el('p', {class: s.state === 'fail' ? 'bad' : null}, text),
        btn ?
            K.btn(
                btn[0], {
                  'data-augo': btn[1],
                  disabled: s.state !== 'done',
                  title: s.state === 'done'                ? null :
                      s.state === 'fail' && k === 'report' ? 'The PDF failed: Run Again makes it' :
                                                             text
                },
                !!r.finished && k === 'analysis') :
            null);
  };
  return K.card('au-made', 'What the Audit Made', null, null, null, null, null, [
    row('Analysis', 'analysis', ['Open Analysis', 'analysis']),
    row('Action Plan', 'plan', ['Open Action Plan', 'plan']),
    row('PDF Report', 'report', ['Open the PDF', 'pdf']),
    row('Competitors', 'competitors', ['Competitors', 'competitors']),
    row('Search Data', 'market', null),
    r.finished && r.level === 'full' ?
        K.el('div', {class: 'schact'}, K.btn('Repeat Every Month…', {'data-aumonthly': true})) :
        null,
  ]);
}

function draw(studio) {
  const current = A.record();
  const m = meta();
  const host = bare((m && m.host) || (current && current.host) || '');
  const r = host ? shown(host) : null;
  const level = r ? r.level : 'full';
  const head =
      `${level === 'full' ? 'Full Audit' : 'Site Audit'}${host ? ` · ${K.siteAddress(host)}` : ''}`;
  const body = [];
  let purpose;
  let action;
  if (!r) {
    if (host) readConnections(host, studio);
    purpose =
        'Every step of an SEO audit in one run, in order. The rest of Zelto stays usable while it runs.';
    action = K.btn('Run a Full Audit…', {'data-auask': true, disabled: !host}, true);
    body.push(K.card(
        'au-what', 'What a Full Audit Does', null, null, null, null, null,
        K.el(
            'ol', {class: 'aulist'},
            STEPS.map((s) => K.el('li', {}, K.el('b', {}, s[1]), ' ', s[2])))));
    const last = host ? usable(host)[0] : null;
    body.push(K.card('au-from', 'What It Starts From', null, null, null, null, null, [
      K.el(
          'div', {class: 'aumade'}, K.el('b', {}, 'Crawl'),
          K.el(
              'p', {},
              last ? [
                K.el('span', {}, K.crawlName(last)), ' · ',
                `${K.count(last.urls, 'URL')}. Before it starts, you choose to read it or to crawl again.`
              ] :
                     host ? `No crawl with checks yet: the audit crawls ${K.siteAddress(host)} first.` :
                            'No crawl with checks yet: the audit crawls the site first.'),
          last ? K.btn('Overview', {'data-augo': 'overview'}) : null),
      K.el(
          'div', {class: 'aumade'}, K.el('b', {}, 'Competitors'),
          K.el('p', {}, (() => {
                 const l = listsOf(host);
                 return l.comps.length || l.secondary.length ?
                     `${K.count(l.comps.length, 'primary competitor', 'primary competitors')}, ${
                         K.n(l.secondary.length)} secondary` :
                     'None listed: list them before it starts, or let DataForSEO find them.';
               })()),
          K.btn('Competitors', {'data-augo': 'competitors'})),
      host ? connectionsRow(host, studio) : null,
      K.el(
          'p', {class: 'knone'},
          `No audit of ${
              host ? K.siteAddress(host) :
                     'this property'} yet. Every step shows here while it runs, with what it found and what it cost.`),
    ]));
  } else {
    const runningNow = current === r && !r.finished;
    purpose = `Started ${K.dt(r.started / 1000)}${
        r.finished ? ` · ended ${K.dt(r.finished / 1000)}` :
            runningNow ? ' · You can use the rest of Zelto meanwhile.' :
                         ''}`;
    action = r.finished ? K.btn('Run Again…', {'data-auask': true}) :
        runningNow      ? K.btn('Stop the Audit', {'data-austop': true}) :
                          K.btn('Resume', {'data-auresume': true}, true);
    if (r.held === 'competitors' && runningNow) {
      body.push(K.banner(
          'warn', 'The audit waits for you',
          `DataForSEO found competitors of ${
              r.host}. Review them: none is crawled and no search data is bought for them until you choose.`,
          K.btn('Review Competitors…', {'data-aureview': true})));
    } else if (!r.finished && !runningNow) {
      body.push(K.banner(
          'warn', 'This audit stopped when Zelto closed',
          'Resume goes on from the first step that did not end.'));
    }
    const done = r.steps.filter((s) => s.state === 'done' || s.state === 'skip').length;
    const failed = r.steps.filter((s) => s.state === 'fail').length;
    const tiles = [
      {
        l: 'Steps Done',
        v: `${done} / ${r.steps.length}`,
        tone: r.finished && !failed ? 'ok' : null
      },
      {l: failed === 1 ? 'Step Failed' : 'Steps Failed', v: failed, tone: failed ? 'bad' : null},
    ];
    if (r.level === 'full')
      tiles.push({
        l: 'Primary Competitors',
        v: (r.comps || []).length,
        sub: `${K.n((r.secondary || []).length)} secondary`,
        go: 'competitors'
      });
    if (r.plan) tiles.push({l: 'Action Plan Items', v: (r.plan.items || []).length, go: 'plan'});
    if (r.level === 'full' && r.market)
      tiles.push(
          {l: 'DataForSEO Spent', v: `$${r.spent.toFixed(2)} / $${Number(r.cap).toFixed(2)}`});
    body.push(K.strip(tiles));
    body.push(K.el(
        'div', {class: 'aucols'},
        K.card(
            'au-steps', 'Steps', null, null, null, null, null,
            K.el('ol', {class: 'austeps'}, r.steps.map(stepNode))),
        made(r)));
  }
  const view = K.el(
      'div', {class: 'ov', 'data-screen': 'audit'},
      K.head(
          head, purpose, action, undefined, undefined, K.info ? K.info('fullaudit', true) : null),
      body);
  K.fill(studio, view);
  wire(studio, r);
}

function wire(root, r) {
  const on = (sel, fn) => {
    for (const el of root.querySelectorAll(sel)) el.addEventListener('click', () => fn(el));
  };
  on('[data-auask]', () => A.ask(bare((meta() || {}).host)));
  on('[data-austop]', () => stop());
  on('[data-auresume]', () => resume(r));
  on('[data-aureview]', () => review(r && r.host));
  on('[data-augo]', (el) => {
    const where = el.dataset.augo;
    if (where === 'pdf') {
      if (r.pdf) window.engine.openPath(r.pdf).catch(() => window.engine.reveal(r.pdf));
      return;
    }
    if (window.ZeltoShell) window.ZeltoShell.go(where);
  });
  on('[data-aumonthly]', () => monthly(r));
  on('[data-auconn]', () => {
    const C = window.ZeltoConnections;
    if (!C || typeof C.open !== 'function') return;
    const host = bare((meta() || {}).host);
    C.open({
      label: 'Full Audit',
      host,
      back: () => {
        conns.asked = false;
        if (window.ZeltoShell) window.ZeltoShell.go('audit');
      }
    });
  });
  on('.kstrip [data-go]', (el) => window.ZeltoShell && window.ZeltoShell.go(el.dataset.go));
}

A.draw = draw;
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('audit', (studio) => draw(studio), {crawl: false});
})();
