// settings-crawl-rows.js: the rows of Settings › Crawl as it draws them:
// the head, the platform and scope, limits and check switches, URL rules,
// speed, agent, rendering and additional data, and the saved profiles with
// the per-crawl row. Adds the row builders (`headRows`, `scopeRows`,
// `limitRows`, `ruleRows`, `speedRows`, `renderRows`, `dataRows`,
// `profileRows`, `perCrawlRows` …) to `ZeltoCrawlSettings`, drawing from
// the state, setups and row pieces `ZeltoCrawlSettings` publishes.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoCrawlSettings;
if (!base) return;
const {
  DEFAULTS_MAX_SPEED,
  OWN_MAX,
  LIMITS,
  RARE_LIMITS,
  siteKeys,
  propertySetup,
  setupOf,
  isEmpty,
  ownTag,
  entryOf,
  wz,
  tipHow,
  regexArea,
  computerRows,
  on
} = base;
const C = base.state;

const BOT_WORDS = /bot|spider/;
const BOT_AGENTS = ['chatgpt-user', 'claude-user', 'perplexity-user', 'meta-externalagent'];
const PARAMS = [['keep', 'Crawl'], ['drop', 'Ignore']];
const SHOP_EXAMPLE = '^https://www\\.example\\.com/shop/';
const OWN_SITE_TEXT =
    'This is my site, or I have permission: crawl above 3 URL/s. Too many requests can slow or block a site.';
const NO_CHECKS_CHANGED =
    'Every check runs with its own level. Open a check and choose Turn Off or Change Level… to change one.';

function memory() { return window.ZeltoWizardMemory; }

// ---- Small builders ----------------------------------------------------------

const el = (...a) => K.el(...a);
const tag = K.tag;
// The controls of Settings' row builders (their extra attributes as a map,
// {disabled: true, …}); this section is drawn only by Settings.
const {sub, toggle, seg, btn, choice: select} = window.ZeltoSettings || {};
const checks = (prefix, table, off, label) =>
    el('div', {class: 'scks', role: 'group', 'aria-label': label},
       Object.entries(table).map(
           ([k, t]) =>
               el('label', {},
                  el('input', {type: 'checkbox', [`data-${prefix}`]: k, checked: !off.includes(k)}),
                  ` ${t}`)));

function labels() {
  const w = window.ZeltoWizard || null;
  const R = window.ZeltoWizardRules;
  return (w && w.LABELS) || (R && R.LABELS) || {};
}
const label = (key) => labels()[key] || [key, ''];

// The "How It Works" note of a wizard row: the tip "cs" + its key.
function tipNote(key) {
  const how = tipHow(key === 'positions' ? 'linkpos' : `cs${key[0].toUpperCase()}${key.slice(1)}`);
  return how.length ? {how} : undefined;
}

// How many checks need `kind`, counted as New Crawl counts them (the checks
// this engine has, ZeltoNeeds), else over the whole needs map.
function needCount(kind) {
  const N = window.ZeltoNeeds;
  if (N && typeof N.countOf === 'function') return N.countOf(kind);
  const map =
      window.ZELTO_NEEDS && typeof window.ZELTO_NEEDS === 'object' ? window.ZELTO_NEEDS : {};
  return Object.values(map).filter((e) => Array.isArray(e) && e[1] === kind).length;
}

// ---- Head, platform and scope ---------------------------------------------------

