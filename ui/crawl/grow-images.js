// grow-images.js: the images decision of a running crawl's live screen:
// sample, skip or keep the images, with the counts per sample size from
// `imgsample get <run>`. Adds `imgState` and `imgDecide` to `ZeltoGrow`,
// drawing with the stages, pace and sizes `ZeltoGrow` publishes.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrow;
if (!base) return;
const {ACTIVE_PHASES, TOAST_MS, pace, paceText, leftText, size, stageOf, refresh} = base;

function num(v) { return Number(v) || 0; }
function plural(n, one, many) { return K.count(n, one, many); }

// ---- The images decision
// ---------------------------------------------------------------------------

const IMG_SHOW_Q = 2000;
const IMG_LINKS_Q = 20000;
const IMG_REST_SKIPPED = 2000;
const IMG_THICK = 1000;
const IMG_PER_DEFAULT = 5;
const IMG_EST_MS = 300000;
const IMG_EST_ERROR_MS = 60000;
const KEEP_TOAST_MS = 4000;
const TILE_KEEP =
    'Every page is still crawled and checked. Alt text, width and height still come from each page\'s HTML.';

// The images row of the URL account: fetched, queued, found and not crawled.
function imgCounts(r) {
  const row = ((r && r.acct && r.acct.rows) || []).find((x) => x && x.b === 'images');
  if (!row) return null;
  const n = num(row.n);
  const got = Math.min(num(row.got), n);
  const q = num(row.q);
  return {n, got, q, rest: Math.max(0, n - got - q)};
}

// What the images card shows now, or null when it does not show.
function imgState(r) {
  if (!r || r.list || (r.keptChoices || []).includes('images:all')) return null;
  if (!ACTIVE_PHASES.has(r.phase || 'Crawling')) return null;
  const c = imgCounts(r);
  if (!c) return null;
  const skipped = (r.skipped || []).includes('images') ||
      (c.rest >= IMG_REST_SKIPPED && c.q < IMG_REST_SKIPPED);
  const sampling = num(r.sampled) > 0;
  if (!c.q && !skipped) return null;
  if (!sampling && !skipped) {
    if (c.q < IMG_SHOW_Q) return null;
    if (stageOf(r, 'links').state === 'run' && c.q < IMG_LINKS_Q) return null;
  }
  return {c, skipped, sampling, k: num(r.imgPer) || IMG_PER_DEFAULT};
}

function fetchedShare(c) {
  if (!c.n) return '0';
  const p = (c.got / c.n) * 100;
  return p > 0 && p < 1 ? '<1' : String(Math.round(p));
}

// Asks the engine how many images each sample size keeps, when the count
// is missing, stale or old; the card redraws when it arrives.
function askEstimate(r) {
  const est = r.imgEst;
  const now = Date.now();
  if (est && est.asking) return;
  const age = est ? now - est.at : Infinity;
  if (est && !est.stale && age < (est.error ? IMG_EST_ERROR_MS : IMG_EST_MS)) return;
  r.imgEst = Object.assign({}, est || {}, {asking: true});
  Promise.resolve()
      .then(() => window.engine.store('imgsample', 'get', r.run))
      .then(
          (answer) => (answer && answer.error ? {error: answer.error} : {answer: answer || {}}),
          (e) => ({error: K.lastLine(e)}))
      .then((got) => {
        r.imgEst = Object.assign({at: Date.now()}, got);
        r.imgChanged = true;
        refresh(r);
      });
}

function sampleRow(r, cells, n, chosen) {
  const on = () => {
    r.imgPer = n;
    r.imgChanged = true;
    refresh(r);
    const row = window.document.querySelector(`#vl-img tr[data-per="${n}"]`);
    if (row) row.focus();
  };
  return K.el(
      'tr', {
        'data-per': n,
        tabindex: 0,
        class: chosen ? 'on' : '',
        'aria-selected': chosen ? 'true' : 'false',
        on: {
          click: on,
          keydown: (ev) => {
            if (ev.key === 'Enter' || ev.key === ' ') {
              ev.preventDefault();
              on();
            }
          },
        },
      },
      cells.map((t, i) => K.el('td', {class: i ? 'n' : ''}, t)));
}

