// org-dialogs.js: the portfolio dialogs: new portfolio, new sub-portfolio,
// edit (name, colour, logo), delete, the portfolio of a property, adding a
// property to a portfolio, and removing the demo. Adds them to `ZeltoSites`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const el = K.el;

const NAME_MAX = 80;
const LOGO_PX = 128;
const LOGO_BYTES = 5000000;
const LOGO_TYPES = 'image/png,image/jpeg,image/webp,image/svg+xml,image/gif,image/x-icon,.ico';

function doc() { return window.document || null; }
function S() { return window.ZeltoSites || {}; }
function bare(host) { return window.K.siteKey(host); }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
function redraw() {
  if (window.ZeltoTree) window.ZeltoTree.draw();
  call('drawAll');
}
function byOrgId(id) { return S().projects().folders.find((f) => f.id === id) || null; }
function lastLine(e) { return window.K.lastLine(e); }

// ---- Dialogs -------------------------------------------------------------------------

function field(id, label, attrs) {
  const a = attrs || {};
  return K.field(
      label, el('input', {
        type: 'text',
        id,
        maxlength: NAME_MAX,
        placeholder: a.placeholder || null,
        value: a.value || null
      }),
      '', id);
}

function errLine() { return el('p', {class: 'kerrline', id: 'o-err', role: 'alert'}); }

function select(id, options, chosen, label) {
  return el(
      'select', {id, 'aria-label': label || null},
      options.map(([v, l]) => el('option', {value: v, selected: v === chosen}, l)));
}

function buttons(ok, danger) {
  return [
    el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
    el('button', {type: 'button', class: ['btn go', danger && 'kdanger'], 'data-ok': true}, ok),
  ];
}

// A dialog with one name field; `done(name)` returns false to keep it open.
function nameDialog(o) {
  const d = K.dialog({
    title: o.title,
    body: [
      o.text ? el('p', {}, o.text) : null,
      field('o-name', o.label || 'Portfolio name', {placeholder: o.placeholder, value: o.value}),
      errLine(),
    ],
    actions: buttons(o.ok)
  });
  const input = d.el.querySelector('#o-name');
  const err = d.el.querySelector('#o-err');
  input.focus();
  const ok = async () => {
    const name = input.value.trim();
    if (!name) {
      err.textContent = o.empty;
      return;
    }
    d.close();
    await o.done(name);
  };
  d.el.querySelector('[data-ok]').addEventListener('click', ok);
  input.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') ok();
  });
  return d;
}

function newOrgDialog(opts) {
  const o = opts || {};
  return nameDialog({
    title: 'New Portfolio',
    ok: 'Create',
    empty: 'Type a name',
    placeholder: 'Portfolio name',
    done: async (name) => {
      const id = await S().createOrg(name);
      if (o.host) await S().assign(o.host, id);
      if (o.after)
        o.after(id);
      else if (!o.host)
        go('org', {org: id});
      redraw();
    }
  });
}

function subOrgDialog(id, after) {
  const top = byOrgId(id);
  if (!top || top.parent) return null;
  return nameDialog({
    title: `New Sub-Portfolio in ${top.name}`,
    text: `A portfolio inside ${top.name}, for example its competitors. Its properties count in ${
        top.name} too.`,
    label: 'Name',
    placeholder: 'Competitors',
    ok: 'Create',
    empty: 'Name the sub-portfolio',
    done: async (name) => {
      await S().createOrg(name, top.id);
      K.toast(`${top.name} › ${name.slice(0, NAME_MAX)} created.`, 4000);
      if (after) after();
      redraw();
    }
  });
}

function deleteText(f) {
  const own = (App.sites || []).filter((s) => (f.sites || []).includes(bare(s.host))).length;
  const kids = S().kidsOf(f.id);
  const lines = [
    own === 1 ?
        'Its property and its crawls stay on this computer, under No portfolio.' :
        own ?
        `Its ${K.n(own)} properties and their crawls stay on this computer, under No portfolio.` :
        'It holds no property.'
  ];
  if (kids.length === 1) lines.push(`${kids[0].name} stays, as a portfolio of its own.`);
  if (kids.length > 1)
    lines.push(`${K.n(kids.length)} sub-portfolios stay, each as a portfolio of its own.`);
  return {lines, own};
}

