// brand.js: the branding of the PDF report. Each site's branding is the
// built-in defaults, overlaid by the stored defaults ("zelto-report"),
// overlaid by the site's own record ("zelto-report:" + site). The section
// "Branded Report" of Settings edits the defaults or one site's record and
// previews the PDF of the open crawl. Adds `brandOf`, `siteOf`, `brandPane`,
// `wire` and `refresh` to `ZeltoExtras`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);

const BUILT_IN = {
  agency: '',
  by: '',
  color: '#2F6FEB',
  logo: '',
  logoName: '',
  paper: 'Letter',
  top: 15,
  examples: 3
};
const DEFAULTS_KEY = 'zelto-report';
const SITE_KEY = 'zelto-report:';
const HEX = /^#[0-9a-f]{6}$/i;
const PAPERS = ['Letter', 'A4'];
const TOPS = [10, 15, 25, 50];
const LOGO_TYPES = ['png', 'jpg', 'jpeg', 'svg', 'webp'];
const DEFAULTS_SCOPE = '';

// The pane's scope ('' for the defaults, else a site), chosen once per
// opening of Settings, and the preview's status line.
const P = {
  scope: null,
  preview: '',
  previewTone: '',
  saidAt: null
};

// A site compared without a leading "www.".
function bare(host) { return String(host || '').trim().toLowerCase().replace(/^www\./, ''); }

// The site of a crawl entry: its start address's host, else its property.
function siteOf(meta) {
  if (!meta) return '';
  const key = window.siteKey || K.siteKey;
  return bare(key(meta.start || meta.host || ''));
}

function ownOf(host) {
  const rec = K.getJson(SITE_KEY + bare(host), {});
  return rec && typeof rec === 'object' && !Array.isArray(rec) ? rec : {};
}

function storedDefaults() {
  const rec = K.getJson(DEFAULTS_KEY, {});
  return rec && typeof rec === 'object' && !Array.isArray(rec) ? rec : {};
}

function defaults() { return Object.assign({}, BUILT_IN, storedDefaults()); }

function brandOf(host) { return Object.assign(defaults(), host ? ownOf(host) : {}); }

// Writes one field of a scope: a site's emptied name or author goes, so
// the default applies again; the defaults are written whole.
function saveField(scope, key, value) {
  if (scope === DEFAULTS_SCOPE) {
    K.set(DEFAULTS_KEY, Object.assign(defaults(), {[key]: value}));
    return;
  }
  const own = ownOf(scope);
  if ((key === 'agency' || key === 'by') && value === '')
    delete own[key];
  else
    own[key] = value;
  K.set(SITE_KEY + bare(scope), own);
}

function knownSites() {
  const sites = new Set();
  for (const s of (window.App && window.App.sites) || []) {
    const latest = (s.crawls || [])[0];
    const site = siteOf(Object.assign({host: s.host}, latest || {}));
    if (site) sites.add(site);
  }
  return [...sites].sort();
}

function openSite() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return siteOf(meta);
}

function scope() {
  if (P.scope === null) {
    const site = openSite();
    P.scope = site && knownSites().includes(site) ? site : DEFAULTS_SCOPE;
  }
  return P.scope;
}

// ---- The pane ------------------------------------------------------------

function select(id, options, value, label) {
  return el(
      'select', {id, 'aria-label': label},
      options.map(
          ([v, text]) => el('option', {value: v, selected: String(v) === String(value)}, text)));
}

function logoControls(at, own, merged) {
  if (!merged.logo) return K.btn('Choose…', {'data-brand': 'logo'});
  const inherited = at !== DEFAULTS_SCOPE && !own.logo;
  return [
    K.tag(merged.logoName || merged.logo.split('/').pop()),
    inherited ? [' ', K.tag('Default')] : null, ' ', K.btn('Change…', {'data-brand': 'logo'}), ' ',
    K.btn('Remove', {'data-brand': 'nologo'})
  ];
}

