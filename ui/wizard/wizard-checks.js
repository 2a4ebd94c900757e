// The wizard's step "Checks and Data Sources" (`ZeltoWizardChecks`): the
// data sources, Additional Data (Lighthouse, external links), DataForSEO,
// AI Review, the tally of checks that will run, the checks that will not
// and what they need, the presets and the category tiles; and the Review
// rows and level cost lines that read the same tally.
(function() {
'use strict';

const T = window.ZeltoWizardTally;
const SOURCES = window.ZeltoWizardSources;
const DOWNLOADS = {
  chrome: 'https://www.google.com/chrome/',
  node: 'https://nodejs.org/en/download',
  ollama: 'https://ollama.com/download',
};
const CHROME_MISSING = 'Google Chrome was not found on this computer.';
const NODE_MISSING = 'Node.js was not found on this computer.';
const OLLAMA_MISSING = 'Ollama is not running on this computer.';
const DFS_LINE =
    'Google and Bing index checks of the key HTML pages, copies of their text on other sites, the brand\'s search and business listing, and ChatGPT and Perplexity answers to your prompts. Pay per request, with your own account.';
const PROMPTS_MAX = 20;
// The pages the Lighthouse step measures when New Crawl sets no limit.
const LIGHTHOUSE_PAGES = 25;
const TOAST_MS = 6000;

function el(...a) { return window.K.el(...a); }
function N() { return window.ZeltoNeeds; }

function countNeed(need) { return N().countOf(need); }

// Whether the site has a crawl that ended on its own. The wizard keys a
// site as "host:port", the engine's list as "host_port": both are compared
// in the address form.
function hasDone(site) {
  const address = window.K.siteAddress(site);
  const sites = (window.App && window.App.sites) || [];
  return sites.some(
      (s) => window.K.siteAddress(s.host) === address &&
          (s.crawls || []).some((c) => c.state === 'done' || c.state === 'limit'));
}

// What the computer and the connections give this crawl.
function envOf(w) {
  const S = w.state();
  const rendering = window.ZeltoRendering;
  const tools = S.tools;
  const ollama = (tools && tools.ollama) || {};
  return {
    chrome: !(rendering && typeof rendering.chrome === 'function' && rendering.chrome() === false),
    node: !(tools && tools.node === false),
    model: !!ollama.running && !!ollama.reader,
    toolsKnown: !!tools,
    keys: (S.conn && S.conn.keys) || {},
    googleMet: !!S.conn && SOURCES.googleMet(S, w.siteOf()),
    clarityMet: !!S.conn && SOURCES.clarityMet(S, w.siteOf()),
    hasDone: hasDone(w.siteOf()),
  };
}

function testOf(w) { return T.needTest(w.state(), envOf(w)); }
function tallyOf(w) { return N().tally([...w.state().off], testOf(w)); }

function change(w, changes) {
  Object.assign(w.state(), changes);
  w.state().dirty = true;
  w.draw();
}

function openPage(url) {
  const eng = window.engine;
  if (eng && typeof eng.openUrl === 'function') eng.openUrl(url);
}

function button(label, on, attrs) {
  return el('button', Object.assign({type: 'button', class: 'btn', on: {click: on}}, attrs), label);
}

function sw(id, on, label, change2, disabled) {
  return el(
      'label', {class: 'wzswitch', title: disabled || null}, el('input', {
        type: 'checkbox',
        id,
        checked: on || null,
        disabled: disabled ? true : null,
        on: {change: (e) => change2(e.target.checked)}
      }),
      ' ', label);
}

// ---- Additional Data -------------------------------------------------------------

function additional(w) {
  const S = w.state();
  const L = window.ZeltoWizardRules.LABELS;
  const full = T.switches(S, envOf(w)).full;
  const later = window.ZeltoWizardRules.NOT_IN_ENGINE;
  const row = (key, id, forced) => {
    const help = (text) => [`${window.K.count(countNeed(key), 'check')}.`, ' ', text];
    if (later[key])
      return w.field(
          L[key][0], help(later[key]), sw(id, false, 'Not Available', () => {}, later[key]), id);
    return w.field(
        L[key][0], help(full ? forced : L[key][1]),
        sw(id, S[key] || full, 'On', (v) => change(w, {[key]: v}), full ? forced : ''), id);
  };
  return [
    el('h3', {}, 'Additional Data'),
    row('lighthouse', 'wz-lighthouse', 'Full Audit runs Lighthouse.'),
    (S.lighthouse || full) && !later.lighthouse ? lighthousePages(w) : null,
    row('external', 'wz-external', 'Full Audit checks external links.'),
  ];
}

// The most pages Lighthouse measures: one of each page group, the start
// page first, up to this many (empty: the engine's own limit).
function lighthousePages(w) {
  const S = w.state();
  const F = window.ZeltoWizardFields;
  return w.field(
      'Lighthouse Page Limit',
      `At most this many pages, one of each page group. Empty: up to ${
          window.K.n(LIGHTHOUSE_PAGES)}.`,
      F.input(
          'wz-lhpages', S.lhPages || '',
          (v) => {
            S.lhPages = Math.max(0, Math.floor(Number(v)) || 0);
            S.dirty = true;
          },
          {inputmode: 'numeric', placeholder: `Up to ${window.K.n(LIGHTHOUSE_PAGES)}`}),
      'wz-lhpages');
}

// ---- DataForSEO --------------------------------------------------------------------

async function estimateDfs(w, force) {
  const S = w.state();
  const site = w.siteOf();
  const eng = window.engine;
  if (!site || !eng || (!force && S.dfsFor === site)) return;
  S.dfsFor = site;
  const cap = S.dfs || S.dfsCap || 1;
  try {
    const answer = await eng.store('dataforseo', 'estimate', site, {cap});
    if (w.state() !== S || w.siteOf() !== site) return;
    S.dfsInfo = Object.assign({}, S.dfsInfo, answer);
    S.dfsNotYet = null;
  } catch (e) {
    if (w.state() !== S) return;
    S.dfsNotYet = eng.notYet ? eng.notYet(e) : null;
  }
  w.drawSoon();
}

async function savePrompts(w, text) {
  const S = w.state();
  const site = w.siteOf();
  const eng = window.engine;
  if (!site || !eng) return;
  try {
    const answer = await eng.store('dataforseo', 'prompts', site, text);
    if (w.state() !== S) return;
    S.dfsInfo = answer || S.dfsInfo;
    estimateDfs(w, true);
  } catch (e) {
    const ny = eng.notYet && eng.notYet(e);
    window.K.toast(ny ? ny.text : window.K.lastLine(e), TOAST_MS);
  }
}

function dfsRows(info) {
  const rows = ((info && info.estimate && info.estimate.rows) || []);
  return rows.map(
      (r) => el(
          'div', {class: 'wzrow wzdfsrow'}, el('div', {class: 'wzlabel'}, r.label),
          el('div', {class: 'wzctl'}, `${r.calls} × ${T.dfsUnit(r.unit)}`, ' ',
             el('b', {}, T.dfsCost(r.cost)), ' ', el('span', {class: 'wzhelp'}, r.source || ''))));
}

// A source this engine cannot use with a crawl yet: its line and a switch
// that stays off.
// A row of something this engine cannot do yet: what it is, then why not.
function notAvailable(w, label, line, later, id) {
  return w.field(label, [line, ' ', later], sw(id, false, 'Not Available', () => {}, later), id);
}

function dataforseo(w) {
  const S = w.state();
  if (!S.conn) return [];
  const later = window.ZeltoWizardRules.NOT_IN_ENGINE.dataforseo;
  if (later)
    return [el('h3', {}, 'DataForSEO'), notAvailable(w, 'DataForSEO', DFS_LINE, later, 'wz-dfs')];
  const keys = (S.conn && S.conn.keys) || {};
  if (!keys.dataforseo) {
    return [
      el('h3', {}, 'DataForSEO'),
      w.field('DataForSEO', DFS_LINE, button('Connect…', () => SOURCES.connect(w, 'dataforseo'), {
                'aria-label': 'Connect DataForSEO'
              })),
    ];
  }
  estimateDfs(w, false);
  const on = Number(S.dfs) > 0;
  const info = S.dfsInfo || {};
  const est = info.estimate || null;
  const out = [
    el('h3', {}, 'DataForSEO'),
    el('p', {class: 'wzhelp'},
       'Read after the crawl, with your own account. Off unless you turn it on.'),
    w.field(
        'Use DataForSEO in This Crawl',
        on && est && est.said ? `Estimate: ${est.said}.` :
                                'Off for this crawl. Turn it on to see the estimate.',
        sw('wz-dfs', on, 'On',
           (v) => {
             change(w, {dfs: v ? S.dfsCap || 1 : 0});
             estimateDfs(w, true);
           }),
        'wz-dfs'),
  ];
  if (S.dfsNotYet) out.push(window.K.notYetState(S.dfsNotYet));
  if (!on) return out;
  out.push(w.field(
      'Spending Cap', T.capLine(est, S.dfs),
      el('div', {class: 'seg', role: 'group', 'aria-label': 'Spending Cap'},
         T.DFS_CAPS.map(
             (cap) =>
                 el('button', {
                   type: 'button',
                   class: cap === S.dfs ? 'on' : '',
                   'aria-pressed': String(cap === S.dfs),
                   on: {
                     click: () => {
                       change(w, {dfs: cap, dfsCap: cap});
                       estimateDfs(w, true);
                     }
                   }
                 },
                    T.capLabel(cap))))));
  out.push(...dfsRows(info));
  const prompts = el('textarea', {
    id: 'w-dfsq',
    rows: 4,
    spellcheck: 'false',
    on: {change: (e) => savePrompts(w, e.target.value.split('\n').slice(0, PROMPTS_MAX).join('\n'))}
  });
  prompts.value = (info.prompts || []).join('\n');
  out.push(w.field(
      'AI Prompts',
      `Questions people ask ChatGPT and Perplexity, one a line, 20 at most. Kept for ${
          w.siteOf()}. Each one is asked to both.`,
      prompts, 'w-dfsq'));
  if (info.warning) out.push(el('p', {class: 'wzhelp warn'}, info.warning));
  return out;
}

// ---- AI Review ------------------------------------------------------------------

function aiReview(w) {
  const S = w.state();
  const e = envOf(w);
  const n = `${window.K.count(countNeed('ai'), 'check')}.`;
  if (window.ZELTO_ONLINE) {
    const ai = countNeed('ai');
    return [
      el('h3', {}, 'AI Review'),
      el('p', {},
         ai === 1 ?
             '1 check. They run with Ollama on your own computer, in the desktop app: Zelto Online does not run them.' :
             `${
                 window.K.n(
                     ai)} checks. They run with Ollama on your own computer, in the desktop app: Zelto Online does not run them.`,
         ' ', window.K.tag('Desktop App Only', 'off')),
    ];
  }
  const L = window.ZeltoWizardRules.LABELS;
  const missing = e.toolsKnown && !e.model;
  return [
    el('h3', {}, 'AI Review'),
    w.field(
        L.aiReview[0], [n, ' ', L.aiReview[1]],
        el('div', {class: 'wzqb'},
           sw('wz-aireview', S.aiReview, 'On', (v) => change(w, {aiReview: v}),
              e.model ? '' : OLLAMA_MISSING),
           missing ? window.K.tag('Not Running', 'warn') : null,
           missing ? button('Get Ollama', () => openPage(DOWNLOADS.ollama)) : null),
        'wz-aireview'),
  ];
}

// ---- The tally ------------------------------------------------------------------------

function bar(run, wait, off, total) {
  const part = (cls, n) => el('span', {class: cls, style: `width:${T.percent(n, total, 2)}`});
  return el(
      'div', {
        class: 'wzbar',
        role: 'img',
        'aria-label': `${run} will run, ${wait} not run, ${off} turned off`
      },
      part('run', run), part('wait', wait), part('off', off));
}

function tally(w) {
  const S = w.state();
  const total = N().total();
  const out = [el('h3', {}, 'Checks', window.K.info('checks'))];
  if (!S.conn || !total) {
    out.push(el('p', {role: 'status'}, 'Reading your connections…'));
    return out;
  }
  const t = tallyOf(w);
  const wait = T.notRun(t);
  out.push(
      el('div', {class: 'wztally', id: 'wz-tally'},
         el('p', {}, el('b', {class: 'wzbig'}, String(t.run)), ` / ${total} `,
            el('span', {}, 'checks will run on this crawl')),
         bar(t.run, wait, t.off, total),
         el('p', {class: 'wzlegend'}, el('span', {class: 'run'}, `${t.run} will run`), ' ',
            el('span', {class: 'wait'}, `${wait} not run`), ' ',
            el('span', {class: 'off'}, `${t.off} turned off`))));
  return out;
}

// ---- Not run on this crawl ------------------------------------------------------------

function chooseLog(w) { SOURCES.chooseLog(w); }

// The line and the action of a need's row.
function remedy(w, need) {
  const S = w.state();
  const e = envOf(w);
  const later = window.ZeltoWizardRules.NOT_IN_ENGINE[need];
  if (later) return [later, null];
  const enable = (changes) => ['', button('Enable', () => change(w, changes))];
  const get = (line, label, url) => [line, button(label, () => openPage(DOWNLOADS[url]))];
  const spider = S.kind === 'site';
  switch (need) {
    case 'render':
      if (!e.chrome) return get(CHROME_MISSING, 'Get Chrome', 'chrome');
      return [
        '',
        button(
            'Enable',
            () => {
              S.answered.add('js');
              change(w, {reader: 'render'});
            })
      ];
    case 'lighthouse':
      // Switched on but still waiting: what this computer lacks.
      if (S.lighthouse || (spider && S.level === 'full')) {
        if (!e.chrome) return get(CHROME_MISSING, 'Get Chrome', 'chrome');
        if (!e.node) return get(NODE_MISSING, 'Get Node.js', 'node');
      }
      return enable({lighthouse: true});
    case 'external':
      return enable({external: true});
    case 'ai':
      if (window.ZELTO_ONLINE)
        return [
          'In the desktop app only: Ollama runs on your own computer, not on Zelto Online.', null
        ];
      return e.model ? enable({aiReview: true}) : get(OLLAMA_MISSING, 'Get Ollama', 'ollama');
    case 'google': {
      const g = (S.conn && S.conn.google) || {};
      return [
        '',
        button(g.connected ? 'Choose Properties…' : 'Connect…', () => SOURCES.connect(w, 'google'))
      ];
    }
    case 'bing':
    case 'dataforseo':
    case 'entities':
    case 'indexnow':
      return ['', button('Connect…', () => SOURCES.connect(w, need))];
    case 'log':
      return ['', button('Choose…', () => chooseLog(w))];
    case 'decision':
      return ['Set in each check, after the crawl.', null];
    case 'sitemaps':
      return [
        !spider ? 'A URL list does not read XML Sitemaps.' :
            !(S.info && Number(S.info.sitemap_urls) > 0) ? 'No XML Sitemap found on this site.' :
                                                           'Read during the pre-crawl analysis.',
        null
      ];
    case 'full': {
      const limited = spider && S.scope === 'all' && Number(S.max) > 0;
      return [
        limited ? 'Runs only when the crawl stays under its URL limit.' : '',
        spider ? button('Edit', () => w.go('scope')) : null
      ];
    }
    default:
      return ['', null];
  }
}

function listDialog(w, which) {
  const S = w.state();
  const K = window.K;
  const groups = T.checksOf(which, [...S.off], testOf(w));
  const n = groups.reduce((sum, g) => sum + g.checks.length, 0);
  const checks = K.count(n, 'Check');
  const title = which !== 'off' ? `${checks}: ${T.reasonOf(which)}` :
      n === 1 ? '1 Check in the Categories Turned Off' :
                `${K.n(n)} Checks in the Categories Turned Off`;
  const text = which === 'off' ?
      'Turned off for this crawl: they do not run and are not counted.' :
      'They say Not run on this crawl, with the reason, until what they need is there. Every other check runs.';
  const body = [
    el('p', {}, text),
    groups.map(
        (g) =>
            el('details', {class: 'wzlist', open: groups.length === 1},
               el('summary', {}, `${g.label} (${g.checks.length})`),
               el('ul', {}, g.checks.map((c) => el('li', {}, c.title, ' ', K.checkLink(c.id)))))),
  ];
  K.dialog({
    title,
    body,
    wide: true,
    actions: el('button', {type: 'button', class: 'btn go', 'data-kclose': true}, 'Close')
  });
}

function waitRow(w, need, count, label, line, action) {
  return el(
      'div', {class: 'wzrow wzwait', 'data-need': need},
      el('div', {class: 'wzlabel'},
         el('button', {
           type: 'button',
           class: 'btn wzcount',
           title: `Show the ${window.K.count(count, 'check')}`,
           'aria-label': `Show the ${window.K.count(count, 'check')}: ${label}`,
           on: {click: () => listDialog(w, need)}
         },
            String(count)),
         ' ', el('b', {title: label}, label)),
      el('div', {class: 'wzctl'}, line ? el('span', {class: 'wzhelp'}, line) : null, ' ', action));
}

function notRunRows(w) {
  const S = w.state();
  if (!S.conn || !N().total()) return [];
  const t = tallyOf(w);
  const rows = T.waiting(t).map(({need, count}) => {
    const [line, action] = remedy(w, need);
    return waitRow(w, need, count, T.reasonOf(need), line, action);
  });
  if (S.off.size) {
    rows.push(waitRow(
        w, 'off', t.off, 'Categories Turned Off', '',
        button('Enable All', () => change(w, {off: new Set()}), {id: 'wz-enableall'})));
  }
  if (!rows.length) return [];
  return [el('h3', {}, 'Not Run on This Crawl'), el('div', {id: 'wz-notrun'}, rows)];
}

// ---- Presets and category tiles --------------------------------------------------------

function presets(w) {
  const S = w.state();
  const now = T.presetOf(S.off);
  return w.field(
      'Preset', '',
      el('div', {class: 'seg', role: 'group', 'aria-label': 'Preset', id: 'wz-preset'},
         T.PRESETS.map(
             ([key, label]) =>
                 el('button', {
                   type: 'button',
                   class: key === now ? 'on' : '',
                   'aria-pressed': String(key === now),
                   'data-preset': key,
                   on: {click: () => change(w, {off: new Set(T.presetOff(key))})}
                 },
                    label))));
}

function toggleCategory(w, key, on) {
  const off = new Set(w.state().off);
  if (on)
    off.delete(key);
  else
    off.add(key);
  change(w, {off});
}

function tiles(w) {
  const S = w.state();
  const by = N().byCategory([...S.off], testOf(w));
  return el('div', {class: 'wztiles', id: 'wz-tiles'}, N().CATEGORIES.map(([key, label]) => {
    const t = T.tileOf(by, S.off, key);
    return el(
        'div', {class: ['wztile', !t.on && 'off'], 'data-category': key},
        sw(`wz-cat-${key.replace(/\W+/g, '-')}`, t.on, label, (v) => toggleCategory(w, key, v)),
        el('p', {}, el('b', {}, String(t.run)), t.partial ? ` / ${t.all}` : ''),
        el('div', {class: 'wzbar', 'aria-hidden': 'true'},
           el('span', {class: 'run', style: `width:${T.percent(t.run, t.all, 1)}`})),
        el('p', {class: 'wzhelp'}, t.line));
  }));
}

// ---- The step, the Review and the level lines ------------------------------------------

function step(w) {
  return [
    ...SOURCES.block(w),
    ...additional(w),
    ...dataforseo(w),
    ...aiReview(w),
    ...tally(w),
    ...notRunRows(w),
    presets(w),
    tiles(w),
  ];
}

// The Review's rows of this step: [name, value].
function reviewRows(w) {
  const S = w.state();
  const sw2 = T.switches(S, envOf(w));
  const rows = [];
  if (S.conn && N().total()) {
    rows.push(['Checks', `${tallyOf(w).run} / ${N().total()} checks will run`]);
  } else {
    rows.push(['Checks', 'Reading your connections…']);
  }
  if (S.off.size) {
    const labels = Object.fromEntries(N().CATEGORIES);
    rows.push(['Categories Disabled', [...S.off].map((k) => labels[k] || k).join(', ')]);
  }
  rows.push(['Data Sources', SOURCES.reviewText(w)]);
  const keys = (S.conn && S.conn.keys) || {};
  if (Number(S.dfs) > 0 && keys.dataforseo && !window.ZeltoWizardRules.NOT_IN_ENGINE.dataforseo) {
    const est = S.dfsInfo && S.dfsInfo.estimate;
    rows.push(['DataForSEO', est && est.said ? T.dfsReview(est.said) : 'Estimating…']);
  }
  if (S.log && !window.ZeltoWizardRules.NOT_IN_ENGINE.log)
    rows.push(['Server Log', S.log.split('/').pop()]);
  if (sw2.lighthouse) rows.push(['Lighthouse', sw2.full ? 'Yes (Full Audit)' : 'Yes']);
  if (sw2.lighthouse && Number(S.lhPages) > 0)
    rows.push(['Lighthouse Page Limit', window.K.count(Number(S.lhPages), 'page')]);
  if (sw2.ai) rows.push(['AI Review', 'Yes']);
  rows.push(['Check External Links', sw2.full ? 'Yes (Full Audit)' : sw2.external ? 'Yes' : 'No']);
  return rows;
}

// The competitors kept for a site, as the Full Audit's picker reads them:
// {primary, secondary, discover}; nothing before the picker is loaded.
function savedPick(site, conn) {
  const A = window.ZeltoAudit;
  if (!A || typeof A.picker !== 'function' || typeof A.pickOf !== 'function') return {};
  const connected = !!((conn && conn.keys) || {}).dataforseo;
  return A.pickOf(A.picker(site, connected)) || {};
}

function competitorsText(w) {
  const pick = savedPick(w.siteOf(), w.state().conn);
  const primary = pick.primary || [];
  const secondary = pick.secondary || [];
  if (!primary.length && !secondary.length) {
    return pick.discover ?
        'Found by DataForSEO when the audit runs, shown to you before any is crawled' :
        'None listed';
  }
  const parts = [];
  if (primary.length) parts.push(`Primary: ${primary.join(', ')}`);
  if (secondary.length) parts.push(`Secondary: ${secondary.join(', ')}`);
  return parts.join(' · ');
}

// The line under a level card: what the level adds to the crawl.
function costLine(w, level) {
  const S = w.state();
  const site = w.siteOf();
  const est = S.est;
  if (level === 'crawl') {
    return est && est.urls ? `Requests: about ${Number(est.urls).toLocaleString('en-US')} URLs of ${
                                 site}, nothing else.` :
                             `Requests: the URLs of ${site || 'the site'}, nothing else.`;
  }
  const conn = S.conn || {};
  const crux = !!(conn.keys || {}).crux || (conn.builtin || []).includes('crux');
  if (level === 'audit') {
    return crux ?
        'Adds: Core Web Vitals from the Chrome UX Report (connected) and an Action Plan draft. No extra request to the site.' :
        'Adds: Core Web Vitals from the Chrome UX Report (not connected: they say Not run) and an Action Plan draft. No extra request to the site.';
  }
  const pick = savedPick(site, S.conn);
  const rivals = (pick.primary || []).length;
  // Each thing added is a text of its own, so each translates.
  const adds = [
    est && est.pages ?
        `about ${Number(est.pages).toLocaleString('en-US')} HTML pages rendered in Chrome` :
        'every HTML page rendered in Chrome',
    'external links checked',
    rivals ? `${window.K.count(rivals, 'competitor')} crawled as samples` :
             'competitors crawled as samples',
    (conn.keys || {}).dataforseo ? 'DataForSEO requests paid from your balance' : '',
  ].filter(Boolean);
  return ['Adds:', ' ', ...adds.flatMap((a, i) => (i ? [', ', a] : [a])), '.'];
}

window.ZeltoWizardChecks = {
  step,
  reviewRows,
  costLine,
  competitorsText,
  needTest: testOf,
  DOWNLOADS,
};
})();