function headRows(row, host, setup) {
  if (host) {
    return [
      sub(`Crawl Settings of ${host}`),
      row({
        name: 'Applies To',
        line:
            'This property only. A setting without Own Setting beside it follows the defaults for every property.',
        controls: [
          setup.own ? btn('Reset to Defaults', {'data-cact': 'reset'}) : null,
          btn('Defaults for Every Property', {'data-cact': 'defaults'}),
        ],
        note: tipNote('own'),
      }),
    ];
  }
  const keys = siteKeys();
  const owners = keys.filter((k) => propertySetup(k).own);
  const said = owners.length === 1 ?
      '1 property with crawl settings of its own keeps them.' :
      owners.length ?
      `${K.n(owners.length)} properties with crawl settings of their own keep them.` :
      'No property has crawl settings of its own.';
  const options = [['', 'Open a Property\'s Own Settings…']].concat(
      keys.map((k) => [k, owners.includes(k) ? `${k} (Own Settings)` : k]));
  return [
    computerRows(row),
    sub('Defaults for Every Property'),
    row({
      name: 'Applies To',
      line: ['Every property starts from these.', ' ', said],
      controls: select('s-cscope', 'Open a Property\'s Own Settings', options, ''),
      note: tipNote('own'),
    }),
  ];
}

function platformRow(row, host) {
  const M = memory();
  const p = M.propertyPlatform(host);
  if (!p) return null;
  const name = M.PLAT[p.key].name;
  return row({
    name: 'Platform',
    line: `${name} settings applied ${
        M.platDate(
            p.applied)}. Remove takes away exactly the URL patterns, XML Sitemaps and speed they added.`,
    controls: btn(`Remove ${name} Settings`, {'data-cact': 'platform', 'data-cname': name}),
  });
}

function scopeRows(row, rare, host, setup) {
  const L = label;
  const c = setup.c;
  const out = [sub('Scope')];
  out.push(row({
    name: L('sitemaps')[0],
    line: L('sitemaps')[1],
    controls: [
      ownTag(setup, 'sitemaps'), toggle('c-sitemaps', setup.sitemaps !== false, L('sitemaps')[0])
    ],
    note: tipNote('sitemaps'),
  }));
  if (host) {
    out.push(rare(
        'Add XML Sitemaps', !!String(c.sitemapsAdd || '').trim(), row({
          name: 'Add XML Sitemaps',
          line:
              'Read besides the ones robots.txt declares, for every crawl of this property. One full URL per line.',
          full: true,
          below:
              el('textarea', {
                id: 'c-smadd',
                class: 'sarea',
                rows: 3,
                spellcheck: 'false',
                'aria-label': 'Add XML Sitemaps',
                placeholder: `https://${host}/sitemap-products.xml`,
              },
                 c.sitemapsAdd || ''),
          note: tipNote('sitemapsAdd'),
        })));
  }
  out.push(row({
    name: L('resources')[0],
    line: L('resources')[1],
    controls: [
      ownTag(setup, 'resources'), checks('cres', wz('FILES', {}), c.skip || [], L('resources')[0])
    ],
    note: tipNote('resources'),
  }));
  const orderLine = wz('orderLine', () => '');
  out.push(row({
    name: L('order')[0],
    line: orderLine(c.order),
    controls: [
      ownTag(setup, 'order'),
      seg('data-corder', Object.entries(wz('ORDER', {})), c.order === 'depth' ? 'depth' : 'pages',
          L('order')[0]),
    ],
    note: tipNote('order'),
  }));
  out.push(rare(L('positions')[0], !isEmpty(c.nopos), row({
                  name: L('positions')[0],
                  line: L('positions')[1],
                  controls: [
                    ownTag(setup, 'positions'),
                    checks('cpos', wz('POSITIONS', {}), c.nopos || [], L('positions')[0]),
                  ],
                  note: tipNote('positions'),
                })));
  out.push(robotsRow(row, rare, host, c));
  return out;
}

