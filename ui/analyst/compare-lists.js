// compare-lists.js: the competitor lists of a property as the Competitors
// screen manages them: the primary and secondary competitors and the ones
// set aside (`ZeltoSites`), whether each has a recent or queued crawl, Add
// Competitors… (hosts read out of pasted text, the direct ones past the
// five primary places made indirect), Make Primary or Secondary, Remove,
// Crawl… through the sizing dialog, Resume, Open Property, the row menu
// and Run the Checks. Publishes `ZeltoCompetitors`; the screen is
// compare.js's.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const PRIMARY_MAX = 5;
const RECENT_S = 30 * 86400;
const HOST_IN_TEXT = /(?:https?:\/\/)?((?:[a-z0-9-]+\.)+[a-z]{2,})(?=\/|\s|,|;|\)|$)/g;

function Q() { return window.ZeltoQuoril || {}; }
function S() { return window.ZeltoSites || {}; }
function listOf(name, host) {
  const f = S()[name];
  return typeof f === 'function' ? (f(host) || []).map(K.siteKey) : [];
}
// A property matched by the one site identity (K.siteKey): its run folder's
// "127.0.0.1_8080" and its address "127.0.0.1:8080" are one.
function siteOf(host) {
  return (App.sites || []).find((s) => K.siteKey(s.host) === K.siteKey(host)) || null;
}
function newest(site) { return site && site.crawls && site.crawls[0] ? site.crawls[0] : null; }
function queued(host) {
  const q = window.ZeltoQueue;
  const list = q && typeof q.list === 'function' ? q.list() : [];
  return list.some((e) => K.siteKey(e.host || (e.form && e.form.name) || '') === K.siteKey(host));
}
function recentCrawl(host) {
  const c = newest(siteOf(host));
  return !!c && Date.now() / 1000 - Number(c.started_at) < RECENT_S &&
      !['interrupted', 'blocked', 'empty'].includes(c.state);
}
// The Competitors screen drawn again while it is shown.
function redraw() {
  if (App.section === 'competitors' && Q().draw) Q().draw('competitors');
}

// Opens a stored crawl, unless it is the open one.
async function openRun(run) {
  if (run && run !== App.run && typeof window.loadCrawl === 'function') await window.loadCrawl(run);
}

// ---- Managing the lists ---------------------------------------------------------------

async function setLists(host, primary, secondary, aside) {
  if (typeof S().setCompetitors === 'function')
    await S().setCompetitors(host, primary, secondary, aside);
  if (Q().forget) Q().forget();
  redraw();
}

function hostsIn(text) {
  const out = [];
  for (const m of String(text || '').toLowerCase().matchAll(HOST_IN_TEXT)) {
    const h = K.siteKey(m[1]);
    if (!out.includes(h)) out.push(h);
  }
  return out;
}

// What "Add Competitors…" would do with the two texts.
function addPlan(host, directText, indirectText) {
  const primary = listOf('competitorsOf', host);
  const secondary = listOf('secondaryOf', host);
  const listed = new Set(primary.concat(secondary));
  let direct = hostsIn(directText).filter((h) => h !== host);
  const already = direct.filter((h) => primary.includes(h));
  direct = direct.filter((h) => !primary.includes(h));
  const room = Math.max(0, PRIMARY_MAX - primary.length);
  const over = direct.slice(room);
  direct = direct.slice(0, room);
  let indirect = hostsIn(indirectText).filter((h) => h !== host && !direct.includes(h));
  already.push(...indirect.filter((h) => listed.has(h) && !already.includes(h)));
  indirect = indirect.filter((h) => !listed.has(h));
  indirect = over.concat(indirect.filter((h) => !over.includes(h)));
  return {direct, indirect, over, already};
}

function addSummary(plan, crawlOn) {
  const parts = [];
  if (plan.direct.length)
    parts.push(`${K.count(plan.direct.length, 'direct competitor')}: ${plan.direct.join(', ')}.`);
  if (plan.indirect.length)
    parts.push(
        `${K.count(plan.indirect.length, 'indirect competitor')}: ${plan.indirect.join(', ')}.`);
  if (plan.over.length)
    parts.push(`Over the 5 direct ones: ${plan.over.join(', ')} added as indirect.`);
  if (crawlOn && plan.direct.length) {
    const fresh = plan.direct.filter((h) => !recentCrawl(h));
    const kept = plan.direct.filter((h) => recentCrawl(h));
    const base = window.ZeltoSizing ? window.ZeltoSizing.BASE : 750;
    if (fresh.length)
      parts.push(`Crawled next: ${fresh.join(', ')}, ${
          K.n(base)} URLs each unless their XML Sitemaps call for more (asked next).`);
    if (kept.length) parts.push(`${kept.join(', ')} with a crawl from the last 30 days: kept.`);
  }
  if (plan.already.length)
    parts.push(`Already listed, left as they are: ${plan.already.join(', ')}.`);
  return parts.join(' ') ||
      'Paste them as they came: addresses, full URLs or a message, one or many per line.';
}