function deleteOrgAsk(id, after) {
  const f = byOrgId(id);
  if (!f) return null;
  const path = S().orgPath(f);
  const {lines, own} = deleteText(f);
  const d = K.dialog({
    title: `Delete ${path}?`,
    body: lines.map((l) => el('p', {}, l)),
    actions: buttons('Delete Portfolio', true)
  });
  d.el.querySelector('[data-ok]').addEventListener('click', async () => {
    d.close();
    await S().deleteOrg(id);
    const said = own >= 2 ?
        `The portfolio ${path} is deleted. Its properties are under No portfolio.` :
        own === 1 ? `The portfolio ${path} is deleted. Its property is under No portfolio.` :
                    `The portfolio ${path} is deleted.`;
    K.toast(said, 5000);
    if (after)
      after();
    else if (App.section === 'org')
      go('org', {org: '*'});
    redraw();
  });
  return d;
}

function assignDialog(host, after) {
  const h = bare(host);
  const now = S().orgOf(h);
  const options = [
    ['', 'No Portfolio'], ...S().orgList().map((f) => [f.id, S().orgPath(f)]),
    ['+', 'New Portfolio…']
  ];
  const d = K.dialog({
    title: `Portfolio of ${K.siteAddress(h)}`,
    body: [
      K.field('Portfolio', select('o-pick', options, now ? now.id : ''), '', 'o-pick'),
      el('div', {id: 'o-newrow', hidden: true}, field('o-new', 'Portfolio name')),
      errLine(),
    ],
    actions: buttons('Save')
  });
  const pick = d.el.querySelector('#o-pick');
  const row = d.el.querySelector('#o-newrow');
  pick.addEventListener('change', () => {
    row.hidden = pick.value !== '+';
    if (!row.hidden) d.el.querySelector('#o-new').focus();
  });
  d.el.querySelector('[data-ok]').addEventListener('click', async () => {
    let id = pick.value;
    if (id === '+') {
      const name = d.el.querySelector('#o-new').value.trim();
      if (!name) {
        d.el.querySelector('#o-err').textContent = 'Name the new portfolio';
        return;
      }
      id = await S().createOrg(name);
    }
    d.close();
    await S().assign(h, id);
    if (after) after(id);
    redraw();
  });
  return d;
}

// ---- The edit dialog ------------------------------------------------------------------

function scaledPng(img) {
  const w = img.naturalWidth || img.width || LOGO_PX;
  const h = img.naturalHeight || img.height || LOGO_PX;
  const f = Math.min(1, LOGO_PX / Math.max(w, h));
  const canvas = doc().createElement('canvas');
  canvas.width = Math.max(1, Math.round(w * f));
  canvas.height = Math.max(1, Math.round(h * f));
  canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/png');
}

// A logo from an image address: scaled down to 128 pixels and kept as PNG.
function logoFrom(src) {
  return new Promise((resolve, reject) => {
    const img = new window.Image();
    img.onload = () => {
      try {
        resolve(scaledPng(img));
      } catch (e) {
        reject(new Error('This file is not an image Zelto can read'));
      }
    };
    img.onerror = () => reject(new Error('This file is not an image Zelto can read'));
    img.src = src;
  });
}

function readFile(file) {
  return new Promise((resolve, reject) => {
    const r = new window.FileReader();
    r.onload = () => resolve(r.result);
    r.onerror = () => reject(new Error('This file is not an image Zelto can read'));
    r.readAsDataURL(file);
  });
}

const FAVICON_WAITS = 40;
const FAVICON_WAIT_MS = 150;

// The portfolio's own properties, whose favicon may be its logo.
function ownProperties(f) {
  const props = new Set((App.sites || []).map((s) => bare(s.host)));
  return (f.sites || []).filter((h) => props.has(h));
}

function faviconPick(f) {
  const hosts = ownProperties(f);
  if (!hosts.length) return null;
  const pick = select(
      'o-fav', [['', 'Choose a property'], ...hosts.map((h) => [h, h])], null, 'Use a Favicon');
  pick.hidden = true;
  return [el('button', {type: 'button', class: 'btn', id: 'o-favbtn'}, 'Use a Favicon…'), pick];
}

// The site's icon address, asked for once and waited for a while.
async function faviconOf(host) {
  const raster =
      S().RASTER_ICON || /^data:image\/(png|gif|jpeg|webp|x-icon|vnd\.microsoft\.icon);base64,/;
  const asked = window.engine.icon(host).then((a) => (a && a.icon) || '').catch(() => '');
  for (let i = 0; i < FAVICON_WAITS; i++) {
    const got =
        await Promise.race([asked, new Promise((r) => setTimeout(() => r(null), FAVICON_WAIT_MS))]);
    if (got !== null) return raster.test(String(got)) ? got : '';
  }
  return '';
}

