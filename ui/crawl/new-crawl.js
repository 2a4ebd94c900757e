// new-crawl.js: New Crawl, which opens the crawl wizard when it is there,
// else the New Crawl sheet with its start row: the address split into
// scheme, subdomain and the rest (a typed scheme or "www." moves into its
// choice), the answer of each address variant, the scope (full site, a
// sample per page group or folders), and the crawl request the crawl
// controls read. Adds `absorb`, `startAddress`, `folders`, `startRow`,
// `openSheet`, `closeSheet`, `newCrawl` and `wireStartRow` to `ZeltoApp`
// (app.js publishes some on `window`).
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoApp;
if (!base) return;

// Held by jobs.js, reached when called.
const busyBlocks = K.later('ZeltoApp', 'busyBlocks');
const startFromRow = K.later('ZeltoApp', 'startFromRow');

const VARIANTS_WAIT_MS = 700;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }

const DOMAIN = /^[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}$/i;
const SAMPLE_CHOICES = [1, 2, 3, 5, 10, 15, 20, 25, 50, 100];

// Moves a typed scheme and "www." into their choices; drops the trailing
// slash of a bare host. Returns {scheme, sub, rest} (null when unchanged).
function absorb(typed, sub) {
  let text = String(typed);
  let scheme = null;
  let newSub = null;
  const m = /^(https?):\/\//i.exec(text);
  if (m) {
    scheme = `${m[1].toLowerCase()}://`;
    text = text.slice(m[0].length);
    if (sub === 'www.') newSub = '';
  }
  if (/^www\./i.test(text)) {
    text = text.slice(4);
    newSub = 'www.';
  }
  if (/^[^/]+\/$/.test(text)) text = text.slice(0, -1);
  return {scheme, sub: newSub, rest: text};
}

// The start address from the row's parts.
function startAddress(parts) {
  const sub = parts.sub === 'other' ? `${String(parts.subname || '').replace(/\.+$/, '')}.` :
                                      parts.sub || '';
  const slash = String(parts.rest || '').indexOf('/');
  const host = slash < 0 ? parts.rest : parts.rest.slice(0, slash);
  const path = slash < 0 ? '/' : parts.rest.slice(slash);
  return `${parts.scheme || 'https://'}${sub === '.' ? '' : sub}${host}${path}`;
}

// Folders typed as "blog, /shop" become ["/blog/", "/shop/"].
function folders(text) {
  return String(text || '').split(/[\s,]+/).filter(Boolean).map((entry) => {
    let f = entry.startsWith('/') ? entry : `/${entry}`;
    if (!f.endsWith('/') && !/\.[a-z0-9]{2,5}$/i.test(f)) f += '/';
    return f;
  });
}

function rowParts() {
  return {
    scheme: byId('u-scheme').value,
    sub: byId('u-sub').value,
    subname: byId('u-subname').value,
    rest: byId('url').value.trim(),
  };
}

let variantsTimer = null;
let variantsAsked = '';
function variantLine(answer, chosen) {
  const said = byId('u-said');
  if (!said) return;
  const v = ((answer && answer.variants) || []).find((x) => x.url === chosen) || null;
  if (!v) {
    K.fill(said, K.el('span', {class: 'bad'}, 'no answer'));
    return;
  }
  const status = Number(v.status) || 0;
  const tone = status === 200 ? 'ok' : status && status < 400 ? 'warn' : 'bad';
  let text = status === 200 ? '200' : status ? String(status) : 'no answer';
  if (status >= 300 && status < 400 && v.location) text += ` to ${v.location}`;
  const title = v.error || (v.location ? `redirects to ${v.location}` : `answers ${status}`);
  K.fill(
      said,
      K.el('span', {class: tone, title}, text + (v.ms != null ? `, ${Math.round(v.ms)} ms` : '')));
}

async function askVariants(force) {
  const parts = rowParts();
  const host = parts.rest.split('/')[0];
  if (!DOMAIN.test(host) || (!force && host === variantsAsked)) return;
  variantsAsked = host;
  K.fill(byId('u-said'), 'asking…');
  let answer;
  try {
    answer = await window.engine.variants(host);
  } catch (e) {
    if (variantsAsked === host) K.fill(byId('u-said'), 'no answer');
    return;
  }
  if (variantsAsked !== host) return;
  if (answer && answer.pick && byId('u-sub').value !== 'other') {
    const pick = /^(https?:\/\/)(www\.)?/i.exec(answer.pick);
    if (pick) {
      byId('u-scheme').value = pick[1].toLowerCase();
      byId('u-sub').value = pick[2] ? 'www.' : '';
    }
  }
  const chosen = startAddress(Object.assign(rowParts(), {rest: host}));
  variantLine(answer, chosen);
}

