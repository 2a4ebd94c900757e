// blocked.js: the screen of a crawl the site blocked: why, the ways
// forward as option cards (fetching with Chrome, the allowlist header, the
// next steps the diagnosis names, importing another crawler's export),
// what happened on the request, and the earlier blocked crawls of the
// host. Publishes `ZeltoBlocked`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The next steps whose button crawls the host again from the wizard: after
// a wait, with the site's Shopify signature, or with its sign-in.
const AGAIN_STEPS = ['retry', 'shopify', 'auth'];
const FINGERPRINTED = new Set(['interactive', 'challenge', 'blocked']);
const FINGERPRINT =
    ' Changing the user agent will not help: this protection fingerprints the browser, not its user-agent string.';

function access() { return window.ZeltoAccess || null; }
function words() { return window.ZeltoAccessWords || null; }

// The reason of a block, from its access problem.
function reasonOf(a) {
  const p = a || {};
  const who = p.vendor || 'The site';
  switch (p.code) {
    case 'interactive':
      return `${who} shows a CAPTCHA`;
    case 'challenge':
      return `${who} asks for a browser check`;
    case 'blocked':
      return `Blocked by ${p.vendor ? `${p.vendor} ` : ''}bot protection`;
    case 'robots':
      return `robots.txt disallows ${p.agent || 'this user agent'}`;
    case 'rate_limited':
      return 'The site limits request rate';
    case 'geo':
      return 'Blocked in this country or region';
    default:
      return 'The site blocked the crawl';
  }
}

function bannerText(a, meta) {
  const p = a || {};
  const status = p.status || meta.blocked_status;
  let text = p.text && words() ? words().text(p) :
      p.text                   ? String(p.text) :
                                 `${reasonOf(p)}${status ? ` (status code ${status})` : ''                  }.`;
  text += ' Checks not run. No tickets created.';
  if (FINGERPRINTED.has(p.code)) text += FINGERPRINT;
  return text;
}

function option(tag, heading, text, label, id, best) {
  return K.el(
      'section', {class: ['cbox', 'bkopt', best ? 'best' : '']},
      K.el('span', {class: ['ktag', best ? 'ok' : '']}, tag), K.el('h3', {}, heading),
      K.el('p', {}, text),
      label ? K.el('button', {type: 'button', class: 'btn', id}, label) : null);
}

function importCard() {
  return option(
      'From Another Crawler', 'Import That Crawl',
      'A Screaming Frog, Sitebulb or SiteOne export works too: Zelto runs its checks on what it holds.',
      'Import a Crawl…', 'b-imp');
}

function platformCard(p) {
  if (!p.platform_text) return null;
  return option('Platform', p.platform || 'The Site\'s Platform', p.platform_text, '', '');
}

function options(a) {
  const p = a || {};
  const steps = access() ? access().stepsOf(p) : [];
  const cards = [];
  if (steps.length && !steps.some((s) => s.key === 'chrome')) {
    for (const s of steps) {
      cards.push(option(
          'Next Step', s.key === 'retry' ? 'Re-Crawl' : 'What to Try', s.text,
          s.button ? `${s.button}…`.replace(/……$/, '…') : '', `b-step-${s.key}`,
          !cards.length));
    }
  } else {
    cards.push(option(
        'Try Next', 'Fetch With Chrome',
        'Each URL is requested through Chrome on this computer at 1 URL/s. If a CAPTCHA appears, a Chrome window opens for you to solve it; the crawl then resumes.',
        'Re-Crawl With Chrome…', 'b-chrome', true));
    cards.push(platformCard(p));
    cards.push(option(
        'If You Own the Site', 'Allow Zelto',
        'Ask the site\'s team to allow Zelto SEO Platform: a secret header kept in your keychain, with copy-paste rules for DataDome, Cloudflare, Akamai and others.',
        'Open the Allowlist Kit…', 'b-kit'));
    return K.el('div', {class: 'bkopts'}, cards, importCard());
  }
  cards.push(platformCard(p));
  return K.el('div', {class: 'bkopts'}, cards, importCard());
}

function facts(rows) {
  return K.el(
      'table', {class: 'dkv'},
      K.el(
          'tbody', {},
          rows.filter((r) => r[1] !== undefined && r[1] !== null && r[1] !== '')
              .map(([k, v]) => K.el('tr', {}, K.el('th', {scope: 'row'}, k), K.el('td', {}, v)))));
}