function wireLogo(d, f, state, show) {
  const err = d.el.querySelector('#o-err');
  const take = async (src, unreadable) => {
    try {
      state.logo = await logoFrom(src);
      err.textContent = '';
      show();
    } catch (e) {
      err.textContent = unreadable || e.message;
    }
  };
  d.el.querySelector('#o-file').addEventListener('change', async (ev) => {
    const file = ev.target.files && ev.target.files[0];
    if (!file) return;
    if (file.size > LOGO_BYTES) {
      err.textContent = 'This image is over 5 MB: choose a smaller one';
      return;
    }
    await take(await readFile(file).catch(() => ''));
  });
  d.el.querySelector('#o-nologo').addEventListener('click', () => {
    state.logo = '';
    show();
  });
  const favBtn = d.el.querySelector('#o-favbtn');
  const fav = d.el.querySelector('#o-fav');
  if (!favBtn) return;
  favBtn.addEventListener('click', () => {
    fav.hidden = false;
    fav.focus();
  });
  fav.addEventListener('change', async () => {
    const host = fav.value;
    if (!host) return;
    err.textContent = `Reading the favicon of ${host}…`;
    const src = await faviconOf(host);
    const none = `${host} has no favicon Zelto could read. Upload an image instead.`;
    if (!src) {
      err.textContent = none;
      return;
    }
    await take(src, none);
  });
}

function editOrg(id, after) {
  const f = byOrgId(id);
  if (!f) return null;
  const state = {color: S().orgColor(f), logo: f.logo || ''};
  const swatches = S().COLORS.map((c) => el('button', {
                                    type: 'button',
                                    class: 'oswatch',
                                    'data-color': c,
                                    'aria-label': c,
                                    'aria-pressed': 'false',
                                    style: `background:${c}`
                                  }));
  const d = K.dialog({
    title: `Edit ${f.name}`,
    body: [
      field('o-name', 'Name', {value: f.name}),
      el('div', {class: 'kf kfield'}, el('span', {class: 'olabel', id: 'o-colorlabel'}, 'Color'),
         el('div', {class: 'oswatches', role: 'group', 'aria-labelledby': 'o-colorlabel'}, swatches,
            el('label', {class: 'oother'}, 'Other… ',
               el('input', {type: 'color', id: 'o-other'})))),
      el('div', {class: 'kf kfield'}, el('span', {class: 'olabel'}, 'Logo'),
         el('div', {class: 'ologo'}, el('span', {id: 'o-preview', class: 'opreview'}),
            el('label', {class: 'btn'}, 'Upload an Image…',
               el('input', {type: 'file', id: 'o-file', hidden: true, accept: LOGO_TYPES})),
            faviconPick(f),
            el('button', {type: 'button', class: 'btn', id: 'o-nologo'}, 'No Logo')),
         el('p', {class: 'khelp'},
            'PNG, JPEG, WebP, SVG or ICO. Kept on this computer at 128 pixels. Without a logo, the color marks the portfolio.')),
      errLine(),
    ],
    actions: buttons('Save')
  });
  const err = d.el.querySelector('#o-err');
  const show = () => {
    d.el.querySelectorAll('.oswatch').forEach((b) => {
      const on = b.getAttribute('data-color').toUpperCase() === String(state.color).toUpperCase();
      b.classList.toggle('on', on);
      b.setAttribute('aria-pressed', String(on));
    });
    const preview = d.el.querySelector('#o-preview');
    K.fill(
        preview,
        state.logo ? K.el('img', {src: state.logo, alt: 'Logo'}) :
                     K.el('span', {class: 'orgmark', style: `background:${state.color}`}));
  };
  d.el.querySelectorAll('.oswatch').forEach((b) => b.addEventListener('click', () => {
    state.color = b.getAttribute('data-color');
    err.textContent = '';
    show();
  }));
  d.el.querySelector('#o-other').addEventListener('change', (ev) => {
    if (S().stateLike(ev.target.value)) {
      err.textContent =
          'Red, orange and green mark states in Zelto (Must Fix, Review, Done): choose another color.';
      return;
    }
    err.textContent = '';
    state.color = ev.target.value;
    show();
  });
  wireLogo(d, f, state, show);
  const save = async () => {
    const name = d.el.querySelector('#o-name').value.trim();
    if (!name) {
      err.textContent = 'Type a name';
      return;
    }
    d.close();
    await S().setOrg(id, {name, color: state.color, logo: state.logo});
    if (after) after();
    redraw();
  };
  d.el.querySelector('[data-ok]').addEventListener('click', save);
  d.el.querySelector('#o-name').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') save();
  });
  show();
  return d;
}

