// Resume with changes (`ZeltoResumeOpts`): the speed, user agent, fetching,
// limits and URL rules of a stopped or running crawl, changed for this
// crawl only; the crawl goes on from the next URL. A crawl that stopped at
// its URL limit continues past it with a new limit.
(function() {
'use strict';

const SPEED_MIN = 0.25;
const SPEED_STEP = 0.25;
const SPEED_RATE_LIMITED = 0.5;
const STOP_SETTLE_MS = 1500;
const STOP_POLL_MS = 500;
const STOP_POLLS = 600;
const RESOURCES = [['images', 'Images'], ['css', 'CSS'], ['js', 'JavaScript'], ['pdf', 'PDFs']];
// What the engine's resume cannot change yet: a change of these is refused
// before anything stops.
const NOT_YET_KEYS = {
  skip: 'Resources',
  drop_params: 'URL Parameters',
  follow_nofollow: 'Follow Internal Nofollow',
};

function K() { return window.K; }
function app() { return window.App || {}; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
const later = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- The rules, without drawing ------------------------------------------------

function upThousand(n) { return Math.ceil(Math.max(0, n) / 1000) * 1000; }

// The limit offers of a crawl stopped at its URL limit: fetched f, found
// and not fetched left, limit u.
function limitOffer(f, left, u) {
  const allFound = upThousand(f + left);
  const twice = upThousand(Math.max(u || 0, f) * 2);
  return {allFound, twice, start: Math.max(allFound, (u || 0) + 1000)};
}

function rateLimited(c) {
  const access = (c && c.access) || {};
  return access.code === 'rate_limited' || String(access.status || '').includes('429');
}

function fetchMode(c, options) {
  if (options && options.fetch) return options.fetch;
  return c.fetch === 'chrome' || c.chrome || rateLimited(c) ? 'chrome' : 'http';
}

function lines(text) { return String(text || '').split('\n').map((l) => l.trim()).filter(Boolean); }

function validPattern(p) {
  try {
    new RegExp(p);
    return true;
  } catch (e) {
    return false;
  }
}

// The first problem of the fields, or ''. `ctx`: top (highest speed),
// limit (continue past the limit) and fetched.
function problemOf(v, ctx) {
  for (const [name, list] of [['Include', v.include], ['Exclude', v.exclude]]) {
    const bad = list.find((p) => !validPattern(p));
    if (bad !== undefined) return `${name}: this pattern is not a valid regular expression: ${bad}`;
  }
  if (!(v.rps >= SPEED_MIN && v.rps <= ctx.top)) return `Speed: between 0.25 and ${ctx.top} URL/s.`;
  if (ctx.limit && v.max !== null && !(v.max > ctx.fetched)) {
    return `URL Limit: above the ${
        K().n(ctx.fetched)} URLs already fetched, or empty for no limit, so the crawl can go on.`;
  }
  return '';
}

function sameList(a, b) { return JSON.stringify(a || []) === JSON.stringify(b || []); }
function sorted(list) { return [...(list || [])].sort(); }

// What differs from the crawl's options, or null when nothing does.
function changesOf(v, opts, mode) {
  const o = opts || {};
  const out = {};
  if ((v.max || 0) !== (Number(o.max) || 0)) out.max = v.max || 0;
  if ((v.max_depth || 0) !== (Number(o.max_depth) || 0)) out.max_depth = v.max_depth || 0;
  if (!sameList(v.include, o.include || [])) out.include = v.include;
  if (!sameList(v.exclude, o.exclude || [])) out.exclude = v.exclude;
  if (!sameList(sorted(v.skip), sorted(o.skip))) out.skip = sorted(v.skip);
  if (!!v.drop_params !== !!o.drop_params) out.drop_params = !!v.drop_params;
  if (!!v.follow_nofollow !== !!o.follow_nofollow) out.follow_nofollow = !!v.follow_nofollow;
  if (v.fetch !== (mode || 'http')) out.fetch = v.fetch;
  return Object.keys(out).length ? out : null;
}

// The changes in the engine's words: fetching is its Chrome switch. A
// change the engine cannot make yet comes back as its not-yet sentence.
function engineChanges(changes) {
  if (!changes) return {changes: null, notYet: ''};
  const held = Object.keys(NOT_YET_KEYS).filter((k) => k in changes);
  if (held.length) {
    return {
      changes: null,
      notYet: `Not available yet: changing ${
          held.map((k) => NOT_YET_KEYS[k])
              .join(
                  ', ')} on a resume comes with a later version of Zelto. Re-Crawl… starts a new crawl with them.`
    };
  }
  const out = Object.assign({}, changes);
  if ('fetch' in out) {
    out.chrome = out.fetch === 'chrome';
    delete out.fetch;
  }
  return {changes: out, notYet: ''};
}

// ---- The crawl -----------------------------------------------------------------

function crawlOf(run) {
  const meta = call('crawlMeta', run);
  if (meta) return meta;
  for (const site of app().sites || []) {
    const c = (site.crawls || []).find((x) => x.run === run);
    if (c) return Object.assign({host: site.host}, c);
  }
  return {run};
}

// What the start row kept for the site ("zelto-crawlopts:<site key>"); a
// run folder's host names its port after an underscore.
function storedOpts(host) {
  const Q = window.ZeltoQueue;
  const k = Q ? Q.key(host) : call('siteKey', host) || host;
  return (K().getJson && K().getJson(`zelto-crawlopts:${k}`, {})) || {};
}

function facts(run, options) {
  const c = crawlOf(run);
  const stored = storedOpts(c.host || '');
  const opts = Object.assign({}, c.opts || {});
  if (opts.max === undefined && stored.max) opts.max = stored.max;
  const last = Number(c.rps || stored.rps) || 0;
  const limited = rateLimited(c);
  const live = (app().lives || []).find((r) => r.run === run && !r.ended) || null;
  return {
    c,
    opts,
    last,
    limited,
    live,
    rps: limited ? SPEED_RATE_LIMITED : last || 1,
    top: Math.max(3, last),
    mode: c.fetch || (c.chrome ? 'chrome' : 'http'),
    fetch: fetchMode(c, options),
    agent: c.agent || 'zeltobot',
    fetched: Number(c.urls) || 0,
    left: Number(c.left) || 0,
  };
}

// ---- Drawing --------------------------------------------------------------------

function esc(v) { return K().esc(v); }

function field(label, tip, input, small, id) {
  return `<div class="kf kfield rofield"><label${id ? ` for="${esc(id)}"` : ''}>${esc(label)} ${
      K().info(tip, true)}</label>${input}<p class="khelp">${esc(small)}</p></div>`;
}

function switchInput(id, on) {
  return `<label class="roswitch"><input type="checkbox" id="${esc(id)}"${
      on ? ' checked' : ''}> <span>${on ? 'On' : 'Off'}</span></label>`;
}

function agentOptions(chosen) {
  const access = window.ZeltoAccess;
  const list = (access && access.AGENTS ? access.AGENTS : [
                 ['zeltobot', 'ZeltoBot']
               ]).filter(([k]) => k !== 'custom');
  let html = '';
  let open = false;
  for (const [k, label] of list) {
    if (k === '#') {
      html += `${open ? '</optgroup>' : ''}<optgroup label="${esc(label)}">`;
      open = true;
    } else {
      html += `<option value="${esc(k)}"${k === chosen ? ' selected' : ''}>${esc(label)}</option>`;
    }
  }
  return html + (open ? '</optgroup>' : '');
}

function limitBox(f, offer) {
  const u = Number(f.opts.max) || f.fetched;
  const buttons = [`<button type="button" class="btn" data-rolimit="${offer.allFound}">All Found: ${
      K().n(offer.allFound)}</button>`];
  if (offer.twice > offer.allFound) {
    buttons.push(`<button type="button" class="btn" data-rolimit="${offer.twice}">Twice: ${
        K().n(offer.twice)}</button>`);
  }
  buttons.push('<button type="button" class="btn" data-rolimit="">No Limit</button>');
  return `<div class="rolimit"><p><b>${esc(`Stopped at its URL limit of ${K().n(u)}.`)}</b> ${
      esc(`${K().n(f.fetched)} URLs fetched, ${
          K().n(
              f.left)} found and not fetched yet. Raise the limit and the crawl goes on from there: everything fetched is kept, nothing is crawled twice.`)}</p><div class="rolimit-b">${
      buttons.join('')}</div><p class="knone">${
      esc('The pages it fetches can lead to more URLs: the count found grows as it goes.')}</p></div>`;
}

function speedOptions(f) {
  let html = '';
  for (let v = SPEED_MIN; v <= f.top + 1e-9; v += SPEED_STEP) {
    const n = Math.round(v * 100) / 100;
    html += `<option value="${n}"${Math.abs(n - f.rps) < 1e-9 ? ' selected' : ''}>${n}</option>`;
  }
  return html;
}

function body(f, limitMode, offer) {
  const o = f.opts;
  const custom = f.agent === 'custom';
  const skip = new Set(o.skip || []);
  const maxStart = limitMode ? offer.start : Number(o.max) || '';
  const parts = [];
  const Q = window.ZeltoQueue;
  const host = f.c.host ? (Q ? Q.key(f.c.host) : f.c.host) : 'this crawl';
  parts.push(`<p class="rohost"><b>${esc(host)}</b></p>`);
  if (limitMode) parts.push(limitBox(f, offer));
  parts.push(`<p>${
      esc(f.live ?
              'Zelto stops this crawl safely, keeping everything fetched, then goes on with these settings from the next URL.' :
              'The crawl goes on from where it stopped, with these settings from the next URL. Everything fetched so far is kept.')}</p>`);
  parts.push(`<p class="knone">${
      esc('For this crawl only: the property\'s own crawl settings stay as they are (Property Settings, Crawl Settings…).')}</p>`);
  if (f.limited) {
    parts.push(K().banner(
        'warn', 'This site refused Zelto\'s requests (429, too many requests).',
        'Many sites limit crawlers, not visitors: Fetch With Chrome goes through as a browser, at 0.5 a second. A crawl calling itself Googlebot from this computer is refused sooner, not later.'));
  }
  parts.push('<div class="rogrid">');
  parts.push('<h3>Speed and User Agent</h3>');
  parts.push(field(
      'Speed', 'csSpeed',
      `<select id="ro-rps">${speedOptions(f)}</select> <span class="knone">URL/s</span>`,
      f.last ? `Now: ${f.last} URL/s.` : 'Reduced automatically when the server slows down.',
      'ro-rps'));
  parts.push(field(
      'User Agent', 'csAgent',
      `<select id="ro-agent"${custom ? ' disabled' : ''}>${agentOptions(f.agent)}</select>`,
      custom ? 'This crawl uses a custom user agent: it stays. Re-Crawl… to change it.' :
               'Sent with every request.',
      'ro-agent'));
  parts.push(field(
      'Fetch With Chrome', 'csChrome', switchInput('ro-chrome', f.fetch === 'chrome'),
      'Slower; renders every page. Sites that limit crawlers let it through.', 'ro-chrome'));
  parts.push(field(
      'Follow Internal Nofollow', 'csNofollow', switchInput('ro-nofollow', !!o.follow_nofollow),
      'Crawl internal links with rel="nofollow".', 'ro-nofollow'));
  parts.push('<h3>Limits</h3>');
  parts.push(field(
      'URL Limit', 'csMax',
      `<input type="number" id="ro-max" min="0" step="100" placeholder="No limit" value="${
          esc(maxStart)}">`,
      'Counts every URL fetched, those already fetched included.', 'ro-max'));
  parts.push(field(
      'Crawl Depth Limit', 'csDepth',
      `<input type="number" id="ro-depth" min="0" value="${esc(Number(o.max_depth) || '')}">`,
      'Maximum crawl depth from the start URL.', 'ro-depth'));
  parts.push('<h3>URL Rules</h3>');
  parts.push(field(
      'Include', 'csInclude',
      `<textarea id="ro-inc" rows="3" placeholder="/blog/" spellcheck="false">${
          esc((o.include || []).join('\n'))}</textarea>`,
      'One pattern a line.', 'ro-inc'));
  parts.push(field(
      'Exclude', 'csExclude',
      `<textarea id="ro-exc" rows="3" placeholder="/tag/" spellcheck="false">${
          esc((o.exclude || []).join('\n'))}</textarea>`,
      'One pattern a line.', 'ro-exc'));
  parts.push(
      `<fieldset class="kf rofield"><legend>Resources ${K().info('csResources', true)}</legend>${
          RESOURCES
              .map(
                  ([k, label]) => `<label><input type="checkbox" data-ro-res="${k}"${
                      skip.has(k) ? '' : ' checked'}> ${esc(label)}</label>`)
              .join(' ')}</fieldset>`);
  parts.push(`<fieldset class="kf rofield"><legend>URL Parameters ${
      K().info(
          'csParams', true)}</legend><label><input type="radio" name="ro-params" value="crawl"${
      o.drop_params ?
          '' :
          ' checked'}> Crawl</label> <label><input type="radio" name="ro-params" value="ignore"${
      o.drop_params ? ' checked' : ''}> Ignore</label></fieldset>`);
  parts.push('</div>');
  parts.push(`<p class="knone">${
      esc('URLs already in the queue that the new settings leave out are set aside, with why. The start URL and the checks stay as they are: to change them, Re-Crawl starts a new crawl.')}</p>`);
  parts.push('<p id="ro-err" class="roerr" role="alert" hidden></p>');
  return parts.join('');
}

function numberOrNull(text) {
  const t = String(text || '').trim();
  if (!t) return null;
  const n = Math.floor(Number(t));
  return Number.isFinite(n) && n > 0 ? n : null;
}

function read(box) {
  const q = (s) => box.querySelector(s);
  return {
    rps: Number(q('#ro-rps').value),
    agent: q('#ro-agent').value,
    fetch: q('#ro-chrome').checked ? 'chrome' : 'http',
    follow_nofollow: q('#ro-nofollow').checked,
    max: numberOrNull(q('#ro-max').value),
    max_depth: numberOrNull(q('#ro-depth').value),
    include: lines(q('#ro-inc').value),
    exclude: lines(q('#ro-exc').value),
    skip: [...box.querySelectorAll('[data-ro-res]')]
              .filter((c) => !c.checked)
              .map((c) => c.getAttribute('data-ro-res')),
    drop_params: (box.querySelector('input[name="ro-params"]:checked') || {}).value === 'ignore',
  };
}

function showError(box, text) {
  const err = box.querySelector('#ro-err');
  err.textContent = text;
  err.hidden = false;
  if (err.scrollIntoView) err.scrollIntoView({block: 'nearest'});
}

// Stops a running crawl safely and waits for it to end (at most 5 minutes).
async function stopFirst(live) {
  try {
    live.stopping = true;
    await window.engine.stop(live.job);
  } catch (e) {
    // It may have ended already.
  }
  await later(STOP_SETTLE_MS);
  if (!live.ended) {
    try {
      await window.engine.stop(live.job);
    } catch (e) {
      // As above.
    }
  }
  for (let i = 0; i < STOP_POLLS && (app().lives || []).includes(live); i++)
    await later(STOP_POLL_MS);
}

function open(run, options) {
  const o = typeof options === 'string' ? {[options]: true} : options || {};
  const limitMode = !!o.limit;
  const f = facts(run, o);
  const offer = limitOffer(f.fetched, f.left, Number(f.opts.max) || 0);
  const go = f.live ? 'Stop and Resume' : limitMode ? 'Continue' : 'Resume';
  const box = K().dialog({
    title: limitMode ? 'Continue Past the Limit' : 'Resume With Changes',
    wide: true,
    body: body(f, limitMode, offer),
    actions:
        `<button type="button" class="btn" data-kclose>Cancel</button><button type="button" class="btn go" id="ro-go">${
            esc(go)}</button>`,
  });
  const root = box.el;
  root.querySelectorAll('.roswitch input').forEach((input) => {
    input.addEventListener('change', () => {
      input.nextElementSibling.textContent = input.checked ? 'On' : 'Off';
    });
  });
  root.querySelectorAll('[data-rolimit]').forEach((b) => b.addEventListener('click', () => {
    root.querySelector('#ro-max').value = b.getAttribute('data-rolimit');
  }));
  if (limitMode) {
    const max = root.querySelector('#ro-max');
    max.focus();
    max.select();
  }
  const button = root.querySelector('#ro-go');
  button.addEventListener('click', async () => {
    const v = read(root);
    const problem = problemOf(v, {top: f.top, limit: limitMode, fetched: f.fetched});
    if (problem) return showError(root, problem);
    const asked = engineChanges(changesOf(v, f.opts, f.mode));
    if (asked.notYet) return showError(root, asked.notYet);
    button.disabled = true;
    button.textContent = f.live ? 'Stopping safely…' : 'Resuming…';
    if (f.live) await stopFirst(f.live);
    box.close();
    const agent = f.agent === 'custom' ? undefined : v.agent || f.agent;
    const resume = {focus: true, rps: v.rps, agent};
    if (asked.changes) resume.changes = asked.changes;
    call('resumeCrawl', run, resume);
    return null;
  });
  return box;
}

window.ZeltoResumeOpts = {
  open,
  limitOffer,
  problemOf,
  changesOf,
  engineChanges,
  fetchMode
};
})();
