// audit-ask.js: the Run a Full Audit dialog: the steps it takes, the crawl
// to read or to make again, the competitor picker, DataForSEO's switch,
// market and cap, the URLs per competitor crawl, the Google sign-in warning
// and the status that says what the competitor crawls and the search data
// cost (`market estimate`); Run Full Audit passes the connections' check
// before the audit starts. Adds `ask` to `ZeltoAudit`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const A = window.ZeltoAudit;
if (!A) return;
const {CAP_DEFAULT, PRIMARY_MAX, RECENT_DAYS, bare, recentCrawl, siteOf, start, store, usable} = A;

const DAY_S = 86400;
const SIZES = [500, 750, 1000, 2500, 5000];

// The crawl time of the property's largest crawl, in words.
function tookText(c) {
  const secs = Number(c && c.finished_at) - Number(c && c.started_at);
  if (!(secs > 0)) return '';
  const d = Math.floor(secs / DAY_S);
  const h = Math.floor((secs % DAY_S) / 3600);
  const m = Math.round((secs % 3600) / 60);
  return d ? `${d} d ${h} h` : h ? `${h} h ${m} min` : `${Math.max(1, m)} min`;
}

function money(v) { return `$${(Number(v) || 0).toFixed(2)}`; }

// The dialog's status: what the competitor crawls and the search data will
// cost, recomputed after each change.
async function askStatus(host, f) {
  const lines = [];
  const pick = f.pick || {primary: [], secondary: [], discover: 0};
  const discovering = f.market && pick.discover > 0;
  if (discovering)
    lines.push(K.el(
        'p', {},
        'The competitors are found when the audit runs, and it waits for you to review them before any is crawled: up to 5 primary and 7 secondary.'));
  const kept = pick.primary.filter(recentCrawl);
  if (kept.length)
    lines.push(K.el(
        'p', {}, `${kept.length} with a crawl from the last 30 days: kept, not crawled again.`));
  const toCrawl = pick.primary.length ? pick.primary.length - kept.length :
      discovering                     ? PRIMARY_MAX :
                                        0;
  if (toCrawl) {
    const total = toCrawl * f.size;
    lines.push(K.el(
        'p', {},
        `Competitor crawls: ${K.count(toCrawl, 'site')}, at most ${
            K.count(f.size, 'URL')} each, so up to ${K.count(total, 'URL')} to fetch besides ${
            host}.`));
    if (total >= 5000)
      lines.push(K.el(
          'p', {class: 'swarn'},
          'That is a lot of crawling: lower the URLs per competitor, or list fewer competitors.'));
  }
  if (f.market) {
    const listed = pick.primary.concat(pick.secondary);
    try {
      const est = await store(
          'market', 'estimate', host,
          {comps: listed, discover: discovering ? Math.max(0, 12 - listed.length) : 0, cap: f.cap});
      const per = (est.rows || [])
                      .filter((r) => r.kind === 'ranked' || r.kind === 'backlinks')
                      .reduce((t, r) => t + (Number(r.unit) || 0), 0);
      lines.push(K.el(
          'p', {},
          `DataForSEO: up to about ${
              money(est.rounded)}, rounded up to be safe; never more than your cap of ${
              money(f.cap)}. About ${
              money(
                  per)} per competitor; 500 searches read per site, the biggest ones, whatever its size.`));
      if (Number(est.rounded) > f.cap)
        lines.push(K.el(
            'p', {class: 'kerr'},
            `The estimate is over your cap: Zelto stops at ${
                money(
                    f.cap)}, so the search data of the last sites may be missing. Raise the cap or list fewer competitors.`));
      else if (Number(est.rounded) >= 5)
        lines.push(K.el(
            'p', {class: 'swarn'}, `A large audit: about ${money(est.rounded)} at DataForSEO.`));
    } catch (e) {
      // Without an estimate the rest still says what the audit does.
    }
  }
  return lines;
}