function robotsRow(row, rare, host, c) {
  const mode = c.robots === 'draft' || c.robots === 'ignore' ? c.robots : 'respect';
  const robotsLine = wz('robotsLine', () => '');
  const drawn = host ? row({
    name: 'robots.txt',
    line: robotsLine(mode),
    controls:
        seg('data-crobots', Object.entries(wz('ROBOTS', {})), mode, 'robots.txt',
            {draft: wz('NOT_IN_ENGINE', {}).robotsDraft}),
    note: {
      how: [
        'Zelto requests robots.txt before a crawl and respects its rules for the user agent it crawls with. A draft saved in robots.txt tester can be respected instead, to see what a change would do. Ignore is for a site you own, such as a staging server.'
      ]
    },
  }) :
                       row({
                         name: 'robots.txt',
                         line: [
                           robotsLine('respect'), ' ', 'Ignore and Use draft are set per property.'
                         ],
                         controls: tag('Respect'),
                       });
  return rare('robots.txt', mode !== 'respect', drawn);
}

// ---- Limits and checks ---------------------------------------------------------

function numberField(id, value, name) {
  const n = Number(value) || 0;
  return el('input', {
    type: 'number',
    id,
    min: '0',
    step: '1',
    placeholder: 'No limit',
    'aria-label': name,
    value: n > 0 ? String(n) : '',
  });
}

function limitRows(row, rare, host, setup) {
  const out = [sub('Limits')];
  for (const [key, id, inC] of LIMITS) {
    const [name, line] = label(key);
    out.push(row({
      name,
      line,
      controls: [ownTag(setup, key), numberField(id, inC ? setup.c[key] : setup[key], name)],
      note: tipNote(key),
    }));
  }
  for (const [key, id] of RARE_LIMITS) {
    const [name, line] = label(key);
    out.push(rare(name, Number(setup.c[key]) > 0, row({
                    name,
                    line,
                    controls: [ownTag(setup, key), numberField(id, setup.c[key], name)],
                    note: tipNote(key),
                  })));
  }
  if (host) out.push(switchRows(row, rare, host));
  return out;
}

// The property's changed checks: sorted ids with how each runs.
function changedChecks(host) {
  const checks = entryOf(host).checks || {};
  const off = Array.isArray(checks.off) ? checks.off.map(String) : [];
  const level = checks.level && typeof checks.level === 'object' ? checks.level : {};
  const ids = [...new Set([...off, ...Object.keys(level)])].sort();
  return ids.map((id) => {
    const state = off.includes(id) ? 'Turned Off' :
        level[id]                  ? `Run as ${level[id]}` :
                                     'Run This Check';
    return {id, state};
  });
}

function checkTitle(id) {
  const lib = window.ZELTO_LIBRARY;
  const e = lib && lib[id];
  return (Array.isArray(e) && e[0]) || id;
}

function switchRows(row, rare, host) {
  const changed = changedChecks(host);
  const checksSaid = K.count(changed.length, 'check');
  const bigSaid = K.count(changed.length, 'Check');
  const line = changed.length ?
      el('p', {class: 'sline'}, `${checksSaid} changed for ${host}: `,
         changed.map(
             (c, i) => [i ? ' · ' : '', `${checkTitle(c.id)} (${c.state})`, K.checkLink(c.id, {
               inline: true
             })])) :
      el('p', {class: 'sline'}, NO_CHECKS_CHANGED);
  const controls = changed.length ?
      [tag(`${bigSaid} Changed`, 'warn'), ' ', btn(`Reset ${bigSaid}`, {'data-cact': 'checks'})] :
      tag('None Changed');
  return rare(
      'Check Switches', changed.length > 0,
      [sub('Checks'), row({name: 'Check Switches', below: line, controls})]);
}

// ---- URL rules -------------------------------------------------------------------

function everyCrawlText() {
  const field = window.document.getElementById('c-xall');
  if (field) return field.value;
  return ((C.doc && C.doc.exclude) || []).join('\n');
}

function testResult(url, host) {
  const u = String(url || '').trim();
  if (!u) return {tone: '', text: ''};
  const setup = setupOf(host);
  const read = (id, fallback) => {
    const f = window.document.getElementById(id);
    return f ? f.value : fallback;
  };
  const include = read('c-inc', setup.c.include);
  const exclude =
      host ? `${read('c-exc', setup.c.exclude)}\n${everyCrawlText()}` : everyCrawlText();
  const test = wz('testUrl', null);
  return typeof test === 'function' ? test(u, include, exclude) : {tone: '', text: ''};
}

