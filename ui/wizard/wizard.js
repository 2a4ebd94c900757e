// The New Crawl wizard (`ZeltoWizard`, region `wz`): the kind of crawl, the
// site or URL list, scope and limits, speed and rendering, checks, and the
// review, then the start. It reads the site once before the crawl
// (`siteinfo`, `subdomains`), remembers each site's setup in local storage
// (never a typed secret: the authentication box goes to the system keyring
// through `siteaccess`), and hands the crawl to `startCrawl`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const P = window.ZeltoWizardProfiles;
const PLATFORM = window.ZeltoWizardPlatform;
const SOURCES = window.ZeltoWizardSources;
const CHECKS = window.ZeltoWizardChecks;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const SIZE = window.ZeltoWizardSize;
const ANALYSE_WAIT_MS = 700;
const REFOCUS_WAIT_MS = 50;

let S = null;  // the state while the sheet is open
let analyseTimer = null;
let ticker = null;
let pendingDraw = false;

function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }
function lastLine(e) { return window.K.lastLine(e); }

// ---- State ----------------------------------------------------------------------

function settingsDefaults(s) {
  Object.assign(s, M.settingsKeys());
  R.applySetup(s, M.defaults());
  if (s.reader === 'render') s.answered.add('js');
}

function siteOf() {
  const p = R.parseStart(S.kind === 'list' ? S.host : S.start);
  return p ? p.key : '';
}

// The options of the site's last crawl from this window, laid over the
// state.
function layLast(last) {
  const mapped = M.fromLast(last);
  Object.assign(S, mapped.r);
  Object.assign(S.c, mapped.c);
  S.max = Math.max(0, Math.floor(Number(S.max) || 0));
}

// The site's remembered setup, over the options of its last crawl for what
// it does not hold (a setup saved in Settings › Crawl holds only what was
// changed there), as the site's effective setup reads; without one, the
// options of its last crawl, at the level Crawl Only.
function recall(key, withStart) {
  const setup = M.remembered(key);
  const last = M.lastOptions(key);
  if (!setup && !last) return false;
  if (last) layLast(last);
  if (setup) {
    R.applySetup(S, setup);
    const start = R.parseStart(setup.start);
    if (withStart && start && start.key === key) S.start = setup.start;
    S.off = new Set(M.readOff(setup.off));
    S.picked = new Set(Array.isArray(setup.picked) ? setup.picked : []);
    if (!setup.level) S.level = 'crawl';
    if (S.scope === 'subs') S.scope = 'all';
  } else {
    if (Number(last.sample) > 0) {
      S.scope = 'sample';
      S.sample = Number(last.sample);
    } else if (Array.isArray(last.sections) && last.sections.length) {
      S.scope = 'sections';
      S.sections = last.sections.join(', ');
    }
    S.level = 'crawl';
  }
  S.recalledFrom = true;
  S.answered = new Set(['js', 'prot', 'sitemaps', 'plat', 'subs', ...(S.answered.has('client') ? ['client'] : [])]);
  return true;
}

// Fills what the site's property crawl settings hold and neither the
// remembered setup nor the opener's options do. A recall fills only while
// the site stays the same; an opening only while nothing was changed.
async function fillFromFile(recalled) {
  const site = siteOf();
  const opened = S;
  if (!site || !S || (S.openOpts || {}).useProfile || !window.engine) return;
  await M.primeProps();
  if (S !== opened || siteOf() !== site || (!recalled && S.dirty)) return;
  const {r, c} = M.fromFile(M.propertyOf(site));
  const mine = M.remembered(site) || {};
  const o = S.openOpts || {};
  const held = (k) => k in mine || k in o || (k === 'speed' && 'rps' in o) ||
      ((k === 'reader' || k === 'renderHow') && 'render' in o) ||
      ((k === 'sample' || k === 'sections') && ('scope' in mine || 'scope' in o));
  let applied = false;
  for (const [k, v] of Object.entries(r)) {
    if (held(k)) continue;
    S[k] = v;
    applied = true;
    if (k === 'reader') S.answered.add('js');
  }
  const mineC = mine.c && typeof mine.c === 'object' ? mine.c : {};
  for (const [k, v] of Object.entries(c)) {
    if (k in mineC) continue;
    S.c[k] = v;
    applied = true;
  }
  if (applied || M.propertyPlatform(site)) drawSoon();
}

function saveSetup() {
  const key = siteOf();
  if (!key) return;
  M.rememberSetup(key, Object.assign(R.setupOf(S), {start: S.start, picked: [...S.picked]}));
}

// What the wizard's other parts (profiles, platform, data sources) reach.
const ctx = {
  state: () => S,
  draw: () => draw(),
  drawSoon: () => drawSoon(),
  go: (step) => go(step),
  siteOf: () => siteOf(),
  field: (...a) => field(...a),
};

function ownershipLine() {
  const site = siteOf();
  return M.setupOf(site).own ?
      `${site}'s own crawl settings, used by its Re-Crawl and its scheduled crawls. A change here is saved as its own when the crawl starts.` :
      `The defaults for every property, from Settings › Crawl. A change here is saved as ${
          site}'s own when the crawl starts.`;
}

// ---- Drawing --------------------------------------------------------------------

function field(label, help, control, id) {
  return el(
      'div', {class: 'wzrow', 'data-row': id || ''},
      el('div', {class: 'wzlabel'},
         el('label',
            {for: id || null
            },
            label),
         help ? el('p', {class: 'wzhelp'}, help) : null),
      el('div', {class: 'wzctl'}, control));
}

function input(id, value, on, attrs) {
  return el(
      'input',
      Object.assign(
          {
            id,
            value: value === undefined ? '' : String(value),
            spellcheck: 'false',
            on: {input: (e) => on(e.target.value)}
          },
          attrs || {}));
}

function area(id, value, on, rows) {
  const t =
      el('textarea',
         {id, rows: rows || 3, spellcheck: 'false', on: {input: (e) => on(e.target.value)}});
  t.value = value || '';
  return t;
}

function toggle(id, on, label, change) {
  return el(
      'label', {class: 'wzswitch'}, el('input', {
        type: 'checkbox',
        id,
        checked: on || null,
        on: {change: (e) => change(e.target.checked)}
      }),
      ' ', label);
}

function choice(options, current, pick, label) {
  return el(
      'div', {class: 'seg', role: 'group', 'aria-label': label},
      Object.entries(options).map(
          ([k, text]) =>
              el('button', {
                type: 'button',
                class: k === current ? 'on' : '',
                'aria-pressed': String(k === current),
                on: {click: () => pick(k)}
              },
                 text)));
}

function set(changes, redraw) {
  Object.assign(S, changes);
  S.dirty = true;
  if (redraw !== false) draw();
}

function setC(changes, redraw) {
  Object.assign(S.c, changes);
  S.dirty = true;
  if (redraw !== false) draw();
}

function mark(tone) {
  return el(
      'span', {class: `wzmark ${tone}`, 'aria-hidden': 'true'},
      {ok: '✓', warn: '!', bad: '×'}[tone] || '·');
}