function ask(hostIn) {
  const host = bare(hostIn);
  if (!host) return;
  const last = usable(host)[0];
  const recent = last && Date.now() / 1000 - Number(last.started_at) < RECENT_DAYS * DAY_S;
  const size = Number(K.get('zelto-audit-compurls', '')) || 750;
  const cap = Number(K.get('zelto-audit-cap', '')) || CAP_DEFAULT;
  const largest = (siteOf(host) ? siteOf(host).crawls || [] : [])
                      .slice()
                      .sort((a, b) => (Number(b.urls) || 0) - (Number(a.urls) || 0))[0];
  const took = tookText(largest);
  const banner = K.el('div', {class: 'au-banner'});
  const dfs = K.el('div', {class: 'au-dfs'});
  const status = K.el('div', {class: 'au-status', 'aria-live': 'polite'});
  const pickerEl = K.el('div', {id: 'au-cp'});
  const p =
      window.ZeltoAudit.picker ? window.ZeltoAudit.picker(host, undefined, {quiet: true}) : null;
  const body = [
    banner,
    K.el(
        'ol', {},
        [
          `${
              last ?
                  'Reads the crawl chosen below, or crawls the site again' :
                  `Crawls ${
                      host}`} with every check on: JavaScript rendering of every HTML page, Lighthouse, accessibility, external links.`,
          'Reads Google Search Console, Analytics and Bing when they are connected, and Core Web Vitals.',
          'Takes the competitors below: crawls a sample of each primary one (5 URLs per page group); the secondary ones get the search data only.',
          'Reads the search data: rankings with AI Overviews, the searches each site ranks for, keyword gaps, backlinks.',
          'Drafts the Action Plan and the analysis, and makes the branded PDF.',
        ].map((t) => K.el('li', {}, t))),
    last ?
        K.el(
            'fieldset', {class: 'au-crawl'}, K.el('legend', {}, 'Crawl'),
            K.el(
                'label', {},
                K.el('input', {type: 'radio', name: 'au-crawl', value: 'use', checked: !!recent}),
                ` Use the crawl of ${K.crawlDate(last)} · ${
                    K.count(last.urls, 'URL')} · its checks and tickets`),
            K.el(
                'label', {},
                K.el('input', {type: 'radio', name: 'au-crawl', value: 'again', checked: !recent}),
                ` Crawl ${K.siteAddress(host)} again first: ${
                    K.count(Number(largest && largest.urls) || 0, 'URL')} last time${
                    took ? `, it took ${took}` : ''}. Other crawls wait until it ends.`)) :
                           null,
    K.el('fieldset', {class: 'au-comps'}, K.el('legend', {}, 'Competitors'), pickerEl),
    dfs,
    K.el(
        'label', {class: 'schf'}, 'URLs per Competitor Crawl',
        K.info ? K.info('cpPick', true) : null,
        K.el(
            'select', {id: 'au-size'},
            SIZES.map((n) => K.el('option', {value: String(n), selected: n === size}, K.n(n))))),
    status,
  ];
  const dlg = K.dialog({
    title: `Run a Full Audit of ${K.siteAddress(host)}?`,
    wide: true,
    body,
    actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Run Full Audit', {id: 'au-go'}, true)],
  });
  const f = {connected: false, market: true, cap, size, pick: null};
  const read = () => {
    const box = dlg.el.querySelector('#au-market');
    const capEl = dlg.el.querySelector('#au-cap');
    f.market = f.connected && (!box || box.checked);
    const raw = capEl ? Number(capEl.value) : cap;
    f.cap = !raw ? CAP_DEFAULT : Math.min(50, Math.max(0.5, Math.round(raw * 2) / 2));
    f.size = Number(dlg.el.querySelector('#au-size').value) || 750;
  };
  let timer = null;
  let asked = 0;
  const recompute = () => {
    clearTimeout(timer);
    timer = setTimeout(async () => {
      read();
      const n = ++asked;
      const lines = await askStatus(host, f);
      if (n === asked) K.fill(status, lines);
    }, 250);
  };
  if (p) {
    window.ZeltoAudit.mount(pickerEl, p, (pick) => {
      f.pick = pick;
      recompute();
    });
    f.pick = window.ZeltoAudit.pickOf(p);
  }
  dlg.el.addEventListener('change', recompute);
  dlg.el.addEventListener('input', recompute);
  store('dataforseo', 'get', host)
      .then((a) => !!(a && a.connected))
      .catch(() => false)
      .then(async (connected) => {
        f.connected = connected;
        if (!connected) {
          K.fill(
              dfs,
              K.el(
                  'p', {class: 'knone'},
                  'Connect DataForSEO (Settings › Connections › SEO Data) for competitors found automatically, rankings with AI Overviews, keyword gaps and backlinks. Without it, the audit does everything else.'));
          return recompute();
        }
        let mk = null;
        try {
          mk = await store('market', 'get', host);
        } catch (e) {
          mk = null;
        }
        const markets = (mk && mk.markets) || [];
        const chosen = Number((mk && mk.market && mk.market.location_code) || 2840);
        K.fill(
            dfs,
            K.el(
                'label', {class: 'cpauto'},
                K.el('input', {type: 'checkbox', id: 'au-market', checked: true}),
                ' Search data from DataForSEO'),
            markets.length ? K.el(
                                 'label', {class: 'schf'}, 'Market',
                                 K.el(
                                     'select', {id: 'au-mkt'},
                                     markets.map(
                                         (m) => K.el(
                                             'option', {
                                               value: `${m.location_code}|${m.language_code}`,
                                               selected: Number(m.location_code) === chosen
                                             },
                                             m.name)))) :
                             null,
            K.el('label', {class: 'schf'}, 'Cap (US Dollars)', K.el('input', {
              id: 'au-cap',
              type: 'number',
              min: '0.5',
              max: '50',
              step: '0.5',
              value: String(cap)
            })),
            K.el(
                'p', {class: 'knone'},
                'Charged by DataForSEO to your account, at its prices. Zelto stops at the cap.'));
        recompute();
      });
  window.engine.connections('status')
      .then((st) => {
        const g = (st && st.google) || {};
        const acct = ((st && st.sites) || {})[host] && st.sites[host].account;
        const revoked = g.expired || (Array.isArray(g.revoked) && acct && g.revoked.includes(acct));
        if (g.connected && revoked)
          K.fill(
              banner,
              K.banner(
                  'warn', 'Google Search Console and Google Analytics 4',
                  `Google revoked the sign-in of ${
                      acct || g.email ||
                      'your Google account'}. Sign in again in Settings, Connections, or the audit reads no Google Search Console or Analytics data.`));
      })
      .catch(() => null);
  dlg.el.querySelector('#au-go').addEventListener('click', async () => {
    read();
    const choice = dlg.el.querySelector('input[name="au-crawl"]:checked');
    K.set('zelto-audit-cap', String(f.cap));
    K.set('zelto-audit-compurls', String(f.size));
    const pick =
        p ? await window.ZeltoAudit.keepPick(p) : {primary: [], secondary: [], discover: 15};
    const mkt = dlg.el.querySelector('#au-mkt');
    if (mkt && mkt.value) {
      const [location, language] = mkt.value.split('|');
      await store('market', 'settings', host, {
        location_code: Number(location),
        language_code: language
      }).catch(() => null);
    }
    const C = window.ZeltoConnections;
    if (C && typeof C.gate === 'function') {
      const goOn = await C.gate(host, 'audit');
      if (!goOn) return;
    }
    dlg.close();
    start(host, 'full', {
      comps: pick.primary,
      secondary: pick.secondary,
      discover: f.market ? pick.discover : 0,
      market: f.market,
      cap: f.cap,
      compUrls: f.size,
      use: choice && choice.value === 'use',
      again: choice && choice.value === 'again'
    });
  });
}

A.ask = ask;
})();