function ruleRows(row, rare, host, setup) {
  const c = setup.c;
  const out = [sub('URL Rules')];
  out.push(row({
    name: label('include')[0],
    line: label('include')[1],
    full: true,
    below: regexArea('c-inc', c.include, '/blog/', label('include')[0]),
    note: {
      how: [
        `A pattern matches anywhere in the URL: /blog/ keeps every blog URL, ${
            SHOP_EXAMPLE} only the shop. With Include rules, a URL that matches none is left out; the start URL is always crawled.`
      ]
    },
  }));
  const every = (C.doc && C.doc.exclude) || [];
  const patternsSaid = K.count(every.length, 'pattern');
  if (host) {
    out.push(row({
      name: label('exclude')[0],
      line: every.length ? `For this property, on top of the ${
                               patternsSaid} every crawl leaves out (All properties).` :
                           label('exclude')[1],
      full: true,
      below: regexArea('c-exc', c.exclude, '/tag/', label('exclude')[0]),
      note: {
        how: [
          'A URL that matches an Exclude pattern is not requested, and its outlinks are not seen. /tag/ skips tag URLs; \\?sort= skips sorted listings. Exclude wins over Include.'
        ]
      },
    }));
  } else {
    out.push(row({
      name: label('exclude')[0],
      line:
          'Every crawl leaves these URLs out, whoever starts it: New crawl, a schedule, or an assistant through MCP. One regex per line.',
      full: true,
      below: [
        regexArea('c-xall', every.join('\n'), '/tag/', label('exclude')[0]),
        C.doc && C.doc.error ? el('p', {class: 'swarn', translate: 'no'}, C.doc.error) : null,
      ],
      note: {
        how: [
          'Kept in crawl-settings.json in Zelto\'s folder, with the check switches of each property. A URL that matches is not requested, and its outlinks are not seen. Exclude wins over Include.'
        ]
      },
    }));
  }
  out.push(rare(label('rewrite')[0], !!String(c.rewrite || '').trim(), row({
                  name: label('rewrite')[0],
                  line: label('rewrite')[1],
                  full: true,
                  controls: ownTag(setup, 'rewrite'),
                  below:
                      el('textarea', {
                        id: 'c-rw',
                        class: 'sarea',
                        rows: 3,
                        spellcheck: 'false',
                        'aria-label': label('rewrite')[0],
                        placeholder: '[?&]utm_[a-z]+=[^&]* =>',
                      },
                         c.rewrite || ''),
                  note: tipNote('rewrite'),
                })));
  out.push(rare(label('test')[0], false, row({
                  name: label('test')[0],
                  line: label('test')[1],
                  full: true,
                  below: [
                    el('input', {
                      type: 'text',
                      id: 'c-test',
                      spellcheck: 'false',
                      'aria-label': label('test')[0],
                      placeholder: `https://${host || 'www.example.com'}/blog/a-post/`,
                    }),
                    el('span', {id: 'c-test-out', class: 'ktag', role: 'status'}),
                  ],
                  note: tipNote('test'),
                })));
  out.push(rare(
      label('params')[0], c.params === 'drop', row({
        name: label('params')[0],
        line: label('params')[1],
        controls: [
          ownTag(setup, 'params'),
          seg('data-cparams', PARAMS, c.params === 'drop' ? 'drop' : 'keep', label('params')[0]),
        ],
        note: tipNote('params'),
      })));
  for (const key of ['nofollow', 'lower']) {
    out.push(rare(label(key)[0], !!c[key], row({
                    name: label(key)[0],
                    line: label(key)[1],
                    controls: [ownTag(setup, key), toggle(`c-${key}`, !!c[key], label(key)[0])],
                    note: tipNote(key),
                  })));
  }
  return out;
}

