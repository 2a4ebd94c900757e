// The wizard's profile row: a saved configuration applied to the site being
// set up, saved from it, or deleted (`ZeltoWizardProfiles`). The profiles
// themselves live in the wizard's memory (`ZeltoWizardMemory`); a profile
// holds setting fields only, never what the authentication box holds.
(function() {
'use strict';

const M = window.ZeltoWizardMemory;

function el(...a) { return window.K.el(...a); }
function copy(v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); }

// The site's newest finished crawl in the sites list, or null.
function latestCrawl(site) {
  const key = String(site || '').replace(/:/g, '_');
  const entry = ((window.App && window.App.sites) || []).find((s) => s.host === key);
  const done = ((entry && entry.crawls) || [])
                   .filter((c) => c.finished_at && (c.state === 'done' || c.state === 'limit'))
                   .sort((a, b) => b.finished_at - a.finished_at);
  return done[0] || null;
}

function firstLabel(site) {
  const c = latestCrawl(site);
  if (!c) return 'Default';
  const day = (window.K.day && window.K.day(c.finished_at)) || c.fetched_on;
  return `Latest crawl (${day})`;
}

// Applies a profile over the state; the first one applied keeps what the
// state held before, so that the first entry can bring it back.
function apply(S, name) {
  const p = M.profiles().find((x) => x.name === name);
  if (!p) return false;
  if (!S.profileKept) {
    const fields = {};
    for (const k of M.PROFILE_FIELDS) fields[k] = S[k] === undefined ? null : copy(S[k]);
    S.profileKept = {fields, off: [...S.off]};
  }
  const v = p.v || {};
  for (const k of M.PROFILE_FIELDS) {
    if (!(k in v)) continue;
    S[k] = k === 'c' ? Object.assign(M.freshC(), copy(v.c)) : copy(v[k]);
  }
  S.off = new Set(M.readOff(p.off));
  S.profile = p.name;
  return true;
}

// Brings back what the state held before the first profile.
function restore(S) {
  const kept = S.profileKept;
  if (kept) {
    for (const [k, v] of Object.entries(kept.fields)) {
      if (v !== null) S[k] = copy(v);
    }
    S.off = new Set(kept.off);
  }
  S.profileKept = null;
  S.profile = '';
}

// After the site changes, the chosen profile goes over the site's values.
function reapply(S) {
  if (!S.profile) return;
  const name = S.profile;
  S.profileKept = null;
  if (!apply(S, name)) S.profile = '';
}

function choose(w, value) {
  const S = w.state();
  S.profMode = '';
  S.profErr = '';
  if (value === '+' || value === '-') {
    S.profMode = value === '+' ? 'save' : 'delete';
  } else if (value.startsWith('p:')) {
    apply(S, value.slice(2));
  } else {
    restore(S);
  }
  S.dirty = true;
  w.draw();
}

function save(w) {
  const S = w.state();
  const field = window.document.getElementById('wz-pname');
  const name = String(field ? field.value : '').trim();
  if (!name) {
    S.profErr = 'Name the profile';
    w.draw();
    const f = window.document.getElementById('wz-pname');
    if (f) f.focus();
    return;
  }
  const p = M.saveProfile(name, M.profileValues(S), [...S.off]);
  S.profile = p.name;
  S.profMode = '';
  S.profErr = '';
  S.profName = '';
  w.draw();
  // The name field and Save are gone: the keyboard stays on the row, on the
  // profile chosen now, not on the step's first field.
  const chosen = window.document.getElementById('wz-prof');
  if (chosen) chosen.focus();
}

async function remove(w, name) {
  if (!(await M.askDeleteProfile(name))) return;
  const S = w.state();
  if (!S) return;
  if (S.profile === name) {
    S.profile = '';
    S.profileKept = null;
  }
  if (!M.profiles().length) S.profMode = '';
  w.draw();
}

function row(w) {
  const S = w.state();
  const list = M.profiles();
  const current = S.profile && list.some((p) => p.name === S.profile) ? `p:${S.profile}` : '';
  const options = [el('option', {value: '', selected: !current || null}, firstLabel(w.siteOf()))];
  for (const p of list) {
    const v = `p:${p.name}`;
    options.push(el('option', {value: v, selected: v === current || null}, p.name));
  }
  options.push(el('option', {value: '+'}, 'Save as Profile…'));
  if (list.length) options.push(el('option', {value: '-'}, 'Delete a Profile…'));
  const select =
      el('select', {id: 'wz-prof', on: {change: (e) => choose(w, e.target.value)}}, options);
  const out =
      [w.field('Profile', 'A saved configuration, reusable on any site', select, 'wz-prof')];
  if (S.profMode === 'save') {
    out.push(w.field(
        'Profile Name', '',
        el('div', {class: 'wzqb'}, el('input', {
             id: 'wz-pname',
             placeholder: 'E-commerce, faceted',
             spellcheck: 'false',
             'aria-invalid': S.profErr ? 'true' : null,
             'aria-describedby': S.profErr ? 'wz-perr' : null,
             value: S.profName || '',
             on: {
               input: (e) => {
                 S.profName = e.target.value;
               },
               keydown: (e) => {
                 if (e.key !== 'Enter') return;
                 // The key's own press goes no further: it would reach the
                 // profile choice the save focuses, whose list it opens in
                 // the window's web view.
                 e.preventDefault();
                 save(w);
               }
             }
           }),
           el('button', {type: 'button', class: 'btn', id: 'wz-psave', on: {click: () => save(w)}},
              'Save')),
        'wz-pname'));
    if (S.profErr) {
      out.push(el('p', {class: 'bad wzfielderr', id: 'wz-perr', role: 'alert'}, S.profErr));
    }
  }
  if (S.profMode === 'delete') {
    out.push(
        el('div', {class: 'wzqb', role: 'group', 'aria-label': 'Delete a Profile'},
           list.map(
               (p) =>
                   el('button', {
                     type: 'button',
                     class: 'btn',
                     'data-prof': p.name,
                     on: {click: () => remove(w, p.name)}
                   },
                      `Delete ${p.name}`))));
  }
  return out;
}

window.ZeltoWizardProfiles = {
  latestCrawl,
  apply,
  restore,
  reapply,
  row,
};
})();
