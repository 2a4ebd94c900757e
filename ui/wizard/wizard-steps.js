// wizard-steps.js: the New Crawl wizard's steps as it draws them: the site
// (the pre-crawl analysis, its questions and the subdomains to queue), the
// URL list, scope and limits, the authentication box, and speed, agent and
// rendering. Adds `drawSite`, `drawList`, `drawScope`, `drawFetch` and
// `subLabel` to `ZeltoWizard`, drawing with the helpers wizard.js shares as
// `ZeltoWizard.parts` (the open sheet's state as `S()`).
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const P = window.ZeltoWizardProfiles;
const PLATFORM = window.ZeltoWizardPlatform;
const CHECKS = window.ZeltoWizardChecks;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const base = window.ZeltoWizard;
if (!base || !base.parts) return;
const {
  $,
  S,
  el,
  siteOf,
  ctx,
  ownershipLine,
  field,
  input,
  area,
  toggle,
  choice,
  set,
  setC,
  mark,
  steps,
  go,
  next,
  onHost,
  onPaste,
  onSpeed,
  onChrome,
  chooseList,
  chooseSeeds,
  analyse,
  saveAccess,
  removeAccess
} = base.parts;

function analysisRows() {
  const i = S().info;
  const rows = [];
  const row = (tone, name, text) =>
      rows.push(el('li', {}, mark(tone), el('b', {}, name), ' ', el('span', {}, text)));
  const shown = R.parseStart(S().start).exact ? R.parseStart(S().start).href : i.pick;
  const redirected = (i.variants || []).some((v) => v && v.url !== shown && v.location);
  row('ok', 'Start URL', redirected ? `${shown} (other versions redirect here)` : shown);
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
  if (!R.parseStart(S().start).local) {
    row('', 'Subdomains', subsText());
  }
  const last = latestCrawl();
  if (last) {
    const said = [window.K.crawlDate(last), R.plural(Number(last.urls) || 0, 'URL', 'URLs')];
    if (last.state && last.state !== 'done') said.push(last.state);
    row('', 'Latest Crawl', said.join(' · '));
  }
  return el('ul', {class: 'wzfacts', 'aria-label': 'Pre-Crawl Analysis'}, rows);
}

// The site's latest crawl of its own (not an import), not running now.
function latestCrawl() {
  const key = siteOf();
  const site = ((window.App && window.App.sites) ||
                []).find((x) => window.K.siteAddress(x.host) === window.K.siteAddress(key));
  return site ?
      (site.crawls || []).find((c) => (c.kind || 'crawl') === 'crawl' && c.state !== 'running') :
      null;
}

// Bot protection in front of the site, or a latest crawl it blocked: how
// to get through, or how fast to go.
function protectionQuestion() {
  const i = S().info;
  const prot = i.protection;
  const last = latestCrawl();
  const blocked = !!(prot && prot.blocked) || !!(last && last.state === 'blocked');
  if (!prot && !blocked) return [];
  const name = (prot && (prot.names || [])[0]) || 'Bot protection';
  const answer = (chrome, speed) => () => {
    S().chrome = chrome;
    S().speed = speed;
    S().autoNote = '';
  };
  if (blocked) {
    return [question(
        'prot', `${name} blocked ZeltoBot. Choose an access method.`,
        'You solve any CAPTCHA in a Chrome window. Nothing is bypassed.', [
          ['Fetch With Chrome', true, answer(true, 1), S().chrome],
          ['1 URL/s as ZeltoBot', false, answer(false, 1), !S().chrome && Number(S().speed) === 1],
          [
            'Allowlist Header (Your Site)', false,
            () => {
              S().answered.delete('prot');
              const access = window.ZeltoAccess;
              if (access && typeof access.openKit === 'function') access.openKit(siteOf());
            }
          ]
        ])];
  }
  return [question(
      'prot', `${name} is in front of this site. Choose a speed.`,
      'It may start blocking the crawl partway through.', [
        ['1 URL/s', true, answer(false, 1), !S().chrome && Number(S().speed) === 1],
        ['3 URL/s', false, answer(false, 3), !S().chrome && Number(S().speed) === 3],
        ['Fetch With Chrome', false, answer(true, 1), S().chrome]
      ])];
}