function addDialog(host) {
  const base = window.ZeltoSizing ? window.ZeltoSizing.BASE : 750;
  const direct = K.el('textarea', {id: 'cmp-direct', rows: '4'});
  const indirect = K.el('textarea', {id: 'cmp-indirect', rows: '4'});
  const crawl = K.el('input', {type: 'checkbox', id: 'cmp-crawl', checked: true});
  const summary = K.el('p', {class: 'knone', 'aria-live': 'polite'});
  const err = K.el('p', {class: 'kerr', role: 'alert'});
  const update = () => {
    summary.textContent = addSummary(addPlan(host, direct.value, indirect.value), crawl.checked);
  };
  const dlg = K.dialog({
    title: `Add Competitors to ${K.siteAddress(host)}`,
    wide: true,
    body: [
      K.field(
          ['Direct Competitors (Primary)', K.info('cpPrimary', true)], direct,
          `Sites that compete for the same customers. Crawled: a sample of each page group, compared page by page. ${
              PRIMARY_MAX} at most.`,
          'cmp-direct'),
      K.field(
          ['Indirect Competitors (Secondary)', K.info('cpSecondary', true)], indirect,
          'Sites that compete for some searches. Not crawled: rankings, keyword gaps and backlinks from DataForSEO in the Full Audit.',
          'cmp-indirect'),
      summary,
      K.el(
          'label', {}, crawl,
          ` Crawl the direct competitors now: ${
              K.n(base)} URLs each at 1 URL/s, their pages only, one after the other. Zelto reads their XML Sitemaps first and says their size, so a larger crawl can be chosen.`),
      err,
    ],
    actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Add', {id: 'cmp-add-go'}, true)],
  });
  for (const el of [direct, indirect, crawl]) el.addEventListener('input', update);
  crawl.addEventListener('change', update);
  update();
  dlg.el.querySelector('#cmp-add-go').addEventListener('click', async () => {
    const plan = addPlan(host, direct.value, indirect.value);
    if (!plan.direct.length && !plan.indirect.length) {
      err.textContent = plan.already.length ?
          `Every site pasted is already listed: ${plan.already.join(', ')}.` :
          'Paste the addresses of the competitors, such as rival-shop.com or https://www.other-store.com/.';
      return;
    }
    const added = plan.direct.concat(plan.indirect);
    const primary = listOf('competitorsOf', host).concat(plan.direct);
    const secondary =
        listOf('secondaryOf', host).filter((h) => !plan.direct.includes(h)).concat(plan.indirect);
    const aside = listOf('setAsideOf', host).filter((h) => !added.includes(h));
    dlg.close();
    await setLists(host, primary, secondary, aside);
    K.toast(`${K.count(added.length, 'competitor')} added to ${K.siteAddress(host)}.`, 5000);
    const fresh = plan.direct.filter((h) => !recentCrawl(h) && !queued(h));
    if (crawl.checked && fresh.length && window.ZeltoSizing) {
      const n = await window.ZeltoSizing.ask(fresh, {});
      if (n) inProgressToast(`${K.count(n, 'competitor crawl')} queued: In Progress shows them.`);
    }
  });
}

function inProgressToast(text) {
  K.toast(
      text, 8000,
      {label: 'In Progress', fn: () => window.ZeltoShell && window.ZeltoShell.go('progress')});
}

function lastSay(host) {
  const c = newest(siteOf(host));
  if (!c) return '';
  const cut = (Q().cutShort && Q().cutShort(c)) || (K.notRun && K.notRun(c));
  const reason = cut ? String((K.notRun && K.notRun(c)) || 'cut short').split(/[.:]/)[0] : '';
  return `Last crawl: ${K.crawlDate(c)}, ${K.count(c.urls || 0, 'URL')}${
      reason ? ` (${reason})` : ''}`;
}