function addProperty(f) {
  const others = (App.sites || []).filter((s) => {
    const o = S().orgOf(s.host);
    return !o || o.id !== f.id;
  });
  if (!others.length) {
    K.toast(`Every property is already in ${f.name}`);
    return;
  }
  const d = K.dialog({
    title: `Add a Property to ${f.name}`,
    body: K.field(
        'Property', select('o-prop', others.map((s) => {
          const o = S().orgOf(s.host);
          const h = bare(s.host);
          return [h, o ? `${h} (now in ${S().orgPath(o)})` : h];
        })),
        '', 'o-prop'),
    actions: buttons('Add')
  });
  d.el.querySelector('[data-ok]').addEventListener('click', async () => {
    const host = d.el.querySelector('#o-prop').value;
    d.close();
    await S().assign(host, f.id);
    redraw();
  });
}

// ---- Removing the demo -----------------------------------------------------------

const DEMO_ID = 'demo';

function isDemo(f) { return !!f && (f.id === DEMO_ID || f.parent === DEMO_ID); }

function demoHosts() {
  const hosts = [];
  for (const f of S().projects().folders.filter(isDemo)) {
    for (const h of f.sites || []) {
      if (!hosts.includes(h)) hosts.push(h);
    }
  }
  return hosts;
}

function liveHost(hosts) {
  const names = (App.lives || []).map((r) => bare(call('siteKey', r && r.url) || ''));
  return hosts.find((h) => names.includes(h)) || '';
}

async function deleteHost(host) {
  const answer = await window.engine.store('crawldelete', 'property', host);
  if (!answer || !answer.ok) throw new Error((answer && answer.error) || 'not deleted');
}

// What the demo's properties leave behind besides their crawls; failures
// change nothing else.
async function resetHost(host) {
  try {
    const settings = await window.engine.store('crawlsettings', 'get');
    const own = window.K.siteEntry(settings && settings.properties, host) || {};
    const set = {};
    for (const k of Object.keys(own)) set[k] = null;
    if (Object.keys(set).length)
      await window.engine.store('crawlsettings', 'put', '', {property: host, set});
  } catch (e) {
    // Left as it was.
  }
  try {
    const plan = await window.engine.store('plan', 'get', host);
    if (plan && Array.isArray(plan.items) && plan.items.length)
      await window.engine.store('plan', 'put', host, {items: [], cleared: true});
  } catch (e) {
    // Left as it was.
  }
}

function removeDemo() {
  const hosts = demoHosts();
  const running = liveHost(hosts);
  if (running) {
    K.toast(`A crawl of ${running} is running: stop it first`);
    return null;
  }
  const d = K.dialog({
    title: 'Remove the Demo?',
    body: [
      el('p', {},
         'Its portfolios, its properties and their crawls go. Your own portfolios and crawls stay.'),
      errLine(),
    ],
    actions: buttons('Remove the Demo', true)
  });
  const ok = d.el.querySelector('[data-ok]');
  ok.addEventListener('click', async () => {
    ok.disabled = true;
    ok.textContent = 'Deleting…';
    const props = new Set((App.sites || []).map((s) => bare(s.host)));
    try {
      for (const h of hosts.filter((x) => props.has(x))) await deleteHost(h);
    } catch (e) {
      d.el.querySelector('#o-err').textContent = lastLine(e);
      ok.disabled = false;
      ok.textContent = 'Remove the Demo';
      return;
    }
    const r = S().projects();
    r.folders = r.folders.filter((f) => !isDemo(f));
    for (const h of hosts) await S().forgetHost(h, true);
    await S().save();
    await call('loadSites');
    for (const h of hosts) await resetHost(h);
    d.close();
    K.toast('The Demo is removed.', 5000);
    if (['org', 'property'].includes(App.section))
      go('home');
    else
      redraw();
  });
  return d;
}

Object.assign(window.ZeltoSites || (window.ZeltoSites = {}), {
  editOrg,
  subOrgDialog,
  deleteOrgAsk,
  assignDialog,
  newOrgDialog,
  addProperty,
  isDemo,
  removeDemo,
});
})();
