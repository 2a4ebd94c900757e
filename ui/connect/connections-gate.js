// connections-gate.js: the check of a property's Google connection before
// a crawl or an audit starts: the problems found (`problemsFor`), whether
// the check would hold a start nobody watches (`held`), and the dialog
// that asks (`gate`: go on without the data, sign in again, or cancel),
// not asked again for an hour once the user goes on. Adds them to
// `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const {NEEDS, bare, open, readStatus} = C;

const GATE_MS = 3600000;
const wentOn = new Map();

async function problemsFor(host) {
  const st = await readStatus();
  if (!st || !st.ok) return [];
  const g = st.google || {};
  const site = K.siteEntry(st.sites, host) || {};
  if (!site.gsc && !site.ga4) return [];
  const acct = site.account || g.email || '';
  const who = acct || 'the Google account';
  if (!g.connected || !(g.accounts || []).includes(acct))
    return [{
      k: 'google',
      text: `Google Search Console and Google Analytics 4: ${
          who} is not signed in to Zelto. This crawl would have no Google Search Console or Google Analytics 4 data.`
    }];
  if (g.expired || (g.revoked || []).includes(acct))
    return [{
      k: 'google',
      text: `Google Search Console and Google Analytics 4: Google ended the sign-in of ${
          who}. This crawl would have no Google Search Console or Google Analytics 4 data. Google ends a sign-in after 7 days while Zelto's Google app is in testing.`
    }];
  return [];
}

function needCount(k) {
  const needs = window.ZELTO_NEEDS;
  const re = NEEDS[k];
  if (!needs || !re) return 0;
  return Object.values(needs).filter((n) => re.test(String((n && n.needs) || n || ''))).length;
}

function wentOnLately(h) {
  const when = wentOn.get(h);
  return !!when && Date.now() - when < GATE_MS;
}

// Whether the gate would ask about this host now, without asking: for the
// starts nobody watches (the queue's own), which wait for the user instead.
async function held(host) {
  const h = bare(host);
  if (wentOnLately(h)) return false;
  return (await problemsFor(host)).length > 0;
}

// What going on without the connection does, one whole sentence for each
// kind of start and count of checks.
function goesOn(audit, checks) {
  if (!checks)
    return audit ? 'Its data is missing from this audit.' : 'Its data is missing from this crawl.';
  if (checks === 1)
    return audit ?
        'The audit starts now. 1 check says Not run on it, with the reason, and no clicks show beside the flags. Asked again in an hour.' :
        'The crawl starts now. 1 check says Not run on it, with the reason, and no clicks show beside the flags. Asked again in an hour.';
  return audit ?
      `The audit starts now. ${
          K.n(checks)} checks say Not run on it, with the reason, and no clicks show beside the flags. Asked again in an hour.` :
      `The crawl starts now. ${
          K.n(checks)} checks say Not run on it, with the reason, and no clicks show beside the flags. Asked again in an hour.`;
}

async function gate(host, kind, onFix) {
  const h = bare(host);
  const audit = kind === 'audit';
  if (wentOnLately(h)) return true;
  const problems = await problemsFor(host);
  if (!problems.length) return true;
  const checks = needCount(problems[0].k);
  const goLabel = audit ? 'Run Without It' : 'Crawl Without It';
  return new Promise((resolve) => {
    let done = false;
    const finish = (v) => {
      if (done) return;
      done = true;
      resolve(v);
    };
    const d = K.dialog({
      title: `Connections of ${K.siteAddress(h)} Not Ready`,
      wide: true,
      body: [
        el('p', {},
           audit ? 'Zelto checked the connections this property uses before the audit starts:' :
                   'Zelto checked the connections this property uses before the crawl starts:'),
        el('ul', {class: 'cn-probs'},
           problems.map(
               (p) =>
                   el('li', {}, K.tag('Error', 'bad'), ' ',
                      el('b', {}, K.count(needCount(p.k), 'check', 'checks')), K.info('gateChecks'),
                      ' ', p.text))),
        el('dl', {class: 'cn-choices'}, el('dt', {}, goLabel), el('dd', {}, goesOn(audit, checks)),
           el('dt', {}, 'Sign In Again…'),
           el('dd', {},
              audit ?
                  'Opens Connections at the service. Nothing starts: start the audit again once it is connected.' :
                  'Opens Connections at the service. Nothing starts: start the crawl again once it is connected.'),
           el('dt', {}, 'Cancel'), el('dd', {}, 'Nothing starts and nothing changes.')),
      ],
      actions: [
        K.btn('Cancel', {'data-kclose': true}),
        K.btn(goLabel, {'data-cn-go': true}),
        K.btn('Sign In Again…', {'data-cn-fix': true}, true),
      ],
      onclose: () => finish(false),
    });
    d.el.querySelector('[data-cn-go]').addEventListener('click', () => {
      wentOn.set(h, Date.now());
      finish(true);
      d.close();
    });
    d.el.querySelector('[data-cn-fix]').addEventListener('click', () => {
      finish(false);
      d.close();
      if (typeof onFix === 'function') onFix();
      open({label: 'Back', go: () => {}, focus: problems[0].k, host: h});
    });
  });
}

Object.assign(C, {problemsFor, gate, held});
})();