// A question with its answers, each [label, recommended, act, chosen]: once
// answered, the chosen answer shows pressed.
function question(key, title, text, options) {
  const answered = S().answered.has(key);
  return el(
      'div', {class: 'wzq'}, el('h4', {}, title), text ? el('p', {}, text) : null,
      el('div', {class: 'wzqb'},
         options.map(
             ([label, rec, act, chosen]) =>
                 el('button', {
                   type: 'button',
                   class: ['btn', answered && chosen ? 'on' : null],
                   'aria-pressed': chosen === undefined ? null : String(answered && !!chosen),
                   on: {
                     click: () => {
                       S().answered.add(key);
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
  const sub = S().subs;
  if (!sub || sub.loading || sub.for !== siteOf()) return [];
  const key = siteOf();
  return (sub.sites || []).filter((x) => x && x.host && x.host.replace(/^www\./, '') !== key);
}

function subsText() {
  const sub = S().subs;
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
    S().picked.add(host);
  else
    S().picked.delete(host);
  set({});
}

function subdomainQuestion() {
  const list = subSites();
  if (S().kind !== 'site' || !list.length) return [];
  const labels = list.slice(0, 5).map((x) => subLabel(x.host)).join(', ');
  const more = list.length > 5 ? ` and ${list.length - 5} more` : '';
  const pick =
      (S().info && S().info.pick && R.parseStart(S().info.pick)) || R.parseStart(S().start);
  const out = [question(
      'subs', 'Crawl Subdomains Too?',
      `${labels}${more}: each one is its own crawl, one after the other.`, [
        [
          `Only ${pick ? pick.hostname : siteOf()}`, true,
          () => {
            S().subsMode = 'main';
            S().picked = new Set();
          },
          S().subsMode !== 'pick'
        ],
        [
          'Choose Subdomains', false,
          () => {
            S().subsMode = 'pick';
          },
          S().subsMode === 'pick'
        ]
      ])];
  if (S().subsMode !== 'pick') return out;
  const all = list.every((x) => S().picked.has(x.host));
  const others = (S().subs.others || []).length;
  out.push(el(
      'div', {class: 'wzbox', id: 'wz-subs'},
      el('p', {role: 'status'}, `${S().picked.size} / ${list.length} chosen `,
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
                     `wz-sub-${x.host}`, S().picked.has(x.host), x.host,
                     (on) => togglePicked(x.host, on)),
                 x.status ? el('span', {class: 'wzhelp'}, ` ${x.status}`) : null)),
      others ? el('p', {class: 'wzhelp'}, `${others} more: APIs, staging, admin or no response`) :
               null));
  return out;
}

// The sitemap question's help: what the sitemaps list, beside what the
// latest crawl found.
function sitemapQuestionHelp(i) {
  const listed = R.plural(Number(i.sitemap_urls), 'URL', 'URLs');
  const last = latestCrawl();
  if (last && Number(last.urls) > 0) {
    return `The latest crawl reached ${
        R.plural(Number(last.urls), 'URL', 'URLs')}. The XML Sitemaps list ${listed}.`;
  }
  return `The XML Sitemaps list ${listed}. Internal links alone may not reach them all.`;
}

function drawSite() {
  const p = R.parseStart(S().start);
  const out = [field(
      'Start URL', '', input('wz-host', S().start, onHost, {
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
  const i = S().info;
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
                 S().info = Object.assign(
                     {}, S().info || {},
                     {error: (S().info && S().info.error) || 'Reading skipped', skipped: true});
                 next();
               }
             }
           },
              'Skip Analysis'))));
  } else if (i) {
    out.push(el('div', {class: 'wzbox'}, el('h3', {}, 'Pre-Crawl Analysis'), analysisRows()));
    if (Number(i.sitemap_urls) > 0) {
      out.push(question('sitemaps', 'Include XML Sitemap URLs?', sitemapQuestionHelp(i), [
        [
          'Crawl XML Sitemap URLs', true,
          () => {
            S().sitemaps = true;
          },
          !!S().sitemaps
        ],
        [
          'Internal Links Only', false,
          () => {
            S().sitemaps = false;
          },
          !S().sitemaps
        ]
      ]));
    }
    if (i.javascript === 'framework') {
      out.push(question(
          'js', 'Enable JavaScript Rendering?',
          'JavaScript framework detected. The HTML contains the content; some elements may only render client-side.',
          [
            [
              'JavaScript Rendering', false,
              () => {
                S().reader = 'render';
                S().renderHow = 'all';
              },
              S().reader === 'render'
            ],
            [
              'HTML Only', true,
              () => {
                S().reader = 'html';
              },
              S().reader !== 'render'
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
                S().reader = 'render';
                S().renderHow = 'all';
              },
              S().reader === 'render'
            ],
            [
              'HTML Only', false,
              () => {
                S().reader = 'html';
              },
              S().reader !== 'render'
            ]
          ]));
    }
    out.push(...protectionQuestion());
    out.push(...PLATFORM.question(ctx));
    out.push(...subdomainQuestion());
  }
  out.push(...PORTFOLIO.row(ctx));
  return out;
}