// ---- Speed, agent, rendering and additional data ------------------------------

function isBotAgent(key) {
  const k = String(key || '');
  if (k === 'zeltobot') return false;
  return BOT_WORDS.test(k) || BOT_AGENTS.some((b) => k.startsWith(b) || k.includes(b));
}

// The agents as options, grouped under each "#" entry's name.
function agentOptions(current) {
  const access = window.ZeltoAccess;
  const out = [];
  let group = null;
  for (const [key, name] of access.AGENTS) {
    if (key === '#') {
      group = el('optgroup', {label: name});
      out.push(group);
    } else {
      const option = el('option', {value: key, selected: key === current}, name);
      if (group)
        group.append(option);
      else
        out.push(option);
    }
  }
  return out;
}

function speedRows(row, rare, host, setup) {
  const max = host ? wz('OWN_MAX', OWN_MAX) : DEFAULTS_MAX_SPEED;
  const out = [sub('Speed and User Agent')];
  out.push(row({
    name: label('speed')[0],
    line: label('speed')[1],
    controls: [
      ownTag(setup, 'speed'),
      el('input', {
        type: 'number',
        id: 'c-speed',
        min: '0.25',
        step: '0.25',
        max,
        'aria-label': label('speed')[0],
        value: String(setup.speed)
      }),
      ' ',
      el('span', {class: 'sunit'}, 'URL/s'),
    ],
    note: {
      how: [
        'At most. When response times double, or the server returns 429 or 503, Zelto halves its speed and honors any Retry-After; after 20 fast responses in a row it speeds back up. It never goes under 0.5 URL/s. ' +
        (host ? 'Above 3 URL/s requires confirming that the site is yours.' :
                'Above 3 URL/s is set per property.')
      ]
    },
    below: host && Number(setup.speed) > DEFAULTS_MAX_SPEED ?
        el('label', {class: 'scheck'},
           el('input', {type: 'checkbox', id: 'c-own', checked: !!setup.ownSite}),
           ` ${OWN_SITE_TEXT}`) :
        null,
  }));
  const access = window.ZeltoAccess;
  if (access) {
    const bot = isBotAgent(setup.agent);
    out.push(row({
      name: label('agent')[0],
      line: setup.chrome ? wz('CHROME_UA', '') : label('agent')[1],
      controls: [
        ownTag(setup, 'agent'),
        el('select', {id: 'c-agent', 'aria-label': label('agent')[0]}, agentOptions(setup.agent)),
      ],
      note: {
        warn: bot ? [access.IMPOSTOR] : [],
        how: [
          'ZeltoBot is the default. robots.txt rules apply to the user agent chosen here. Many sites verify Googlebot and Bingbot by reverse DNS or IP range, so a crawl using their user agent can be blocked or served other content.'
        ],
      },
      below: setup.agent === 'custom' ? el('input', {
        type: 'text',
        id: 'c-ua',
        spellcheck: 'false',
        'aria-label': 'Custom user agent',
        placeholder: 'Paste the exact user-agent string',
        value: setup.ua || ''
      }) :
                                        null,
    }));
    out.push(rare(
        'Allowlist Header', false, row({
          name: 'Allowlist Header',
          line: 'A secret header for a site you control, with the rule for its IT team.',
          controls: btn('Configure…', {'data-cact': 'allow'}),
          note: {
            how: [
              'For a site you control: Zelto sends a header with a secret value on every request, and the site\'s firewall or CDN allows those requests. Nothing is bypassed on sites that did not add the rule.'
            ]
          },
        })));
  }
  return out;
}

function renderValue(setup) {
  if (setup.chrome) return 'all';
  if (setup.reader !== 'render') return 'off';
  return setup.renderHow === '100' ? 'g5' : setup.renderHow || 'all';
}

