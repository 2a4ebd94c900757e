// access.js: how the crawler reaches a site. The user agents a crawl may
// name itself after and the default agent and Chrome choice; the diagnosis
// box shown when a site refuses the crawl ("@BLOCK" lines); the notice
// shown while a person must pass a human verification in Chrome ("@HUMAN");
// and the Allowlist Header sheet, whose secret header lives in the system
// keyring (engine "tracker … allowlist") and is never kept by the page.
// Published as `ZeltoAccess`.
(function() {
'use strict';

const K = window.K;

const AGENT_KEY = 'zelto-agent';
const CUSTOM_KEY = 'zelto-agent-custom';
const CHROME_KEY = 'zelto-chrome';
const CHECK_MS = 1000;
const DEFAULT_HEADER = 'X-Zelto-Allow';
const DEFAULT_WAIT_S = 300;
const BOT_INFO_PAGE = 'https://zelto.app/bot';
const BAD_NAME = 'a header name is letters, digits and dashes';
// Where the focus goes when the button that had it is not drawn again:
// Generate over a secret asks first (Cancel), and the answer to that or a
// deletion draws Generate again.
const FOCUS_AFTER = {
  'a-gen': 'a-keep',
  'a-keep': 'a-gen',
  'a-replace': 'a-gen',
  'a-del': 'a-gen'
};

// [key, label]; a "#" row opens a group.
const AGENTS = [
  ['#', 'Zelto'],
  ['zeltobot', 'ZeltoBot'],
  ['#', 'Search Engines'],
  ['googlebot', 'Googlebot Smartphone'],
  ['googlebot-desktop', 'Googlebot Desktop'],
  ['bingbot', 'Bingbot Desktop'],
  ['bingbot-mobile', 'Bingbot Smartphone'],
  ['applebot', 'Applebot'],
  ['duckduckbot', 'DuckDuckBot'],
  ['yandexbot', 'YandexBot'],
  ['baiduspider', 'Baiduspider'],
  ['#', 'AI crawlers'],
  ['gptbot', 'GPTBot'],
  ['oai-searchbot', 'OAI-SearchBot'],
  ['chatgpt-user', 'ChatGPT-User'],
  ['claudebot', 'ClaudeBot'],
  ['claude-user', 'Claude-User'],
  ['perplexitybot', 'PerplexityBot'],
  ['perplexity-user', 'Perplexity-User'],
  ['meta-externalagent', 'Meta-ExternalAgent'],
  ['ccbot', 'CCBot'],
  ['#', 'SEO tools'],
  ['ahrefsbot', 'AhrefsBot'],
  ['semrushbot', 'SemrushBot'],
  ['screamingfrog', 'Screaming Frog SEO Spider'],
  ['#', 'Browsers'],
  ['chrome', 'Chrome Desktop'],
  ['chrome-phone', 'Chrome Mobile'],
  ['safari', 'Safari Desktop'],
  ['safari-iphone', 'Safari iPhone'],
  ['firefox', 'Firefox Desktop'],
  ['edge', 'Edge Desktop'],
  ['#', 'Other'],
  ['custom', 'Custom User Agent…'],
];

const IMPOSTOR =
    'Many sites verify search engine and AI bots by reverse DNS or IP range: a crawl from this computer is not the real bot, so it may be blocked or served a different page.';

// The words of a block record, in the window's own texts.
function words() { return window.ZeltoAccessWords; }

// ---- The agent and Chrome choices -----------------------------------------------------------

const KEYS = new Set(AGENTS.filter(([k]) => k !== '#').map(([k]) => k));

function agent() {
  const kept = K.get(AGENT_KEY, 'zeltobot');
  return KEYS.has(kept) ? kept : 'zeltobot';
}

function custom() { return String(K.get(CUSTOM_KEY, '') || ''); }

function chromeOn() { return K.get(CHROME_KEY, 'off') === 'on'; }

function setAgent(key) { K.set(AGENT_KEY, KEYS.has(key) ? key : 'zeltobot'); }

function setChrome(on) { K.set(CHROME_KEY, on ? 'on' : 'off'); }

// What a crawl is started with: a custom agent without text crawls as
// ZeltoBot.
function crawlArgs() {
  const key = agent();
  const text = custom().trim();
  if (key === 'custom' && !text) return {agent: 'zeltobot', ua: '', chrome: chromeOn()};
  return {agent: key, ua: key === 'custom' ? text : '', chrome: chromeOn()};
}

// ---- The block diagnosis ---------------------------------------------------------------------


// The title of a block record.
function head(record) { return words().head(record); }

// The newest line of `lines` that starts with `tag` and a tab, as JSON, or
// null (also for JSON that does not read).
function newestRecord(lines, tag) {
  for (let i = (lines || []).length - 1; i >= 0; i--) {
    const line = String(lines[i]);
    if (!line.startsWith(tag + '\t')) continue;
    try {
      const value = JSON.parse(line.slice(tag.length + 1));
      return value && typeof value === 'object' ? value : null;
    } catch (e) {
      return null;
    }
  }
  return null;
}

// The waiting human verification: scanning from the end, an "@HUMAN-END"
// line ends the search with nothing.
function humanRecord(lines) {
  for (let i = (lines || []).length - 1; i >= 0; i--) {
    const line = String(lines[i]);
    if (line.startsWith('@HUMAN-END')) return null;
    if (line.startsWith('@HUMAN\t')) {
      try {
        const value = JSON.parse(line.slice(7));
        return value && typeof value === 'object' ? value : null;
      } catch (e) {
        return null;
      }
    }
  }
  return null;
}

// The lines the boxes read: the live crawl's log, else the last job's when
// it failed.
function sourceLines() {
  const App = window.App || {};
  if (App.live && Array.isArray(App.live.log)) return App.live.log;
  const job = App.lastJob;
  return job && !job.ok && Array.isArray(job.lines) ? job.lines : [];
}

// The steps of a record: its own, else its known next keys.
function stepsOf(record) { return words().steps(record); }

// The host of an address, as the allowlist header is kept: no scheme,
// "www.", port or path.
function bareHost(address) {
  return String(address || '')
      .replace(/^[a-z]+:\/\//i, '')
      .split(/[/?#:]/)[0]
      .replace(/^www\./, '');
}

function crawlHost() {
  const App = window.App || {};
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  return bareHost(
      (App.live && App.live.url) || meta.start || (App.data && App.data.site) || meta.host || '');
}

// A step of a diagnosis acts on the site the diagnosis names (its
// record's address), else on the open crawl's.
function stepAction(key, record) {
  const host = bareHost(record && record.url) || crawlHost();
  if (key === 'chrome') {
    setChrome(true);
    return typeof window.newCrawl === 'function' ?
        window.newCrawl(host ? `https://${host}/` : undefined) :
                               null;
  }
  if (key === 'shopify' || key === 'retry' || key === 'auth')
    return typeof window.newCrawl === 'function' ?
        window.newCrawl(host ? `https://${host}/` : undefined) :
                               null;
  return openKit(host);
}

function diagBox(record) {
  const steps = stepsOf(record);
  const pages = Number(record.pages) || 0;
  return [
    K.el(
        'div', {class: 'adiag-h'}, K.el('h3', {}, head(record)),
        K.el(
            'button', {
              type: 'button',
              class: 'btn',
              title: 'Close',
              'aria-label': 'Close',
              on: {click: () => hideDiag(record)}
            },
            '×')),
    record.text ? K.el('p', {}, words().text(record)) : null,
    record.platform_text ? K.el('p', {}, String(record.platform_text)) : null,
    pages ? K.el(
                'p', {},
                `${K.n(Number(record.pages_failed) || 0)} of ${K.count(pages, 'URL')} failed`) :
            null,
    record.evidence ? K.el('p', {}, 'Evidence: ', K.el('code', {}, words().evidence(record))) :
                      null,
    record.code === 'interactive' ? K.el('p', {}, K.el('b', {}, 'Zelto never solves a CAPTCHA.')) :
                                    null,
    steps.length ? K
                       .el('ul', {class: 'asteps'},
                           steps
                               .map(
                                   (s, i) => K
                                                 .el('li', {}, s.text,
                                                     s.button ?
                                                         [
                                                           ' ',
                                                           K.el(
                                                               'button', {
                                                                 type: 'button',
                                                                 class:
                                                                     ['btn', i === 0 ? 'go' : ''],
                                                                 'data-step': s.key,
                                                                 on: {
                                                                   click:
                                                                       () => stepAction(
                                                                           s.key, record)
                                                                 }
                                                               },
                                                               s.button)
                                                         ] :
                                                         null))) :
                   null,
  ];
}

let shownDiag = '';
let closedDiag = '';

function hideDiag(record) {
  closedDiag = JSON.stringify(record);
  const box = window.document.getElementById('a-diag');
  if (box) box.hidden = true;
}

function humanBox(record) {
  const wait = Number(record.wait) || DEFAULT_WAIT_S;
  const minutes = Math.round(wait / 60);
  return [
    K.el(
        'p', {}, K.el('b', {}, `${record.host || crawlHost()} shows a human verification.`),
        ' Solve it in the Chrome window, then the crawl continues.'),
    K.el(
        'p', {},
        `The crawl stops if it is not solved before the timeout (${
            K.count(minutes, 'minute')}). Zelto never solves it for you.`),
    K.el(
        'p', {}, 'Or stop the crawl. ',
        K.el(
            'button', {
              type: 'button',
              class: 'btn',
              on: {
                click: () => {
                  const App = window.App || {};
                  const live = App.live;
                  if (!live) return;
                  live.stopping = true;
                  if (window.engine && typeof window.engine.stop === 'function')
                    window.engine.stop(live.job);
                }
              }
            },
            'Stop crawl')),
  ];
}

function region(id, role) {
  const doc = window.document;
  let el = doc.getElementById(id);
  if (el) return el;
  const main = doc.querySelector('main.content');
  if (!main) return null;
  el = K.el('div', {id, class: id === 'a-diag' ? 'adiag' : 'ahuman', role, hidden: true});
  main.insertBefore(el, main.firstChild);
  return el;
}

// Draws the two boxes from the lines; redraws the diagnosis only when its
// record changed.
function check() {
  const lines = sourceLines();
  const human = humanRecord(lines);
  const note = region('a-human', 'alert');
  if (note) {
    note.hidden = !human;
    if (human)
      K.fill(note, humanBox(human));
    else
      K.fill(note);
  }
  const diag = region('a-diag', 'status');
  if (!diag) return;
  const record = human ? null : newestRecord(lines, '@BLOCK');
  const key = record ? JSON.stringify(record) + agent() + chromeOn() : '';
  if (key === shownDiag) return;
  shownDiag = key;
  if (!record || JSON.stringify(record) === closedDiag) {
    diag.hidden = true;
    K.fill(diag);
    return;
  }
  diag.hidden = false;
  K.fill(diag, diagBox(record));
}

// ---- The Allowlist Header sheet
// ------------------------------------------------------------------

let sheet = null;

function sheetParts() {
  const doc = window.document;
  let am = doc.getElementById('am');
  if (!am) {
    am = K.el(
        'dialog', {id: 'am', class: 'kmodal', 'aria-labelledby': 'asheet-h'},
        K.el('div', {id: 'asheet'}));
    am.addEventListener('mousedown', (ev) => {
      if (ev.target === am) am.close();
    });
    doc.body.appendChild(am);
  }
  return {am, box: doc.getElementById('asheet')};
}

async function copyText(text) {
  try {
    await K.copy(text);
    K.toast('Copied');
  } catch (e) {
    K.toast('Select the text and copy it');
  }
}

async function tracker(action, input) {
  try {
    const text = await window.engine.tracker(action, 'allowlist', input);
    return typeof text === 'string' ? JSON.parse(text) : text || {};
  } catch (e) {
    return {host: input.host, error: K.lastLine(e)};
  }
}

function siteHost(site) {
  const crawl = ((site && site.crawls) || []).find((c) => c && c.start);
  return bareHost(crawl ? crawl.start : String((site && site.host) || '').replace(/_\d+$/, ''));
}

function drawSheet() {
  const {box} = sheetParts();
  const s = sheet;
  const r = s.record || {};
  const back = s.back ? K.el(
                            'button', {
                              type: 'button',
                              class: 'btn kback',
                              on: {
                                click: () => {
                                  sheetParts().am.close();
                                  s.back.go();
                                }
                              }
                            },
                            `‹ ${s.back.label}`) :
                        null;
  const headEl = K.el(
      'div', {class: 'asheet-h'}, back, K.el('h2', {id: 'asheet-h'}, 'Allowlist Header'),
      K.el(
          'button', {
            type: 'button',
            class: 'btn',
            'aria-label': 'Close',
            on: {click: () => sheetParts().am.close()}
          },
          '×'));
  if (!s.host) {
    // Each property by the host its header is kept for, not its folder name.
    const hosts =
        [...new Set(((window.App && window.App.sites) || []).map(siteHost).filter(Boolean))].sort();
    if (!hosts.length) {
      K.fill(
          box, headEl,
          K.el(
              'div', {class: 'kstate'}, K.el('h3', {}, 'No Properties Yet'),
              K.el('p', {}, 'Run a crawl first: an allowlist header belongs to one property.')));
      return;
    }
    const pick = K.el('select', {id: 'a-prop'}, hosts.map((h) => K.el('option', {value: h}, h)));
    K.fill(
        box, headEl,
        K.el(
            'label',
            {for: 'a-prop'
            },
            'Property'),
        pick,
        K.el(
            'button',
            {type: 'button', class: 'btn go', on: {click: () => openKit(pick.value, s.back)}},
            'Configure…'));
    return;
  }
  if (s.busy) {
    K.fill(box, headEl, K.busy('Reading the secret header from the keychain…'));
    return;
  }
  const name = K.el(
      'input', {type: 'text', id: 'k-name', value: r.name || DEFAULT_HEADER, spellcheck: 'false'});
  const line = r.set && r.value ? `${r.name || DEFAULT_HEADER}: ${r.value}` : '';
  const parts = [
    headEl,
    K.el(
        'p', {},
        'For a site you control. Zelto sends a secret header on every request to this site; the site\'s IT team adds one rule that allows requests carrying it. Nothing is hidden: the crawler still identifies itself.'),
    K.el('p', {}, K.el('b', {}, s.host)),
    K.el('h3', {}, 'Secret header'),
    K.el(
        'label',
        {for: 'k-name'
        },
        'Header name'),
    name,
  ];
  if (s.confirming) {
    parts.push(
        K.el('p', {}, 'Generate a new secret? The rule at the site must then be updated too.'),
        K.el(
            'button', {
              type: 'button',
              class: 'btn',
              id: 'a-keep',
              on: {
                click: () => {
                  s.confirming = false;
                  drawSheet();
                }
              }
            },
            'Cancel'),
        K.el(
            'button', {
              type: 'button',
              class: 'btn go',
              id: 'a-replace',
              on: {click: () => generate(name.value, true)}
            },
            'Replace'));
  } else {
    parts.push(K.el(
        'button', {
          type: 'button',
          class: 'btn go',
          id: 'a-gen',
          on: {click: () => generate(name.value, false)}
        },
        r.set ? 'Generate new secret' : 'Generate secret'));
  }
  if (r.set)
    parts.push(
        ' ',
        K.el(
            'button', {type: 'button', class: 'btn danger', id: 'a-del', on: {click: forget}},
            'Delete secret'));
  if (s.error) parts.push(K.el('p', {class: 'kerr', role: 'alert'}, s.error));
  if (line) {
    parts.push(
        K.el(
            'p', {class: 'aline'}, K.el('code', {}, line), ' ',
            K.el(
                'button', {type: 'button', class: 'btn', on: {click: () => copyText(line)}},
                'Copy')),
        K.el('p', {class: 'knone'}, 'Kept in the system keychain, sent only to this site.'));
  } else if (!r.set) {
    parts.push(K.el('p', {class: 'knone'}, 'No secret header for this site yet.'));
  }
  if (r.set && Array.isArray(r.rules) && r.rules.length) {
    parts.push(
        K.el('h3', {}, 'Rules for the site\'s IT team'),
        K.el(
            'p', {},
            'Copy the one for their bot protection. A new secret replaces the old one: the rule must be updated too.'),
        r.rules.map(
            (rule) => K.el(
                'div', {class: 'arule'}, K.el('h4', {}, String(rule.title || '')),
                K.el(
                    'button', {
                      type: 'button',
                      class: 'btn',
                      on: {click: () => copyText(String(rule.text || ''))}
                    },
                    'Copy'),
                K.el('pre', {}, String(rule.text || '')))));
  }
  const page = r.bot_page || BOT_INFO_PAGE;
  parts.push(K.el(
      'p', {}, 'What ZeltoBot is, for the IT team: ',
      K.el(
          'a', {
            href: page,
            on: {
              click: (ev) => {
                ev.preventDefault();
                window.engine.openUrl(page);
              }
            }
          },
          page)));
  fillKeepingFocus(box, parts);
}

// Draws the sheet's parts with the focus kept on the control that had it,
// or on the one that takes its place (FOCUS_AFTER).
function fillKeepingFocus(box, parts) {
  const active = window.document.activeElement;
  const was = active && box.contains(active) ? active.id : '';
  K.keepFocus(box, () => K.fill(box, parts));
  const next = was && !byId(was) ? byId(FOCUS_AFTER[was]) : null;
  if (next) next.focus();
}

async function generate(typed, confirmed) {
  const s = sheet;
  if (s.record && s.record.set && !confirmed) {
    s.confirming = true;
    drawSheet();
    return;
  }
  s.confirming = false;
  const name = String(typed || '').trim() || DEFAULT_HEADER;
  const answer = await tracker('connect', {host: s.host, name});
  if (answer && answer.ok) {
    s.record = answer;
    s.error = '';
  } else {
    s.error = String((answer && answer.error) || '').toLowerCase().includes(BAD_NAME) ?
        'A header name is letters, digits and dashes.' :
        'The keychain did not save the header.';
  }
  drawSheet();
}

async function forget() {
  const s = sheet;
  const ok = await window.engine.confirmDestructive(
      `Delete the secret header of ${s.host}? The rule at the site stops working.`, 'Delete');
  if (!ok) return;
  const answer = await tracker('forget', {host: s.host});
  if (answer.error) {
    // The secret is as it was: the sheet keeps showing it.
    s.error = `The secret was not deleted: ${answer.error}`;
  } else {
    s.record = answer;
    s.error = '';
    K.toast('Secret deleted');
  }
  drawSheet();
}

// Opens the Allowlist Header sheet for a host (else the open crawl's, else
// the one typed in New Crawl); `back` is {label, go}.
async function openKit(host, back) {
  const typed = window.document.getElementById('url');
  const chosen = bareHost(host || crawlHost() || (typed && typed.value) || '');
  sheet = {host: chosen, back: back || null, busy: !!chosen, record: null, error: ''};
  const {am} = sheetParts();
  drawSheet();
  if (!am.open) am.showModal();
  if (!chosen || !window.engine) return;
  const answer = await tracker('status', {host: chosen});
  if (sheet.host !== chosen) return;
  sheet.busy = false;
  sheet.record = answer;
  sheet.error = answer.error || '';
  drawSheet();
}

// ---- The start row
// ---------------------------------------------------------------------------

let chromeKnown = null;  // true, false, or null while unknown
let keptRps = null;

function byId(id) { return window.document.getElementById(id); }

function agentLine() {
  const key = agent();
  if (key === 'googlebot' || key === 'googlebot-desktop' || key === 'bingbot' ||
      key === 'bingbot-mobile')
    return [IMPOSTOR];
  if (chromeKnown === false)
    return [
      K.el('b', {}, 'Chrome is not installed on this computer.'),
      ' Install Google Chrome to fetch with Chrome.'
    ];
  if (chromeOn())
    return [
      'Each URL is requested and rendered through Chrome on this computer, at 1 URL/s by default. A browser check is passed to Chrome once; a CAPTCHA stops the crawl.'
    ];
  return [];
}

function lowerSpeed(on) {
  const rps = byId('rps');
  if (!rps) return;
  if (on && Number(rps.value) > 1) {
    keptRps = rps.value;
    rps.value = '1';
  } else if (!on && keptRps !== null) {
    rps.value = keptRps;
    keptRps = null;
  }
}

function drawStartRow() {
  const sw = byId('c-switch');
  if (!sw) return;
  const on = chromeOn();
  sw.setAttribute('aria-checked', on ? 'true' : 'false');
  sw.disabled = chromeKnown === false && !on;
  K.fill(byId('c-state'), on ? 'On' : 'Off');
  byId('a-ua').hidden = agent() !== 'custom';
  const line = byId('a-line');
  const said = agentLine();
  line.hidden = !said.length;
  K.fill(line, said);
}

// Adds the user-agent choice and the Chrome switch to New Crawl's start row.
function addStartRow() {
  const row = byId('startrow');
  if (!row || byId('a-agent')) return;
  const groups = [];
  for (const [key, label] of AGENTS) {
    if (key === '#')
      groups.push(K.el('optgroup', {label}));
    else
      groups[groups.length - 1].appendChild(
          K.el('option', {value: key, selected: key === agent()}, label));
  }
  const select = K.el('select', {id: 'a-agent'}, groups);
  const ua = K.el('input', {
    id: 'a-ua',
    type: 'text',
    placeholder: 'Custom user agent',
    'aria-label': 'Custom user agent',
    value: custom(),
    hidden: true
  });
  const sw = K.el('button', {
    type: 'button',
    id: 'c-switch',
    class: 'tg',
    role: 'switch',
    'aria-checked': 'false',
    'aria-labelledby': 'c-label'
  });
  K.append(row, [
    K.el('label', {class: 'aagent'}, 'User Agent ', select), ua,
    K.el(
        'span', {class: 'achrome'}, K.el('span', {id: 'c-label'}, 'Fetch With Chrome'), ' ', sw,
        ' ', K.el('span', {id: 'c-state'})),
    K.el('p', {id: 'a-line', class: 'knone', hidden: true})
  ]);
  select.addEventListener('change', () => {
    setAgent(select.value);
    drawStartRow();
  });
  ua.addEventListener('change', () => K.set(CUSTOM_KEY, ua.value.trim()));
  sw.addEventListener('click', () => {
    const on = !chromeOn();
    setChrome(on);
    lowerSpeed(on);
    drawStartRow();
  });
  if (chromeOn()) lowerSpeed(true);
  drawStartRow();
  if (window.engine && typeof window.engine.chrome === 'function') {
    Promise.resolve()
        .then(() => window.engine.chrome())
        .then(
            (answer) => {
              const installed =
                  answer && (answer.installed !== undefined ? answer.installed : answer.chrome);
              chromeKnown = installed === undefined ? null : !!installed;
            },
            () => {
              chromeKnown = null;  // a failed question leaves Chrome unknown
            })
        .then(drawStartRow);
  }
}

// ---- Start
// ---------------------------------------------------------------------------------------

function start() {
  addStartRow();
  check();
  setInterval(check, CHECK_MS);
}

window.ZeltoAccess = {
  AGENTS,
  IMPOSTOR,
  agent,
  custom,
  chromeOn,
  setAgent,
  setChrome,
  crawlArgs,
  head,
  newestRecord,
  humanRecord,
  stepsOf,
  openKit,
  check,
};

const doc = window.document;
if (doc && doc.addEventListener && doc.querySelector) {
  if (doc.readyState === 'loading')
    doc.addEventListener('DOMContentLoaded', start);
  else
    start();
}
})();