function brandPane(row) {
  const at = scope();
  const own = at === DEFAULTS_SCOPE ? storedDefaults() : ownOf(at);
  const base = defaults();
  const merged = brandOf(at || null);
  const shown = (k) => (at === DEFAULTS_SCOPE ? base[k] : own[k] || '');
  const hint = (k, none) => (at === DEFAULTS_SCOPE ? none : base[k] || none);
  const hasOwn = at !== DEFAULTS_SCOPE && Object.keys(own).length > 0;
  const sites = knownSites();
  const crawl = openSite();
  return el(
      'div', {id: 's-brand'}, row({
        name: 'Applies To',
        line: at === DEFAULTS_SCOPE ?
            'Used by every property without its own settings.' :
            'Settings for this property only. Empty fields use the defaults.',
        below: el(
            'p', {class: 'sline'},
            'The branded report takes the name, the logo and the color set here. Choose a property to brand its reports differently.'),
        controls: [
          hasOwn ? [K.btn('Reset to Defaults', {'data-brand': 'reset'}), ' '] : null,
          select(
              'br-scope',
              [[DEFAULTS_SCOPE, 'All Properties (Defaults)'], ...sites.map((s) => [s, s])], at,
              'Applies To')
        ]
      }),
      row({
        name: 'Agency or Company Name',
        line: 'On the cover and the footer of every page.',
        controls: el('input', {
          type: 'text',
          id: 'br-agency',
          value: shown('agency'),
          placeholder: hint('agency', 'Your agency'),
          'aria-label': 'Agency or Company Name'
        })
      }),
      row({
        name: 'Prepared By',
        line: 'Your name on the cover.',
        controls: el('input', {
          type: 'text',
          id: 'br-by',
          value: shown('by'),
          placeholder: hint('by', 'Your name'),
          'aria-label': 'Prepared By'
        })
      }),
      row({
        name: 'Logo',
        line: 'PNG, JPG, SVG or WebP, on the cover. A copy is kept with Zelto\'s data.',
        below: el('p', {class: 'sline'}, 'Scaled to fit; a wide logo looks best. Up to 3 MB.'),
        controls: logoControls(at, own, merged)
      }),
      row({
        name: 'Brand Color',
        line: 'Headings, bars and the cover accent.',
        controls: [
          el('input',
             {type: 'color', id: 'br-color', value: merged.color, 'aria-label': 'Brand Color'}),
          ' ', el('input', {
            type: 'text',
            id: 'br-hex',
            value: merged.color,
            maxlength: 7,
            size: 8,
            'aria-label': 'Brand Color as a hex value'
          }),
          el('p', {class: 'swarn', id: 'br-hex-bad', hidden: true},
             'A brand color is a hex value, for example #2F6FEB')
        ]
      }),
      row({
        name: 'Paper Size',
        controls: select('br-paper', PAPERS.map((p) => [p, p]), merged.paper, 'Paper Size')
      }),
      row({
        name: 'Checks in Detail',
        line: 'The checks with the most flags, each with example URLs.',
        controls:
            select('br-top', TOPS.map((n) => [n, `${n} checks`]), merged.top, 'Checks in Detail')
      }),
      row({
        name: 'Preview',
        line: crawl ? 'A PDF of the crawl open now, with these settings. Saved to Downloads.' :
                      'Open a crawl to preview the report.',
        below: el('p', {class: ['sline', P.previewTone], id: 'br-said', role: 'status'}, P.preview),
        controls: K.btn('Preview PDF', {'data-brand': 'preview', disabled: !crawl})
      }));
}

// ---- Wiring ----------------------------------------------------------------

function repaint() {
  const S = window.ZeltoSettings;
  if (S && typeof S.paint === 'function') S.paint();
}

function status(text, tone) {
  P.preview = text;
  P.previewTone = tone || '';
  const said = window.document.getElementById('br-said');
  if (said) {
    said.textContent = text;
    said.className = ['sline', P.previewTone].filter(Boolean).join(' ');
  }
}