function chromeKnown() {
  const r = window.ZeltoRendering;
  const v = r && typeof r.chrome === 'function' ? r.chrome() : null;
  return v === true || v === false ? v : null;
}

function toolRows(row, expert) {
  const out = [];
  const chrome = chromeKnown();
  if (expert || chrome === false) {
    out.push(row({
      name: 'Google Chrome',
      line: 'Used by JavaScript Rendering, Lighthouse and Fetch With Chrome.',
      controls: chrome === null ? null :
          chrome                ? tag('Found', 'live') :
                   [tag('Not Found', 'warn'), ' ', btn('Get Chrome', {'data-cget': 'chrome'})],
      note: tipNote('chromeApp'),
    }));
  }
  const tools = C.settings && C.settings.tools;
  const read = tools && !tools.error;
  const node = read ? !!tools.node : null;
  if (expert || node === false) {
    out.push(row({
      name: 'Node.js',
      line: 'Used by Lighthouse.',
      controls: node === null ? null :
          node                ? tag('Found', 'live') :
                 [tag('Not Found', 'warn'), ' ', btn('Get Node.js', {'data-cget': 'node'})],
      note: tipNote('node'),
    }));
  }
  return out;
}

function renderRows(row, rare, host, setup) {
  const expert = C.settings && C.settings.mode === 'expert';
  const menu = window.ZeltoRenderMenu || [['off', 'Off'], ['all', 'All HTML Pages']];
  const out = [sub('Rendering')];
  const chromeLine = wz('CHROME_RENDERS', '');
  const renderNeeds = needCount('render');
  const renderSaid =
      renderNeeds === 1 ? '1 check needs it.' : `${K.n(renderNeeds)} checks need it.`;
  out.push(row({
    name: label('render')[0],
    line: setup.chrome ? chromeLine : [renderSaid, ' ', label('render')[1]],
    controls: [
      ownTag(setup, 'render'),
      select(
          'c-render', label('render')[0], menu, renderValue(setup),
          setup.chrome ? {disabled: true, title: chromeLine} : null),
    ],
    note: {
      how: [
        'The most linked HTML pages of each page group, so every page group is covered without rendering the full site.'
      ]
    },
  }));
  out.push(rare(
      label('chrome')[0], !!setup.chrome, row({
        name: label('chrome')[0],
        line: label('chrome')[1],
        controls: [ownTag(setup, 'chrome'), toggle('c-chrome', !!setup.chrome, label('chrome')[0])],
        note: {
          how: [
            'URLs are fetched by a Chrome window on this computer, so a bot check or a CAPTCHA appears there for you to solve. Nothing is bypassed. Slower than without Chrome. Chrome sends the user agent chosen above; Chrome Desktop sends Chrome\'s own.'
          ]
        },
      })));
  out.push(toolRows(row, expert));
  return out;
}

function aiUsable() {
  const tools = C.settings && C.settings.tools;
  if (!tools || tools.error) return null;
  const o = tools.ollama || {};
  return !!(o.running && o.reader);
}

// A row's line of a check count and the label's help, each its own text
// for the translator.
function countLine(said, help) {
  return el('div', {class: 'sline'}, el('span', {}, said), '. ', el('span', {}, help));
}

// The Chrome UX Report key: typed here, kept by the engine in the secret
// store (zelto-crux-key), never shown again or kept by the page.
function cruxKeyRow(row) {
  return row({
    name: 'Chrome UX Report Key',
    line:
        'A Google API key with the Chrome UX Report API on: Lighthouse then adds how real visitors on phones load the pages.',
    controls: [
      el('input', {
        type: 'password',
        id: 'c-crux-key',
        autocomplete: 'off',
        placeholder: 'Paste the key',
        'aria-label': 'Chrome UX Report Key'
      }),
      ' ',
      el('button', {type: 'button', class: 'btn', id: 'c-crux-save'}, 'Save Key'),
    ],
  });
}

