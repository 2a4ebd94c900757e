// The wizard's portfolio choice (`ZeltoWizardPortfolio`): the row
// "Portfolio" of the Start URL and URL List steps (the portfolio that lists
// the site, another one, none, or a new one), its Review text, and putting
// the site and its chosen subdomains in that portfolio when the crawl
// starts (`ZeltoSites.createOrg`, `ZeltoSites.assign`).
(function() {
'use strict';

const NEW = '+';

function el(...a) { return window.K.el(...a); }
function sites() { return window.ZeltoSites || {}; }
function has(name) { return typeof sites()[name] === 'function'; }

function orgOf(host) { return has('orgOf') ? sites().orgOf(host) : null; }
function orgById(id) { return id && has('orgById') ? sites().orgById(id) : null; }
function pathOf(f) { return has('orgPath') ? sites().orgPath(f) : (f && f.name) || ''; }

// A new site takes the portfolio that lists it, unless the user chose one.
function sync(w) {
  const S = w.state();
  const site = w.siteOf();
  if (S.clientFor === site) return;
  S.clientFor = site;
  if (S.answered.has('client')) return;
  const own = site ? orgOf(site) : null;
  S.client = own ? own.id : '';
}

function row(w) {
  const S = w.state();
  sync(w);
  const list = has('orgList') ? sites().orgList() : [];
  const select = el(
      'select', {
        id: 'wz-client',
        on: {
          change: (e) => {
            S.answered.add('client');
            S.client = e.target.value;
            S.dirty = true;
            w.draw();
          }
        }
      },
      el('option', {value: '', selected: !S.client || null}, 'No Portfolio'),
      list.map((f) => el('option', {value: f.id, selected: S.client === f.id || null}, pathOf(f))),
      el('option', {value: NEW, selected: S.client === NEW || null}, 'New Portfolio…'));
  const listed = w.siteOf() && orgOf(w.siteOf());
  const out = [w.field(
      'Portfolio', listed ? 'Portfolio of this property' : 'The company this property belongs to',
      select, 'wz-client')];
  if (S.client === NEW) {
    out.push(w.field(
        'Portfolio Name', '', el('input', {
          id: 'wz-newclient',
          value: S.newClient || '',
          maxlength: String(sites().NAME_MAX || 80),
          placeholder: 'Portfolio name',
          spellcheck: 'false',
          on: {
            input: (e) => {
              S.newClient = e.target.value;
              S.dirty = true;
              w.draw();
            }
          }
        }),
        'wz-newclient'));
  }
  return out;
}

function reviewText(w) {
  const S = w.state();
  if (S.client === NEW && String(S.newClient || '').trim()) return String(S.newClient).trim();
  const f = orgById(S.client);
  return f ? f.name : 'No Portfolio';
}

// Puts each host in the chosen portfolio (a new one is created first).
// Answers a sentence when the record could not be written, else ''.
async function applyAtStart(w, hosts) {
  const S = w.state();
  if (!has('assign')) return '';
  let id = S.client === NEW ? '' : S.client || '';
  const name = String(S.newClient || '').trim();
  try {
    if (S.client === NEW && name && has('createOrg')) id = await sites().createOrg(name);
    for (const host of hosts) {
      const now = orgOf(host);
      if ((now ? now.id : '') !== id) await sites().assign(host, id);
    }
  } catch (e) {
    return `The portfolio could not be saved: ${
        window.K.lastLine(e)}. Choose it again from the property's menu.`;
  }
  return '';
}

window.ZeltoWizardPortfolio = {
  NEW,
  row,
  sync,
  reviewText,
  applyAtStart,
};
})();
