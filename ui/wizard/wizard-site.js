// wizard-site.js: the New Crawl wizard's steps of what is crawled: the site
// (its start URL, the pre-crawl analysis as it arrives, the questions it
// raises about bot protection, JavaScript, XML Sitemaps and the platform,
// and the subdomains to queue as crawls of their own) and the URL list (a
// file with its header question, or pasted URLs, and the property they
// belong to). Adds `drawSite`, `drawList` and `subLabel` to `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const PLATFORM = window.ZeltoWizardPlatform;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {siteOf, ctx, set, question, next, onHost, onPaste, chooseList} = W;
const {field, input, area, toggle, mark} = window.ZeltoWizardFields;

// Held by wizard-analysis.js, reached when called.
const analyse = window.K.later('ZeltoWizard', 'analyse');

function S() { return W.state(); }
function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }

// How many sitemap files list how many URLs, one sentence for each
// singular, plural and capped count.
function sitemapsText(files, listed, capped) {
  const K = window.K;
  if (files === 1) {
    if (capped) return `1 file listing ${K.n(listed)}+ URLs`;
    return listed === 1 ? '1 file listing 1 URL' : `1 file listing ${K.n(listed)} URLs`;
  }
  if (capped) return `${K.n(files)} files listing ${K.n(listed)}+ URLs`;
  return listed === 1 ? `${K.n(files)} files listing 1 URL` :
                        `${K.n(files)} files listing ${K.n(listed)} URLs`;
}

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
    const words = Number(i.words) || 0;
    row('warn', 'Content',
        words === 1 ?
            'Appears only after JavaScript runs (1 word in raw HTML)' :
            `Appears only after JavaScript runs (${window.K.n(words)} words in raw HTML)`);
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
    row(i.sitemap_urls ? 'ok' : 'warn', 'XML Sitemaps',
        sitemapsText(maps.length, Number(i.sitemap_urls) || 0, !!i.sitemap_capped));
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
  const names = Number(sub.names) || 0;
  return n === 1 ? `1 / ${window.K.n(names)} subdomain returns HTML pages` :
                   `${window.K.n(n)} / ${window.K.n(names)} subdomains return HTML pages`;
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
// Each sentence is its own text, whole with its count, so that it is
// translated whole.
function sitemapQuestionHelp(i) {
  const listed = R.plural(Number(i.sitemap_urls), 'URL', 'URLs');
  const last = latestCrawl();
  if (last && Number(last.urls) > 0)
    return [reachedSentence(last.urls), ' ', listsSentence(i.sitemap_urls)];
  return `The XML Sitemaps list ${listed}. Internal links alone may not reach them all.`;
}

function reachedSentence(urls) {
  const n = Number(urls);
  return n === 1 ? 'The latest crawl reached 1 URL.' :
                   `The latest crawl reached ${window.K.n(n)} URLs.`;
}

function listsSentence(urls) {
  const n = Number(urls);
  return n === 1 ? 'The XML Sitemaps list 1 URL.' : `The XML Sitemaps list ${window.K.n(n)} URLs.`;
}

// The engine's sentence on a site it could not read ("Reading … failed:
// … answered with status code 403."), worded again as one sentence with
// its values, so that it is read in the window's language; the heading
// above already says the reading failed.
const READ_FAILED = /^Reading \S+ failed: (.*?)\.*$/;
const ANSWERED = /^(\S+) answered with status code (\d+)$/;

function readingWhy(error) {
  const said = error && error !== 'None' ? String(error) : '';
  if (!said) return 'No response.';
  const why = (READ_FAILED.exec(said) || [null, said.replace(/\.+$/, '')])[1];
  const [, url, status] = ANSWERED.exec(why) || [];
  if (url) return `${url} answered with status code ${window.K.n(Number(status))}.`;
  return `${why}.`;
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
    out.push(el(
        'div', {class: 'wzbox', role: 'alert'}, el('h3', {}, `Reading ${p.key} Failed`),
        el('p', {}, readingWhy(i.error), ' ',
           'The crawl may still work: the site may only respond to a browser or from your network.'),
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

Object.assign(W, {subLabel, drawSite, drawList});
})();