function sampleTable(r, st) {
  const est = r.imgEst || {};
  if (!est.answer && !est.error)
    return K.el('p', {class: 'knone'}, 'Counting the images of each sample size…');
  if (est.error && !est.answer)
    return K.el(
        'p', {class: 'kerr'}, `The images of each sample size cannot be counted now: ${est.error}`);
  const p = pace(r, Date.now());
  const rows = (est.answer.rows || [])
                   .map(
                       (x) => sampleRow(
                           r,
                           [
                             K.n(num(x.n)), K.n(num(x.keep)), K.n(num(x.left)),
                             ...(p ? [leftText(num(x.left), p)] : [])
                           ],
                           num(x.n), num(x.n) === st.k));
  const all = st.c.q + st.c.rest;
  rows.push(sampleRow(
      r, ['Every image', K.n(st.c.n), K.n(all), ...(p ? [leftText(all, p)] : [])], 0, false));
  const heads = ['Pages per Group', 'Images', 'To Fetch', ...(p ? ['Time'] : [])];
  const pages = num(est.answer.pages);
  return K.el(
      'div', {class: 'imgsample'},
      K.el(
          'table', {class: 'gtable', 'aria-label': 'Images per sample size'},
          K.el('thead', {}, K.el('tr', {}, heads.map((h) => K.el('th', {scope: 'col'}, h)))),
          K.el('tbody', {}, rows)),
      K.el(
          'p', {class: 'knone'},
          (p ? `Time at the current pace (${paceText(p)}). ` :
               'Time shows once the pace is measured. ') +
              `Counted on the ${
                  plural(
                      pages,
                      'page')} fetched so far: pages fetched from now on add their images until their group has its sample.`));
}

function choice(title, tag, say, stays, leaves, button, extra) {
  return K.el(
      'div', {class: 'imgchoice'},
      K.el('h4', {}, title, tag ? [' ', K.tag(tag, tag === 'Now' ? 'ok' : 'warn')] : ''),
      K.el('p', {}, say), K.el('p', {class: 'imgstays'}, K.el('b', {}, 'Stays in the audit')),
      K.el('ul', {}, stays.filter(Boolean).map((t) => K.el('li', {}, t))),
      K.el('p', {class: 'imgleaves'}, K.el('b', {}, 'Leaves the audit')),
      K.el('ul', {}, leaves.map((t) => K.el('li', {}, t))), extra || null, button);
}

async function control(r, button, action, value, done) {
  button.disabled = true;
  let answer;
  try {
    answer = await window.engine.store('crawlctl', action, r.run, value);
  } catch (e) {
    answer = {error: K.lastLine(e)};
  }
  if (answer && answer.error) {
    K.toast(answer.error, TOAST_MS);
    button.disabled = false;
    return;
  }
  if (done) done();
}

function imgButton(label, primary, disabled, click) {
  return K.el(
      'button', {
        type: 'button',
        class: ['btn', primary ? 'go' : ''],
        disabled,
        on: disabled ? undefined : {click}
      },
      label);
}

// The texts of the three image choices (sample, skip, keep): each its
// title, present-state tag, aim and what stays in and leaves the audit.
function imgTexts(r, given) {
  const st = given || imgStateAny(r);
  if (!st) return null;
  const {c, skipped, sampling, k} = st;
  const p = pace(r, Date.now());
  const est = r.imgEst && r.imgEst.answer;
  const row = est ? (est.rows || []).find((x) => num(x.n) === k) : null;
  const groups = est ? num(est.groups) : 0;
  const at = (n) => {
    const t = p ? leftText(n, p) : null;
    return t && t !== 'None' ? `: ${t} at the current pace (${paceText(p)})` : '';
  };
  const sampleStays = row ?
      `The images of the first ${plural(k, 'page')} of each of the ${
          plural(groups, 'page group')}: ${K.n(num(row.keep))} images so far, ${
          K.n(num(row.left))} still to fetch${at(num(row.left))}.` :
      `The images of the first ${plural(k, 'page')} of each page group.`;
  return {
    sample: {
      title: 'Sample the Images',
      tag: sampling && num(r.sampled) === k ? 'Now' : 'Suggested',
      say: 'For a view of every page group: the images of a few pages of each.',
      stays: [
        sampleStays, `The ${K.n(c.got)} images already fetched keep their checks.`,
        `Pages fetched from now on join their group's sample until it has ${plural(k, 'page')}.`,
        TILE_KEEP
      ],
      leaves: [
        row ?
            'For the other images not fetched yet: whether each loads, its redirects and its file size.' :
            'For the images of the other pages: whether each loads, its redirects and its file size.'
      ],
    },
    skip: {
      title: 'Skip the Rest of the Images',
      tag: skipped && !sampling ? 'Now' : '',
      say: 'For a view from the images already fetched.',
      stays: [
        c.got >= IMG_THICK ?
            `The ${
                K.n(c.got)} images already fetched keep their checks (whether each loads, its redirects, its file size).` :
            `The ${K.n(c.got)} images already fetched keep their checks: still a thin view.`,
        TILE_KEEP, 'The crawl moves to its next steps without them.'
      ],
      leaves: [`For the ${
          K.n(c.q)} images not fetched: whether each loads, its redirects and its file size.`],
    },
    keep: {
      title: sampling ? 'Crawl Every Image' : 'Keep Crawling the Images',
      tag: '',
      say: 'For an audit that checks every image file.',
      stays: [`Every image is requested: whether each of the ${
          K.n(c.n)} loads, its redirects and its file size.`],
      leaves: [`Nothing in the audit. ${plural(c.q + c.rest, 'more request')}${
          at(c.q + c.rest)}. The checks run after the last one.`],
    },
  };
}

