// wizard-review.js: the New Crawl wizard's Review: what is crawled, where
// from and which checks, each row with an Edit link to its step; the crawl
// settings it fetches with, whose settings they are (the property's own or
// the defaults of every property), where recalled settings came from with
// Reset to Defaults, and the block Before You Start with the size
// estimate. Adds `drawSummary` and `ownershipLine` to `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const PLATFORM = window.ZeltoWizardPlatform;
const CHECKS = window.ZeltoWizardChecks;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const SIZE = window.ZeltoWizardSize;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {ctx, siteOf, go, resetToDefaults} = W;

// Held by wizard-site.js, reached when called.
const subLabel = window.K.later('ZeltoWizard', 'subLabel');

function S() { return W.state(); }
function el(...a) { return window.K.el(...a); }

// An agent by the name the Speed and Rendering step lists it under
// ("ZeltoBot" for "zeltobot").
function agentName(key) {
  const access = window.ZeltoAccess;
  const rows = (access && access.AGENTS) || [['zeltobot', 'ZeltoBot']];
  const row = rows.find(([k]) => k === key);
  return row ? row[1] : String(key);
}

// What a rendering choice renders, in Review's words: "5 HTML pages per
// page group" for "g5".
// The review's rendering line for a sampled choice.
const RENDERED = {
  g3: 'Rendered in Chrome: 3 HTML pages per page group',
  g5: 'Rendered in Chrome: 5 HTML pages per page group',
  g10: 'Rendered in Chrome: 10 HTML pages per page group',
};

function renderedLine(render) {
  if (RENDERED[render]) return RENDERED[render];
  const choice = R.renderChoices().find(([k]) => k === render);
  return ['Rendered in Chrome:', ' ', choice ? choice[1] : String(render)];
}

function ownershipLine() {
  const site = siteOf();
  return M.setupOf(site).own && !S().defaulted ?
      `${site}'s own crawl settings, used by its Re-Crawl and its scheduled crawls. A change here is saved as its own when the crawl starts.` :
      `The defaults for every property, from Settings › Crawl. A change here is saved as ${
          site}'s own when the crawl starts.`;
}

// One review row: its name, its value and an Edit link to its step
// (`all`: the step opens with all its settings shown).
function reviewRow(rows, name, value, step, all) {
  rows.push(
      el('div', {class: 'wzrow'}, el('div', {class: 'wzlabel'}, el('b', {}, name)),
         el('div', {class: 'wzctl'}, value, ' ',
            el('button', {
              type: 'button',
              class: 'kbtnlink',
              'aria-label': `Edit ${name}`,
              on: {
                click: () => {
                  if (all) S().allSet = true;
                  go(step);
                }
              }
            },
               'Edit'))));
}

// The answers of this crawl: what, where from and which checks.
function reviewRows() {
  const rows = [];
  const row = (name, value, step) => reviewRow(rows, name, value, step, false);
  if (S().kind === 'list') {
    row('Property', siteOf(), 'list');
    row('URL List',
        S().list ? S().list.split('/').pop() + (S().listTitle ? ' (header skipped)' : '') :
                   `Pasted list · ${
                       R.plural(
                           R.pastedUrls(S().paste, siteOf()).urls.length -
                               R.pastedUrls(S().paste, siteOf()).outside,
                           'URL', 'URLs')}`,
        'list');
    row('URL Limit', S().max ? Number(S().max).toLocaleString('en-US') : 'No limit', 'fetch');
  } else {
    row('Start URL', R.startOf(S()), 'site');
  }
  row('Portfolio', PORTFOLIO.reviewText(ctx), S().kind === 'list' ? 'list' : 'site');
  if (S().kind === 'site') {
    row('Level', R.LEVELS[S().level], 'scope');
    if (S().level === 'full') row('Competitors', CHECKS.competitorsText(ctx), 'scope');
    row('Scope',
        S().scope === 'sample' ?
            `Sample per Page Group: ${R.plural(Number(S().sample), 'URL', 'URLs')} each` :
            S().scope === 'sections' ? `Specific Folders: ${S().sections}` :
                                       'Full Site',
        'scope');
    if (S().picked.size) row('Subdomains', [...S().picked].map(subLabel).join(', '), 'site');
    const pasted = R.lines(S().seedsPaste).length;
    const seeds = S().seeds ?
        S().seeds.split('/').pop() + (S().seedsTitle ? ' (header skipped)' : '') :
        pasted ? `Pasted list · ${R.plural(pasted, 'URL', 'URLs')}` :
                 '';
    if (seeds) row('Seed URLs', seeds, 'scope');
    const p = R.parseStart(S().start);
    if (p && p.folder !== '/')
      row('Start Folder',
          S().c.outside ? `Crawl outside ${p.folder}` : `Only URLs under ${p.folder}`, 'scope');
    const platform = PLATFORM.reviewText(ctx);
    if (platform) row('Platform Settings', platform, 'site');
  }
  const a = S().acc;
  if (a && (a.headers.length || a.cookies || a.user)) {
    const parts = [
      a.headers.length && 'Custom headers', a.cookies && 'cookies', a.user && 'HTTP authentication'
    ].filter(Boolean);
    row('Authentication', parts.map((x, n) => (n ? x : x[0].toUpperCase() + x.slice(1))).join(', '),
        'fetch');
  }
  if (S().profile) row('Profile', S().profile, S().kind === 'list' ? 'fetch' : 'scope');
  // The size of the crawl is Before You Start's, the step's one estimate.
  for (const [name, value] of CHECKS.reviewRows(ctx)) row(name, value, 'checks');
  return rows;
}