function saved(text) {
  const at = scope();
  K.toast(at === DEFAULTS_SCOPE ? text || 'Saved' : `Saved for ${at}`, 2500);
}

async function chooseLogo() {
  const en = window.engine;
  try {
    const file = await en.pickFile('Your logo', LOGO_TYPES);
    if (!file) return;
    const kept = await en.store('report', 'get', file);
    saveField(scope(), 'logo', kept.path || '');
    saveField(scope(), 'logoName', kept.name || '');
    saved();
    repaint();
  } catch (e) {
    K.toast(K.lastLine(e), 6000, null, 'bad');
  }
}

async function preview() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  if (!meta) return;
  const site = scope() || siteOf(meta);
  status('Generating the PDF in Chrome…');
  const en = window.engine;
  try {
    const made = await en.store(
        'report', 'make', meta.run, Object.assign(brandOf(site), {client: site, notes: ''}));
    status(`Saved: ${made.name}`, 'ok');
    en.openPath(made.path).catch(() => en.reveal(made.path).catch(() => {}));
  } catch (e) {
    const notYet = en.notYet(e);
    status(
        notYet ? `Not available yet: ${notYet.what} comes with ${notYet.capability}.` :
                 K.lastLine(e),
        notYet ? '' : 'bad');
  }
}

const ACTIONS = {
  logo: chooseLogo,
  nologo: () => {
    saveField(scope(), 'logo', '');
    saveField(scope(), 'logoName', '');
    saved();
    repaint();
  },
  reset: () => {
    K.set(SITE_KEY + bare(scope()), null);
    K.toast('Reset to Defaults', 2500);
    repaint();
  },
  preview,
};

function onChange(id, fn) {
  const node = window.document.getElementById(id);
  if (node && !node.__brand) {
    node.__brand = true;
    node.addEventListener('change', () => fn(node));
  }
}

function wire(panes) {
  const pane = panes && panes.querySelector ? panes.querySelector('#s-brand') : null;
  if (!pane || pane.__brand) return;
  pane.__brand = true;
  pane.addEventListener('click', (ev) => {
    const b = ev.target.closest('[data-brand]');
    if (b && ACTIONS[b.getAttribute('data-brand')]) ACTIONS[b.getAttribute('data-brand')]();
  });
  onChange('br-scope', (n) => {
    P.scope = n.value;
    repaint();
  });
  for (const key of ['agency', 'by']) {
    onChange(`br-${key}`, (n) => {
      saveField(scope(), key, n.value.trim());
      saved();
    });
  }
  onChange('br-color', (n) => {
    saveField(scope(), 'color', n.value.toLowerCase());
    const hex = window.document.getElementById('br-hex');
    if (hex) hex.value = n.value.toLowerCase();
    saved();
  });
  onChange('br-hex', (n) => {
    const bad = window.document.getElementById('br-hex-bad');
    const ok = HEX.test(n.value.trim());
    n.setAttribute('aria-invalid', String(!ok));
    if (bad) bad.hidden = ok;
    if (!ok) return;
    const value = n.value.trim().toLowerCase();
    saveField(scope(), 'color', value);
    const picker = window.document.getElementById('br-color');
    if (picker) picker.value = value;
    saved();
  });
  onChange('br-paper', (n) => {
    saveField(scope(), 'paper', n.value);
    saved();
  });
  onChange('br-top', (n) => {
    saveField(scope(), 'top', Number(n.value));
    saved();
  });
}

function refresh() {
  P.scope = null;
  P.preview = '';
  P.previewTone = '';
}

window.ZeltoExtras = Object.assign(window.ZeltoExtras || {}, {
  brandOf,
  siteOf,
  brandPane,
  wire,
  refresh,
  BRAND_DEFAULTS: BUILT_IN,
  saveBrandField: saveField
});
})();