function drawList() {
  const out = [];
  out.push(field(
      'List File', S().list ? S().list.split('/').pop() : 'A TXT or CSV file, one URL per line',
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn', id: 'wz-list', on: {click: chooseList}},
            S().list ? 'Change…' : 'Choose…'),
         S().list ? el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-listx',
           on: {click: () => set({list: '', listTitle: null})}
         },
                       'Remove') :
                    null)));
  if (S().list) {
    out.push(question(
        'listTitle', 'Does the First Line Contain a Header?',
        `First line: ${S().listFirst || 'Reading…'}`, [
          [
            'Yes, Skip Header', false,
            () => {
              S().listTitle = true;
            },
            S().listTitle === true
          ],
          [
            'No, the First Line Is a URL', false,
            () => {
              S().listTitle = false;
            },
            S().listTitle === false
          ]
        ]));
  } else {
    out.push(field(
        'Or Paste URLs', 'One per line. One URL runs a single-URL audit.',
        area('wz-paste', S().paste, onPaste, 10), 'wz-paste'));
    if (S().paste.trim())
      out.push(
          el('p', {class: 'wzhelp', id: 'wz-count', role: 'status'},
             R.pastedLine(S().paste, siteOf())));
  }
  out.push(field(
      'Property', 'The host the URLs belong to. URLs on other hosts are left out.',
      input(
          'wz-lhost', S().host, (v) => set({host: v.trim().toLowerCase(), hostTyped: true}, false),
          {placeholder: R.SAMPLE_HOST}),
      'wz-lhost'));
  out.push(...PORTFOLIO.row(ctx));
  return out;
}

