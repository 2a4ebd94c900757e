// rivals.js: competitors gathered into portfolios. A property's listed
// competitors that are in no portfolio join its competitor portfolio when it
// has one; otherwise the user is asked once whether to make one. Publishes
// `ZeltoRivals`.
(function() {
'use strict';

const K = window.K;

const DECLINED_KEY = 'zelto-rivals-declined';
const COMPETITOR_NAME = /\|\s*competitors\s*$/i;
const ASK_AFTER_MS = 1200;
const WAIT_STEP_MS = 500;
const WAIT_STEPS = 240;
const JOINED_TOAST_MS = 6000;

// Owners already proposed since the page loaded.
const asked = new Set();

function S() { return window.ZeltoSites || {}; }
function doc() { return window.document || null; }

function declined() {
  const v = K.getJson(DECLINED_KEY, []);
  return new Set(Array.isArray(v) ? v : []);
}

function looseOf(owner) {
  return S().competitorsOf(owner).filter((h) => h !== owner && !S().orgOf(h));
}

// The portfolio that groups the owner's competitors: the one naming it as
// `rivals`, else an unclaimed competitor portfolio holding one of them
// (which it then claims).
function groupOf(owner) {
  const folders = S().projects().folders;
  const own = folders.find((f) => f.rivals === owner);
  if (own) return own;
  const listed = S().competitorsOf(owner);
  const found = folders.find(
      (f) => !f.rivals && COMPETITOR_NAME.test(String(f.name || '')) &&
          (f.sites || []).some((s) => listed.includes(s)));
  if (found) found.rivals = owner;
  return found || null;
}

function topOrgOf(host) {
  const f = S().orgOf(host);
  if (!f) return null;
  return S().parentOrg(f) || f;
}

// Groups the loose competitors of the given owners: joins them to their
// group, or proposes a new one.
function group(owners) {
  const joined = [];
  const propose = [];
  const no = declined();
  for (const owner of owners || []) {
    const loose = looseOf(owner);
    if (!loose.length) continue;
    const g = groupOf(owner);
    if (g) {
      g.sites.push(...loose);
      joined.push(`${loose.join(', ')} added to ${S().orgPath(g)}`);
    } else if (!no.has(owner) && !asked.has(owner)) {
      propose.push(owner);
    }
  }
  if (joined.length) {
    S().save();
    K.toast(joined.join('. '), JOINED_TOAST_MS);
  }
  if (propose.length) setTimeout(() => whenFree(propose, 0), ASK_AFTER_MS);
}

function whenFree(owners, step) {
  if (!doc()) return;
  if (doc().querySelector('.kdlg') && step < WAIT_STEPS) {
    setTimeout(() => whenFree(owners, step + 1), WAIT_STEP_MS);
    return;
  }
  const open = owners.filter((o) => looseOf(o).length && !groupOf(o));
  if (open.length) propose(open);
}

function ownerBlock(owner, i) {
  const loose = looseOf(owner);
  const top = topOrgOf(owner);
  const where = top ? [S().orgMark(top), ` Sub-portfolio of ${top.name}`] :
                      `Portfolio of its own (${K.siteAddress(owner)} is in no portfolio)`;
  const el = K.el;
  return el(
      'div', {class: 'rowner', 'data-owner': owner},
      el('label', {}, el('input', {type: 'checkbox', checked: true, 'data-tick': true}), ' ',
         el('b', {}, K.siteAddress(owner)), ' ',
         el('span', {class: 'kmuted'}, `${K.count(loose.length, 'competitor')} in no portfolio`)),
      el('p', {class: 'rwhere'}, where),
      K.field(
          'Name', el('input', {
            type: 'text',
            id: `r-name${i}`,
            maxlength: S().NAME_MAX || 80,
            value: `${K.siteAddress(owner)} | Competitors`
          }),
          '', `r-name${i}`),
      el('p', {class: 'rhosts'}, loose.map(K.siteAddress).join(', ')));
}

function createLabel(owners) {
  if (owners.length > 1) return 'Create';
  return topOrgOf(owners[0]) ? 'Create the Sub-Portfolio' : 'Create the Portfolio';
}

function propose(owners) {
  owners.forEach((o) => asked.add(o));
  const one = owners.length === 1;
  const d = K.dialog({
    title: one ? `Group the Competitors of ${owners[0]}?` : 'Group the Competitors in Portfolios?',
    wide: !one,
    body: [
      K.el(
          'p', {},
          one ? 'Its competitors are in no portfolio, so Home lists them apart. Zelto can put ' +
                  'them together under the property\'s portfolio; competitors added later join ' +
                  'them. A competitor already in a portfolio stays where it is.' :
                'These competitors are in no portfolio, so Home lists them apart. Zelto can put ' +
                  'them together under the property\'s portfolio; competitors added later join ' +
                  'them. A competitor already in a portfolio stays where it is.'),
      owners.map(ownerBlock),
      K.el(
          'p', {class: 'khelp'},
          'Not Now asks again the next time Zelto opens. A property left unticked is not proposed again; New Sub-Portfolio, in a portfolio\'s menu, does it by hand.'),
      K.el('p', {class: 'kerrline', id: 'r-err', role: 'alert'}),
    ],
    actions: [
      K.el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Not Now'),
      K.el('button', {type: 'button', class: 'btn go', 'data-ok': true}, createLabel(owners)),
    ]
  });
  d.el.querySelector('[data-ok]').addEventListener('click', () => create(d, owners));
}

async function create(d, owners) {
  const err = d.el.querySelector('#r-err');
  const picks = [];
  const no = declined();
  for (const [i, owner] of owners.entries()) {
    const block = d.el.querySelector(`[data-owner="${CSS.escape(owner)}"]`);
    if (!block.querySelector('[data-tick]').checked) {
      no.add(owner);
      continue;
    }
    const name = d.el.querySelector(`#r-name${i}`).value.trim();
    if (!name) {
      err.textContent = `Name the portfolio of ${owner}`;
      return;
    }
    picks.push({owner, name});
  }
  K.set(DECLINED_KEY, [...no]);
  d.close();
  const made = [];
  for (const {owner, name} of picks) {
    const loose = looseOf(owner);
    const top = topOrgOf(owner);
    const id = await S().createOrg(
        name, top ? top.id : '', {random: true, fields: {sites: loose, rivals: owner}});
    const f = S().projects().folders.find((x) => x.id === id);
    if (f) made.push(`${S().orgPath(f)} (${K.count(loose.length, 'competitor')})`);
  }
  if (made.length) K.toast(`Created: ${made.join(', ')}`, JOINED_TOAST_MS);
  if (typeof window.drawAll === 'function') window.drawAll();
}

window.ZeltoRivals = {
  group,
  groupOf
};
})();