function drawKind() {
  const cards = [
    ['site', 'Spider', 'Follows internal links and, if enabled, XML Sitemaps.', true],
    ['list', 'List', 'Crawls only the URLs you paste or upload.'],
    [
      'import', 'Import a Crawl',
      'Screaming Frog, Sitebulb, SiteOne Crawler or any CSV export with a URL column.'
    ],
  ];
  return el(
      'div', {class: 'wzcards', role: 'group', 'aria-label': 'Crawl Mode'},
      cards.map(
          ([k, title, line, rec]) =>
              el('button', {
                type: 'button',
                class: ['wzcard', S.kind === k && 'on'],
                'aria-pressed': String(S.kind === k),
                'data-kind': k,
                on: {click: () => set({kind: k})}
              },
                 el('b', {}, title), rec ? el('span', {class: 'wzrec'}, 'Recommended') : null,
                 el('span', {}, line))));
}

function analysisRows() {
  const i = S.info;
  const rows = [];
  const row = (tone, name, text) =>
      rows.push(el('li', {}, mark(tone), el('b', {}, name), ' ', el('span', {}, text)));
  row('ok', 'Start URL', R.parseStart(S.start).exact ? R.parseStart(S.start).href : i.pick);
  if (i.platform || M.detected(i)) row('', 'Platform', PLATFORM.analysisText(ctx));
  if (i.javascript === 'needed') {
    row('warn', 'Content',
        `Appears only after JavaScript runs (${
            R.plural(i.words || 0, 'word', 'words')} in raw HTML)`);
  } else if (i.javascript === 'framework') {
    row('ok', 'Content', 'In raw HTML; built with a JavaScript framework');
  } else {
    row('ok', 'Content', 'In raw HTML; JavaScript rendering not required');
  }
  const prot = i.protection;
  if (prot) {
    const names = (prot.names || []).join(', ') || 'Detected';
    row('warn', 'Bot Protection',
        `${names}${prot.blocked ? ': ZeltoBot blocked' : ': ZeltoBot allowed'}`);
  } else {
    row('ok', 'Bot Protection', 'None detected');
  }
  const maps = i.sitemaps || [];
  if (maps.length) {
    const files = R.plural(maps.length, 'file', 'files');
    const urls = i.sitemap_capped ? `${Number(i.sitemap_urls).toLocaleString('en-US')}+ URLs` :
                                    R.plural(Number(i.sitemap_urls) || 0, 'URL', 'URLs');
    row(i.sitemap_urls ? 'ok' : 'warn', 'XML Sitemaps', `${files} listing ${urls}`);
  } else {
    row('warn', 'XML Sitemaps', 'None found');
  }
  const langs = i.languages || [];
  if (langs.length > 1) {
    const more = langs.length > 8 ? ` and ${langs.length - 8} more` : '';
    row('', 'Languages', `${langs.slice(0, 8).join(', ')}${more} (hreflang)`);
  }
  if (!R.parseStart(S.start).local) {
    row('', 'Subdomains', subsText());
  }
  return el('ul', {class: 'wzfacts', 'aria-label': 'Pre-Crawl Analysis'}, rows);
}

function question(key, title, text, options) {
  return el(
      'div', {class: 'wzq'}, el('h4', {}, title), text ? el('p', {}, text) : null,
      el('div', {class: 'wzqb'},
         options.map(
             ([label, rec, act]) =>
                 el('button', {
                   type: 'button',
                   class: 'btn',
                   on: {
                     click: () => {
                       S.answered.add(key);
                       act();
                       set({});
                     }
                   }
                 },
                    label, rec ? el('span', {class: 'wzrec'}, ' Recommended') : null))));
}

// The subdomains of the site that answer with HTML pages (its own host and
// its "www." form left out).
function subSites() {
  const sub = S.subs;
  if (!sub || sub.loading || sub.for !== siteOf()) return [];
  const key = siteOf();
  return (sub.sites || []).filter((x) => x && x.host && x.host.replace(/^www\./, '') !== key);
}

function subsText() {
  const sub = S.subs;
  if (!sub || sub.loading) return 'Looking up…';
  if (sub.notYet) return sub.notYet;
  if (sub.error) return 'Lookup failed';
  const n = subSites().length;
  if (!n) return 'No subdomain returns HTML pages';
  return `${n} / ${sub.names || 0} ${
      n === 1 ? 'subdomain returns' : 'subdomains return'} HTML pages`;
}

function subLabel(host) {
  const base = siteOf().replace(/:\d+$/, '');
  return host.endsWith(`.${base}`) ? host.slice(0, -base.length - 1) : host;
}

function togglePicked(host, on) {
  if (on)
    S.picked.add(host);
  else
    S.picked.delete(host);
  set({});
}

function subdomainQuestion() {
  const list = subSites();
  if (S.kind !== 'site' || !list.length) return [];
  const labels = list.slice(0, 5).map((x) => subLabel(x.host)).join(', ');
  const more = list.length > 5 ? ` and ${list.length - 5} more` : '';
  const pick = (S.info && S.info.pick && R.parseStart(S.info.pick)) || R.parseStart(S.start);
  const out = [question(
      'subs', 'Crawl Subdomains Too?',
      `${labels}${more}: each one is its own crawl, one after the other.`, [
        [
          `Only ${pick ? pick.hostname : siteOf()}`, true,
          () => {
            S.subsMode = 'main';
            S.picked = new Set();
          }
        ],
        [
          'Choose Subdomains', false,
          () => {
            S.subsMode = 'pick';
          }
        ]
      ])];
  if (S.subsMode !== 'pick') return out;
  const all = list.every((x) => S.picked.has(x.host));
  const others = (S.subs.others || []).length;
  out.push(el(
      'div', {class: 'wzbox', id: 'wz-subs'},
      el('p', {role: 'status'}, `${S.picked.size} / ${list.length} chosen `,
         el('button', {
           type: 'button',
           class: 'kbtnlink',
           id: 'wz-subsall',
           on: {click: () => set({picked: new Set(all ? [] : list.map((x) => x.host))})}
         },
            all ? 'Select None' : 'Select All')),
      list.map(
          (x) =>
              el('div', {class: 'wzrow'},
                 toggle(
                     `wz-sub-${x.host}`, S.picked.has(x.host), x.host,
                     (on) => togglePicked(x.host, on)),
                 x.status ? el('span', {class: 'wzhelp'}, ` ${x.status}`) : null)),
      others ? el('p', {class: 'wzhelp'}, `${others} more: APIs, staging, admin or no response`) :
               null));
  return out;
}

