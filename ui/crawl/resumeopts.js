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

function K() { return window.K; }
function app() { return window.App || {}; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
const later = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- The rules, without drawing ------------------------------------------------

function upThousand(n) { return Math.ceil(Math.max(0, n) / 1000) * 1000; }

// The limit offers of a crawl stopped at its URL limit, in HTML pages as the
// limit counts them: counted f, found and not fetched left, limit u.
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
// limit (continue past the limit) and counted (the HTML pages the limit
// counts already).
function problemOf(v, ctx) {
  for (const [name, list] of [['Include', v.include], ['Exclude', v.exclude]]) {
    const bad = list.find((p) => !validPattern(p));
    if (bad !== undefined) return `${name}: this pattern is not a valid regular expression: ${bad}`;
  }
  if (!(v.rps >= SPEED_MIN && v.rps <= ctx.top)) return `Speed: between 0.25 and ${ctx.top} URL/s.`;
  if (ctx.limit && v.max !== null && !(v.max > ctx.counted)) {
    return `URL Limit: above the ${
        K().n(
            ctx.counted)} HTML pages already fetched, or empty for no limit, so the crawl can go on.`;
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

// The changes in the engine's words: fetching is its Chrome switch.
function engineChanges(changes) {
  if (!changes) return null;
  const out = Object.assign({}, changes);
  if ('fetch' in out) {
    out.chrome = out.fetch === 'chrome';
    delete out.fetch;
  }
  return out;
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
    // What the URL limit counts: HTML pages fetched or failed, and those
    // still to fetch.
    counted: Number((c.limit_pages || {}).counted) || 0,
    pagesLeft: Number((c.limit_pages || {}).left) || 0,
  };
}

// ---- Drawing --------------------------------------------------------------------

function el(tag, props, ...children) { return K().el(tag, props, ...children); }

function field(label, tip, input, small, id) {
  const head = el('label', {for: id || null
  }, label, ' ', K().info(tip, true));
  return el(
      'div', {class: ['kf', 'kfield', 'rofield']}, head, input, el('p', {class: 'khelp'}, small));
}

function switchInput(id, on) {
  return el(
      'label', {class: 'roswitch'}, el('input', {type: 'checkbox', id, checked: on}), ' ',
      el('span', {}, on ? 'On' : 'Off'));
}

function option(value, label, chosen) { return el('option', {value, selected: chosen}, label); }

// The user agents, grouped under their '#' rows.
function agentOptions(chosen) {
  const access = window.ZeltoAccess;
  const list = (access && access.AGENTS ? access.AGENTS : [
                 ['zeltobot', 'ZeltoBot']
               ]).filter(([k]) => k !== 'custom');
  const out = [];
  let group = null;
  for (const [k, label] of list) {
    if (k === '#') {
      group = el('optgroup', {label});
      out.push(group);
    } else {
      const item = option(k, label, k === chosen);
      if (group)
        group.appendChild(item);
      else
        out.push(item);
    }
  }
  return out;
}

function limitBox(f, offer) {
  const max = Number(f.opts.max) || 0;
  const limit = (value, label) =>
      el('button', {type: 'button', class: 'btn', 'data-rolimit': value}, label);
  return el(
      'div', {class: 'rolimit'},
      el('p', {},
         el('b', {},
            max ? `Stopped at its URL limit of ${window.K.count(max, 'HTML page')}.` :
                  `Stopped at its URL limit of ${K().n(f.fetched)}.`),
         ' ',
         `${K().n(f.fetched)} URLs fetched, ${
             K().n(
                 f.left)} found and not fetched yet. Raise the limit and the crawl goes on from there: everything fetched is kept, nothing is crawled twice.`),
      el('div', {class: 'rolimit-b'}, limit(offer.allFound, `All Found: ${K().n(offer.allFound)}`),
         offer.twice > offer.allFound ? limit(offer.twice, `Twice: ${K().n(offer.twice)}`) : null,
         limit('', 'No Limit')),
      el('p', {class: 'knone'},
         'The pages it fetches can lead to more URLs: the count found grows as it goes.'));
}

function speedOptions(f) {
  const out = [];
  for (let v = SPEED_MIN; v <= f.top + 1e-9; v += SPEED_STEP) {
    const n = Math.round(v * 100) / 100;
    out.push(option(n, n, Math.abs(n - f.rps) < 1e-9));
  }
  return out;
}

function ruleArea(id, placeholder, list) {
  return el('textarea', {id, rows: 3, placeholder, spellcheck: 'false'}, (list || []).join('\n'));
}

function checks(f, skip) {
  const o = f.opts;
  const radio = (value, label, on) =>
      el('label', {}, el('input', {type: 'radio', name: 'ro-params', value, checked: on}),
         ` ${label}`);
  return [
    el('fieldset', {class: 'kf rofield'},
       el('legend', {}, 'Resources ', K().info('csResources', true)),
       RESOURCES.map(
           ([k, label], i) =>
               [i ? ' ' : '',
                el('label', {},
                   el('input', {type: 'checkbox', 'data-ro-res': k, checked: !skip.has(k)}),
                   ` ${label}`),
  ])),
    el('fieldset', {class: 'kf rofield'},
       el('legend', {}, 'URL Parameters ', K().info('csParams', true)),
       radio('crawl', 'Crawl', !o.drop_params), ' ', radio('ignore', 'Ignore', !!o.drop_params)),
  ];
}

function grid(f, limitMode, offer) {
  const o = f.opts;
  const custom = f.agent === 'custom';
  const maxStart = limitMode ? offer.start : Number(o.max) || '';
  return el(
      'div', {class: 'rogrid'}, el('h3', {}, 'Speed and User Agent'),
      field(
          'Speed', 'csSpeed',
          [
            el('select', {id: 'ro-rps'}, speedOptions(f)), ' ',
            el('span', {class: 'knone'}, 'URL/s')
          ],
          f.last ? `Now: ${f.last} URL/s.` : 'Reduced automatically when the server slows down.',
          'ro-rps'),
      field(
          'User Agent', 'csAgent',
          el('select', {id: 'ro-agent', disabled: custom}, agentOptions(f.agent)),
          custom ? 'This crawl uses a custom user agent: it stays. Re-Crawl… to change it.' :
                   'Sent with every request.',
          'ro-agent'),
      field(
          'Fetch With Chrome', 'csChrome', switchInput('ro-chrome', f.fetch === 'chrome'),
          'Slower; renders every page. Sites that limit crawlers let it through.', 'ro-chrome'),
      field(
          'Follow Internal Nofollow', 'csNofollow', switchInput('ro-nofollow', !!o.follow_nofollow),
          'Crawl internal links with rel="nofollow".', 'ro-nofollow'),
      el('h3', {}, 'Limits'),
      field(
          'URL Limit', 'csMax', el('input', {
            type: 'number',
            id: 'ro-max',
            min: 0,
            step: 100,
            placeholder: 'No limit',
            value: maxStart
          }),
          'Counts the HTML pages fetched, those already fetched included. The images, CSS and scripts they load are fetched on top.',
          'ro-max'),
      field(
          'Crawl Depth Limit', 'csDepth',
          el('input', {type: 'number', id: 'ro-depth', min: 0, value: Number(o.max_depth) || ''}),
          'Maximum crawl depth from the start URL.', 'ro-depth'),
      el('h3', {}, 'URL Rules'),
      field(
          'Include', 'csInclude', ruleArea('ro-inc', '/blog/', o.include), 'One pattern a line.',
          'ro-inc'),
      field(
          'Exclude', 'csExclude', ruleArea('ro-exc', '/tag/', o.exclude), 'One pattern a line.',
          'ro-exc'),
      checks(f, new Set(o.skip || [])));
}

function body(f, limitMode, offer) {
  const Q = window.ZeltoQueue;
  const host = f.c.host ? (Q ? Q.key(f.c.host) : f.c.host) : 'this crawl';
  return [
    el('p', {class: 'rohost'}, el('b', {}, host)),
    limitMode ? limitBox(f, offer) : null,
    el('p', {},
       f.live ?
           'Zelto stops this crawl safely, keeping everything fetched, then goes on with these settings from the next URL.' :
           'The crawl goes on from where it stopped, with these settings from the next URL. Everything fetched so far is kept.'),
    el('p', {class: 'knone'},
       'For this crawl only: the property\'s own crawl settings stay as they are (Property Settings, Crawl Settings…).'),
    f.limited ?
        K().banner(
            'warn', 'This site refused Zelto\'s requests (429, too many requests).',
            'Many sites limit crawlers, not visitors: Fetch With Chrome goes through as a browser, at 0.5 a second. A crawl calling itself Googlebot from this computer is refused sooner, not later.') :
        null,
    grid(f, limitMode, offer),
    el('p', {class: 'knone'},
       'URLs already in the queue that the new settings leave out are set aside, with why. The start URL and the checks stay as they are: to change them, Re-Crawl starts a new crawl.'),
    el('p', {id: 'ro-err', class: 'roerr', role: 'alert', hidden: true}),
  ];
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
  const offer = limitOffer(f.counted, f.pagesLeft, Number(f.opts.max) || 0);
  const go = f.live ? 'Stop and Resume' : limitMode ? 'Continue' : 'Resume';
  const box = K().dialog({
    title: limitMode ? 'Continue Past the Limit' : 'Resume With Changes',
    wide: true,
    body: body(f, limitMode, offer),
    actions: [
      el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
      el('button', {type: 'button', class: 'btn go', id: 'ro-go'}, go),
    ],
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
    const problem = problemOf(v, {top: f.top, limit: limitMode, counted: f.counted});
    if (problem) return showError(root, problem);
    const changes = engineChanges(changesOf(v, f.opts, f.mode));
    button.disabled = true;
    button.textContent = f.live ? 'Stopping safely…' : 'Resuming…';
    if (f.live) await stopFirst(f.live);
    box.close();
    const agent = f.agent === 'custom' ? undefined : v.agent || f.agent;
    const resume = {focus: true, rps: v.rps, agent};
    if (changes) resume.changes = changes;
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
