// robots.js: the robots.txt Tester (section "robots"): a draft of the
// site's robots.txt edited beside the file the crawl read, saved for a later
// crawl and tested against every URL of the crawl for seven crawlers
// (`robots get|put|delete`), the line-by-line reading of either file
// (`robots explain`), and one URL tested against one user agent at once, in
// the page. The page's matcher reads a file as the crawl's own matcher does
// (the engine's zelto_robots; both are held to tests/crawl/robots/
// tester_cases.json): lines end at CR, LF or CR LF; a group is the run of
// user-agent lines before its first rule (blank, unknown and sitemap lines
// do not end it); groups are chosen by exact product token, with
// googlebot-image, -video and -news falling back to googlebot, else the "*"
// group; paths and rules compare in one canonical percent-encoding; the
// longest rule wins and an allow rule wins a tie. Publishes `ZeltoRobots`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The engine's own not-yet line, its subject starting the sentence.
function notYetBox(ny) {
  const what = String(ny.what || '');
  return K.notYetState(Object.assign({}, ny, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}

const CRAWLERS = [
  'Googlebot', 'Bingbot', 'GPTBot', 'OAI-SearchBot', 'ClaudeBot', 'PerplexityBot', 'Google-Extended'
];
const FALLBACK = {
  'googlebot-image': ['googlebot-image', 'googlebot'],
  'googlebot-video': ['googlebot-video', 'googlebot'],
  'googlebot-news': ['googlebot-news', 'googlebot'],
};
const SAFE = ":/?#[]@!$&'()*+,;=~";
const HEX = '0123456789ABCDEF';
const TABS = [['analysis', 'Analysis'], ['draft', 'Draft'], ['res', 'Results']];

// ---- The matcher ---------------------------------------------------------------------------

function unreserved(c) {
  return (c >= 0x61 && c <= 0x7a) || (c >= 0x41 && c <= 0x5a) || (c >= 0x30 && c <= 0x39) ||
      c === 0x2d || c === 0x2e || c === 0x5f || c === 0x7e;
}
function hexValue(c) {
  if (c >= 0x30 && c <= 0x39) return c - 0x30;
  if (c >= 0x61 && c <= 0x66) return c - 0x61 + 10;
  if (c >= 0x41 && c <= 0x46) return c - 0x41 + 10;
  return -1;
}
const escape = (b) => `%${HEX[b >> 4]}${HEX[b & 15]}`;

// The canonical percent-encoding of a path or rule (as octets).
function canon(text) {
  const b = new TextEncoder().encode(String(text));
  let out = '';
  for (let i = 0; i < b.length; i++) {
    const c = b[i];
    if (c === 0x25 && i + 2 < b.length && hexValue(b[i + 1]) >= 0 && hexValue(b[i + 2]) >= 0) {
      const v = hexValue(b[i + 1]) * 16 + hexValue(b[i + 2]);
      out += unreserved(v) ? String.fromCharCode(v) : escape(v);
      i += 2;
    } else if (unreserved(c) || (c < 0x80 && c !== 0 && SAFE.includes(String.fromCharCode(c)))) {
      out += String.fromCharCode(c);
    } else {
      out += escape(c);
    }
  }
  return out;
}

function compile(value) {
  let p = canon(value);
  const anchored = p.endsWith('$');
  if (anchored) p = p.slice(0, -1);
  return {anchored, segments: p.split('*').map((s) => s.split('$').join('%24'))};
}

function patternMatch(pat, text) {
  const seg = pat.segments;
  if (!text.startsWith(seg[0])) return false;
  if (seg.length === 1) return !pat.anchored || text.length === seg[0].length;
  let pos = seg[0].length;
  for (let i = 1; i < seg.length - 1; i++) {
    const at = text.indexOf(seg[i], pos);
    if (at < 0) return false;
    pos = at + seg[i].length;
  }
  const tail = seg[seg.length - 1];
  if (!pat.anchored) return text.indexOf(tail, pos) >= 0;
  return text.length >= pos + tail.length && text.endsWith(tail);
}

function productToken(value) {
  const t = String(value).trim().toLowerCase();
  if (t === '*' || (/^\*\s/.test(t))) return '*';
  const m = /^[a-z0-9_-]*/.exec(t);
  return m ? m[0] : '';
}

// The groups of a robots.txt: token → [rules {allow, value, pattern, length, line, text}].
function parse(text) {
  let s = String(text || '');
  while (s.startsWith('\uFEFF')) s = s.slice(1);
  const lines = s.split(/\r\n|\r|\n/);
  const groups = new Map();
  let block = null, pending = true;
  lines.forEach((raw, i) => {
    const line = raw.split('#')[0].trim();
    if (!line) return;
    const colon = line.indexOf(':');
    if (colon < 0) return;
    const field = line.slice(0, colon).trim().toLowerCase();
    const value = line.slice(colon + 1).trim();
    if (field === 'user-agent') {
      if (!pending || !block) block = [];
      const token = productToken(value);
      if (!groups.has(token)) groups.set(token, []);
      const blocks = groups.get(token);
      if (!blocks.length || blocks[blocks.length - 1] !== block) blocks.push(block);
      pending = true;
    } else if (field === 'allow' || field === 'disallow') {
      if (block && value) {
        block.push({
          allow: field === 'allow',
          value,
          pattern: compile(value),
          length: canon(value).length,
          line: i + 1,
          text: raw.trim()
        });
      }
      pending = false;
    }
  });
  return groups;
}

function rulesFor(groups, agent) {
  const t = productToken(agent);
  for (const c of FALLBACK[t] || [t]) {
    if (c && c !== '*' && groups.has(c)) return groups.get(c).flat();
  }
  return groups.has('*') ? groups.get('*').flat() : [];
}

// What a test input is matched as: a path, or a URL's path and query.
function pathOf(input) {
  const s = String(input || '').trim();
  if (s.startsWith('/')) return s;
  try {
    const u = new URL(/^[a-z][a-z0-9+.-]*:/i.test(s) ? s : `https://${s}`);
    return `${u.pathname || '/'}${u.search}`;
  } catch (e) {
    return `/${s}`;
  }
}

function matchText(path) {
  const [p, ...q] = String(path).split('#')[0].split('?');
  const text = canon(`${p || '/'}${q.length ? `?${q.join('?')}` : ''}`);
  return text.replace(/\*/g, '%2A').replace(/\$/g, '%24');
}

// {allowed, rule}: the deciding rule, or null when none matches.
function match(text, agent, input) {
  const rules = rulesFor(parse(text), agent);
  const subject = matchText(pathOf(input));
  let best = null;
  for (const r of rules) {
    if (!patternMatch(r.pattern, subject)) continue;
    if (!best || r.length > best.length || (r.length === best.length && r.allow && !best.allow))
      best = r;
  }
  return {allowed: !best || best.allow, rule: best};
}

// ---- The tool --------------------------------------------------------------------------------

const st = {
  run: null,
  record: null,
  text: null,
  busy: false,
  saving: false,
  error: '',
  tab: 'analysis',
  crawler: '',
  url: '',
  agent: 'Googlebot',
  custom: '',
  explain: null,
  explaining: false
};

function redraw() {
  if (App.section === 'robots') K.callGlobal('drawAll');
}
function hasLive() {
  return !!st.record && !String(st.record.live || '').startsWith('unavailable');
}
function liveText() { return hasLive() ? st.record.live : ''; }
function unsaved() {
  const r = st.record;
  if (!r || st.text === null) return false;
  return st.text !== (r.saved ? r.draft : liveText());
}
function host() {
  const x = window.ZeltoExtras;
  return (x && x.openHost && x.openHost()) || 'site';
}

async function load() {
  const run = App.run;
  Object.assign(st, {
    run,
    record: null,
    text: null,
    error: '',
    notYet: null,
    tab: 'analysis',
    crawler: '',
    explain: null
  });
  if (window.ZeltoRobotsAnalysis) window.ZeltoRobotsAnalysis.reset();
  redraw();
  try {
    const r = await window.engine.store('robots', 'get', run);
    if (App.run !== run) return;
    st.record = r;
    st.text = r.saved ? r.draft : (String(r.live || '').startsWith('unavailable') ? '' : r.live);
    if ((r.agents || []).length) st.tab = 'res';
  } catch (e) {
    if (App.run === run) {
      Object.assign(st, {
        error: K.lastLine(e),
        notYet: window.engine.notYet(e),
        record: {live: 'unavailable', agents: []},
        text: ''
      });
    }
  }
  redraw();
}

async function put(toResults) {
  const run = App.run;
  Object.assign(st, {busy: toResults, saving: !toResults, error: ''});
  if (toResults) st.tab = 'res';
  redraw();
  try {
    st.record = await window.engine.store('robots', 'put', run, st.text || '');
    if (!toResults) K.toast('Draft saved', 3600);
  } catch (e) {
    st.error = K.lastLine(e);
  }
  Object.assign(st, {busy: false, saving: false});
  redraw();
}

async function discard() {
  const ok = await window.engine.confirmDestructive(
      'Discard this draft? The box goes back to a copy of the live file.', 'Discard');
  if (!ok) return;
  try {
    st.record = await window.engine.store('robots', 'delete', App.run);
    st.text = liveText();
    st.tab = 'draft';
  } catch (e) {
    st.error = K.lastLine(e);
  }
  redraw();
}

// The explanation of the draft or the live file, asked once per text.
async function explain(of, text) {
  const key = `${of}\t${text}`;
  if (st.explaining || (st.explain && st.explain.key === key)) return;
  st.explaining = true;
  try {
    const answer =
        await window.engine.store('robots', 'explain', App.run, of === 'draft' ? text : '');
    st.explain = {key, answer};
  } catch (e) {
    st.explain = {key, notYet: window.engine.notYet(e), error: K.lastLine(e)};
  }
  st.explaining = false;
  redraw();
}

function tag() {
  if (unsaved()) return K.tag('Unsaved Changes', 'warn');
  if (st.record && st.record.saved) return K.tag('Saved', 'ok');
  if (!hasLive()) return K.tag('Empty', 'off');
  return K.tag('Copy of Live File', 'off');
}

function testBox() {
  const token = st.agent === 'custom' ? st.custom.trim() : st.agent;
  const line = (label, text, live) => {
    if (live && !hasLive())
      return K.el('div', {class: 'rbline'}, K.el('b', {}, label), ' ', K.tag('Not Read', 'off'));
    const m = match(text, token, st.url);
    return K.el(
        'div', {class: 'rbline'}, K.el('b', {}, label), ' ',
        m.allowed ? K.tag('Allowed', 'ok') : K.tag('Blocked', 'bad'), ' ',
        K.el(
            'span', {class: 'kmono'},
            m.rule ? `Line ${m.rule.line}: ${m.rule.text}` : 'No rule matches'));
  };
  return K.el(
      'div', {class: 'kf'},
      K.el(
          'label',
          {for: 'rb-url'
          },
          'Test a URL'),
      K.el('input', {
        type: 'text',
        id: 'rb-url',
        value: st.url,
        placeholder: 'URL or /path',
        spellcheck: 'false'
      }),
      K.el(
          'select', {id: 'rb-agent', 'aria-label': 'User agent'},
          [...CRAWLERS, 'custom'].map(
              (a) => K.el(
                  'option', {value: a, selected: a === st.agent},
                  a === 'custom' ? 'Custom User Agent…' : a))),
      st.agent === 'custom' ? K.el('input', {
        type: 'text',
        id: 'rb-custom',
        value: st.custom,
        placeholder: 'User agent token',
        'aria-label': 'User agent token'
      }) :
                              null,
      K.el(
          'div', {id: 'rb-result', 'aria-live': 'polite'},
          st.url.trim() && token ?
              [line('Draft', st.text || '', false), line('Live File', liveText(), true)] :
              null));
}

function pane() {
  const r = st.record || {};
  const canSave = unsaved() || (!r.saved && String(st.text || '').trim() !== '');
  return [
    testBox(),
    K.el(
        'div', {class: 'kf'}, K.el('label', {}, 'Draft ', tag()),
        K.el(
            'div', {class: 'kbtns'},
            K.el(
                'button', {
                  type: 'button',
                  class: 'btn small',
                  id: 'rb-save',
                  disabled: !canSave || st.saving
                },
                'Save Draft'),
            K.el('button', {type: 'button', class: 'btn small', id: 'rb-copy'}, 'Copy'),
            K.el('button', {type: 'button', class: 'btn small', id: 'rb-export'}, 'Export .txt'),
            r.saved ? K.el(
                          'button', {type: 'button', class: 'btn small', id: 'rb-discard'},
                          'Discard Draft') :
                      null),
        K.el(
            'p', {class: 'khelp'},
            hasLive() ?
                'Save Draft keeps it for a crawl. Run Test also saves it and compares it with the live file. Nothing is sent to the site.' :
                'No robots.txt was read in this crawl, so the draft starts empty.')),
    K.el(
        'div', {class: 'kf'}, K.el('label', {}, 'Crawl With the Draft'),
        K.el('button', {type: 'button', class: 'btn small', id: 'rb-recrawl'}, 'Re-Crawl…'),
        K.el(
            'p', {class: 'khelp'},
            'In Re-Crawl, set robots.txt to Use Draft to crawl as if the saved draft were live.')),
  ];
}

function editor() {
  const text = st.text || '';
  const n = Math.max(1, text.split(/\r\n|\r|\n/).length);
  const token = st.agent === 'custom' ? st.custom.trim() : st.agent;
  const hit = st.url.trim() && token ? match(text, token, st.url).rule : null;
  return [
    K.el('div', {class: 'ktbar'}, K.el('span', {class: 'ktcount'}, K.count(n, 'line'))),
    K.el(
        'div', {class: 'rbed'},
        K.el(
            'div', {class: 'rbgut', 'aria-hidden': 'true'},
            Array.from(
                {length: n},
                (x, i) =>
                    K.el('div', {class: hit && hit.line === i + 1 ? 'hit' : null}, String(i + 1)))),
        K.el(
            'textarea',
            {id: 'rb-text', spellcheck: 'false', wrap: 'off', 'aria-label': 'Draft robots.txt'},
            text))
  ];
}

function results() {
  const r = st.record || {};
  const agents = r.agents || [];
  if (!agents.length) {
    return K.empty(
        'No Test Yet', 'Edit the draft, then run the test against every URL this crawl found.',
        runBtn());
  }
  if (st.crawler) {
    const a = agents.find((x) => x.agent === st.crawler) || {};
    const rows = [
      ...(a.blocked_examples || []).map((url) => ({url, change: 'Newly Blocked'})),
      ...(a.allowed_examples || []).map((url) => ({url, change: 'Newly Allowed'}))
    ];
    return K.table({
      id: 'rb-urls',
      file: `robots-test-${st.crawler}`,
      rows,
      count: ['URL', 'URLs'],
      sort: {k: 'change', dir: 1},
      cols: [
        {k: 'url', l: 'URL', w: 420, h: (x) => K.urlCell(x.url)}, {
          k: 'change',
          l: 'Change',
          info: 'trChange',
          h: (x) => K.tag(x.change, x.change === 'Newly Blocked' ? 'bad' : 'warn')
        }
      ],
      bar: [
        K.back('All Crawlers', 'rb-back'), K.el('b', {}, st.crawler),
        K.el(
            'span', {class: 'knone'},
            `${K.n(a.blocked || 0)} newly blocked, ${K.n(a.allowed || 0)} newly allowed`)
      ],
    });
  }
  const changed = agents.some((a) => a.blocked || a.allowed);
  return K.table({
    id: 'rb-res',
    file: 'robots-test',
    rows: agents,
    count: ['crawler', 'crawlers'],
    sort: {k: 'blocked', dir: -1},
    cols: [
      {
        k: 'agent',
        l: 'Crawler',
        info: 'trCrawler',
        h: (a) =>
            K.el('button', {type: 'button', class: 'klink', 'data-rb-crawler': a.agent}, a.agent)
      },
      {
        k: 'blocked',
        l: 'Newly Blocked',
        n: true,
        info: 'trNewBlocked',
        h: (a) => (a.blocked ? K.el('b', {class: 'bad'}, K.n(a.blocked)) : K.none('0'))
      },
      {
        k: 'allowed',
        l: 'Newly Allowed',
        n: true,
        info: 'trNewAllowed',
        h: (a) => (a.allowed ? K.el('b', {class: 'warn'}, K.n(a.allowed)) : K.none('0'))
      },
      {k: 'draft_blocks', l: 'Blocked in Total', n: true, info: 'trBlockedTotal'}
    ],
    bar: K.el(
        'span', {class: 'knone'},
        changed ?
            `Draft against ${
                K.count(
                    r.urls || 0,
                    'URL')}, compared with the live file. Select a crawler to list its URLs.` :
            `No change: the draft blocks and allows the same ${
                K.count(r.urls || 0, 'URL')} as the live file, for every crawler.`),
  });
}

function analysis() {
  const r = st.record || {};
  const of = unsaved() || r.saved ? 'draft' : 'live';
  const text = of === 'draft' ? st.text || '' : liveText();
  const key = `${of}\t${text}`;
  if (!st.explain || st.explain.key !== key) {
    explain(of, text);
    return K.busy(
        'Reading robots.txt line by line against every URL this crawl found. No request is sent to the site.');
  }
  if (st.explain.notYet) return notYetBox(st.explain.notYet);
  if (st.explain.error) {
    return K.error(
        'robots.txt Test Failed',
        `${K.clause(st.explain.error)}. Check the draft, then run the test again.`, runBtn());
  }
  // robots-analysis.js draws the answer.
  return window.ZeltoRobotsAnalysis.draw(st.explain.answer || {}, of, text);
}

function runBtn() {
  const b = K.run(
      'Run Test', st.busy, !st.record, null, !!(st.record && (st.record.agents || []).length));
  b.id = 'rb-run';
  return b;
}

function result() {
  if (!st.record) return K.busy('Reading the robots.txt stored in this crawl.');
  if (st.saving)
    return K.busy('Saving the draft on this computer. No request is sent to the site.');
  if (st.busy) {
    return K.busy(`Testing the draft against ${
        K.count(((App.data && App.data.pages) || []).length, 'URL')} stored in this crawl for ${
        K.count(CRAWLERS.length, 'crawler')}. No request is sent to the site.`);
  }
  if (st.notYet) return notYetBox(st.notYet);
  if (st.error)
    return K.error(
        'robots.txt Test Failed',
        `${K.clause(st.error)}. Check the draft, then run the test again.`, runBtn());
  const n = ((st.record || {}).agents || []).length;
  const seg = window.ZeltoExtras && window.ZeltoExtras.segN ?
      window.ZeltoExtras.segN(
          TABS.map(([k, l]) => [k, l, k === 'res' ? n : null]), st.tab, 'data-rb-tab') :
      K.seg(TABS, st.tab, 'data-rb-tab');
  return [seg, st.tab === 'draft' ? editor() : st.tab === 'res' ? results() : analysis()];
}

function wire(view) {
  view.addEventListener('click', async (ev) => {
    const t = ev.target;
    const tabBtn = t.closest('[data-rb-tab]');
    if (tabBtn) {
      st.tab = tabBtn.getAttribute('data-rb-tab');
      st.crawler = '';
      if (window.ZeltoRobotsAnalysis) window.ZeltoRobotsAnalysis.reset();
      return redraw();
    }
    const c = t.closest('[data-rb-crawler]');
    if (c) {
      st.crawler = c.getAttribute('data-rb-crawler');
      return redraw();
    }
    const id = t.closest('button') && t.closest('button').id;
    if (id === 'rb-back') {
      st.crawler = '';
      return redraw();
    }
    if (id === 'rb-run') return put(true);
    if (id === 'rb-save') return put(false);
    if (id === 'rb-discard') return discard();
    if (id === 'rb-recrawl') return K.callGlobal('newCrawl', host());
    if (id === 'rb-copy') {
      try {
        await navigator.clipboard.writeText(st.text || '');
        K.toast('Draft copied', 3600);
      } catch (e) {
        K.toast(`Copy failed: ${K.lastLine(e)}`, 3600);
      }
    }
    if (id === 'rb-export') {
      try {
        const a = await window.engine.store(
            'csvfile', 'put', `robots-draft-${host()}.txt`, st.text || '');
        K.toast(`Saved to Downloads: ${a.name}`, 6000);
      } catch (e) {
        K.toast(`Download failed: ${K.lastLine(e)}`, 6000);
      }
    }
  });
  const retest = () => {
    const box = view.querySelector('#rb-result');
    if (box) K.fill(box, [...testBox().querySelector('#rb-result').childNodes]);
  };
  const on = (sel, type, fn) => {
    const el = view.querySelector(sel);
    if (el) el.addEventListener(type, fn);
  };
  on('#rb-url', 'input', (ev) => {
    st.url = ev.target.value;
    retest();
  });
  on('#rb-custom', 'input', (ev) => {
    st.custom = ev.target.value;
    retest();
  });
  on('#rb-agent', 'change', (ev) => {
    st.agent = ev.target.value;
    redraw();
  });
  on('#rb-text', 'input', (ev) => {
    st.text = ev.target.value;
    retest();
    const gut = view.querySelector('.rbgut');
    if (gut) {
      const n = Math.max(1, st.text.split(/\r\n|\r|\n/).length);
      if (gut.children.length !== n) K.fill(gut, [...editor()[1].firstChild.childNodes]);
    }
  });
  on('#rb-text', 'scroll', (ev) => {
    const gut = view.querySelector('.rbgut');
    if (gut) gut.scrollTop = ev.target.scrollTop;
  });
}

function draw(studio) {
  if (st.run !== App.run) load();
  const hide = !st.busy && !st.saving && st.record &&
      (st.error || (st.tab === 'res' && !(st.record.agents || []).length));
  const view = K.tool(
      'robots.txt Tester',
      'What your robots.txt allows, line by line; then a draft tested against every URL of this crawl, or one URL against one user agent.',
      'wpane', st.record ? pane() : null, result(), null, hide ? null : runBtn());
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'robots'}, view));
  K.wireTable(studio, redraw);
  wire(view);
}

window.ZeltoRobots = {
  draw,
  match,
  parse,
  canon,
  pathOf,
  state: () => st,
  CRAWLERS
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('robots', draw);
})();