function drawSite() {
  const p = R.parseStart(S.start);
  const out = [field(
      'Start URL', '', input('wz-host', S.start, onHost, {
        placeholder: R.SAMPLE_SITE,
        'aria-label': 'Start URL',
        on: {
          input: (e) => onHost(e.target.value),
          keydown: (e) => {
            if (e.key === 'Enter') next();
          }
        }
      }),
      'wz-host')];
  if (!p) {
    out.push(el(
        'p', {class: 'wzhelp'},
        'Domain or full URL. Zelto requests the homepage, robots.txt and XML Sitemaps once before the crawl.'));
    return out;
  }
  const i = S.info;
  if (i && i.loading) {
    out.push(el(
        'div', {class: 'wzbox', role: 'status'},
        el('h3', {}, `Reading ${p.key} `,
           el('span', {id: 'wz-secs'}, `${Math.round((Date.now() - i.t0) / 1000)} s`)),
        el('ul', {class: 'wzfacts'},
           el('li', {}, mark(i.pick ? 'ok' : ''), el('b', {}, 'Protocol and Host'), ' ',
              i.pick || 'Reading…'),
           el('li', {}, mark(''), el('b', {}, 'Homepage and Bot Protection')),
           el('li', {}, mark(''), el('b', {}, 'robots.txt and XML Sitemaps'))),
        i.pick ? el('p', {},
                    'Continue is available. Results that arrive later appear on the next steps.') :
                 null));
  } else if (i && (i.error || !i.pick)) {
    const why = i.error && i.error !== 'None' ? i.error : 'No response';
    out.push(el(
        'div', {class: 'wzbox', role: 'alert'}, el('h3', {}, `Reading ${p.key} Failed`),
        el('p', {},
           `${why}. The crawl may still work: the site may only respond to a browser or from your network.`),
        el('div', {class: 'wzqb'},
           el('button', {type: 'button', class: 'btn', on: {click: () => analyse(true)}},
              'Try Again'),
           el('button', {
             type: 'button',
             class: 'btn',
             on: {
               click: () => {
                 S.info = Object.assign(
                     {}, S.info || {},
                     {error: (S.info && S.info.error) || 'Reading skipped', skipped: true});
                 next();
               }
             }
           },
              'Skip Analysis'))));
  } else if (i) {
    out.push(el('div', {class: 'wzbox'}, el('h3', {}, 'Pre-Crawl Analysis'), analysisRows()));
    if (Number(i.sitemap_urls) > 0) {
      out.push(question(
          'sitemaps', 'Include XML Sitemap URLs?',
          `The XML Sitemaps list ${
              R.plural(
                  Number(i.sitemap_urls), 'URL',
                  'URLs')}. Internal links alone may not reach them all.`,
          [
            [
              'Crawl XML Sitemap URLs', true,
              () => {
                S.sitemaps = true;
              }
            ],
            [
              'Internal Links Only', false,
              () => {
                S.sitemaps = false;
              }
            ]
          ]));
    }
    if (i.javascript === 'needed') {
      out.push(question(
          'js', 'Enable JavaScript Rendering?',
          'The homepage shows its content only after JavaScript runs.', [
            [
              'JavaScript Rendering', true,
              () => {
                S.reader = 'render';
                S.renderHow = 'all';
              }
            ],
            [
              'HTML Only', false,
              () => {
                S.reader = 'html';
              }
            ]
          ]));
    }
    out.push(...PLATFORM.question(ctx));
    out.push(...subdomainQuestion());
  }
  out.push(...PORTFOLIO.row(ctx));
  return out;
}

function drawList() {
  const out = [];
  out.push(field(
      'List File', S.list ? S.list.split('/').pop() : 'A TXT or CSV file, one URL per line',
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn', id: 'wz-list', on: {click: chooseList}},
            S.list ? 'Change…' : 'Choose…'),
         S.list ? el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-listx',
           on: {click: () => set({list: '', listTitle: null})}
         },
                     'Remove') :
                  null)));
  if (S.list) {
    out.push(question(
        'listTitle', 'Does the First Line Contain a Header?',
        `First line: ${S.listFirst || 'Reading…'}`, [
          [
            'Yes, Skip Header', false,
            () => {
              S.listTitle = true;
            }
          ],
          [
            'No, the First Line Is a URL', false,
            () => {
              S.listTitle = false;
            }
          ]
        ]));
  } else {
    out.push(field(
        'Or Paste URLs', 'One per line. One URL runs a single-URL audit.',
        area('wz-paste', S.paste, onPaste, 10), 'wz-paste'));
    if (S.paste.trim())
      out.push(el(
          'p', {class: 'wzhelp', id: 'wz-count', role: 'status'}, R.pastedLine(S.paste, siteOf())));
  }
  out.push(field(
      'Property', 'The host the URLs belong to. URLs on other hosts are left out.',
      input(
          'wz-lhost', S.host, (v) => set({host: v.trim().toLowerCase(), hostTyped: true}, false),
          {placeholder: R.SAMPLE_HOST}),
      'wz-lhost'));
  out.push(...PORTFOLIO.row(ctx));
  return out;
}