function whatHappened(a, meta) {
  const p = a || {};
  const status = p.status || meta.blocked_status;
  return facts([
    ['Requested', `${meta.start || meta.host} as ${p.agent || 'ZeltoBot'}`],
    [
      'Response',
      status ? `Status code ${status}${p.code === 'interactive' ? ', a CAPTCHA page' : ''}` :
               'No response'
    ],
    ['Blocked by', p.vendor],
    ['Seen in the response', p.evidence && words() ? words().evidence(p) : p.evidence],
    ['URLs requested', K.n(Number(meta.urls) || 0)],
  ]);
}

function blockedOf(meta) {
  const site = (App.sites || []).find((s) => s.host === meta.host);
  return ((site && site.crawls) || []).filter((c) => c.state === 'blocked');
}

// Whether this crawl, or another of the host's that fetched nothing, got
// no answer at all: then not every one of them was blocked.
function nothingAnswered(meta) {
  return K.unanswered(meta) || blockedOf(meta).some((c) => K.unanswered(c));
}

function blockedCrawls(meta) {
  const blocked = blockedOf(meta);
  // A crawl where nothing answered was refused by no one.
  const rows = blocked.map(
      (c) => K.el(
          'tr', {}, K.el('th', {scope: 'row'}, K.crawlDate(c)),
          K.el(
              'td', {},
              K.unanswered(c)      ? 'No response' :
                  c.blocked_status ? `Status code ${c.blocked_status}` :
                                     'Blocked')));
  const same =
      blocked.length > 1 && blocked.every((c) => c.blocked_status === blocked[0].blocked_status);
  return [
    K.el('table', {class: 'dkv'}, K.el('tbody', {}, rows)),
    same ? K.el(
               'p', {class: 'knone'},
               blocked.length === 2 ? 'The same response on both crawls.' :
                                      `The same response on all ${K.n(blocked.length)} crawls.`) :
                                      null
  ];
}

// The blocked screen of a crawl record.
function screen(data, meta) {
  const a = meta.access || null;
  const card = (title, body) => K.el('section', {class: 'cbox pcard'}, K.el('h3', {}, title), body);
  return K.el(
      'div', {class: 'ov', 'data-screen': 'blocked'},
      // The crawl's name and its count, each translated on its own.
      K.head('Overview', [K.crawlName(meta), ' · ', `${K.count(meta.urls, 'URL')} requested`]),
      K.el(
          'div', {class: 'kbanner bad', role: 'status', 'data-status': 'blocked'},
          K.el(
              'div', {class: 'kbanner-t'}, K.el('b', {}, K.crawlSay(meta)), ' ',
              K.el('span', {class: 'bktext'}, bannerText(a, meta)))),
      options(a),
      K.el(
          'div', {class: 'ovgrid'}, card('What Happened', whatHappened(a, meta)),
          card(
              nothingAnswered(meta) ? `Crawls of ${hostOf(meta)} That Fetched Nothing` :
                                      `Blocked Crawls of ${hostOf(meta)}`,
              blockedCrawls(meta))));
}

function hostOf(meta) { return K.siteAddress(meta.start || meta.host || ''); }

function wizardChrome(host) {
  const acc = access();
  if (acc) acc.setChrome(true);
  const wizard = window.ZeltoWizard;
  if (wizard && typeof wizard.open === 'function')
    wizard.open({host, rps: 1});
  else
    K.callGlobal('newCrawl', host ? `https://${host}/` : undefined);
}

// Wires the blocked screen's buttons inside `root`.
function wire(root, meta) {
  const host = hostOf(meta);
  const on = (id, fn) => {
    const b = root.querySelector(`#${id}`);
    if (b) b.addEventListener('click', fn);
  };
  on('b-chrome', () => wizardChrome(host));
  on('b-step-chrome', () => {
    const resume = window.ZeltoResumeOpts;
    if (K.resumable(meta) && resume && typeof resume.open === 'function')
      resume.open(meta.run, {chrome: true});
    else
      wizardChrome(host);
  });
  const kit = () => access() && access().openKit(host);
  on('b-kit', kit);
  on('b-step-allowlist', kit);
  // Crawling again, with the site's signature or its sign-in, starts in
  // the wizard for the host.
  const again = () => {
    const wizard = window.ZeltoWizard;
    if (wizard && typeof wizard.open === 'function')
      wizard.open({host});
    else
      K.callGlobal('newCrawl', host ? `https://${host}/` : undefined);
  };
  for (const key of AGAIN_STEPS) on(`b-step-${key}`, again);
  on('b-imp', () => {
    const imp = window.document.getElementById('b-import');
    if (imp) imp.click();
  });
}

window.ZeltoBlocked = {
  screen,
  wire,
  reasonOf,
  bannerText
};
})();
