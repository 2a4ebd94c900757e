// stop-ask.js: the Stop dialog of a running crawl, its choices for the step
// the crawl is in. It follows the crawl while it is open: drawn again whole
// when the crawl moves to a step with other choices, closed when the crawl
// ends or stops otherwise. Publishes `askStop` and `redrawStop` (each line
// of the crawl calls it) and adds `stopChoices` to `ZeltoControls`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const controls = window.ZeltoControls;
const saved = window.ZeltoSaved;
if (!K || !App || !controls || !saved) return;

const {tr, modal, moveOn, stopNow, stopAndDelete} = controls;
const pauseForLater = saved.pauseForLater;

function doc() { return window.document || null; }
function call(name, ...args) { return K.callGlobal(name, ...args); }

// What Stop and run the checks keeps: the URLs fetched, counted as the
// live line counts them.
function stopText(r) {
  return `No more requests. The checks run on the ${
      K.count(
          call('liveNums', r).fetched,
          'URL')} fetched; the steps after the crawl are left out. Resume can fetch the rest later.`;
}

function stopChoices(r) {
  const crawling = r.phase === 'Crawling';
  const windows = window.ZeltoOS === 'windows';
  const choices = [];
  // Offered until the crawl reads its XML Sitemaps: once it fetches the
  // pages they list, moving on would hold those pages unfetched.
  if (!windows && crawling && !r.files && !r.sample && !(r.sections || []).length && !r.list &&
      !r.movedOn && !r.sitemapsRead) {
    choices.push({
      key: 'sitemaps',
      label: 'Move on to the XML Sitemaps',
      text:
          'Stop following links. The XML Sitemaps are read and the URLs they list that no link reached are fetched, then the other steps and the checks run. The URLs left in the queue stay for Resume.',
      fn: () => moveOn(
          r, 'movedOn', 'Moving on: links are no longer followed. Reading the XML Sitemaps next.',
          6000)
    });
  }
  if (!windows && crawling && r.files && !r.resSkipped) {
    choices.push({
      key: 'resources',
      label: 'Skip the remaining resources',
      text:
          'Every page is fetched. The images, CSS, JavaScript and PDFs still queued are not fetched; the other steps and the checks run as planned.',
      fn: () => moveOn(
          r, 'resSkipped', 'Skipping the remaining resources. The next steps start now.', 6000)
    });
  }
  if (!windows && r.phase === 'Rendering') {
    choices.push({
      key: 'skip',
      label: 'Skip Rendering in Chrome',
      text: 'This step ends now; the next steps and the checks run as planned.',
      fn: () => moveOn(r, null, 'Skipping Rendering in Chrome. The next step starts now.', 5000)
    });
  }
  if (!windows) {
    choices.push({
      key: 'later',
      label: 'Pause and resume later',
      text:
          'No more requests and no checks now. Everything fetched is saved, so you can quit Zelto or install an update; Resume continues where it stopped, then runs the checks.',
      fn: async () => {
        if (await pauseForLater(r)) {
          K.toast(
              'Pausing: Zelto saves what was fetched. Resume continues it, then runs the checks.',
              7000);
        }
      }
    });
  }
  choices.push(
      crawling ?
          {
            key: 'stop',
            label: 'Stop and run the checks',
            text: stopText(r),
            say: stopText,
            fn: () => stopNow(r)
          } :
          {
            key: 'stop',
            label: 'Stop and keep what was done',
            text:
                'This step ends and the steps left are not run; the checks run on what is stored.',
            fn: () => stopNow(r)
          });
  choices.push({
    key: 'delete',
    label: 'Stop and delete this crawl',
    bad: true,
    text: 'Everything ends and the crawl goes to the Trash, where Put Back brings it back.',
    fn: () => stopAndDelete(r)
  });
  return choices;
}

// The Stop question of each step after the crawl, each a whole sentence.
const STOP_QUESTION = {
  Sitemaps: 'Stop Reading the XML Sitemaps?',
  Rendering: 'Stop Rendering?',
  Lighthouse: 'Stop Lighthouse?',
  'Data Sources': 'Stop Data Sources?',
  Checks: 'Stop Checks?',
  'AI Review': 'Stop AI Review?',
  Tickets: 'Stop Tickets?',
};
function stopQuestion(r) { return STOP_QUESTION[r.phase] || 'Stop this step?'; }

function stopTitle(r) {
  return r.phase === 'Crawling' ? `Stop crawling ${call('liveName', r)}?` : stopQuestion(r);
}

// The Stop question's choices as buttons, each closing `box` first.
function stopButtons(choices, box) {
  return choices.map(
      (c) => K.el(
          'button', {
            type: 'button',
            class: ['kchoice', c.bad ? 'bad' : ''],
            'data-choice': c.key,
            on: {
              click: () => {
                box.close();
                c.fn();
              }
            }
          },
          K.el('b', {}, tr(c.label)), K.el('span', {}, tr(c.text))));
}

function askStop(record) {
  const r = record || App.live;
  if (!r || r.ended) return null;
  if (r.stopping) {
    stopNow(r);
    return null;
  }
  const title = stopTitle(r);
  const choices = stopChoices(r);
  const box = {close: () => {}};
  const keep = r.phase === 'Crawling' ? 'Keep crawling' : 'Keep going';
  // The question opens on its safe answer: Enter keeps the crawl going.
  Object.assign(
      box, modal(tr(title), stopButtons(choices, box), [{label: keep, first: true, fn: () => {}}]));
  shownStop = {r, title, choices, box};
  return box;
}

// The Stop dialog on screen ({r, title, choices, box}), drawn again with
// each line of its crawl: whole when the crawl moved to a step with other
// choices, else its texts that count what the crawl has done, so that they
// never fall behind the live line beside them; closed once the crawl ended
// or is stopping (its choices no longer apply).
let shownStop = null;
function redrawStop(r) {
  const s = shownStop;
  if (!s || !s.box.dialog.isConnected || !s.box.dialog.open) {
    shownStop = null;
    return;
  }
  if (s.r !== r) return;
  if (r.ended || r.stopping) {
    s.box.close();
    shownStop = null;
    return;
  }
  const title = stopTitle(r);
  const choices = stopChoices(r);
  const keys = (list) => list.map((c) => c.key).join(' ');
  if (title !== s.title || keys(choices) !== keys(s.choices))
    return redrawStopWhole(s, title, choices);
  for (const c of s.choices) {
    const node = c.say && s.box.dialog.querySelector(`.kchoice[data-choice="${c.key}"] span`);
    if (node) node.textContent = tr(c.say(r));
  }
}

// The question of the step the crawl is in now, in the same dialog: a
// choice that had the keyboard gives it to its new copy, else to the first.
function redrawStopWhole(s, title, choices) {
  const d = s.box.dialog;
  const active = doc().activeElement;
  const had =
      active && active.matches('.kchoice') && d.contains(active) ? active.dataset.choice : null;
  Object.assign(s, {title, choices});
  d.querySelector('h2').textContent = tr(title);
  d.setAttribute('aria-label', tr(title));
  const keep = d.querySelector('.kmodal-f button');
  if (keep) keep.textContent = tr(s.r.phase === 'Crawling' ? 'Keep crawling' : 'Keep going');
  K.fill(d.querySelector('.kmodal-b'), stopButtons(choices, s.box));
  if (had === null) return;
  const again = d.querySelector(`.kchoice[data-choice="${had}"]`) || d.querySelector('.kchoice');
  if (again) again.focus();
}


Object.assign(window, {askStop, redrawStop});
controls.stopChoices = stopChoices;
})();
