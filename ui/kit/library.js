// library.js: the kit's links from a check id to its page in the check
// library, opened in the browser, the type word of a check id
// (`K.checkType`, over `K.CHECK_TYPES`) and the flags a crawl's counts
// count (`K.countedFindings`). Adds to `K`.
(function() {
'use strict';

const K = window.K;

// ---- Check types ---------------------------------------------------------

// The type word of a check id's two-letter prefix; any other is "Other".
const CHECK_TYPES = {
  ON: 'On Page',
  DU: 'Duplicates',
  IN: 'Indexability',
  XM: 'XML Sitemaps',
  LI: 'Links',
  IM: 'Images',
  PG: 'Pagination',
  D1: 'Pagination',
  MO: 'Mobile',
  CA: 'Canonicals',
  RO: 'Robots',
  AC: 'Accessibility',
  AM: 'AMP',
  ME: 'AMP',
  CO: 'Content',
  HR: 'Hreflang',
  HT: 'Head and Robots',
  OR: 'Search Performance',
  PE: 'Performance',
  RE: 'Redirects',
  RI: 'Structured Data',
  SE: 'Security',
  TE: 'Technical',
  UR: 'URLs',
};
K.CHECK_TYPES = CHECK_TYPES;

K.checkType = function(id) {
  const prefix = String(id || '').slice(0, 2).toUpperCase();
  return Object.prototype.hasOwnProperty.call(CHECK_TYPES, prefix) ? CHECK_TYPES[prefix] : 'Other';
};

// ---- The counted flags -------------------------------------------------

// The check an id counts as: an alias's primary, else the id itself.
function primaryOf(id) {
  const aliases = window.ZELTO_LIBRARY_ALIASES || {};
  return typeof aliases[id] === 'string' ? aliases[id] : id;
}

// The findings of a crawl's answer its counts count (`summary.flags`, as the
// engine's crawl counts give it), each under the check it counts as: only
// the engine's counted checks (`counted`, by primary id), an alias's flag
// under its primary and only on a URL the primary itself did not flag, once
// per URL. An answer without `counted` (an older one) keeps its findings.
K.countedFindings = function(data) {
  const all = (data && data.findings) || [];
  const counted = data && data.counted;
  if (!counted || typeof counted !== 'object' || Array.isArray(counted)) return all;
  const own = new Set();
  for (const f of all)
    if (primaryOf(f.check_id) === f.check_id) own.add(`${f.check_id}\t${f.url}`);
  const borrowed = new Set();
  const out = [];
  for (const f of all) {
    const id = primaryOf(f.check_id);
    if (!(id in counted)) continue;
    if (id !== f.check_id) {
      const key = `${id}\t${f.url}`;
      if (own.has(key) || borrowed.has(key)) continue;
      borrowed.add(key);
      out.push(Object.assign({}, f, {check_id: id}));
    } else {
      out.push(f);
    }
  }
  return out;
};

// ---- Library links -----------------------------------------------------

const CHECK_ID = /^[A-Z][A-Z0-9]-\d{3}$/;
const VENDOR_SITE = 'https://zelto.app';

function validCheck(id) {
  const lib = window.ZELTO_LIBRARY;
  if (lib) {
    if (lib[id]) return true;
    return Object.values(lib).some((e) => e && Array.isArray(e.aliases) && e.aliases.includes(id));
  }
  return CHECK_ID.test(String(id || ''));
}

K.checkUrl = function(id) {
  if (!id || !validCheck(id)) return '';
  const site = String(window.ZELTO_LIBRARY_SITE || VENDOR_SITE).replace(/\/+$/, '');
  return `${site}/checks/id/${encodeURIComponent(id)}`;
};

// The link from a check to its page in the library, or null.
K.checkLink = function(id, options) {
  const url = K.checkUrl(id);
  if (!url) return null;
  const o = options || {};
  const title = window.ZELTO_ONLINE ? 'Its page in the check library opens in a new tab' :
                                      'Its page in the check library opens in your browser';
  const inner = o.text ?
      K.el('span', {class: 'cklibt'}, 'About This Check ↗') :
      K.svg(
          'svg',
          {class: 'cklib', viewBox: '0 0 20 20', width: 20, height: 20, 'aria-hidden': 'true'},
          K.svg('path', {
            d: 'M4 3.5h8.5a2 2 0 0 1 2 2V17H6a2 2 0 0 1-2-2zM4 15a2 2 0 0 1 2-2h8.5',
            fill: 'none',
            stroke: 'currentColor',
            'stroke-width': '1.4',
          }));
  const label = o.text ? null : 'About This Check';
  if (o.inline) {
    return K.el(
        'span', {
          class: 'kcklink',
          role: 'link',
          tabindex: '0',
          'data-check': id,
          'data-href': url,
          title,
          'aria-label': label,
        },
        inner);
  }
  return K.el(
      'a', {
        class: 'kcklink',
        href: url,
        target: '_blank',
        rel: 'noopener',
        'data-check': id,
        title,
        'aria-label': label,
      },
      inner);
};

function openCheckLink(el, ev) {
  ev.preventDefault();
  ev.stopPropagation();
  const url = el.getAttribute('data-href') || el.getAttribute('href');
  if (typeof window.glossaryOpened === 'function')
    window.glossaryOpened(el.getAttribute('data-check'));
  if (window.ZELTO_ONLINE) {
    window.open(url, '_blank', 'noopener');
  } else if (window.engine && typeof window.engine.openUrl === 'function') {
    window.engine.openUrl(url);
  }
}

// ---- Document-wide handlers ------------------------------------------------------

function onDocument() {
  const doc = window.document;
  if (!doc || !doc.addEventListener) return;
  // Library links act before any other handler.
  doc.addEventListener('click', (ev) => {
    const link = ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
  doc.addEventListener('auxclick', (ev) => {
    const link = ev.button === 1 && ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
  doc.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    const link = ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
}

onDocument();
})();
