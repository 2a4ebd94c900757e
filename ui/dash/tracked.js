// tracked.js: the dashboard's tracked searches: the dialog that chooses
// them ("Tracked Searches of {host}") and Read Now, both through the
// engine's `tracked put|pull`. Publishes `ZeltoTracked` ({choose, read}).
(function() {
'use strict';

const K = window.K;
const el = K.el;
const READ_TOAST_MS = 8000;
const READING = 'Reading Google Search Console…';

function eng() { return window.engine; }
function S() { return window.ZeltoSeries; }

// Read Now: the searches' last 90 days from Search Console; `done` runs
// after success (the dashboard drops its data and draws again).
async function read(host, button, done) {
  const label = button ? button.textContent : '';
  if (button) {
    button.disabled = true;
    button.textContent = READING;
  }
  try {
    await eng().store('tracked', 'pull', host);
    K.toast('Tracked searches read from Google Search Console');
    if (done) done();
    return true;
  } catch (e) {
    K.toast(K.lastLine(e), READ_TOAST_MS);
    return false;
  } finally {
    if (button && button.isConnected) {
      button.disabled = false;
      button.textContent = label;
    }
  }
}

// The dialog over the property's tracked-search answer `tr`.
function choose(host, tr, done) {
  const t = tr || {};
  const max = Number(t.max) || 25;
  const picked = new Set(S().cleanSearches(t.queries || []));
  const area = el('textarea', {id: 'trk-add', rows: 4, placeholder: 'blue running shoes'});
  const count = el('p', {class: 'knone', role: 'status', id: 'trk-count'});
  const box = (q, sub) =>
      el('label', {class: 'trk-box'},
         el('input', {type: 'checkbox', value: q, checked: picked.has(q), 'data-trk': q}), ' ',
         el('span', {}, q), sub ? el('small', {class: 'knone'}, ' ', sub) : null);
  const suggest = (t.suggest || []).filter((s) => !picked.has(s.query));
  const save = K.btn('Save and Read', {id: 'trk-save'}, true);
  function chosen() {
    const typed = S().cleanSearches(area.value.split('\n'));
    return S().cleanSearches([...picked, ...typed]);
  }
  function recount() {
    const n = chosen().length;
    const over = n - max;
    count.textContent = `${K.n(n)} of ${K.n(max)} chosen` +
        (over > 0 ? `: remove ${K.count(over, 'search', 'searches')} to save` : '');
    save.disabled = over > 0;
  }
  const d = K.dialog({
    title: `Tracked Searches of ${K.siteAddress ? K.siteAddress(host) : host}`,
    wide: true,
    body: [
      el('p', {},
         `Zelto reads the Google Search Console position, clicks and impressions of each tracked search day by day, ` +
             `with one request for all of them. Up to ${max} searches.`),
      el('label',
         {for: 'trk-add'
         },
         el('b', {}, 'Add Searches, One per Line')),
      area,
      picked.size ? el('fieldset', {class: 'trk-set'}, el('legend', {}, 'Tracked Searches'),
                       [...picked].map((q) => box(q))) :
                    null,
      suggest.length ? el('fieldset', {class: 'trk-set'},
                          el('legend', {}, 'Suggested: Positions 4 to 20, Most Impressions'),
                          suggest.map(
                              (s) =>
                                  box(s.query,
                                      `Position ${Number(s.position).toFixed(1)}, ${
                                          K.count(
                                              Math.round(Number(s.impressions) || 0), 'impression',
                                              'impressions')}`))) :
                       null,
      count,
    ],
    actions: [K.btn('Cancel', {'data-kclose': true}), save],
  });
  d.el.addEventListener('change', (ev) => {
    const c = ev.target.closest('[data-trk]');
    if (!c) return;
    if (c.checked)
      picked.add(c.value);
    else
      picked.delete(c.value);
    recount();
  });
  area.addEventListener('input', recount);
  save.addEventListener('click', async () => {
    const list = chosen();
    save.disabled = true;
    save.textContent = 'Saving…';
    try {
      await eng().store('tracked', 'put', host, {queries: list});
    } catch (e) {
      K.toast(K.lastLine(e), READ_TOAST_MS);
      save.textContent = 'Save and Read';
      save.disabled = false;
      return;
    }
    if (list.length) await read(host, save);
    d.close();
    if (done) done();
  });
  recount();
  return d;
}

window.ZeltoTracked = {
  choose,
  read
};
})();