function dataRows(row, rare, host, setup) {
  const out = [sub('Additional Data')];
  const lighthouseSaid = K.count(needCount('lighthouse'), 'check');
  const externalSaid = K.count(needCount('external'), 'check');
  out.push(row({
    name: label('lighthouse')[0],
    controls: [
      ownTag(setup, 'lighthouse'),
      toggle('c-lighthouse', !!setup.lighthouse, label('lighthouse')[0])
    ],
    note: {
      box: countLine(lighthouseSaid, label('lighthouse')[1]),
      how: ['Runs in Chrome on this computer after the crawl, like rendering.'],
    },
  }));
  out.push(cruxKeyRow(row));
  out.push(row({
    name: label('external')[0],
    controls:
        [ownTag(setup, 'external'), toggle('c-external', !!setup.external, label('external')[0])],
    note: {
      box: countLine(externalSaid, label('external')[1]),
      how: [
        'HEAD first, GET when HEAD returns an error, 1 URL/s per host at most, up to 10 redirects. Disabled, external links are listed but not requested.'
      ]
    },
  }));
  const aiSaid = K.count(needCount('ai'), 'check');
  if (window.ZELTO_ONLINE) {
    out.push(rare(
        label('aiReview')[0], false, row({
          name: label('aiReview')[0],
          line: `${
              aiSaid}. They run with Ollama on your own computer, in the desktop app: Zelto Online does not run them.`,
          controls: tag('Desktop App Only'),
        })));
    return out;
  }
  const usable = aiUsable();
  const on = !!setup.aiReview && usable === true;
  out.push(rare(
      label('aiReview')[0], on, row({
        name: label('aiReview')[0],
        controls: [
          usable === false ? [tag('Not Running', 'warn'), ' '] : null,
          toggle(
              'c-ai', on, label('aiReview')[0],
              usable ? null : {disabled: true, title: 'Ollama is not running on this computer'}),
        ],
        note: {
          box: countLine(aiSaid, label('aiReview')[1]),
          how: [
            'A model on this computer (Ollama) reads each HTML page for what rules cannot judge, such as thin or off-topic text. Its flags are shown apart and never counted in Must Fix or Review. No page text leaves this computer.'
          ]
        },
      })));
  return out;
}

// ---- Profiles and the per-crawl row -----------------------------------------------

function profileList() { return memory().profiles(); }

function profileRows(row, rare) {
  const list = profileList();
  const say = (p) => memory().profileSay(p);
  const rows = list.length ?
      list.map(
          (p, i) => row({
            name: String(p.name || ''),
            line: say(p),
            id: `c-prof-${i}`,
            controls: [
              btn('New Crawl…', {'data-cprof': i}),
              btn('…',
                  {'data-cpmenu': i, 'aria-haspopup': 'menu', 'aria-label': `More for ${p.name}`}),
            ],
          })) :
      row({
        name: 'No Profiles Yet',
        line:
            'In New Crawl, Scope and Limits, Profile › Save as Profile… keeps a configuration to reuse on any site.',
      });
  return rare('Profiles', false, [sub('Profiles'), rows]);
}

function perCrawlRows(row) {
  return [
    sub('Chosen for Each Crawl'),
    row({
      name: 'Level, Scope, Seed URLs, Authentication and Custom Headers',
      line: 'Not saved here: New Crawl asks for them each time it starts a crawl.',
      controls: btn('New Crawl…', {'data-cact': 'newcrawl'}),
      note: tipNote('perCrawl'),
    }),
  ];
}

Object.assign(base, {
  headRows,
  platformRow,
  scopeRows,
  limitRows,
  testResult,
  ruleRows,
  isBotAgent,
  speedRows,
  renderValue,
  renderRows,
  dataRows,
  profileList,
  profileRows,
  perCrawlRows
});
})();