function allSettings() {
  const L = R.LABELS;
  const c = S().c;
  const tested = R.testUrl(S().testUrl, c.include, c.exclude);
  return [
    el('h3', {}, 'What Gets Crawled'),
    field(L.sitemaps[0], L.sitemaps[1], toggle('wz-sitemaps', S().sitemaps, 'On', (v) => { S().answered.add('sitemaps'); set({sitemaps: v}); })),
    field('Add XML Sitemaps', R.sitemapHelp(S().info),
          el('div', {}, area('wz-smadd', c.sitemapsAdd, (v) => { setC({sitemapsAdd: v}, false); drawAdded(); }, 2),
             sitemapFiles(), el('div', {id: 'wz-smstat'}, addedParts())), 'wz-smadd'),
    field(L.resources[0], L.resources[1], el('div', {class: 'wzqb'}, Object.entries(R.FILES).map(([k, label]) =>
        toggle(`wz-skip-${k}`, !c.skip.includes(k), label, (on) => setC({skip: on ? c.skip.filter((x) => x !== k) : c.skip.concat(k)}))))),
    field(L.order[0], R.orderLine(c.order), choice(R.ORDER, c.order, (k) => setC({order: k}), L.order[0])),
    field(L.positions[0], L.positions[1], el('div', {class: 'wzqb'}, Object.entries(R.POSITIONS).map(([k, label]) =>
        toggle(`wz-pos-${k}`, !c.nopos.includes(k), label, (on) => setC({nopos: on ? c.nopos.filter((x) => x !== k) : c.nopos.concat(k)}))))),
    field(L.robots[0], c.robots === 'draft' ? R.NOT_IN_ENGINE.robotsDraft : R.robotsLine(c.robots), choice(R.ROBOTS, c.robots, (k) => setC({robots: k}), L.robots[0], {draft: R.NOT_IN_ENGINE.robotsDraft})),
    el('h3', {}, 'Limits'),
    el('p', {class: 'wzhelp'}, 'Empty means no limit.'),
    field(L.depth[0], L.depth[1], input('wz-depth', c.depth || '', (v) => setC({depth: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-depth'),
    field(L.maxFolder[0], L.maxFolder[1], input('wz-maxfolder', c.maxFolder || '', (v) => setC({maxFolder: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxfolder'),
    field(L.maxLen[0], L.maxLen[1], input('wz-maxlen', c.maxLen || '', (v) => setC({maxLen: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxlen'),
    field(L.maxQuery[0], L.maxQuery[1], input('wz-maxquery', c.maxQuery || '', (v) => setC({maxQuery: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxquery'),
    el('h3', {}, 'URL Rules'),
    field(L.include[0], L.include[1], area('wz-include', c.include, (v) => { setC({include: v}, false); drawTest(); }), 'wz-include'),
    field(L.exclude[0], L.exclude[1], area('wz-exclude', c.exclude, (v) => { setC({exclude: v}, false); drawTest(); }), 'wz-exclude'),
    field(L.test[0], L.test[1], el('div', {}, input('wz-test', S().testUrl, (v) => { S().testUrl = v; drawTest(); }, {'aria-label': L.test[0]}),
                                  el('span', {id: 'wz-tested', class: `ktag ${tested.tone}`, role: 'status'}, S().testUrl ? tested.text : '')), 'wz-test'),
    field(L.params[0], L.params[1], choice({keep: 'Keep', drop: 'Ignore'}, c.params, (k) => setC({params: k}), L.params[0])),
    field(L.nofollow[0], L.nofollow[1], toggle('wz-nofollow', c.nofollow, 'On', (v) => setC({nofollow: v}))),
    field(L.lower[0], L.lower[1], toggle('wz-lower', c.lower, 'On', (v) => setC({lower: v}))),
    field(L.rewrite[0], L.rewrite[1], area('wz-rewrite', c.rewrite, (v) => setC({rewrite: v}, false), 2), 'wz-rewrite'),
  ];
}

// Where each sitemap file the reading found came from, as the list under
// Add XML Sitemaps says it.
function foundIn(from) {
  if (from === 'robots.txt') return 'robots.txt';
  if (from === 'usual' || from === 'guessed') return 'Usual address';
  if (from === 'added') return 'Added';
  try {
    return `In ${new URL(from).pathname}`;
  } catch (e) {
    return from ? `In ${from}` : '';
  }
}

function fileTag(f) {
  if (/time/i.test(f.error || '') && !f.status) return ['Timed Out', 'warn'];
  if (f.kind === 'unknown' || /^not a sitemap|^an HTML page/i.test(f.error || ''))
    return ['Not a Sitemap', 'warn'];
  if (f.status && Number(f.status) !== 200) return [String(f.status), 'bad'];
  if (f.error) return ['Error', 'bad'];
  if (f.index) return ['Index', ''];
  return ['OK', 'live'];
}

// The path of a sitemap file's address, "/" when it has none.
function filePath(url) {
  try {
    return new URL(url).pathname || '/';
  } catch (e) {
    return url;
  }
}

// "3 XML Sitemaps found, 2 listing URLs. 4 more sitemaps in the index, read by the crawl"
function filesHead(files, more) {
  const listing = files.filter((f) => !f.index && Number(f.urls) > 0).length;
  let head = `${R.plural(files.length, 'XML Sitemap', 'XML Sitemaps')} found`;
  if (listing !== files.length) head += `, ${listing} listing URLs`;
  if (more > 0)
    head += `. ${R.plural(more, 'more sitemap', 'more sitemaps')} in the index, read by the crawl`;
  return head;
}

// One file's line: its path linked to its address (the title names where
// a redirect led), where it was found, its count when it answered, its tag.
function fileLine(f) {
  const moved = f.final && f.final !== f.url;
  const answered = Number(f.status) === 200 && !f.error;
  const count = !answered ? '' :
      f.index             ? R.plural(Number(f.urls) || 0, 'sitemap', 'sitemaps') :
                            R.plural(Number(f.urls) || 0, 'URL', 'URLs');
  const [tag, tone] = fileTag(f);
  const where = [foundIn(f.from), count].filter(Boolean).join(' · ');
  return el(
      'li', {title: f.error || null},
      el('a', {
        class: 'wzfpath',
        href: f.url,
        target: '_blank',
        rel: 'noopener',
        title: moved ? `${f.url} → ${f.final}` : f.url,
      },
         filePath(f.url)),
      ' ', el('span', {class: 'wzhelp'}, where), ' ',
      window.K && window.K.tag ? window.K.tag(tag, tone) :
                                 el('span', {class: `ktag ${tone}`}, tag));
}

// The sitemap files the pre-crawl reading read, one line each under a head.
function sitemapFiles() {
  const i = S().info;
  const files = i && !i.loading && Array.isArray(i.sitemap_files) ? i.sitemap_files : [];
  if (!files.length) return null;
  return el(
      'div', {class: 'wzfilebox'},
      el('p', {class: 'wzhelp', id: 'wz-smfound'}, filesHead(files, Number(i.sitemap_more) || 0)),
      el('ul', {class: 'wzfiles', 'aria-label': 'XML Sitemaps found'}, files.map(fileLine)));
}

// Under the added sitemaps: the first line that is no full address or how
// many there are, and the warning for a sitemap of another site.
function addedParts() {
  const c = S().c;
  const said = R.addedLine(c.sitemapsAdd);
  const out = [];
  if (said.text) {
    out.push(
        el('p', {class: ['wzhelp', said.tone === 'warn' && 'wzbad'], role: 'status'}, said.text));
  }
  const off = S().kind === 'site' ? R.offHosts(c.sitemapsAdd, c.rewrite, S().start) : [];
  if (off.length) {
    out.push(
        el('div', {class: 'wzq', id: 'wz-smoff'}, el('p', {}, R.anotherSite(off[0])),
           el('button',
              {type: 'button', class: 'btn', id: 'wz-smrule', on: {click: () => addRule(off[0])}},
              'Add the Rule')));
  }
  return out;
}

function drawAdded() {
  const box = $('wz-smstat');
  if (!box) return;
  box.replaceChildren(...addedParts());
}

// Appends the rewriting rule that moves host onto this site, and with it
// the sitemaps given.
function addRule(host, sitemaps) {
  const c = S().c;
  const rule = R.ruleFor(host, S().start);
  const rules = R.lines(c.rewrite);
  const added = R.lines(c.sitemapsAdd);
  const more = (sitemaps || []).filter((u) => !added.includes(u));
  setC({
    rewrite: rules.includes(rule) ? c.rewrite : rules.concat(rule).join('\n'),
    sitemapsAdd: more.length ? added.concat(more).join('\n') : c.sitemapsAdd
  });
}

// "Links to the Live Site": a home page that links mostly to another host
// (a staging copy of the live site) is offered the rule that crawls those
// pages here, and the live site's sitemaps.
function liveSite() {
  const i = S().info;
  const live = i && !i.loading && i.links_elsewhere;
  if (S().kind !== 'site' || !live || !live.host) return [];
  const c = S().c;
  if (R.moves(live.host, c.rewrite, S().start)) return [];
  const added = R.lines(c.sitemapsAdd);
  const maps = (live.sitemaps || []).filter((u) => !added.includes(u));
  return [el(
      'div', {class: 'wzq', id: 'wz-live'}, el('h4', {}, 'Links to the Live Site'),
      el('p', {},
         `Its home page has ${R.plural(Number(live.links) || 0, 'link', 'links')} to ${
             live.host} and ${Number(live.own) || 0} to itself: likely the live site.`),
      el('p', {}, 'Rewriting those links onto this site crawls the same pages here.'),
      maps.length ?
          el('p', {}, 'The live site\u2019s XML Sitemap lists the pages no link reaches.') :
          null,
      el('div', {class: 'wzqb'},
         el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-liverule',
           on: {click: () => addRule(live.host, maps)}
         },
            maps.length ? 'Rewrite and Add the Sitemap' : 'Add the Rule')))];
}

// "Seed URLs": more start addresses for a spider crawl, from a file (with
// the header question) or pasted.
function seedRows() {
  const out = [];
  const st = S();
  out.push(field(
      'Seed URLs',
      st.seeds ? st.seeds.split('/').pop() : 'Additional start URLs, from a TXT or CSV file',
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn', id: 'wz-seeds', on: {click: chooseSeeds}},
            st.seeds ? 'Change…' : 'Choose…'),
         st.seeds ? el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-seedsx',
           on: {click: () => set({seeds: '', seedsTitle: null, seedsFirst: null})}
         },
                       'Remove') :
                    null)));
  if (st.seeds) {
    out.push(question(
        'seedsTitle', 'Does the Seed List Have a Header?',
        `First line: ${st.seedsFirst || 'Reading…'}`, [
          [
            'Yes, Skip Header', false,
            () => {
              S().seedsTitle = true;
            },
            st.seedsTitle === true
          ],
          [
            'No, the First Line Is a URL', false,
            () => {
              S().seedsTitle = false;
            },
            st.seedsTitle === false
          ]
        ]));
  } else {
    out.push(field(
        'Or Paste Seed URLs', 'One per line.',
        area('wz-seedpaste', st.seedsPaste, (v) => set({seedsPaste: v}, false), 3),
        'wz-seedpaste'));
  }
  return out;
}

function drawTest() {
  const t = $('wz-tested');
  if (!t) return;
  const r = R.testUrl(S().testUrl, S().c.include, S().c.exclude);
  t.className = `ktag ${r.tone}`;
  t.textContent = S().testUrl ? r.text : '';
}

// The Full Audit's competitor picker: made once per site, kept across
// redraws so what the user chose stays.
const cp = {
  key: '',
  el: null,
  p: null
};

function competitorPicker() {
  const A = window.ZeltoAudit;
  const key = siteOf();
  if (!A || typeof A.picker !== 'function' || typeof A.mount !== 'function' || !key) return null;
  if (cp.key !== key) {
    const conn = S().conn;
    const connected = conn ? !!((conn.keys || {}).dataforseo) : undefined;
    cp.key = key;
    cp.p = A.picker(key, connected);
    cp.el = el('div', {id: 'wz-cp'});
    A.mount(cp.el, cp.p);
  }
  return cp.el;
}

base.competitorPick = () => (cp.key && cp.key === siteOf() ? cp.p : null);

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
                       class: ['wzcard', S().level === k && 'on'],
                       'aria-pressed': String(S().level === k),
                       on: {click: () => set({level: k})}
                     },
                        el('b', {}, R.LEVELS[k]),
                        k === 'audit' ? el('span', {class: 'wzrec'}, 'Recommended') : null,
                        el('span', {}, line),
                        el('span', {class: 'wzcost'}, CHECKS.costLine(ctx, k)))))));
  if (S().level === 'full') {
    out.push(el(
        'p', {class: 'wzhelp'},
        'Full Audit turns on JavaScript Rendering of every HTML page, Lighthouse and Check External Links for this crawl.'));
    const picker = competitorPicker();
    if (picker) out.push(field(`Competitors of ${siteOf()}`, '', picker));
  }
  out.push(...liveSite());
  const line = S().scope === 'sample' ?
      `The most linked URLs of each page group, ${
          R.plural(Number(S().sample) || 1, 'URL', 'URLs')} each` :
      S().scope === 'sections' ? 'Only the folders named below' :
      S().est                  ? `Every URL reachable from the start URL: about ${
                    R.plural(Number(S().est.pages), 'HTML page', 'HTML pages')}, ${
                    Number(S().est.urls).toLocaleString('en-US')} URLs in all` :
                                 'Every URL reachable from the start URL';
  out.push(field('Mode', line, choice(R.SCOPES, S().scope, (k) => set({scope: k}), 'Scope')));
  if (S().scope === 'sections') {
    out.push(field(
        'Folders', 'Separated by commas',
        input(
            'wz-sections', S().sections, (v) => set({sections: v}, false),
            {placeholder: '/blog/, /products/'}),
        'wz-sections'));
  }
  if (S().scope === 'sample') {
    out.push(field(
        'URLs per Page Group', '',
        input(
            'wz-sample', S().sample,
            (v) => set({sample: Math.max(1, Math.floor(Number(v)) || 1)}, false),
            {inputmode: 'numeric'}),
        'wz-sample'));
  }
  const p = R.parseStart(S().start);
  if (p && p.folder !== '/') {
    out.push(field(
        'Crawl Outside Start Folder',
        S().c.outside ? `Follows links out of ${p.folder}` : `Only URLs under ${p.folder}`,
        toggle('wz-outside', S().c.outside, 'On', (v) => setC({outside: v}))));
  }
  if (S().kind === 'site') out.push(...seedRows());
  out.push(field(
      R.LABELS.max[0], R.LABELS.max[1],
      input(
          'wz-max', S().max || '',
          (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
          {inputmode: 'numeric', placeholder: 'No limit'}),
      'wz-max'));
  out.push(
      el('div', {class: 'wzsum'}, el('h3', {}, `Crawl Settings of ${siteOf()}`),
         el('p', {class: 'wzhelp'}, ownershipLine()), el('p', {}, R.scopeNodes(S())),
         el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-allset',
           'aria-expanded': String(S().allSet),
           on: {click: () => set({allSet: !S().allSet})}
         },
            S().allSet ? 'Hide Settings' : 'Show All Settings')));
  if (S().allSet) out.push(...allSettings());
  return out;
}

function accessLine() {
  const a = S().acc;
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
  const a = S().acc || {headers: [], header_lines: '', cookies: false, user: '', password: false};
  const e = S().acc2;
  const box = [field(
      'Authentication and Headers', accessLine(),
      el('button', {
        type: 'button',
        class: 'btn',
        id: 'wz-acc',
        'aria-expanded': String(S().accOpen),
        on: {click: () => set({accOpen: !S().accOpen}, true)}
      },
         S().accOpen ? 'Close' : 'Configure…'))];
  if (!S().accOpen) return box;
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
      el('p', {class: 'wzhelp'},
         el('button',
            {type: 'button', class: 'kbtnlink', id: 'wa-shopify', on: {click: addSignature}},
            'Add Shopify Signature Headers'),
         ' For a Shopify store: create the signature in its Shopify admin, Online Store › Preferences › Crawler access, for this domain, then paste each value after its name.'),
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
      el('p', {id: 'wa-err', class: 'bad', role: 'alert'}, S().accErr || ''),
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

// The store platform's signature headers, each name once (names compared
// without case), then the header field focused for the values.
const SIGNATURE_HEADERS =
    [['Signature-Input', ''], ['Signature', ''], ['Signature-Agent', '"https://shopify.com"']];
function addSignature() {
  const e = S().acc2 || (S().acc2 = {});
  const a = S().acc || {header_lines: ''};
  const now = 'headers' in e ? e.headers : (a.header_lines || '');
  const have = new Set(R.lines(now).map((l) => l.split(':')[0].trim().toLowerCase()));
  const more = SIGNATURE_HEADERS.filter(([name]) => !have.has(name.toLowerCase()))
                   .map(([name, value]) => `${name}: ${value}`);
  e.headers = [...R.lines(now), ...more].join('\n');
  set({});
  const f = $('wa-h');
  if (f) f.focus();
}

function renderMenu() {
  const disabled = S().chrome ? R.CHROME_RENDERS :
      S().level === 'full'    ? 'Full Audit renders every HTML page.' :
                                '';
  const value = disabled ? 'all' : S().reader === 'render' ? S().renderHow : 'off';
  const sel =
      el('select', {
        id: 'wz-rh',
        disabled: disabled ? true : null,
        title: disabled || null,
        'aria-label': R.LABELS.render[0],
        on: {
          change: (ev) => {
            S().answered.add('js');
            if (ev.target.value === 'off')
              set({reader: 'html'});
            else
              set({reader: 'render', renderHow: ev.target.value});
          }
        }
      },
         R.renderChoices().map(
             ([k, label]) => el('option', {value: k, selected: k === value || null}, label)));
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
      const o = el('option', {value: k, selected: k === S().agent || null}, label);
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

// The box of the site's own fetch settings: speed, agent, rendering and
// Chrome, with the switch to all settings (hidden while the speed needs
// attention, which shows them anyway).
function fetchSummary(attention) {
  const agents = (window.ZeltoAccess && window.ZeltoAccess.AGENTS) || [['zeltobot', 'ZeltoBot']];
  const agent = (agents.find(([k]) => k === S().agent) || [S().agent, S().agent])[1];
  const rendering = S().chrome || S().level === 'full' || S().reader === 'render';
  return el(
      'div', {class: 'wzsum'}, el('h3', {}, `Crawl Settings of ${siteOf()}`),
      el('p', {},
         `Speed: ${S().speed} URL/s · User Agent: ${agent} · JavaScript Rendering: ${
             rendering ? 'On' : 'Off'} · Fetch With Chrome: ${S().chrome ? 'On' : 'Off'}`),
      attention ? null :
                  el('button', {
                    type: 'button',
                    class: 'btn',
                    id: 'wz-allset2',
                    'aria-expanded': String(S().allSet),
                    on: {click: () => set({allSet: !S().allSet})}
                  },
                     S().allSet ? 'Hide Settings' : 'Show All Settings'));
}

function drawFetch() {
  const out = [];
  if (S().autoNote) out.push(el('p', {class: 'wzhelp', role: 'status'}, `${S().autoNote}.`));
  if (S().kind === 'list') {
    out.push(el('h3', {}, 'URL List'), ...P.row(ctx));
    out.push(field(
        R.LABELS.max[0], R.LABELS.max[1],
        input(
            'wz-max', S().max || '',
            (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
            {inputmode: 'numeric', placeholder: 'No limit'}),
        'wz-max'));
  }
  if (siteOf()) out.push(...drawAccess());
  // Speed, agent and rendering show whole when all settings are shown, when
  // the speed needs attention, or when no host is known yet.
  const attention =
      Number(S().speed) > R.OWN_MAX || (Number(S().speed) > R.SAFE_MAX && !S().ownSite);
  if (siteOf()) out.push(fetchSummary(attention));
  if (!S().allSet && !attention && siteOf()) return out;
  out.push(el('h3', {}, 'Speed and User Agent'));
  const speedHelp = (S().chrome ? '1 URL/s by default with Chrome. ' : '') + R.LABELS.speed[1];
  out.push(field(
      R.LABELS.speed[0], speedHelp,
      el('span', {},
         input(
             'wz-speed', S().speed, onSpeed,
             {type: 'number', min: '0.25', max: String(R.OWN_MAX), step: '0.25'}),
         ' URL/s'),
      'wz-speed'));
  if (Number(S().speed) > R.SAFE_MAX) {
    out.push(field(
        '', '',
        toggle(
            'wz-own', S().ownSite,
            'This is my site, or I have permission: crawl above 3 URL/s. Too many requests can slow or block a site.',
            (v) => set({ownSite: v})),
        'wz-own'));
  }
  const agentLine = S().chrome ? R.CHROME_UA :
      S().agent === 'custom'   ? 'Paste the exact user-agent string.' :
                                 R.LABELS.agent[1];
  out.push(field(R.LABELS.agent[0], agentLine, agentSelect(), 'wz-agent2'));
  if (R.BOT_AGENTS.has(S().agent)) {
    out.push(el(
        'p', {class: 'wzhelp warn'},
        'Many sites verify search engine and AI bots by reverse DNS or IP range, so a crawl using this user agent can be blocked or served other content.'));
  }
  if (S().agent === 'custom') {
    out.push(field(
        'Custom User Agent', '', input('wz-ua2', S().ua, (v) => set({ua: v}, false), {
          placeholder: 'Mozilla/5.0 (compatible; …)'
        }),
        'wz-ua2'));
  }
  out.push(el('h3', {}, 'Rendering'), renderMenu());
  out.push(field(
      R.LABELS.chrome[0], R.LABELS.chrome[1], toggle('wz-chrome', S().chrome, 'On', onChrome)));
  return out;
}

Object.assign(base, {subLabel, drawSite, drawList, drawScope, drawFetch});
})();