// The image counts and choice state whether or not the card shows: for
// the choice dialog of an images group.
function imgStateAny(r) {
  const c = imgCounts(r);
  if (!c) return null;
  const skipped = (r.skipped || []).includes('images') ||
      (c.rest >= IMG_REST_SKIPPED && c.q < IMG_REST_SKIPPED);
  return {c, skipped, sampling: num(r.sampled) > 0, k: num(r.imgPer) || IMG_PER_DEFAULT};
}

// The sample table for the choice dialog, its estimate asked when due.
function imgTable(r) {
  const st = imgStateAny(r);
  if (!st) return null;
  askEstimate(r);
  return sampleTable(r, st);
}

// The images card of the live screen: sample, skip or keep the images.
function imgDecide(r) {
  const st = imgState(r);
  if (!st) return null;
  askEstimate(r);
  const {c, skipped, sampling, k} = st;
  const t = imgTexts(r, st);
  const sample = choice(
      t.sample.title, t.sample.tag, t.sample.say, t.sample.stays, t.sample.leaves,
      num(r.sampled) === k ? imgButton(`Sampling ${k} Pages per Group`, false, true) :
                             imgButton(
                                 `Sample ${k} Pages per Group`, true, false,
                                 (ev) => control(r, ev.currentTarget, 'sample', `images:${k}`)),
      sampleTable(r, st));
  const skip = choice(
      t.skip.title, t.skip.tag, t.skip.say, t.skip.stays, t.skip.leaves,
      imgButton(
          'Skip the Rest', false, skipped && !sampling,
          (ev) => control(r, ev.currentTarget, 'skip', 'images', () => {
            r.skipped = [...new Set([...(r.skipped || []), 'images'])];
            r.imgChanged = true;
            K.toast('Skipping the rest of the images: the crawl continues without them.', TOAST_MS);
            if (window.ZeltoAcct && typeof window.ZeltoAcct.refresh === 'function')
              window.ZeltoAcct.refresh(r);
            refresh(r);
          })));
  const keep = choice(
      t.keep.title, '', t.keep.say, t.keep.stays, t.keep.leaves,
      imgButton(t.keep.title, false, false, (ev) => {
        if (sampling) return control(r, ev.currentTarget, 'sample', 'images:0');
        r.keptChoices = [...new Set([...(r.keptChoices || []), 'images:all'])];
        r.imgChanged = true;
        K.toast('Keeping the images: every one is requested.', KEEP_TOAST_MS);
        refresh(r);
      }));
  const title = skipped && !sampling ? `${K.n(c.rest)} Images Not Crawled` :
                                       `${K.n(c.q)} Images Still to Fetch`;
  const now = sampling ?
      `Now: the images of the first ${plural(num(r.sampled), 'page')} of each page group.` :
      skipped ?
      `Now: the rest of the images are skipped (${
          K.n(c.rest)} not crawled). A sample of each page group, or every image, brings back the ones it needs.` :
      '';
  return K.el(
      'section', {class: 'imgdecide', id: 'vl-img', 'aria-label': title},
      K.el('h3', {}, title, ' ', K.info('imgchoice')), now ? K.el('p', {}, now) : null,
      K.el(
          'p', {},
          `${K.n(c.got)} / ${K.n(c.n)} images fetched (${
              fetchedShare(c)}%). Which fits this audit?`),
      K.el('div', {class: 'imgchoices'}, sample, skip, keep));
}

Object.assign(base, {imgState, imgDecide, imgTexts, imgTable});
})();
