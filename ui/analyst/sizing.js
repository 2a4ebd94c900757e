// sizing.js: how big a competitor's crawl is. A competitor is crawled as a
// small crawl (750 URLs at 1 URL a second, its pages only); before queueing
// it, its XML Sitemaps are read through `siteinfo` and a larger limit is
// proposed when they declare more than 750 URLs can cover. Publishes
// `ZeltoSizing`: the figures, the sentences and the sizing dialog.
(function() {
'use strict';

const K = window.K;

const BASE = 750;
const STEPS = [750, 1000, 2500, 5000];
const RPS = 1;
// Links lead to about a fifth more URLs than the sitemaps declare.
const MARGIN = 1.2;
const AT_ONCE = 3;
const SAMPLE_PER_GROUP = '5';
const SITEMAP_TIPS = 8;

function tr(text) {
  const L = window.ZeltoLang;
  return L && typeof L.t === 'function' ? L.t(text) : text;
}
function urls(n) { return K.count(n, 'URL', 'URLs'); }
function bare(host) { return String(host || '').toLowerCase().replace(/^www\./, ''); }

// ---- Figures ------------------------------------------------------------------

function count(answer) {
  if (!answer || answer.error) return 0;
  const n = Number(answer.sitemap_urls);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function needed(answer) { return Math.ceil(count(answer) * MARGIN); }

function propose(answer) {
  const declared = count(answer);
  const need = needed(answer);
  if (!declared || need <= BASE) return null;
  const step = STEPS.find((s) => s >= need);
  return step === undefined ? null : step;
}

function planWithin(answer, limit) {
  const max = Number(limit) || BASE;
  return {kind: count(answer) && needed(answer) <= max ? 'all' : 'sample', max};
}

// The queue entry of a competitor's crawl for a plan.
function form(host, plan) {
  const request = {
    url: `https://${bare(host)}/`,
    kind: plan.kind,
    sample: plan.kind === 'sample' ? Number(SAMPLE_PER_GROUP) : 0,
    scope: SAMPLE_PER_GROUP,
    sections: [],
    max: String(plan.max),
    rps: String(RPS),
    render: 'off',
    external: false,
    lighthouse: true,
    name: bare(host),
  };
  const Q = window.ZeltoQueue;
  return Q && typeof Q.fromForm === 'function' ? Q.fromForm(request) :
                                                 {host: bare(host), opts: request};
}

function duration(total) {
  const minutes = Math.max(1, Math.round(Number(total) / RPS / 60));
  if (minutes < 60) return `about ${minutes} min`;
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `about ${h} h${m ? ` ${m} min` : ''}`;
}

function sentence(answer) {
  if (!answer) return '';
  // Each sentence whole, so that each translates as one text.
  if (answer.error) {
    return `Its XML Sitemaps could not be read (${answer.error}): the crawl is a sample of ${
        K.n(BASE)} URLs, 5 per page group.`;
  }
  const declared = count(answer);
  if (!declared) {
    return `No XML Sitemap found: the crawl is a sample of ${K.n(BASE)} URLs, 5 per page group.`;
  }
  const maps = Array.isArray(answer.sitemaps) ? answer.sitemaps.length : 1;
  const head = maps > 1 ? `Its ${K.n(maps)} XML Sitemaps declare ` : 'Its XML Sitemap declares ';
  const what = `${answer.sitemap_capped ? 'at least ' : ''}${urls(declared)}`;
  if (needed(answer) <= BASE)
    return `${head}${what}: ${K.n(BASE)} URLs cover them, so the site is crawled in full.`;
  const p = propose(answer);
  if (p) return `${head}${what}. Increase the crawl to ${K.n(p)} URLs?`;
  return `${head}${what}: too many to crawl in full here, so the crawl is a sample of ${
      K.n(BASE)} URLs, 5 per page group.`;
}

// The size line of one host for its chosen limit.
function sizeLine(answer, limit) {
  const plan = planWithin(answer, limit);
  return `${urls(limit)} · ${plan.kind === 'all' ? 'Full Site Crawl' : 'Sample Crawl'} · ${
      duration(limit)}`;
}

// The summary once every host is read.
function summary(limits) {
  const total = limits.reduce((a, b) => a + b, 0);
  const head = limits.length > 1 ?
      `${K.count(limits.length, 'crawl')}, up to ${urls(total)} in all,` :
      `Up to ${urls(total)},`;
  return `${head} ${duration(total)} at 1 URL/s${
      limits.length > 1 ? ', one after the other' :
                          ''}. A crawl that finds fewer URLs ends sooner.`;
}

// ---- Reading ------------------------------------------------------------------

function lastLine(e) { return K.lastLine ? K.lastLine(e) : String((e && e.message) || e); }

async function read(hosts, each) {
  const out = {};
  const queue = hosts.slice();
  const one = async () => {
    while (queue.length) {
      const host = queue.shift();
      let answer;
      try {
        answer = await window.engine.siteinfo(host);
      } catch (e) {
        answer = {error: lastLine(e)};
      }
      out[host] = answer || {error: 'no answer'};
      if (typeof each === 'function') each(host, out[host]);
    }
  };
  await Promise.all(Array.from({length: Math.min(AT_ONCE, hosts.length)}, one));
  return out;
}

// ---- The dialog ---------------------------------------------------------------

function queued(host) {
  const Q = window.ZeltoQueue;
  const list = Q && typeof Q.list === 'function' ? Q.list() : [];
  return list.some((e) => K.siteKey(e.host) === K.siteKey(host));
}

function choiceSwitch(host, p, pick) {
  const mk = (label, value, on) => K.el(
      'button', {
        type: 'button',
        class: ['btn', 'szc', on && 'on'],
        'aria-pressed': on ? 'true' : 'false',
        on: {click: () => pick(value)}
      },
      label);
  return (chosen) => K.el(
             'div', {class: 'seg', role: 'group', 'aria-label': `Size of the crawl of ${host}`},
             mk(`Increase to ${K.n(p)} URLs`, p, chosen === p),
             mk(`Keep ${K.n(BASE)} URLs (a sample)`, BASE, chosen === BASE));
}

function ask(hosts, options) {
  const list = (hosts || []).map(bare).filter(Boolean);
  if (!window.ZeltoQueue || !list.length) return Promise.resolve(0);
  const o = options || {};
  const many = list.length > 1;
  const state = {};
  for (const h of list) state[h] = {answer: null, limit: BASE};
  return new Promise((resolve) => {
    let given = false;
    const give = (n) => {
      if (given) return;
      given = true;
      resolve(n);
    };
    const go =
        K.btn(many ? `Queue ${list.length} Crawls` : 'Queue the Crawl', {disabled: true}, true);
    const dlg = K.dialog({
      title: o.title || (many ? `Crawl ${list.length} Competitors?` : `Crawl ${list[0]}?`),
      wide: many,
      actions: [K.btn('Cancel', {'data-kclose': true}), go],
      onclose: () => give(0),
    });
    const say = K.el('p', {class: 'szsum', 'aria-live': 'polite'});
    const rows = {};
    const body = dlg.el.querySelector('.kdlg-b');
    K.fill(
        body,
        K.el(
            'p', {},
            `A competitor's crawl is ${
                K.n(BASE)} URLs at 1 URL/s, its pages only. Zelto reads the XML Sitemaps first to know the size of the site.`,
            K.info ? K.info('szSitemap') : null),
        list.map((h) => {
          const last = typeof o.lastSay === 'function' ? o.lastSay(h) : '';
          rows[h] = {
            size: K.el('span', {class: 'szsize'}),
            line: K.el(
                'p', {class: 'szline'}, K.el('span', {class: 'kspin'}),
                ' Reading its XML Sitemaps…'),
            choice: K.el('div', {class: 'szchoice'}),
          };
          return K.el(
              'div', {class: 'szrow', 'data-host': h},
              K.el('div', {class: 'szhead'}, K.el('b', {}, h), rows[h].size),
              last ? K.el('p', {class: 'knone'}, last) : null, rows[h].line, rows[h].choice);
        }),
        say);
    const drawRow = (h) => {
      const s = state[h];
      const r = rows[h];
      r.size.textContent = tr(sizeLine(s.answer, s.limit));
      const p = propose(s.answer);
      if (p)
        K.fill(r.choice, choiceSwitch(h, p, (v) => {
                 s.limit = v;
                 drawRow(h);
                 drawSummary();
               })(s.limit));
    };
    const drawSummary = () => {
      const read = list.filter((h) => state[h].answer).length;
      if (read < list.length) {
        K.fill(
            say, K.el('span', {class: 'kspin'}),
            ` Reading the XML Sitemaps: ${read} / ${list.length} ${
                list.length === 1 ? 'site' : 'sites'} read, up to 40 seconds each.`);
        return;
      }
      say.textContent = tr(summary(list.map((h) => state[h].limit)));
      go.disabled = false;
    };
    drawSummary();
    go.addEventListener('click', () => {
      let added = 0;
      for (const h of list) {
        if (queued(h)) continue;
        const plan = planWithin(state[h].answer, state[h].limit);
        if (window.ZeltoQueue.add(form(h, plan)) !== false) added++;
      }
      given = true;
      dlg.close();
      if (added && typeof window.ZeltoQueue.next === 'function') window.ZeltoQueue.next();
      resolve(added);
    });
    read(list, (h, answer) => {
      if (given) return;
      state[h].answer = answer;
      const p = propose(answer);
      state[h].limit = p || BASE;
      rows[h].line.textContent = sentence(answer);
      const maps = Array.isArray(answer.sitemaps) ? answer.sitemaps.slice(0, SITEMAP_TIPS) : [];
      if (maps.length) rows[h].line.title = maps.join('\n');
      drawRow(h);
      drawSummary();
    });
  });
}

window.ZeltoSizing = {
  BASE,
  read,
  count,
  propose,
  planWithin,
  form,
  ask,
  sentence,
  duration,
  summary,
  sizeLine
};
})();
