// draft.js: the analysis draft the Full Audit writes for a property: a
// Markdown document with every number filled in from the crawl and the
// connected data, and the assessment sections left "to Write" or "to
// Verify" for the analyst. Publishes `ZeltoDraft`.
(function() {
'use strict';

const K = window.K;

const FLAGS_MAX = 10;
const FALSE_MAX = 6;
const GAPS_MAX = 15;

function shortTitle(t) { return String(t || '').replace(/\s*\([^)]*\)\s*$/, ''); }
function n(v) { return v === undefined || v === null || v === '' ? 'no data' : K.n(v); }
function day(ts) {
  return new Date(Number(ts) * 1000)
      .toLocaleDateString('en-US', {month: 'short', day: 'numeric', year: 'numeric'});
}
function dayTime(ts) {
  return `${day(ts)} at ${new Date(Number(ts) * 1000).toLocaleTimeString('en-US', {
    hour: 'numeric',
    minute: '2-digit'
  })}`;
}

// Checks once each by short title, in the order given.
function once(list) {
  const seen = new Set();
  return list.filter((c) => {
    const t = shortTitle(c.title);
    if (seen.has(t)) return false;
    seen.add(t);
    return true;
  });
}

function topicOf(c) {
  const S = window.ZeltoShell;
  if (S && typeof S.topicOf === 'function' && Array.isArray(S.TOPICS)) {
    const key = S.topicOf(c);
    const row = S.TOPICS.find((t) => t[0] === key);
    if (row) return row[1];
  }
  return 'Other';
}

function draft(host, plan, competitors, snap, market, cwv) {
  const s = snap || {};
  const data = s.data || {};
  const meta = s.meta || {};
  const checks = s.issues || [];
  const clicksKnown = checks.some((c) => c.clicks !== undefined && c.clicks !== null);
  const days = Number(data.gsc_days) || 0;
  const out = [];
  const title = `Analysis of ${host}`;
  out.push(`# ${title}`, '');
  const crawlOf = meta.started_at ? `crawl of ${dayTime(meta.started_at)}` : meta.name || 'crawl';
  out.push(
      `_Drafted by Zelto from the numbers of the ${
          crawlOf} and the data connected to it. Sections marked "to Write" are for the analyst's assessment; nothing in them is generated. Edit this document and keep it: it stays with the property._`,
      '');
  const type = K.crawlType ? K.crawlType(meta) : 'crawl';
  if (['stopped', 'limit'].includes(meta.state) || meta.kind === 'sections') {
    const how = meta.state && meta.state !== 'done' ?
        ` (${meta.state} at ${K.count(meta.urls || 0, 'URL')})` :
        '';
    out.push(
        `> **Partial crawl:** this is a ${type}${
            how}. Its numbers cover the URLs it fetched, not the full site: re-crawl the full site to rely on them.`,
        '');
  }
  out.push(
      '## Business Context (to Write)',
      'What changed for the company, the market and the site, and the context for the numbers below.',
      '');

  const pages = data.pages || [];
  const html = pages.filter(
      (p) => Number(p.status) === 200 && /html/i.test(String(p.content_type || 'html')));
  const failing =
      new Set((data.findings || []).filter((f) => f.severity === 'fail').map((f) => f.url));
  const clean = html.filter((p) => !failing.has(p.url)).length;
  const fix = checks.filter((c) => Number(c.count) > 0 && c.type === 'Fix');
  const review = checks.filter((c) => Number(c.count) > 0 && c.type !== 'Fix');
  out.push('## Current State');
  out.push(`- ${K.count(html.length, 'HTML page')}, ${K.count(pages.length, 'URL')} in all.`);
  out.push(`- ${K.count(fix.length, 'check')} with Must Fix flags and ${
      K.count(review.length, 'check')} with Review flags; **${K.n(clean)} / ${
      K.n(html.length)}** HTML pages ${html.length === 1 ? 'has' : 'have'} no Must Fix flags.`);
  if (s.diff && (s.diff.new || s.diff.fixed))
    out.push(
        `- Vs. previous crawl: ${K.count((s.diff.new || []).length, 'new check')} with flags, ${
            K.count((s.diff.fixed || []).length, 'resolved check')}.`);
  if (cwv)
    out.push(`- Core Web Vitals, mobile, 28 days of Chrome users: LCP ${cwv.lcp}, INP ${
        cwv.inp}, CLS ${cwv.cls}.`);
  const latest = market && market.latest;
  const mine = latest && latest.domains && latest.domains[host];
  if (mine) {
    out.push(`- Google, ${(latest.market || {}).name || 'no data'}: ${
        n(mine.keywords)} searches ranked, ${n(mine.top10)} in the top 10, about ${
        n(mine.etv)} visits a month from them (DataForSEO estimate), ${
        n(mine.referring_domains)} referring domains.`);
  }
  out.push('');

  const daysPart = days ? `, last ${days} days` : '';
  out.push('## Prioritized Flags');
  out.push(
      clicksKnown ?
          `Must Fix first, then clicks on flagged URLs (Google Search Console${
              daysPart}), then by number of flagged URLs.` :
          'Must Fix first, then by number of flagged URLs. Connect Google Search Console to rank by clicks on flagged URLs.');
  const ordered = once(fix.concat(review).slice().sort(
      (a, b) => (a.type === 'Fix' ? 0 : 1) - (b.type === 'Fix' ? 0 : 1) ||
          (clicksKnown ? (Number(b.clicks) || 0) - (Number(a.clicks) || 0) : 0) ||
          Number(b.count) - Number(a.count)));
  for (const c of ordered.slice(0, FLAGS_MAX)) {
    out.push(`- **${shortTitle(c.title)}**: ${K.count(c.count, 'URL')}${
        clicksKnown ? `, ${K.count(c.clicks || 0, 'click')} on flagged URLs` :
                      ''}, ${c.type === 'Fix' ? 'Must Fix' : 'Review'} (${topicOf(c)})`);
  }
  out.push('');
  out.push('## False Positives (to Verify)', 'Flags to confirm before action, widest reach first:');
  for (const c of once(review.slice().sort((a, b) => Number(b.count) - Number(a.count)))
           .slice(0, FALSE_MAX))
    out.push(`- ${shortTitle(c.title)}: ${
        K.count(c.count, 'URL')}. Confirmed / not applicable here because …`);
  out.push('');

  if (latest) {
    const name = (latest.market || {}).name || '';
    out.push('## Search Visibility Against Competitors');
    out.push(`Google, ${name}, from DataForSEO on ${
        day(latest
                .at)}. Estimated visits are DataForSEO's estimate from positions and search volumes, not measured traffic.`);
    out.push(
        '| Domain | Searches Ranked | Top 10 | Estimated Visits a Month | Referring Domains | Cited in AI Overviews |');
    out.push('| --- | --- | --- | --- | --- | --- |');
    const serp = latest.serp || [];
    for (const [d, v] of Object.entries(latest.domains || {})) {
      out.push(`| ${d}${d === host ? ' (this site)' : ''} | ${n(v.keywords)} | ${n(v.top10)} | ${
          n(v.etv)} | ${n(v.referring_domains)} | ${n(v.aio_cited)} / ${K.n(serp.length)} |`);
    }
    out.push('');
    if (serp.length) {
      out.push(
          '## Tracked Searches on Google',
          'Mobile results, top 20, with the AI Overview when Google showed one.');
      for (const q of serp) {
        const pos = q.positions || {};
        const own = pos[host] && pos[host].position;
        const best = Object.entries(pos)
                         .filter(([d]) => d !== host)
                         .sort((a, b) => a[1].position - b[1].position)[0];
        let line = `- "${q.keyword}": ${own ? `position ${own}` : 'not in the top 20'}`;
        if (best) line += `; best competitor ${best[0]} at ${best[1].position}`;
        if (q.aio) {
          const cites = q.aio_cites || [];
          line += `; AI Overview ${cites.includes(host) ? 'cites' : 'does not cite'} ${host}`;
          const others = cites.filter((d) => d !== host);
          if (others.length) line += `, cites ${others.join(', ')}`;
        }
        out.push(`${line}.`);
      }
      out.push('');
    }
    const gaps = latest.gaps || [];
    if (gaps.length) {
      out.push(
          '## Keyword Gaps',
          `Searches a competitor ranks for in the top 20 and ${
              host} does not rank for at all, biggest monthly volume first:`);
      for (const g of gaps.slice().sort((a, b) => b.volume - a.volume).slice(0, GAPS_MAX)) {
        const who = Object.entries(g.competitors || {}).map(([d, p]) => `${d} at ${p}`).join(', ');
        out.push(`- "${g.keyword}": ${K.n(g.volume)} searches a month${
            g.kd !== undefined && g.kd !== null ? `, difficulty ${g.kd}` : ''}; ${who}`);
      }
      out.push('Which of these fit the offer and deserve a page (to write).', '');
    }
  }
  out.push(
      '## Beyond Automated Checks (to Write)',
      'What an analyst sees that no check can: positioning, offers, intent, trust, what the HTML pages promise and whether they deliver.',
      '');
  out.push('## Prioritized Actions');
  const items = (plan && plan.items) || [];
  if (!items.length)
    out.push('_No Action Plan yet: draft it from the crawl on the Action Plan screen._');
  items.forEach(
      (it, i) => out.push(`${i + 1}. ${it.title || 'Untitled'}${it.why ? `: ${it.why}` : ''}`));
  out.push('');
  out.push('## Competitors');
  if (!(competitors || []).length)
    out.push(`No competitor listed yet. Add the sites ${
        host} competes with on the Competitors screen; each is crawled once and compared.`);
  for (const c of competitors || [])
    out.push(`- ${c.host}: ${
        c.crawled ? 'crawled; see the Competitors screen for the numbers side by side' :
                    'not crawled'}`);
  out.push('');
  const notRun = checks.filter((c) => c.state === 'cant').length;
  out.push('## Methodology and Limitations');
  out.push(`- Crawl: ${meta.label || crawlOf} (${type}, ${meta.state || 'done'}); ${
      data.rendering ? 'rendered in Chrome' : 'no JavaScript rendering'}; ${
      K.count(checks.length, 'check')}${notRun ? `, ${K.n(notRun)} Not Run` : ''}.`);
  out.push(`- Sources: ${
      clicksKnown ?
          `Google Search Console connected (clicks on flagged URLs are its clicks on the URLs each check flags${
              daysPart})` :
          'no Google Search Console data'}${
      data.server_log ? '; a server log was read' : '; no server log'}.`);
  if (latest)
    out.push(`- Search data: DataForSEO (Labs, SERP and Backlinks APIs), Google ${
        (latest.market || {}).name ||
        ''}, $${(Number(latest.spent) || 0).toFixed(2)} charged to your DataForSEO account.`);
  out.push(
      '- No AI-generated text: every number comes from the crawl or the sources above. The assessment is the analyst\'s.');
  return `${out.join('\n')}\n`;
}

window.ZeltoDraft = {draft};
})();