function allSettings() {
  const L = R.LABELS;
  const c = S.c;
  const tested = R.testUrl(S.testUrl, c.include, c.exclude);
  return [
    el('h3', {}, 'What Gets Crawled'),
    field(L.sitemaps[0], L.sitemaps[1], toggle('wz-sitemaps', S.sitemaps, 'On', (v) => { S.answered.add('sitemaps'); set({sitemaps: v}); })),
    field('Add XML Sitemaps', 'One address a line.', area('wz-smadd', c.sitemapsAdd, (v) => setC({sitemapsAdd: v}, false), 2), 'wz-smadd'),
    field(L.resources[0], L.resources[1], el('div', {class: 'wzqb'}, Object.entries(R.FILES).map(([k, label]) =>
        toggle(`wz-skip-${k}`, !c.skip.includes(k), label, (on) => setC({skip: on ? c.skip.filter((x) => x !== k) : c.skip.concat(k)}))))),
    field(L.order[0], R.orderLine(c.order), choice(R.ORDER, c.order, (k) => setC({order: k}), L.order[0])),
    field(L.positions[0], L.positions[1], el('div', {class: 'wzqb'}, Object.entries(R.POSITIONS).map(([k, label]) =>
        toggle(`wz-pos-${k}`, !c.nopos.includes(k), label, (on) => setC({nopos: on ? c.nopos.filter((x) => x !== k) : c.nopos.concat(k)}))))),
    field(L.robots[0], R.robotsLine(c.robots), choice(R.ROBOTS, c.robots, (k) => setC({robots: k}), L.robots[0])),
    el('h3', {}, 'Limits'),
    field(L.depth[0], L.depth[1], input('wz-depth', c.depth || '', (v) => setC({depth: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric'}), 'wz-depth'),
    field(L.maxFolder[0], L.maxFolder[1], input('wz-maxfolder', c.maxFolder || '', (v) => setC({maxFolder: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric'}), 'wz-maxfolder'),
    field(L.maxLen[0], L.maxLen[1], input('wz-maxlen', c.maxLen || '', (v) => setC({maxLen: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric'}), 'wz-maxlen'),
    field(L.maxQuery[0], L.maxQuery[1], input('wz-maxquery', c.maxQuery || '', (v) => setC({maxQuery: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric'}), 'wz-maxquery'),
    el('h3', {}, 'URL Rules'),
    field(L.include[0], L.include[1], area('wz-include', c.include, (v) => { setC({include: v}, false); drawTest(); }), 'wz-include'),
    field(L.exclude[0], L.exclude[1], area('wz-exclude', c.exclude, (v) => { setC({exclude: v}, false); drawTest(); }), 'wz-exclude'),
    field(L.test[0], L.test[1], el('div', {}, input('wz-test', S.testUrl, (v) => { S.testUrl = v; drawTest(); }, {'aria-label': L.test[0]}),
                                  el('span', {id: 'wz-tested', class: `ktag ${tested.tone}`, role: 'status'}, S.testUrl ? tested.text : '')), 'wz-test'),
    field(L.params[0], L.params[1], choice({keep: 'Keep', drop: 'Ignore'}, c.params, (k) => setC({params: k}), L.params[0])),
    field(L.nofollow[0], L.nofollow[1], toggle('wz-nofollow', c.nofollow, 'On', (v) => setC({nofollow: v}))),
    field(L.lower[0], L.lower[1], toggle('wz-lower', c.lower, 'On', (v) => setC({lower: v}))),
    field(L.rewrite[0], L.rewrite[1], area('wz-rewrite', c.rewrite, (v) => setC({rewrite: v}, false), 2), 'wz-rewrite'),
  ];
}

function drawTest() {
  const t = $('wz-tested');
  if (!t) return;
  const r = R.testUrl(S.testUrl, S.c.include, S.c.exclude);
  t.className = `ktag ${r.tone}`;
  t.textContent = S.testUrl ? r.text : '';
}

function drawScope() {
  const out = [...P.row(ctx)];
  out.push(field(
      'Level', '',
      el('div', {class: 'wzcards', role: 'group', 'aria-label': 'Level'},
         [
           ['crawl', 'Crawls the URLs and runs the checks.'],
           [
             'audit',
             'Crawl, then Core Web Vitals from the Chrome UX Report and a draft Action Plan.'
           ],
           [
             'full',
             'Site Audit, then a sample crawl of each competitor, rankings with AI Overviews, keyword gaps, backlinks and a draft analysis.'
           ]
         ]
             .map(
                 ([k, line]) =>
                     el('button', {
                       type: 'button',
                       class: ['wzcard', S.level === k && 'on'],
                       'aria-pressed': String(S.level === k),
                       on: {click: () => set({level: k})}
                     },
                        el('b', {}, R.LEVELS[k]),
                        k === 'audit' ? el('span', {class: 'wzrec'}, 'Recommended') : null,
                        el('span', {}, line),
                        el('span', {class: 'wzcost'}, CHECKS.costLine(ctx, k)))))));
  if (S.level === 'full') {
    out.push(el(
        'p', {class: 'wzhelp'},
        'Full Audit turns on JavaScript Rendering of every HTML page, Lighthouse and Check External Links for this crawl.'));
  }
  const line = S.scope === 'sample' ? `The most linked URLs of each page group, ${
                                          R.plural(Number(S.sample) || 1, 'URL', 'URLs')} each` :
      S.scope === 'sections' ? 'Only the folders named below' :
      S.est                  ? `Every URL reachable from the start URL: about ${
                  R.plural(
                                       Number(S.est.pages), 'HTML page',
                                       'HTML pages')}, ${Number(S.est.urls).toLocaleString('en-US')} URLs in all` :
                               'Every URL reachable from the start URL';
  out.push(field('Mode', line, choice(R.SCOPES, S.scope, (k) => set({scope: k}), 'Scope')));
  if (S.scope === 'sections') {
    out.push(field(
        'Folders', 'Separated by commas',
        input(
            'wz-sections', S.sections, (v) => set({sections: v}, false),
            {placeholder: '/blog/, /products/'}),
        'wz-sections'));
  }
  if (S.scope === 'sample') {
    out.push(field(
        'URLs per Page Group', '',
        input(
            'wz-sample', S.sample,
            (v) => set({sample: Math.max(1, Math.floor(Number(v)) || 1)}, false),
            {inputmode: 'numeric'}),
        'wz-sample'));
  }
  const p = R.parseStart(S.start);
  if (p && p.folder !== '/') {
    out.push(field(
        'Crawl Outside Start Folder',
        S.c.outside ? `Follows links out of ${p.folder}` : `Only URLs under ${p.folder}`,
        toggle('wz-outside', S.c.outside, 'On', (v) => setC({outside: v}))));
  }
  out.push(field(
      R.LABELS.max[0], R.LABELS.max[1],
      input(
          'wz-max', S.max || '', (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
          {inputmode: 'numeric', placeholder: 'No limit'}),
      'wz-max'));
  out.push(
      el('div', {class: 'wzsum'}, el('h3', {}, `Crawl Settings of ${siteOf()}`),
         el('p', {class: 'wzhelp'}, ownershipLine()),
         el('p', {},
            `URL Limit: ${
                S.max ? Number(S.max).toLocaleString('en-US') : 'No limit'} · XML Sitemaps: ${
                S.sitemaps ? 'On' : 'Off'} · robots.txt: ${R.ROBOTS[S.c.robots]}`),
         el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-allset',
           'aria-expanded': String(S.allSet),
           on: {click: () => set({allSet: !S.allSet})}
         },
            S.allSet ? 'Hide Settings' : 'Show All Settings')));
  if (S.allSet) out.push(...allSettings());
  return out;
}

function accessLine() {
  const a = S.acc;
  const site = siteOf();
  if (!a || (!a.headers.length && !a.cookies && !a.user)) {
    return `HTTP authentication, cookies, custom headers, sent to ${site} only`;
  }
  const parts = [];
  if (a.headers.length) parts.push(a.headers.join(', '));
  if (a.cookies) parts.push('cookies');
  if (a.user) parts.push(`HTTP authentication (${a.user})`);
  return `Sent to ${site} only: ${parts.join(', ')}`;
}

function drawAccess() {
  const site = siteOf();
  const a = S.acc || {headers: [], header_lines: '', cookies: false, user: '', password: false};
  const e = S.acc2;
  const box = [field(
      'Authentication and Headers', accessLine(),
      el('button', {
        type: 'button',
        class: 'btn',
        id: 'wz-acc',
        'aria-expanded': String(S.accOpen),
        on: {click: () => set({accOpen: !S.accOpen}, true)}
      },
         S.accOpen ? 'Close' : 'Configure…'))];
  if (!S.accOpen) return box;
  const pass = el('input', {
    id: 'wa-p',
    type: 'password',
    autocomplete: 'off',
    placeholder: a.password ? 'Saved; type to replace' : null,
    on: {
      input: (ev) => {
        e.password = ev.target.value;
      }
    }
  });
  pass.value = e.password || '';
  box.push(el(
      'div', {class: 'wzbox'},
      field(
          'Custom HTTP headers, one per line', '',
          area(
              'wa-h', 'headers' in e ? e.headers : a.header_lines,
              (v) => {
                e.headers = v;
              },
              3),
          'wa-h'),
      field(
          'Cookies', '',
          area(
              'wa-c', e.cookies || '',
              (v) => {
                e.cookies = v;
              },
              2),
          'wa-c'),
      field(
          'Username (HTTP authentication)', '',
          input(
              'wa-u', 'user' in e ? e.user : a.user,
              (v) => {
                e.user = v;
              },
              {autocomplete: 'off'}),
          'wa-u'),
      field('Password', '', pass, 'wa-p'),
      el('p', {class: 'wzhelp'}, `Kept in the system keychain and sent only to ${site}.`),
      el('p', {id: 'wa-err', class: 'bad', role: 'alert'}, S.accErr || ''),
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn go', id: 'wa-save', on: {click: saveAccess}},
            'Save'),
         a.headers.length || a.cookies || a.user ?
             el('button', {type: 'button', class: 'btn', id: 'wa-del', on: {click: removeAccess}},
                'Remove All') :
             null)));
  const c = box[1].querySelector('#wa-c');
  if (a.cookies) c.setAttribute('placeholder', 'Saved; type to replace');
  return box;
}

function renderMenu() {
  const menu = window.ZeltoRenderMenu || {
    off: 'Off',
    g3: '3 HTML Pages per Page Group',
    g5: '5 HTML Pages per Page Group',
    g10: '10 HTML Pages per Page Group',
    all: 'All HTML Pages'
  };
  const disabled = S.chrome ? R.CHROME_RENDERS :
      S.level === 'full'    ? 'Full Audit renders every HTML page.' :
                              '';
  const value = disabled ? 'all' : S.reader === 'render' ? S.renderHow : 'off';
  const sel =
      el('select', {
        id: 'wz-rh',
        disabled: disabled ? true : null,
        title: disabled || null,
        'aria-label': R.LABELS.render[0],
        on: {
          change: (ev) => {
            S.answered.add('js');
            if (ev.target.value === 'off')
              set({reader: 'html'});
            else
              set({reader: 'render', renderHow: ev.target.value});
          }
        }
      },
         Object.entries(menu)
             .filter(([k]) => k !== '#')
             .map(([k, label]) => el('option', {value: k, selected: k === value || null}, label)));
  return field(R.LABELS.render[0], disabled || R.LABELS.render[1], sel, 'wz-rh');
}

function agentSelect() {
  const access = window.ZeltoAccess;
  const rows = access ? access.AGENTS : [['zeltobot', 'ZeltoBot'], ['custom', 'Custom User Agent']];
  const groups = [];
  let group = null;
  for (const [k, label] of rows) {
    if (k === '#') {
      group = el('optgroup', {label});
      groups.push(group);
    } else {
      const o = el('option', {value: k, selected: k === S.agent || null}, label);
      if (group)
        group.appendChild(o);
      else
        groups.push(o);
    }
  }
  return el(
      'select', {
        id: 'wz-agent2',
        'aria-label': R.LABELS.agent[0],
        on: {change: (ev) => set({agent: ev.target.value})}
      },
      groups);
}

function drawFetch() {
  const out = [];
  if (S.autoNote) out.push(el('p', {class: 'wzhelp', role: 'status'}, S.autoNote));
  if (S.kind === 'list') {
    out.push(el('h3', {}, 'URL List'), ...P.row(ctx));
    out.push(field(
        R.LABELS.max[0], R.LABELS.max[1],
        input(
            'wz-max', S.max || '',
            (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
            {inputmode: 'numeric', placeholder: 'No limit'}),
        'wz-max'));
  }
  if (siteOf()) out.push(...drawAccess());
  const speedHelp = (S.chrome ? '1 URL/s by default with Chrome. ' : '') + R.LABELS.speed[1];
  out.push(field(
      R.LABELS.speed[0], speedHelp,
      el('span', {},
         input(
             'wz-speed', S.speed, onSpeed,
             {type: 'number', min: '0.25', max: String(R.OWN_MAX), step: '0.25'}),
         ' URL/s'),
      'wz-speed'));
  if (Number(S.speed) > R.SAFE_MAX) {
    out.push(field(
        '', '',
        toggle(
            'wz-own', S.ownSite,
            'This is my site, or I have permission: crawl above 3 URL/s. Too many requests can slow or block a site.',
            (v) => set({ownSite: v})),
        'wz-own'));
  }
  const agentLine = S.chrome ? R.CHROME_UA :
      S.agent === 'custom'   ? 'Paste the exact user-agent string.' :
                               R.LABELS.agent[1];
  out.push(field(R.LABELS.agent[0], agentLine, agentSelect(), 'wz-agent2'));
  if (R.BOT_AGENTS.has(S.agent)) {
    out.push(el(
        'p', {class: 'wzhelp warn'},
        'Many sites verify search engine and AI bots by reverse DNS or IP range, so a crawl using this user agent can be blocked or served other content.'));
  }
  if (S.agent === 'custom') {
    out.push(field(
        'Custom User Agent', '', input('wz-ua2', S.ua, (v) => set({ua: v}, false), {
          placeholder: 'Mozilla/5.0 (compatible; …)'
        }),
        'wz-ua2'));
  }
  out.push(el('h3', {}, 'Rendering'), renderMenu());
  out.push(
      field(R.LABELS.chrome[0], R.LABELS.chrome[1], toggle('wz-chrome', S.chrome, 'On', onChrome)));
  return out;
}

function drawChecks() { return CHECKS.step(ctx); }

function reviewRows() {
  const rows = [];
  const row = (name, value, step) => rows.push(
      el('div', {class: 'wzrow'}, el('div', {class: 'wzlabel'}, el('b', {}, name)),
         el('div', {class: 'wzctl'}, value, ' ',
            el('button', {
              type: 'button',
              class: 'kbtnlink',
              'aria-label': `Edit ${name}`,
              on: {click: () => go(step)}
            },
               'Edit'))));
  const o = R.optsOf(S);
  row('Portfolio', PORTFOLIO.reviewText(ctx), S.kind === 'list' ? 'list' : 'site');
  if (S.kind === 'list') {
    row('Property', siteOf(), 'list');
    row('URL List',
        S.list ? S.list.split('/').pop() + (S.listTitle ? ' (header skipped)' : '') :
                 `Pasted list · ${
                     R.plural(
                         R.pastedUrls(S.paste, siteOf()).urls.length -
                             R.pastedUrls(S.paste, siteOf()).outside,
                         'URL', 'URLs')}`,
        'list');
    row('URL Limit', S.max ? Number(S.max).toLocaleString('en-US') : 'No limit', 'fetch');
  } else {
    row('Start URL', R.startOf(S), 'site');
    row('Level', R.LEVELS[S.level], 'scope');
    if (S.level === 'full') row('Competitors', CHECKS.competitorsText(ctx), 'scope');
    row('Scope',
        S.scope === 'sample' ?
            `Sample per Page Group: ${R.plural(Number(S.sample), 'URL', 'URLs')} each` :
            S.scope === 'sections' ? `Specific Folders: ${S.sections}` :
                                     'Full Site',
        'scope');
    if (S.picked.size) row('Subdomains', [...S.picked].map(subLabel).join(', '), 'site');
    row('XML Sitemaps', S.sitemaps ? 'Crawled' : 'Not crawled', 'scope');
    if (S.c.robots !== 'respect') row('robots.txt', R.ROBOTS[S.c.robots], 'scope');
    row('URL Limit', S.max ? Number(S.max).toLocaleString('en-US') : 'No limit', 'scope');
    if (o.scope.include.length) row('Include', o.scope.include.join(' · '), 'scope');
    if (o.scope.exclude.length) row('Exclude', o.scope.exclude.join(' · '), 'scope');
  }
  row('Speed', `${S.speed} URL/s${Number(S.speed) > R.SAFE_MAX ? ' (your site)' : ''}`, 'fetch');
  row('User Agent', S.agent === 'custom' ? `Custom: ${S.ua}` : S.agent, 'fetch');
  if (S.chrome) row('Fetch With Chrome', 'Yes', 'fetch');
  const platform = S.kind === 'site' ? PLATFORM.reviewText(ctx) : '';
  if (platform) row('Platform Settings', platform, 'site');
  const render = o.render;
  row('JavaScript Rendering',
      S.chrome               ? 'Rendered in Chrome: all HTML pages (Fetch With Chrome)' :
          S.level === 'full' ? 'Rendered in Chrome: all HTML pages (Full Audit)' :
          render === 'off'   ? 'Off' :
          render === 'all'   ? 'Rendered in Chrome: all HTML pages' :
                               `Rendered in Chrome: ${render.slice(1)} HTML pages per page group`,
      'fetch');
  const a = S.acc;
  if (a && (a.headers.length || a.cookies || a.user)) {
    const parts = [
      a.headers.length && 'Custom headers', a.cookies && 'cookies', a.user && 'HTTP authentication'
    ].filter(Boolean);
    row('Authentication', parts.map((p, n) => (n ? p : p[0].toUpperCase() + p.slice(1))).join(', '),
        'fetch');
  }
  if (S.profile) row('Profile', S.profile, S.kind === 'list' ? 'fetch' : 'scope');
  if (S.est && S.kind === 'site') row('Size Estimate', estimateLine(), 'scope');
  for (const [name, value] of CHECKS.reviewRows(ctx)) row(name, value, 'checks');
  return rows;
}

function drawSummary() {
  const out = [];
  if (S.recalledFrom) {
    out.push(el(
        'p', {class: 'wzhelp'}, 'Settings from the latest crawl. ',
        el('button', {type: 'button', class: 'kbtnlink', id: 'wz-reset', on: {click: resetSetup}},
           'Reset to Defaults')));
  }
  out.push(el('div', {class: 'wzbox'}, el('h3', {}, siteOf() || 'New Crawl'), reviewRows()));
  out.push(...SIZE.block(ctx));
  return out;
}

const DRAWERS = {
  kind: drawKind,
  site: drawSite,
  list: drawList,
  scope: drawScope,
  fetch: drawFetch,
  checks: drawChecks,
  summary: drawSummary
};

function steps() { return R.STEPS[S.kind] || R.STEPS.site; }

function mainLabel() {
  if (S.step !== 'summary') return 'Continue';
  const n = 1 + (S.kind === 'site' && window.ZeltoQueue ? S.picked.size : 0);
  return n > 1 ? `Start ${n} Crawls` : 'Start Crawl';
}

function draw() {
  const wz = $('wz');
  if (!S || !wz) return;
  const active = window.document.activeElement;
  const focusId = active && wz.contains(active) ? active.id : '';
  const sel =
      focusId && 'selectionStart' in active ? [active.selectionStart, active.selectionEnd] : null;
  const stage = $('wz-stage');
  const scroll = stage ? stage.scrollTop : 0;
  S.seen.add(S.step);
  const list = steps();
  const reason = R.blocking(S, S.step);
  const nav = el('ol', {class: 'wzsteps', 'aria-label': 'Steps'}, list.map((k, n) => {
    const done = S.seen.has(k) && list.indexOf(S.step) > n;
    const label = `${done ? '✓' : n + 1} ${R.TITLES[k]}`;
    return el(
        'li', {'aria-current': k === S.step ? 'step' : null},
        S.seen.has(k) && k !== S.step ?
            el('button', {type: 'button', class: 'kbtnlink', on: {click: () => go(k)}}, label) :
            el('span', {}, label));
  }));
  const main =
      el('button', {
        type: 'button',
        class: 'btn go',
        id: 'wz-main',
        disabled: reason ? true : null,
        title: reason || null,
        'aria-disabled': reason ? 'true' : null,
        on: {click: () => (S.step === 'summary' ? begin(false) : next())}
      },
         mainLabel());
  const body = el(
      'div',
      {class: 'wzsheet sheet', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'wz-title'},
      el('div', {class: 'ksheethead'},
         el('div', {class: 'ksheett'}, el('h2', {id: 'wz-title'}, 'New Crawl')),
         el('button', {type: 'button', class: 'btn', id: 'wz-close', on: {click: askClose}},
            'Close')),
      el('div', {class: 'wzmain'}, nav,
         el('div', {class: 'wzstage', id: 'wz-stage'},
            el('h2', {class: 'wzstep'}, R.TITLES[S.step]), DRAWERS[S.step]())),
      el('div', {class: 'wzfoot'},
         list.indexOf(S.step) > 0 ?
             el('button', {type: 'button', class: 'btn', id: 'wz-back', on: {click: back}},
                'Back') :
             null,
         el('p', {id: 'wz-err', class: 'bad', role: 'alert'}, S.error || ''),
         reason ? el('p', {class: 'wzwhy', id: 'wz-why'}, reason) : null,
         S.step === 'summary' && window.ZeltoQueue ? el('button', {
           type: 'button',
           class: 'btn',
           title: 'Line it up without starting: start the queue when you are ready',
           on: {click: () => begin(true)}
         },
                                                        'Add to Queue') :
                                                     null,
         main));
  window.K.fill(wz, body);
  const back2 = $('wz-stage');
  if (back2) back2.scrollTop = scroll;
  if (focusId && $(focusId)) {
    const f = $(focusId);
    f.focus();
    if (sel && 'setSelectionRange' in f) {
      try {
        f.setSelectionRange(sel[0], sel[1]);
      } catch (e) {
        // Not every input keeps a selection.
      }
    }
  }
}

// An answer that arrives while the user types waits for focus to leave.
function drawSoon() {
  const a = window.document.activeElement;
  const typing = a && $('wz') && $('wz').contains(a) && /^(INPUT|TEXTAREA)$/.test(a.tagName) &&
      a.id !== 'wz-host';
  if (!typing) {
    draw();
    return;
  }
  if (pendingDraw) return;
  pendingDraw = true;
  a.addEventListener('blur', () => setTimeout(() => {
                               pendingDraw = false;
                               if (S) draw();
                             }, REFOCUS_WAIT_MS), {once: true});
}

// ---- Moving between steps ------------------------------------------------------

function showError(err) {
  S.error = '';
  if (err.field && $(err.field)) {
    draw();
    const f = $(err.field);
    const row = f.closest('.wzrow') || f;
    row.after(el('p', {class: 'bad wzfielderr', role: 'alert'}, err.text));
    f.focus();
    if (f.scrollIntoView) f.scrollIntoView({block: 'center'});
  } else {
    S.error = err.text;
    draw();
  }
}

function go(step) {
  const list = steps();
  if (list.indexOf(step) > list.indexOf(S.step)) {
    const err = R.validate(S, S.step);
    if (err) {
      showError(err);
      return;
    }
  }
  S.step = step;
  S.error = '';
  draw();
}

function next() {
  const list = steps();
  if (S.step === 'kind' && S.kind === 'import') {
    close();
    const app = window.App;
    if (app) app.importBack = {label: 'New Crawl', go: () => open({kind: 'import'})};
    const b = $('b-import');
    if (b) b.click();
    return;
  }
  const err = R.validate(S, S.step);
  if (err) {
    if (err.text) showError(err);
    return;
  }
  const at = list.indexOf(S.step);
  if (at < list.length - 1) go(list[at + 1]);
}

function back() {
  const list = steps();
  const at = list.indexOf(S.step);
  if (at > 0) {
    S.step = list[at - 1];
    S.error = '';
    draw();
  }
}

// ---- Inputs ---------------------------------------------------------------------

function onHost(value) {
  const before = siteOf();
  S.start = value;
  S.host = (R.parseStart(value) || {hostname: ''}).hostname;
  S.dirty = true;
  const after = siteOf();
  if (after !== before) {
    S.info = null;
    S.subs = null;
    S.picked = new Set();
    S.answered = new Set(S.answered.has('client') ? ['client'] : []);
    S.recalledFrom = false;
    S.autoNote = '';
    S.acc = null;
    S.speed = 3;
    S.ownSite = false;
    S.sitemaps = true;
    settingsDefaults(S);
    S.subsMode = 'main';
    S.scope = 'all';
    S.plat = '';
    S.platAgain = false;
    clearTimeout(analyseTimer);
    if (after) {
      if (recall(after, false)) S.seen = new Set(steps());
      P.reapply(S);
      fillFromFile(true);
      loadAccess();
      analyseTimer = setTimeout(() => analyse(false), ANALYSE_WAIT_MS);
    }
  }
  draw();
}

function onPaste(value) {
  S.paste = value;
  S.dirty = true;
  if (!S.hostTyped) {
    const p = R.pastedUrls(value);
    if (p.hosts[0]) S.host = p.hosts[0];
    const field = $('wz-lhost');
    if (field) field.value = S.host;
  }
  const count = $('wz-count');
  if (count)
    count.textContent = R.pastedLine(value, siteOf());
  else
    draw();
  const reason = R.blocking(S, S.step);
  const main = $('wz-main');
  if (main) {
    main.disabled = !!reason;
    main.title = reason;
  }
}

function onSpeed(value) {
  const before = Number(S.speed) > R.SAFE_MAX;
  S.speed = R.speedOf(value);
  S.answered.add('prot');
  S.autoNote = '';
  S.dirty = true;
  if (before !== (Number(S.speed) > R.SAFE_MAX)) {
    draw();
  } else {
    const reason = R.blocking(S, S.step);
    const main = $('wz-main');
    if (main) main.disabled = !!reason;
  }
}

function onChrome(on) {
  S.answered.add('prot');
  S.autoNote = '';
  if (on) {
    S.speedBefore = S.speed;
    if (S.speed > 1) S.speed = 1;
  } else if (S.speedBefore) {
    S.speed = S.speedBefore;
  }
  set({chrome: on});
}

async function chooseList() {
  const eng = window.engine;
  if (!eng) return;
  let path = null;
  try {
    path = await eng.pickFile('A list of URLs, one per line', ['txt', 'csv']);
  } catch (e) {
    return;
  }
  if (!path || !S) return;
  set({list: path, listTitle: null, listFirst: ''});
  try {
    const prev = await eng.importPreview(path, null);
    const first = prev && (prev.first || (prev.rows && prev.rows[0]) || []);
    S.listFirst = ([].concat(first).filter(Boolean).join(' · ') || 'Empty').slice(0, 120);
  } catch (e) {
    S.listFirst = 'Empty';
  }
  if (S) drawSoon();
}

// ---- The pre-crawl analysis -------------------------------------------------------

function automatic(info) {
  const notes = [];
  if (!S.answered.has('js') && info.javascript === 'needed' && S.reader !== 'render') {
    S.reader = 'render';
    S.renderHow = 'all';
    notes.push('JavaScript rendering enabled: the content appears only after JavaScript runs');
  }
  const prot = info.protection;
  if (!S.answered.has('prot') && prot) {
    const vendor = (prot.names || [])[0] || 'Bot protection';
    if (prot.blocked) {
      if (!S.chrome || S.speed !== 1)
        notes.push(`${vendor} blocked ZeltoBot: Fetch With Chrome enabled at 1 URL/s`);
      S.chrome = true;
      S.speed = 1;
    } else if (S.speed > 1) {
      S.speed = 1;
      notes.push(`${vendor} detected: speed set to 1 URL/s`);
    }
  }
  S.autoNote = notes.join('. ');
}

async function analyse(again) {
  const eng = window.engine;
  const p = R.parseStart(S && S.start);
  if (!eng || !p) return;
  const site = p.key;
  if (again) {
    S.info = null;
    S.subs = null;
  }
  const target = p.exact ? p.href : site;
  S.info = { for: site, loading: true, t0: Date.now() };
  clearInterval(ticker);
  ticker = setInterval(() => {
    const secs = $('wz-secs');
    if (!S || !S.info || !S.info.loading)
      clearInterval(ticker);
    else if (secs)
      secs.textContent = `${Math.round((Date.now() - S.info.t0) / 1000)} s`;
  }, 1000);
  draw();
  const current = () => S && siteOf() === site;
  eng.variants(target)
      .then((v) => {
        if (current() && S.info && S.info.loading) {
          Object.assign(S.info, {pick: v.pick, variants: v.variants, answers_200: v.answers_200});
          drawSoon();
        }
      })
      .catch(() => {});
  let info;
  try {
    info = await eng.siteinfo(target);
  } catch (e) {
    info = {error: lastLine(e)};
  }
  if (!current()) return;
  S.info = Object.assign({for: site
  }, info);
  automatic(S.info);
  drawSoon();
  estimate(site);
  if (!S.subs && !p.local) {
    S.subs = { for: site, loading: true };
    let subs;
    try {
      subs = await eng.subdomains(site);
    } catch (e) {
      const ny = eng.notYet && eng.notYet(e);
      subs = ny ? {notYet: 'Not available yet'} : {error: lastLine(e)};
    }
    if (current()) {
      S.subs = Object.assign({for: site
      }, subs);
      drawSoon();
    }
  }
}

// The size estimate from the sitemap count and the site's earlier crawls.
async function estimate(site) {
  const listed =
      S && S.info && Number(S.info.sitemap_urls) > 0 ? Number(S.info.sitemap_urls) : null;
  S.estBusy = true;
  S.estError = '';
  try {
    const est = await window.engine.store('estimate', 'get', site, {sitemap_urls: listed});
    if (S && siteOf() === site) {
      S.est = est && est.urls ? est : null;
      S.estBusy = false;
      drawSoon();
    }
  } catch (e) {
    // No estimate: the lines go without it, Before You Start says why.
    if (S && siteOf() === site) {
      S.estBusy = false;
      S.estError = lastLine(e);
      drawSoon();
    }
  }
}

function estimateLine() {
  const e = S.est;
  if (!e) return '';
  const mb = Math.max(1, Math.round(Number(e.disk_bytes) / 1e6));
  return `About ${R.plural(Number(e.urls), 'URL', 'URLs')} (${
      R.plural(
          Number(e.pages), 'HTML page',
          'HTML pages')}), about ${mb.toLocaleString('en-US')} MB on disk`;
}

// ---- Site access -------------------------------------------------------------------

async function loadAccess() {
  const eng = window.engine;
  const site = siteOf();
  if (!eng || !site) return;
  try {
    const a = await eng.store('siteaccess', 'get', site);
    if (S && siteOf() === site) {
      S.acc = a;
      drawSoon();
    }
  } catch (e) {
    // A failed load reads as nothing stored.
  }
}

async function saveAccess() {
  const site = siteOf();
  const e = S.acc2;
  const a = S.acc || {header_lines: '', user: '', cookies: false};
  const form = {
    headers: 'headers' in e ? e.headers : a.header_lines,
    user: String('user' in e ? e.user : a.user || '').trim(),
    password: e.password || '',
  };
  // An empty cookie field keeps the stored cookies.
  if (e.cookies || !a.cookies) form.cookies = e.cookies || '';
  try {
    S.acc = await window.engine.store('siteaccess', 'put', site, form);
    S.acc2 = {};
    S.accOpen = false;
    S.accErr = '';
  } catch (err) {
    S.accErr = lastLine(err);
  }
  draw();
}

async function removeAccess() {
  try {
    S.acc = await window.engine.store('siteaccess', 'delete', siteOf());
  } catch (e) {
    // A failed delete is ignored.
  }
  S.acc2 = {};
  draw();
}

// ---- Setup memory --------------------------------------------------------------------

function resetSetup() {
  const keepers = {
    kind: S.kind,
    host: S.host,
    start: S.start,
    client: S.client,
    seen: S.seen,
    info: S.info,
    subs: S.subs,
    acc: S.acc
  };
  M.resetSetup(siteOf());
  S = Object.assign(
      R.freshState(), keepers, {step: 'summary', openOpts: {}, conn: S.conn, tools: S.tools});
  settingsDefaults(S);
  S.recalledFrom = true;
  S.dirty = true;
  draw();
}

// ---- Start -------------------------------------------------------------------------

async function begin(queueOnly) {
  for (const step of steps()) {
    const err = R.validate(S, step);
    if (err) {
      S.step = step;
      showError(err.text ? err : {field: null, text: R.blocking(S, step)});
      return;
    }
  }
  const eng = window.engine;
  if (S.kind === 'list' && !S.list && S.paste.trim()) {
    const p = R.pastedUrls(S.paste, siteOf());
    try {
      const saved = await eng.store('urllist', 'put', '', p.urls.join('\n'));
      S.list = saved.path;
      S.listTitle = false;
    } catch (e) {
      S.error = lastLine(e);
      draw();
      return;
    }
  }
  if (S.kind === 'site' && !S.seeds && S.seedsPaste.trim()) {
    try {
      const saved = await eng.store('urllist', 'put', '', S.seedsPaste);
      S.seeds = saved.path;
      S.seedsTitle = false;
    } catch (e) {
      S.error = lastLine(e);
      draw();
      return;
    }
  }
  const platformError = await PLATFORM.applyAtStart(ctx);
  if (platformError) {
    S.error = platformError;
    draw();
    return;
  }
  const picked = S.kind === 'site' ? S.picked : new Set();
  const portfolioError = await PORTFOLIO.applyAtStart(ctx, [siteOf(), ...picked]);
  if (portfolioError) window.K.toast(portfolioError, 8000, null, 'bad');
  const request = R.requestOf(S);
  api.opts = R.optsOf(S);
  saveSetup();
  const queue = window.ZeltoQueue;
  close();
  if (queue && typeof queue.add === 'function') {
    const job = queue.fromForm(request);
    const subJobs = [...picked].map((host) => queue.fromForm(request, {url: `https://${host}/`}));
    api.opts = null;
    if (queueOnly) {
      const added = [job, ...subJobs].filter((j) => queue.add(j));
      if (added.length) {
        const follow = added.length > 1 ?
            ` ${R.plural(added.length - 1, 'subdomain', 'subdomains')} follow it.` :
            '';
        window.K.toast(queue.said(added[0]) + follow, 7000);
      }
    } else {
      queue.begin(job, {focus: true});
      for (const j of subJobs) queue.add(j);
    }
    return;
  }
  if (typeof window.startCrawl === 'function') window.startCrawl(request);
  api.opts = null;
}

// ---- Opening and closing -------------------------------------------------------------

function onKey(ev) {
  if (ev.key !== 'Escape' || !S) return;
  if (window.document.querySelector('.kdlg')) return;
  askClose();
}

async function askClose() {
  if (S && S.dirty) {
    const eng = window.engine;
    const ok = eng && eng.confirm ?
        await eng.confirm(
            'Discard This Crawl\'s Settings? What you changed in New Crawl is not kept.',
            'Discard') :
        true;
    if (!ok) return;
  }
  close();
}

function close() {
  S = null;
  clearTimeout(analyseTimer);
  clearInterval(ticker);
  const wz = $('wz');
  if (wz) {
    wz.hidden = true;
    wz.classList.remove('on');
    wz.replaceChildren();
  }
  window.removeEventListener('keydown', onKey);
}

function region() {
  let wz = $('wz');
  if (!wz) {
    wz = el('div', {id: 'wz', class: 'modal', hidden: true});
    window.document.body.appendChild(wz);
  }
  return wz;
}

function open(options) {
  const o = typeof options === 'string' ? {host: options} : Object.assign({}, options);
  S = R.freshState();
  settingsDefaults(S);
  for (const k of ['kind', 'level', 'agent', 'scope', 'sample', 'client']) {
    if (o[k] !== undefined && o[k] !== null) S[k] = o[k];
  }
  if (o.chrome !== undefined || o.speed !== undefined) S.answered.add('prot');
  if (o.chrome !== undefined) S.chrome = !!o.chrome;
  if (o.speed !== undefined) S.speed = Number(o.speed) || S.speed;
  if (o.render) {
    S.reader = 'render';
    S.renderHow = o.render;
    S.answered.add('js');
  }
  if (o.client) S.answered.add('client');
  S.openOpts = o;
  S.accOpen = !!o.access;
  S.step = 'kind';
  const wz = region();
  wz.hidden = false;
  wz.classList.add('on');
  window.addEventListener('keydown', onKey);
  const host = o.start || o.host;
  if (host) {
    S.start = String(host);
    const p = R.parseStart(S.start);
    S.host = p ? p.hostname : '';
    if (p && recall(p.key, true)) {
      S.seen = new Set(steps());
      S.step = 'summary';
    } else {
      S.step = S.kind === 'list' ? 'list' : 'site';
    }
    if (p) {
      loadAccess();
      analyse(false);
    }
  }
  if (o.useProfile) {
    P.apply(S, o.useProfile);
  } else if (host) {
    fillFromFile(false);
  }
  SOURCES.load(ctx);
  draw();
}

const api = {
  open,
  close,
  opts: null,
  testUrl: (url, include, exclude) => R.testUrl(url, include, exclude),
  state: () => S,
  LABELS: R.LABELS,
  FILES: R.FILES,
  POSITIONS: R.POSITIONS,
  ROBOTS: R.ROBOTS,
  ORDER: R.ORDER,
  OWN_MAX: R.OWN_MAX,
  CHROME_RENDERS: R.CHROME_RENDERS,
  CHROME_UA: R.CHROME_UA,
  orderLine: R.orderLine,
  robotsLine: R.robotsLine,
  setupOf: (host) => M.setupOf(host),
  saveSetup: (host, patch) => M.saveSetup(host, patch),
  resetSetup: (host) => M.resetSetup(host),
  props: (answer) => M.props(answer),
  primeProps: () => M.primeProps(),
  fromFile: (entry) => M.fromFile(entry),
  profiles: () => M.profiles(),
  profileSay: (profile) => M.profileSay(profile),
  renameProfile: (from, to) => M.renameProfile(from, to),
  deleteProfile: (name) => M.deleteProfile(name),
  plat: {PLAT: M.PLAT, platDate: M.platDate},
};
window.ZeltoWizard = api;
})();
