// overview-bars.js: the Overview's lines above its figures beside the crawl
// status: the access problem of a crawl the site did not block outright,
// rendering that failed on most pages, and what an import holds of the
// other tool's export. Publishes `ZeltoOverviewBars`: `access` (crawl
// record) → a banner or null, `renderFailed` (crawl data) → a banner or
// null, `sourcesFailed` (crawl record) → a banner or null, `importBar`
// (crawl record) → the bar or null.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The check that says rendering failed on a page.
const RENDER_FAILED_ID = 'PE-083';
const RENDER_FAILED_TITLE = /rendering failed/i;
// The one grade an import checked against the live site gets when it holds it whole.
const WHOLE_GRADE = /^complete and fresh$/i;

function isHtml200(p) {
  return Number(p.status) === 200 && /^text\/html/i.test(String(p.content_type || ''));
}

function stepButton(step, meta) {
  if (!step || !step.button) return null;
  const label = step.key === 'chrome' && K.resumable(meta) ?
      'Resume With Chrome' :
      String(step.button).replace(/…$/, '');
  return K.el('button', {type: 'button', class: 'btn', id: `b-step-${step.key}`}, `${label}…`);
}

// An access problem of a crawl that was not blocked: what the site did,
// how many URLs failed, what the response showed and the first step, each
// a text of its own in the window's words (the evidence too, in its own
// element), so that each is translated whole.
function access(meta) {
  const a = meta && meta.access;
  const words = window.ZeltoAccessWords;
  if (!a || meta.state === 'blocked' || !words) return null;
  // The headline and its full stop apart: the headline is a text of its own.
  const title = [String(words.head(a)).replace(/\.$/, ''), '.'];
  const steps = words.steps(a);
  const said = [];
  if (a.text) said.push(words.text(a));
  if (Number(a.pages) > 0) said.push(`${K.n(a.pages_failed || 0)} / ${K.n(a.pages)} URLs failed.`);
  if (a.evidence) {
    const seen = words.evidence(a).replace(/\banswered\b/g, 'responded').replace(/\.$/, '');
    said.push(['Seen in the response:', ' ', K.el('span', {}, seen), '.']);
  }
  if (steps[0] && steps[0].text) said.push(steps[0].text);
  const buttons = steps.map((s) => stepButton(s, meta)).filter(Boolean);
  return K.el(
      'div', {class: 'kbanner warn', role: 'status', 'data-status': 'access'},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, title), ' ',
          K.el('span', {}, said.flatMap((t, i) => [i ? ' ' : '', K.el('span', {}, t)]))),
      buttons.length ? K.el('div', {class: 'kbanner-a'}, buttons) : null);
}

// Rendering on, and the rendering-failed check flagging more than half the
// HTML pages: the checks on rendered HTML read little.
function renderFailed(data) {
  if (!data || !(data.rendering || {}).on) return null;
  const pages = (data.pages || []).filter(isHtml200);
  if (!pages.length) return null;
  const check = (App.issues || [])
                    .find(
                        (c) => c.check_id === RENDER_FAILED_ID ||
                            RENDER_FAILED_TITLE.test(String(c.title || '')));
  const failed = check ? Number(check.count) || 0 : 0;
  if (failed * 2 <= pages.length) return null;
  const title = pages.length === 1 ?
      `Rendering Failed on ${K.n(failed)} / ${K.n(pages.length)} HTML Page` :
      `Rendering Failed on ${K.n(failed)} / ${K.n(pages.length)} HTML Pages`;
  const act = window.ZeltoShell && window.ZeltoShell.actButton ?
      window.ZeltoShell.actButton('render', false) :
      null;
  if (act) act.addEventListener('click', () => window.ZeltoShell.needGo('render'));
  return K.el(
      'div', {class: 'kbanner warn', role: 'status', 'data-status': 'render-failed'},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, title), ' ',
          K.el('span', {}, 'Checks that use rendered HTML have incomplete results.')),
      act ? K.el('div', {class: 'kbanner-a'}, act) : null);
}

// The outside sources whose read failed on the crawl, each in the
// engine's sentence (its failure and the checks it left not checkable), as
// the report and the workbook name them.
function sourcesFailed(meta) {
  const failed = K.sourcesFailed(meta);
  if (!failed.length) return null;
  return K.el(
      'div', {class: 'kbanner warn', role: 'status', 'data-status': 'sources-failed'},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, 'Data sources failed on this crawl:'),
          K.el(
              'ul', {'data-failed': ''},
              failed.map(
                  (s) => K.el(
                      'li', {translate: 'no', 'data-source': String(s.source || '')},
                      String(s.words || `${s.name} failed: ${s.said}`))))));
}

// What the grading said of the import against the live site.
function gradeLine(grades) {
  if (!grades.length)
    return 'Not checked against the live site: its numbers are the other tool\'s, as exported.';
  if (grades.length === 1 && WHOLE_GRADE.test(String(grades[0]))) return 'Matches the live site';
  return `Checked against the live site: ${grades.join('; ')}`;
}

// What the import kept of the export's rows, and what it left out: each
// piece its own text, so each is translated whole.
function rowsLine(q) {
  if (!q || !(Number(q.rows) > 0)) return null;
  const span = (text) => K.el('span', {}, text);
  const out = [];
  if (Number(q.duplicates) > 0) out.push(span(`${K.n(q.duplicates)} duplicate rows`));
  if (Number(q.other_sites) > 0) {
    const others = Object.keys(q.other_hosts || {}).join(', ');
    out.push(span(`${K.n(q.other_sites)} URLs of other sites (${others})`));
  }
  const line = [span(`${K.n(q.kept)} / ${K.n(q.rows)} rows kept`)];
  if (out.length)
    line.push('; ', span('left out:'), ' ', out.flatMap((n, i) => (i ? [', ', n] : [n])));
  if (Number(q.no_status) > 0)
    line.push('; ', span(`${K.n(q.no_status)} without a status code, kept as not fetched`));
  line.push('.');
  return line;
}

function importBar(meta) {
  if (!meta || K.kindKey(meta.kind) !== 'import') return null;
  const source = String(meta.source || '').trim() || 'another tool';
  const date = String(meta.export_date || '').replace(/\s*\([^)]*\)\s*$/, '').trim();
  const grades = Array.isArray(meta.grade) ? meta.grade.map(String) : [];
  const whole = grades.length === 1 && WHOLE_GRADE.test(grades[0]);
  const q = meta.quality || null;
  const missing = q && Array.isArray(q.not_in_file) ? q.not_in_file.map(String) : [];
  const rows = rowsLine(q);
  // What reading the file had to mend (a NUL byte in a cell), each the
  // engine's own sentence naming the file and the first place.
  const notes = q && Array.isArray(q.notes) ? q.notes.map(String) : [];
  return K.el(
      'div', {class: ['ovimport', 'kbanner', whole ? 'ok' : 'off'], 'data-import': ''},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, `Imported from ${source}`),
          date ? [' · ', K.el('span', {}, date)] : null,
          K.el('p', {'data-grade': ''}, gradeLine(grades)),
          rows ? K.el('p', {'data-rows': ''}, rows) : null,
          notes.map((note) => K.el('p', {'data-notes': ''}, note)),
          missing.length ?
              K.el(
                  'p', {'data-missing': ''},
                  `Not in the file, so unknown: ${
                      missing.join(', ')}. Checks that depend on them are marked Not run.`) :
              null));
}

window.ZeltoOverviewBars = {
  access,
  renderFailed,
  sourcesFailed,
  importBar,
  rowsLine,
  gradeLine
};
})();
