// quit.js: the dialogs of the quit flow that the shell starts when the
// window closes while jobs run: the question (Quit Zelto?) with what is
// running here and in the background, and the saving box while the crawls
// write what they fetched, with Close Now after a while. Adds
// `quitParagraphs` to `ZeltoControls` and publishes `redrawQuitting` and
// `redrawQuitAsk` (the question again once a crawl of this window ended).
(function() {
'use strict';

const K = window.K;
const App = window.App;
const controls = window.ZeltoControls;
const saved = window.ZeltoSaved;
if (!K || !App || !controls || !saved) return;

const CLOSE_NOW_AFTER_S = 15;

function call(name, ...args) { return K.callGlobal(name, ...args); }
const {tr, modal} = controls;
const keepSaved = saved.keep;


function quitParagraphs(payload) {
  const p = [];
  const crawls = liveCrawls();
  const sites = crawls.map((r) => call('liveName', r));
  const jobs = Array.isArray(payload.jobs) ? payload.jobs.length : Number(payload.jobs) || 0;
  if (crawls.length > 1) {
    p.push(`The crawls of ${
        sites.join(
            ', ')} are running. Zelto saves them before it quits: each ends the URLs it is fetching and writes everything it fetched. Resume continues them.`);
  } else if (crawls.length === 1) {
    p.push(`The crawl of ${
        sites
            [0]} is running. Zelto saves it before it quits: it ends the URLs it is fetching and writes everything it fetched. Resume continues it.`);
  } else if (jobs || App.busy) {
    p.push('Zelto is working. It finishes safely before it quits.');
  }
  const tail =
      'It goes on after Zelto quits, unless you stop it here. Stop it before you install an update: the update replaces the files it runs on.';
  for (const b of payload.background || []) {
    const host = K.siteAddress(b.host);
    if (b.scheduled)
      p.push(`A scheduled crawl of ${
          host} is running in the background. It goes on after Zelto quits, unless you stop it here. Stop it before you install an update: the update replaces the files it runs on.`);
    else if (b.kind === 'recheck') {
      p.push(
          `The checks of ${
              host} are running again in the background, started outside this window ` +
          '(by an AI assistant or from the command line). They go on after Zelto quits, unless you stop them here. Stop them before you install an update: the update replaces the files they run on.');
    } else if (b.kind === 'crawl' || b.kind === 'resume') {
      p.push(`A crawl of ${
          host}, started outside this window (by an AI assistant or from the command line), is running in the background. ${
          tail}`);
    } else {
      p.push(`Zelto is working on ${
          host} in the background, started outside this window (by an AI assistant or from the command line). ${
          tail}`);
    }
  }
  return {paragraphs: p, crawls: crawls.length, jobs};
}

let quitBox = null;
// The shell's question as it came, with the crawls of this window then, so
// that the question is drawn again when one of them ends while it is open.
let asked = null;

// The shell's question with the jobs of this window's crawls that ended
// since it asked taken out: an ended crawl is running no more.
function payloadNow() {
  const ended = Math.max(0, asked.crawls - liveCrawls().length);
  const jobs = Array.isArray(asked.payload.jobs) ? asked.payload.jobs.length :
                                                   Number(asked.payload.jobs) || 0;
  return Object.assign({}, asked.payload, {jobs: Math.max(0, jobs - ended)});
}

function liveCrawls() {
  return App.lives.filter((r) => !r.ended && (r.kind === 'crawl' || r.kind === 'resume'));
}

// Draws the question again, when it is open, for what runs now: the
// screen says a crawl stopped, so the question no longer says it runs.
function redrawQuitAsk() {
  if (quitBox && asked && quitBox.dialog.open) drawQuitAsk(payloadNow());
}

function onQuitAsk(payload) {
  asked = {payload: payload || {}, crawls: liveCrawls().length};
  drawQuitAsk(asked.payload);
}

function drawQuitAsk(p) {
  const background = p.background || [];
  const {paragraphs, crawls, jobs} = quitParagraphs(p);
  const working = crawls > 0 || jobs > 0;
  if (!working && !background.length)
    paragraphs.push('Nothing is running any more: Zelto can quit now.');
  if (quitBox) quitBox.close();
  const buttons = [{label: 'Cancel', fn: () => window.engine.quitCancel()}];
  if (background.length) {
    buttons.push({
      label: background.length === 1 ? 'Quit, keep it running' : 'Quit, keep them running',
      fn: () => window.engine.quitNow(false)
    });
  }
  const main = background.length === 1 && !working ? 'Stop it and quit' :
      background.length                            ? 'Stop all and quit' :
      working                                      ? 'Save and quit' :
                                                     'Quit';
  buttons.push({label: main, primary: true, fn: () => window.engine.quitNow(true)});
  quitBox = modal(
      tr('Quit Zelto?'), paragraphs.map((t) => K.el('p', {}, tr(t))), buttons,
      () => window.engine.quitCancel());
}

let quitKept = false;
let savingBox = null;
let savingSeconds = 0;
function savingRecord() {
  return App.lives.find((r) => !(r.save && r.save.step === 'done')) || App.live;
}

function savingBody() {
  const crawls = App.lives.filter((r) => r.kind === 'crawl' || r.kind === 'resume');
  const sites = crawls.map((r) => call('liveName', r));
  const nodes = [];
  nodes.push(K.el(
      'p', {},
      tr(crawls.length > 1 ?
             `The crawls of ${
                 sites.join(
                     ', ')} end the URLs they are fetching now and write everything they fetched. Zelto quits by itself when they are saved. Resume continues them next time.` :
             crawls.length === 1 ?
             `The crawl of ${
                 sites
                     [0]} ends the URLs it is fetching now and writes everything it fetched. Zelto quits by itself when it is saved. Resume continues the crawl next time.` :
             'Zelto finishes what it is doing, then quits by itself.')));
  const r = savingRecord();
  if (r) {
    const steps = Object.keys(window.ZeltoLive.SAVE_STEPS).filter((s) => s !== 'done');
    const at = r.save ? (r.save.step === 'done' ? steps.length : steps.indexOf(r.save.step)) : -1;
    nodes.push(K.el(
        'ol', {class: 'ksteps'},
        steps.map(
            (s, i) => K.el(
                'li',
                {class: i < at ? 'done' :
                     i === at  ? 'now' :
                                 'wait'},
                i < at ? '✓ ' : `${i + 1}. `, window.ZeltoLive.SAVE_STEPS[s]))));
    if (r.save) {
      const of = r.save.of;
      nodes.push(K.el(
          'p', {},
          `${window.ZeltoLive.SAVE_STEPS[r.save.step] || r.save.step}` +
              (of ? ` ${K.n(r.save.done)} / ${K.n(of)}` : '')));
      const pct = r.save.step === 'done' ? 100 : of ? (r.save.done / of) * 100 : null;
      nodes.push(K.el(
          'span', {class: ['bar', pct === null ? 'moving' : '']},
          K.el('span', {style: `width:${pct === null ? 30 : pct}%`})));
    }
  }
  nodes.push(K.el('p', {class: 'knone'}, `Saving… ${window.hms(savingSeconds * 1000)}`));
  if (savingSeconds >= CLOSE_NOW_AFTER_S) {
    nodes.push(K.el(
        'p', {class: 'knone'},
        'Close Now quits Zelto at once: the crawl finishes saving on its own, and shows as Saving until it is done.'));
  }
  return nodes;
}

function redrawQuitting() {
  if (!savingBox) return;
  K.fill(savingBox.dialog.querySelector('.kmodal-b'), savingBody());
  const closeNow = savingBox.dialog.querySelector('[data-choice="closenow"]');
  if (closeNow) closeNow.hidden = savingSeconds < CLOSE_NOW_AFTER_S;
}

function onQuitting(seconds) {
  savingSeconds = Number(seconds) || 0;
  if (!quitKept) {
    quitKept = true;
    // Each crawl is saved for Resume now: its live line says so, not what
    // a Stop of its own would do.
    for (const r of App.lives) {
      keepSaved(r.run);
      r.quitting = true;
    }
    call('drawStatus');
    call('liveViews', true);
  }
  if (quitBox) {
    quitBox.close();
    quitBox = null;
  }
  if (!savingBox) {
    savingBox = modal(tr('Saving Before Zelto Quits'), savingBody(), [{
                        key: 'closenow',
                        label: 'Close Now',
                        keepOpen: true,
                        fn: () => {
                          savingBox.dialog.querySelector('[data-choice="closenow"]').disabled =
                              true;
                          window.engine.quitCloseNow();
                        }
                      }]);
    savingBox.dialog.addEventListener('cancel', (ev) => ev.preventDefault(), true);
  }
  redrawQuitting();
}

function wire() {
  const engine = window.engine;
  if (engine && engine.available()) {
    engine.listen('zelto-quit-ask', onQuitAsk);
    engine.listen('zelto-quitting', onQuitting);
  }
}

window.redrawQuitting = redrawQuitting;
window.redrawQuitAsk = redrawQuitAsk;
controls.quitParagraphs = quitParagraphs;

const doc = window.document || null;
if (doc) {
  if (doc.readyState === 'loading')
    doc.addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
