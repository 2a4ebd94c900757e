// picker.js: the competitor picker. Sites in three roles (primary ones are
// crawled and compared, secondary ones get search data only, switched-off
// ones are left out and not suggested again), sites added by hand, and
// DataForSEO's suggestions of sites that rank for the same searches placed
// into the roles. Adds `picker`, `mount`, `pickOf`, `keepPick`, `place`,
// `addSite`, `findDialog`, the review of found competitors and the
// background suggestion after a crawl (`prefetch`) to `ZeltoAudit`.
(function() {
'use strict';

const K = window.K;

const PRIMARY_MAX = 5;
const SECONDARY_MAX = 7;
const PRIMARY_FEW = 3;
const NEAR_BEST = 0.4;
const SEEDS_MAX = 5;
const DISCOVER = 15;
const CAP = 1;
const AUTO_KEY = 'zelto-comp-auto';
const PRE_KEY = 'zelto-comp-pre:';
const PRE_AGAIN_MS = 30 * 86400 * 1000;
const HOST = /^[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}$/;

function bare(host) { return K.siteKey(host); }
function lastLine(e) {
  const n = window.engine && window.engine.notYet(e);
  return n ? n.text : K.lastLine(e);
}
function sites() { return window.ZeltoSites || {}; }
function listOf(name, host) {
  const f = sites()[name];
  return typeof f === 'function' ? (f(host) || []).map(bare) : [];
}
function count(p, role) { return p.rows.filter((r) => r.role === role).length; }

function picker(hostIn, connected, options) {
  const host = bare(hostIn);
  const o = options || {};
  const rows = [];
  const add = (d, role, aside) => {
    if (d && d !== host && !rows.some((r) => r.d === d))
      rows.push({d, role, aside: !!aside, found: false});
  };
  for (const d of listOf('competitorsOf', host)) add(d, 'primary');
  for (const d of listOf('secondaryOf', host)) add(d, 'secondary');
  for (const d of listOf('setAsideOf', host)) add(d, 'off', true);
  const on = connected === undefined ? null : !!connected;
  return {
    id: `cp${Math.random().toString(36).slice(2, 8)}`,
    host,
    on,
    auto: !!on && K.getJson(AUTO_KEY, true) !== false,
    rows,
    info: {},
    sug: null,
    seeded: [],
    loading: false,
    err: '',
    none: '',
    note: '',
    quiet: !!o.quiet,
    review: !!o.review,
    openOff: false,
  };
}

function pickOf(p) {
  const of = (role) => p.rows.filter((r) => r.role === role).map((r) => r.d);
  return {
    primary: of('primary'),
    secondary: of('secondary'),
    off: p.rows.filter((r) => r.aside).map((r) => r.d),
    auto: p.auto,
    discover: p.auto && p.on && !p.sug ? DISCOVER : 0,
  };
}

async function keepPick(p) {
  const pick = pickOf(p);
  const S = sites();
  if (typeof S.setCompetitors === 'function') {
    try {
      await S.setCompetitors(p.host, pick.primary, pick.secondary, pick.off);
    } catch (e) {
      // The pick stays with the caller.
    }
  }
  return pick;
}

// Gives a row a role, or says why it cannot take it.
function setRole(p, d, role) {
  const row = p.rows.find((r) => r.d === d);
  if (!row || row.role === role) return;
  if (role === 'primary' && count(p, 'primary') >= PRIMARY_MAX) {
    p.note = '5 primary at most: make one secondary or switch one off first.';
    return;
  }
  if (role === 'secondary' && count(p, 'secondary') >= SECONDARY_MAX) {
    p.note = '7 secondary at most: switch one off first.';
    return;
  }
  row.role = role;
  row.aside = role === 'off';
  p.note = '';
}

// A site typed by the user; true when it was listed.
function addSite(p, text) {
  const d = bare(String(text || '').trim().replace(/^https?:\/\//i, '').replace(/\/.*$/, ''));
  if (!HOST.test(d)) {
    p.note = 'Type the competitor\'s site, for example rival-shop.com.';
    return false;
  }
  if (d === p.host) {
    p.note = 'This is the property itself.';
    return false;
  }
  const role = count(p, 'primary') < PRIMARY_MAX ? 'primary' :
      count(p, 'secondary') < SECONDARY_MAX      ? 'secondary' :
                                                   'off';
  const row = p.rows.find((r) => r.d === d);
  if (row && row.role !== 'off') {
    p.note = `${d} is already listed.`;
    return false;
  }
  if (row) {
    row.role = role;
    row.aside = role === 'off';
  } else {
    p.rows.push({d, role, aside: role === 'off', found: false});
  }
  p.note = role === 'off' ? 'Primary and secondary are full: it is listed under Not Used.' : '';
  return true;
}

// A suggestion answer placed into the roles.
function place(p, answer) {
  p.sug = answer || {};
  const found = (p.sug.found || []).map((f) => Object.assign({}, f, {domain: bare(f.domain)}));
  const score = (f) => Number(f.score) || Number(f.shared) || 0;
  const best = Math.max(1e-6, ...found.map(score));
  for (const f of found) {
    p.info[f.domain] = f;
    const d = f.domain;
    if (!d || d === p.host) continue;
    const row = p.rows.find((r) => r.d === d);
    if (row) continue;
    const primary = count(p, 'primary');
    let role = null;
    if (primary < PRIMARY_MAX && (primary < PRIMARY_FEW || score(f) >= NEAR_BEST * best))
      role = 'primary';
    else if (count(p, 'secondary') < SECONDARY_MAX)
      role = 'secondary';
    p.rows.push({d, role: role || 'off', aside: false, found: true});
  }
  if (!found.length) {
    const errors = p.sug.errors || [];
    p.none = errors.length ? String(errors[0]) :
        p.seeded.length    ? 'DataForSEO found no other site like these.' :
                             `DataForSEO found no site that shares searches with ${
                              p.host}. Add the competitors you know: Zelto finds more like them.`;
  }
}

function seedsOf(p) {
  const listed = p.rows.filter((r) => !r.found && r.role !== 'off');
  listed.sort((a, b) => (a.role === 'primary' ? 0 : 1) - (b.role === 'primary' ? 0 : 1));
  return listed.slice(0, SEEDS_MAX).map((r) => r.d);
}

async function suggest(p, fresh, redraw) {
  p.loading = true;
  p.err = '';
  p.none = '';
  redraw();
  const seeds = seedsOf(p);
  try {
    const answer = await window.engine.store('market', 'discover', p.host, {
      comps: [],
      discover: DISCOVER,
      cap: CAP,
      fresh: !!fresh,
      seeds,
      off: p.rows.filter((r) => r.aside).map((r) => r.d),
    });
    p.seeded = seeds;
    place(p, answer);
  } catch (e) {
    p.err = lastLine(e);
  }
  p.loading = false;
  redraw();
}

// ---- Drawing ---------------------------------------------------------------------

function rowNode(p, r, change) {
  const f = p.info[r.d] || {};
  const lines = [];
  if (r.role === 'primary')
    lines.push(K.el('span', {class: 'warn'}, 'To crawl: a sample, 5 URLs per page group'));
  else if (r.role === 'secondary')
    lines.push('Search data only, not crawled');
  if (f.shared)
    lines.push(`Shares ${K.count(f.shared, 'search', 'searches')} with ${K.siteAddress(p.host)}`);
  const role = (value, label) => K.el(
      'button', {
        type: 'button',
        class: ['btn', r.role === value && 'on'],
        'aria-pressed': String(r.role === value),
        on: {
          click: () => {
            setRole(p, r.d, value);
            change();
          }
        }
      },
      label);
  return K.el(
      'div', {class: 'cprow', 'data-cp': r.d}, K.el('b', {}, K.siteAddress(r.d)),
      K.el('span', {class: 'knone'}, lines.map((l, i) => [i ? ' · ' : '', l])),
      K.el(
          'span', {class: 'seg', role: 'group', 'aria-label': `Role of ${r.d}`},
          role('primary', 'Primary'), role('secondary', 'Secondary'), role('off', 'Off')));
}

// "Find More Like These": once a suggestion was read, while nothing is
// asked, for listed sites not yet sent as seeds.
function moreLike(p, change) {
  const sent = new Set(p.seeded || []);
  if (!p.auto || !p.sug || p.loading || !seedsOf(p).some((d) => !sent.has(d))) return null;
  return K.el(
      'span', {class: 'cpmore'},
      K.btn(
          'Find More Like These',
          {'data-cpmore': '', on: {click: () => suggest(p, false, change)}}),
      ' ', K.el('span', {class: 'knone'}, 'About $0.02 for each site added, then kept 30 days.'));
}

function draw(el, p, change) {
  const group = (role, title, limit, note) => {
    const rows = p.rows.filter((r) => r.role === role);
    return K.el(
        'section', {class: 'cpgroup', 'data-role': role},
        K.el('h4', {}, title, limit ? ` ${rows.length} / ${limit}` : ` ${rows.length}`),
        K.el('p', {class: 'knone'}, note),
        rows.length        ? rows.map((r) => rowNode(p, r, change)) :
            role !== 'off' ? K.el('p', {class: 'knone'}, 'None yet.') :
                             null);
  };
  const input = K.el('input', {
    id: `${p.id}-add`,
    type: 'text',
    'aria-label': 'Add a competitor',
    placeholder: 'rival-shop.com',
    class: 'cpadd'
  });
  const addNow = () => {
    if (addSite(p, input.value)) input.value = '';
    change();
    const again = el.querySelector('.cpadd');
    if (again) again.focus();
  };
  input.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      addNow();
    }
  });
  const auto = p.on && !p.review ?
      K.el(
          'label', {class: 'cpauto'}, K.el('input', {
            type: 'checkbox',
            checked: p.auto,
            on: {
              change: (ev) => {
                p.auto = ev.target.checked;
                K.set(AUTO_KEY, p.auto);
                if (p.auto && !p.sug)
                  suggest(p, false, change);
                else
                  change();
              }
            }
          }),
          ' Find competitors automatically with DataForSEO') :
      p.on === false && !p.quiet ?
      K.el(
          'p', {class: 'knone'},
          'Connect DataForSEO (Settings › Connections › SEO Data) to have them found automatically.') :
      null;
  const fill = () => K.fill(
      el, auto,
      p.loading ? K.el(
                      'p', {}, K.el('span', {class: 'kspin'}),
                      ' Asking DataForSEO which sites rank for the same searches…') :
                  null,
      p.err ? K.el('p', {class: 'kerr'}, `DataForSEO could not be asked: ${p.err}`) : null,
      p.none ? K.el('p', {class: 'knone'}, p.none) : null,
      group(
          'primary', 'Primary', PRIMARY_MAX,
          'Crawled (a sample of each page group) and compared in full. 3 to 5 recommended.'),
      group(
          'secondary', 'Secondary', SECONDARY_MAX,
          'Search data only: rankings, keyword gaps, backlinks. Not crawled. 5 to 7 recommended.'),
      p.rows.some((r) => r.role === 'off') ?
          group(
              'off', 'Not Used', 0, 'Left out. The ones you switch off are not suggested again.') :
          null,
      p.sug && (p.sug.found || []).length ?
          K.el(
              'p', {class: 'knone'},
              p.sug.cached ?
                  `Suggested by DataForSEO on ${K.day ? K.day(p.sug.at) : ''}, no new charge.` :
                  `Suggested by DataForSEO just now: $${(Number(p.sug.spent) || 0).toFixed(2)}`,
              ' ',
              K.el(
                  'button',
                  {type: 'button', class: 'klink', on: {click: () => suggest(p, true, change)}},
                  'Suggest Again (About $0.02)')) :
                  null,
      p.auto ?
          K.el('p', {class: 'knone'}, 'Add the competitors you know: Zelto finds more like them.') :
          null,
      K.el(
          'div', {class: 'cpaddrow'}, input, K.btn('Add', {on: {click: addNow}}),
          moreLike(p, change)),
      p.note ? K.el('p', {class: 'swarn', role: 'status'}, p.note) : null);
  // DataForSEO's answer lands while someone types a competitor to add: the
  // field keeps the focus and what was typed.
  K.keepFocus(el, fill, true);
}

function mount(el, p, onChange) {
  el.classList.add('cp');
  el.dataset.cp = p.id;
  const change = () => {
    draw(el, p, change);
    if (typeof onChange === 'function') onChange(pickOf(p));
  };
  if (p.on === null) {
    window.engine.store('dataforseo', 'get', p.host)
        .then((a) => {
          p.on = !!(a && a.connected);
        })
        .catch(() => {
          p.on = false;
        })
        .then(() => {
          p.auto = p.on && K.getJson(AUTO_KEY, true) !== false;
          if (p.auto && !p.sug && !p.review)
            suggest(p, false, change);
          else
            change();
        });
  } else if (p.auto && !p.sug && !p.review) {
    suggest(p, false, change);
  }
  draw(el, p, change);
  return p;
}

// ---- Dialogs ---------------------------------------------------------------------

function recentlyCrawled(h) {
  const site = (window.App.sites || []).find((s) => bare(s.host) === h);
  const c = site && site.crawls && site.crawls[0];
  return !!c && Date.now() / 1000 - Number(c.started_at) < 30 * 86400 &&
      !['interrupted', 'blocked', 'empty'].includes(c.state);
}

function inQueue(h) {
  const q = window.ZeltoQueue;
  const list = q && typeof q.list === 'function' ? q.list() : [];
  return list.some((e) => bare(e.host || (e.form && e.form.name) || '') === h);
}

function findDialog(host, callback) {
  const p = picker(host);
  const holder = K.el('div');
  const crawl = K.el('input', {type: 'checkbox', id: 'cp-crawl'});
  const dlg = K.dialog({
    title: `Competitors of ${K.siteAddress(p.host)}`,
    wide: true,
    body: [
      K.el(
          'p', {},
          'Primary ones are crawled (a sample of each page group) and compared; secondary ones get search data only. Nothing is crawled until you choose.'),
      holder, K.el('label', {}, crawl, ' Crawl the new primary ones now')
    ],
    actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Save', {id: 'cp-save'}, true)],
  });
  const before = new Set(listOf('competitorsOf', p.host));
  mount(holder, p);
  dlg.el.querySelector('#cp-save').addEventListener('click', async () => {
    const pick = await keepPick(p);
    dlg.close();
    if (typeof callback === 'function')
      callback(pick);
    else if (window.App.section === 'competitors' && window.ZeltoQuoril)
      window.ZeltoQuoril.draw('competitors');
    const fresh = pick.primary.filter((h) => !before.has(h) && !recentlyCrawled(h) && !inQueue(h));
    if (crawl.checked && fresh.length && window.ZeltoSizing) {
      const n = await window.ZeltoSizing.ask(fresh, {});
      if (n)
        K.toast(`${K.count(n, 'competitor crawl')} queued: In Progress shows them.`, 8000, {
          label: 'In Progress',
          fn: () => window.ZeltoShell && window.ZeltoShell.go('progress')
        });
    }
  });
}

// The review of the competitors a holding audit found.
function reviewWith(record, goOn) {
  const p = picker(record.host, true, {review: true});
  p.seeded = p.rows.map((r) => r.d);
  place(
      p, {found: (record.found || []).map((d) => ({domain: d})), cached: true, at: record.foundAt});
  const holder = K.el('div');
  const dlg = K.dialog({
    title: `Competitors of ${K.siteAddress(record.host)}`,
    wide: true,
    body: [
      K.el(
          'p', {},
          'DataForSEO found these while the audit ran. Choose the ones to keep: primary ones are crawled, secondary ones get search data only. Nothing is crawled or bought until you go on.'),
      holder
    ],
    actions: [
      K.btn('Not Now', {'data-kclose': true}), K.btn('Go On With These', {id: 'au-rev-go'}, true)
    ],
  });
  mount(holder, p);
  dlg.el.querySelector('#au-rev-go').addEventListener('click', async () => {
    const pick = await keepPick(p);
    dlg.close();
    goOn(pick);
  });
}

// ---- The background suggestion after a crawl -----------------------------------------

function competitorElsewhere(host) {
  return (window.App.sites || []).some((s) => {
    const other = bare(s.host);
    return other !== host &&
        listOf('competitorsOf', other).concat(listOf('secondaryOf', other)).includes(host);
  });
}

// After an ordinary crawl of the host ended well: DataForSEO is asked, at
// most once in 30 days, for sites like the listed competitors; new ones
// are offered in a toast. Errors are silent.
async function prefetch(hostIn) {
  const host = bare(hostIn);
  const A = window.ZeltoAudit || {};
  if (!host || competitorElsewhere(host) || K.getJson(AUTO_KEY, true) === false) return null;
  const rec = typeof A.record === 'function' ? A.record() : null;
  if (rec && rec.host === host && !rec.finished) return null;
  if (Date.now() - Number(K.get(PRE_KEY + host, '0') || 0) < PRE_AGAIN_MS) return null;
  try {
    const conn = await window.engine.store('dataforseo', 'get', host);
    if (!conn || !conn.connected) return null;
    const listed = listOf('competitorsOf', host).concat(listOf('secondaryOf', host));
    const aside = listOf('setAsideOf', host);
    K.set(PRE_KEY + host, String(Date.now()));
    const answer = await window.engine.store('market', 'discover', host, {
      comps: [],
      discover: DISCOVER,
      cap: CAP,
      seeds: listOf('competitorsOf', host).slice(0, SEEDS_MAX),
      off: aside,
    });
    const fresh = ((answer && answer.found) || [])
                      .map((f) => bare(f && f.domain))
                      .filter(
                          (d, i, all) => d && d !== host && !listed.includes(d) &&
                              !aside.includes(d) && all.indexOf(d) === i);
    if (fresh.length) {
      // One sentence per plural form, each translated whole.
      const n = fresh.length;
      K.toast(
          n === 1 ? `${K.n(n)} competitor suggested for ${
                        host} by DataForSEO. Nothing is crawled until you choose.` :
                    `${K.n(n)} competitors suggested for ${
                        host} by DataForSEO. Nothing is crawled until you choose.`,
          12000, {label: 'Review Competitors…', fn: () => findDialog(host)});
    }
    return fresh;
  } catch (e) {
    return null;
  }
}

const A = window.ZeltoAudit || (window.ZeltoAudit = {});
Object.assign(
    A,
    {picker, mount, pickOf, keepPick, place, addSite, setRole, findDialog, reviewWith, prefetch});
})();