// How this crawl fetches: the settings the property keeps, each only when
// set, then speed, agent and rendering always.
function settingsRows() {
  const rows = [];
  const row = (name, value, step) => reviewRow(rows, name, value, step || 'scope', true);
  const o = R.optsOf(S());
  const c = S().c;
  const site = S().kind === 'site';
  const n = (v) => Number(v).toLocaleString('en-US');
  if (site) {
    row('XML Sitemaps', S().sitemaps ? 'Crawled' : 'Not crawled');
    if (c.robots !== 'respect') row('robots.txt', R.ROBOTS[c.robots]);
    if (S().max) row(R.LABELS.max[0], n(S().max));
  }
  if (c.depth) row(R.LABELS.depth[0], n(c.depth));
  if (c.maxFolder) row(R.LABELS.maxFolder[0], n(c.maxFolder));
  if (c.maxLen) row(R.LABELS.maxLen[0], `${n(c.maxLen)} characters`);
  if (c.maxQuery) row(R.LABELS.maxQuery[0], n(c.maxQuery));
  if (o.scope.sitemaps.length) row('Added XML Sitemaps', o.scope.sitemaps.join(' · '));
  if (c.nopos.length) row('Links Not Followed', c.nopos.map((k) => R.POSITIONS[k] || k).join(', '));
  if (c.order === 'depth') row(R.LABELS.order[0], R.ORDER.depth);
  if (c.skip.length) row('Resources Not Crawled', c.skip.map((k) => R.FILES[k] || k).join(', '));
  if (o.scope.include.length) row(R.LABELS.include[0], o.scope.include.join(' · '));
  if (o.scope.exclude.length) row(R.LABELS.exclude[0], o.scope.exclude.join(' · '));
  if (c.params === 'drop') row(R.LABELS.params[0], 'Ignored');
  if (c.nofollow) row(R.LABELS.nofollow[0], 'Yes');
  if (o.scope.rewrite.length) row(R.LABELS.rewrite[0], o.scope.rewrite.join(' · '));
  if (c.lower) row(R.LABELS.lower[0], 'Yes');
  // Each a whole text, so that each is translated.
  row('Speed',
      Number(S().speed) > R.SAFE_MAX ? `${S().speed} URL/s (your site)` : `${S().speed} URL/s`,
      'fetch');
  row('User Agent',
      (S().agent === 'custom' ? `Custom: ${S().ua}` : agentName(S().agent)) +
          (S().chrome && S().agent !== 'chrome' ? ' (sent by Chrome)' : ''),
      'fetch');
  if (S().chrome) row('Fetch With Chrome', 'Yes', 'fetch');
  const render = o.render;
  row('JavaScript Rendering',
      S().chrome                       ? 'Rendered in Chrome: all HTML pages (Fetch With Chrome)' :
          site && S().level === 'full' ? 'Rendered in Chrome: all HTML pages (Full Audit)' :
          render === 'off'             ? 'Off' :
          render === 'all'             ? 'Rendered in Chrome: all HTML pages' :
                                         renderedLine(render),
      'fetch');
  return rows;
}

// Where recalled settings came from: the site's first crawl that is not
// running, by its date, or the latest crawl.
function recalledLine() {
  const site = ((window.App && window.App.sites) ||
                []).find((x) => window.K.siteAddress(x.host) === window.K.siteAddress(siteOf()));
  const crawl = site && (site.crawls || []).find((x) => x.state !== 'running');
  const day = crawl && window.K && typeof window.K.crawlDate === 'function' ?
      window.K.crawlDate(crawl) :
      '';
  return day ? `Settings from the crawl of ${day}. ` : 'Settings from the latest crawl. ';
}

function drawSummary() {
  const out = [];
  if (S().recalledFrom && !S().defaulted) {
    out.push(
        el('p', {class: 'wzhelp'}, recalledLine(),
           el('button',
              {type: 'button', class: 'kbtnlink', id: 'wz-reset', on: {click: resetToDefaults}},
              'Reset to Defaults')));
  }
  if (S().autoNote) {
    out.push(el(
        'p', {class: 'wzhelp', role: 'status'}, `${S().autoNote}. `,
        el('button', {type: 'button', class: 'kbtnlink', on: {click: () => go('fetch')}}, 'Edit')));
  }
  out.push(el('div', {class: 'wzbox'}, el('h3', {}, siteOf() || 'New Crawl'), reviewRows()));
  out.push(
      el('div', {class: 'wzbox', id: 'wz-review-settings'},
         el('h3', {}, `Crawl Settings of ${siteOf()}`), el('p', {class: 'wzhelp'}, ownershipLine()),
         settingsRows()));
  out.push(...SIZE.block(ctx));
  return out;
}
Object.assign(W, {drawSummary, ownershipLine});
})();