async function crawlOne(h, host) {
  if (h === host) {
    if (window.ZeltoWizard && window.ZeltoWizard.open) window.ZeltoWizard.open({host: h});
    return;
  }
  if (queued(h)) {
    inProgressToast(`${K.siteAddress(h)} is already in the queue: In Progress shows it.`);
    return;
  }
  if (!window.ZeltoSizing) return;
  const n = await window.ZeltoSizing.ask([h], {lastSay});
  if (n) K.toast(`Crawl of ${K.siteAddress(h)} queued: In Progress shows it.`, 6000);
}

function rowAction(host, h, role, act) {
  const primary = listOf('competitorsOf', host);
  const secondary = listOf('secondaryOf', host);
  const aside = listOf('setAsideOf', host);
  if (act === 'primary') {
    if (primary.length >= PRIMARY_MAX) return K.toast('5 primary at most: remove one first.', 6000);
    return setLists(host, primary.concat(h), secondary.filter((x) => x !== h), aside);
  }
  if (act === 'secondary')
    return setLists(
        host, primary.filter((x) => x !== h), secondary.concat(h), aside.filter((x) => x !== h));
  if (act === 'remove') {
    K.toast(
        `${K.siteAddress(h)} is removed and not suggested again for ${K.siteAddress(host)}.`, 5000);
    return setLists(
        host, primary.filter((x) => x !== h), secondary.filter((x) => x !== h),
        aside.includes(h) ? aside : aside.concat(h));
  }
  if (act === 'resume') {
    const c = newest(siteOf(h));
    if (c && typeof window.resumeCrawl === 'function')
      return window.resumeCrawl(c.run, {focus: true});
    return null;
  }
  if (act === 'open') {
    const c = newest(siteOf(h));
    return c && openRun(c.run).then(() => window.ZeltoShell && window.ZeltoShell.go('overview'));
  }
  if (act === 'custom' && window.ZeltoWizard && window.ZeltoWizard.open)
    return window.ZeltoWizard.open({host: h, kind: 'sample', sample: 5});
  return crawlOne(h, host);
}

function rowMenu(host, h, role, anchor, ev) {
  const c = newest(siteOf(h));
  const resumable = c && K.resumable && K.resumable(c);
  const saving = c && c.saving;
  const items = role === 'this' ?
      [
        resumable ? {l: K.resumeLabel(c), fn: () => rowAction(host, h, role, 'resume')} : null,
        {l: 'Re-Crawl…', fn: () => crawlOne(h, host)},
        {l: 'Open Property', fn: () => rowAction(host, h, role, 'open')},
      ] :
      [
        resumable && role !== 'secondary' ? {
          l: K.resumeLabel(c),
          off: saving ? 'Saving what it fetched: Resume once it is saved' : '',
          fn: () => rowAction(host, h, role, 'resume')
        } :
                                            null,
        role === 'secondary' ? {l: 'Make Primary', fn: () => rowAction(host, h, role, 'primary')} :
                               {l: 'Crawl…', fn: () => crawlOne(h, host)},
        {l: 'Crawl With Custom Settings…', fn: () => rowAction(host, h, role, 'custom')},
        role === 'primary' ?
            {l: 'Make Secondary', fn: () => rowAction(host, h, role, 'secondary')} :
            null,
        c ? {l: 'Open Property', fn: () => rowAction(host, h, role, 'open')} : null,
        {l: 'Remove', danger: true, fn: () => rowAction(host, h, role, 'remove')},
      ];
  K.menu(anchor, h, items.filter(Boolean), ev);
}

async function recheck(run, h) {
  if (App.busy || (App.lives || []).length) {
    inProgressToast(
        'A crawl or a check run is in progress: Run the Checks once it ends. In Progress shows it.');
    return;
  }
  await openRun(run);
  if (typeof window.run === 'function' && window.engine.recheck)
    window.run(
        'recheck', `Running the checks on ${K.siteAddress(h)}`,
        (onLine) => window.engine.recheck(run, onLine, []));
}

window.ZeltoCompetitors = {
  addPlan,
  addSummary,
  hostsIn,
  addDialog,
  crawlOne,
  rowAction,
  rowMenu,
  recheck,
  // What the screen reads.
  listOf,
  siteOf,
  newest,
  openRun,
  redraw
};
})();
