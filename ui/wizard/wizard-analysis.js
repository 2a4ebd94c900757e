// wizard-analysis.js: the New Crawl wizard's pre-crawl analysis: the site's
// address variants and `siteinfo` (rendering, bot protection, platform,
// XML Sitemaps), what that answer sets on its own (rendering, Fetch With
// Chrome and the speed, while the user has not answered those), its
// subdomains (`subdomains`) and its size estimate (`estimate get`), with
// the seconds counted while it runs. Adds `analyse` and `stopAnalysis` to
// `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {siteOf, draw, drawSoon} = W;

let ticker = null;

function S() { return W.state(); }
function $(id) { return window.document.getElementById(id); }
function lastLine(e) { return window.K.lastLine(e); }

// True when the site's first crawl of its own ended blocked.
function firstCrawlBlocked() {
  const site = ((window.App && window.App.sites) ||
                []).find((x) => window.K.siteAddress(x.host) === window.K.siteAddress(siteOf()));
  const first = site && (site.crawls || []).find((c) => (c.kind || 'crawl') === 'crawl');
  return !!first && first.state === 'blocked';
}

function automatic(info) {
  const notes = [];
  if (!S().answered.has('js') && info.javascript === 'needed') {
    if (S().reader !== 'render')
      notes.push('JavaScript rendering enabled: the content appears only after JavaScript runs');
    S().reader = 'render';
    S().renderHow = 'all';
  } else if (!S().answered.has('js') && !info.error) {
    S().reader = 'html';
  }
  const prot = info.protection;
  const shopify = /shopify/i.test(String(info.platform || ''));
  if (!S().answered.has('prot') && (prot || shopify || firstCrawlBlocked())) {
    const vendor = (prot && (prot.names || [])[0]) || 'Bot protection';
    if ((prot && prot.blocked) || firstCrawlBlocked()) {
      if (!S().chrome || S().speed !== 1)
        notes.push(`${vendor} blocked ZeltoBot: Fetch With Chrome enabled at 1 URL/s`);
      S().chrome = true;
      S().speed = 1;
    } else if (S().speed > 1) {
      S().speed = 1;
      notes.push(
          prot ? `${vendor} detected: speed set to 1 URL/s` :
                 'Shopify detected: speed set to 1 URL/s');
    }
  }
  S().autoNote = notes.join('. ');
}

async function analyse(again) {
  const eng = window.engine;
  const p = R.parseStart(S() && S().start);
  if (!eng || !p) return;
  const site = p.key;
  if (again) {
    S().info = null;
    S().subs = null;
  }
  const target = p.exact ? p.href : site;
  S().info = { for: site, loading: true, t0: Date.now() };
  clearInterval(ticker);
  ticker = setInterval(() => {
    const secs = $('wz-secs');
    if (!S() || !S().info || !S().info.loading)
      clearInterval(ticker);
    else if (secs)
      secs.textContent = `${Math.round((Date.now() - S().info.t0) / 1000)} s`;
  }, 1000);
  draw();
  const current = () => S() && siteOf() === site;
  eng.variants(target)
      .then((v) => {
        if (current() && S().info && S().info.loading) {
          Object.assign(S().info, {pick: v.pick, variants: v.variants, answers_200: v.answers_200});
          drawSoon();
        }
      })
      .catch(() => {});
  let info;
  try {
    info = await eng.siteinfo(target);
  } catch (e) {
    info = {error: lastLine(e)};
  }
  if (!current()) return;
  S().info = Object.assign({for: site
  }, info);
  automatic(S().info);
  drawSoon();
  estimate(site);
  if (!S().subs && !p.local) {
    S().subs = { for: site, loading: true };
    let subs;
    try {
      subs = await eng.subdomains(site);
    } catch (e) {
      const ny = eng.notYet && eng.notYet(e);
      subs = ny ? {notYet: 'Not available yet'} : {error: lastLine(e)};
    }
    if (current()) {
      S().subs = Object.assign({for: site
      }, subs);
      drawSoon();
    }
  }
}

// The size estimate from the sitemap count and the site's earlier crawls.
async function estimate(site) {
  const listed =
      S() && S().info && Number(S().info.sitemap_urls) > 0 ? Number(S().info.sitemap_urls) : null;
  S().estBusy = true;
  S().estError = '';
  try {
    const est = await window.engine.store('estimate', 'get', site, {sitemap_urls: listed});
    if (S() && siteOf() === site) {
      S().est = est && est.urls ? est : null;
      S().estBusy = false;
      drawSoon();
    }
  } catch (e) {
    // No estimate: the lines go without it, Before You Start says why.
    if (S() && siteOf() === site) {
      S().estBusy = false;
      S().estError = lastLine(e);
      drawSoon();
    }
  }
}
// Stops counting the seconds of a running analysis.
function stopAnalysis() { clearInterval(ticker); }

Object.assign(W, {analyse, stopAnalysis});
})();