function onAddressInput(now) {
  const input = byId('url');
  const parts = absorb(input.value, byId('u-sub').value);
  if (parts.scheme) byId('u-scheme').value = parts.scheme;
  if (parts.sub !== null && byId('u-sub').value !== 'other') byId('u-sub').value = parts.sub;
  if (parts.rest !== input.value) input.value = parts.rest;
  clearTimeout(variantsTimer);
  if (now)
    askVariants(false);
  else
    variantsTimer = setTimeout(() => askVariants(false), VARIANTS_WAIT_MS);
}

function scopeKind() {
  const on = doc().querySelector('#scope-kind [data-k].on');
  return on ? on.dataset.k : 'all';
}

function setScopeKind(kind) {
  doc().querySelectorAll('#scope-kind [data-k]').forEach((b) => {
    b.classList.toggle('on', b.dataset.k === kind);
    b.setAttribute('aria-pressed', String(b.dataset.k === kind));
  });
  byId('scope').hidden = kind !== 'sample';
  byId('sections').hidden = kind !== 'sections';
  if (kind === 'sections' && !byId('sections').value) {
    const rest = byId('url').value;
    const slash = rest.indexOf('/');
    if (slash > 0 && rest.length > slash + 1) byId('sections').value = rest.slice(slash);
  }
}

// The start row's crawl request, read by the crawl controls.
function startRow() {
  const kind = scopeKind();
  const scope = byId('scope').value;
  return {
    url: startAddress(rowParts()),
    rps: byId('rps').value,
    max: byId('max').value,
    kind,
    sample: kind === 'sample' ? Number(scope) || 5 : 0,
    sections: kind === 'sections' ? folders(byId('sections').value) : [],
    ...(window.ZeltoAccess ? window.ZeltoAccess.crawlArgs() : {}),
    ...(window.ZeltoRendering ? {render: window.ZeltoRendering.current()} : {}),
  };
}

function openSheet(address) {
  const nm = byId('nm');
  if (!nm) return;
  const url = byId('url');
  url.value = '';
  K.fill(byId('u-said'));
  variantsAsked = '';
  if (address) {
    url.value = address;
    onAddressInput(true);
  }
  nm.classList.add('on');
  url.focus();
}

function closeSheet() {
  const nm = byId('nm');
  if (nm) nm.classList.remove('on');
}

// New Crawl: the crawl wizard when it is there, else the New Crawl sheet.
function newCrawl(address) {
  if (busyBlocks()) {
    K.toast('Available when the current job ends');
    return;
  }
  const wizard = window.ZeltoWizard;
  // A site key ("127.0.0.1_8000") opens as its address.
  const start =
      typeof address === 'string' && !address.includes('/') ? K.siteAddress(address) : address;
  if (wizard && typeof wizard.open === 'function')
    wizard.open(start);
  else
    openSheet(start);
}

function wireStartRow() {
  const scope = byId('scope');
  K.fill(
      scope,
      SAMPLE_CHOICES.map((n) => K.el('option', {value: String(n)}, `${n} of each page group`)));
  scope.value = '5';
  byId('url').addEventListener('input', () => onAddressInput(false));
  byId('url').addEventListener('change', () => onAddressInput(true));
  byId('url').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && !byId('b-start').disabled) startFromRow();
  });
  byId('u-sub').addEventListener('change', () => {
    byId('u-subname').hidden = byId('u-sub').value !== 'other';
    askVariants(true);
  });
  byId('u-scheme').addEventListener('change', () => askVariants(true));
  doc().querySelectorAll('#scope-kind [data-k]').forEach((b) => {
    b.addEventListener('click', () => setScopeKind(b.dataset.k));
  });
  byId('b-start').addEventListener('click', startFromRow);
  const nm = byId('nm');
  byId('nc-x').addEventListener('click', closeSheet);
  K.backdropClose(nm, closeSheet);
  doc().addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && nm.classList.contains('on')) closeSheet();
    if ((ev.metaKey || ev.ctrlKey) && !ev.shiftKey && ev.key.toLowerCase() === 'n') {
      ev.preventDefault();
      if (!busyBlocks()) newCrawl();
    }
  });
}
Object.assign(
    base, {absorb, startAddress, folders, startRow, openSheet, closeSheet, newCrawl, wireStartRow});
})();
