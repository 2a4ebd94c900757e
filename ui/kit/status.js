// kit/status.js: a crawl's status as every screen of it words it: how the crawl
// ended (whole, stopped, at its URL limit, cut off, blocked, empty, or
// whole but for a later step), what its flags cover and what they leave
// out, where Resume goes on, the sentence for flags that are missing, and
// the status's actions and banner. Publishes `ZeltoStatus`; views.js draws
// the Overview and the live screen with it, in the window and in the link
// viewer, which loads it with the kit's scripts it draws with.
(function() {
'use strict';

const K = window.K;

function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}
// What each kind of crawl that holds part of the site (K.partByKind) holds;
// a crawl of the whole site is partial only by how it ended (its state).
const PART_SAYS = {
  sample: 'A sample crawl fetches a few URLs of each page group',
  watch: 'A watch crawl fetches only the pages it watches',
  list: 'A URL list crawl fetches only the URLs listed',
  sections: 'A crawl of specific folders fetches only those folders',
  import: 'An import holds only what the other crawler\'s export holds',
};

function checksRan(data) {
  const s = (data && data.summary) || {};
  return Number(s.checks) > 0 ||
      ((data && data.checks) || []).some((c) => c.state && c.state !== 'cant');
}

// Whose flags a crawl holds when they are an earlier audit's, of fewer URLs
// than it fetched (stopped, checked, resumed, and its new checks killed or
// never begun: the engine's `audit`), as a whole sentence; '' when its
// flags cover every URL it holds.
function earlierAudit(meta) {
  const a = meta && meta.audit;
  if (!a || !a.earlier || !a.ended || meta.checks_ran === false) return '';
  const read = Number(a.urls) || 0;
  const urls = Number(meta.urls) || 0;
  const rest = Math.max(0, urls - read);
  return a.unfinished ?
      `Its flags are an earlier audit's, of the ${
          K.n(read)} URLs it had fetched then: the checks of all its ${
          K.n(urls)} URLs did not end, so no check read the other ${K.n(rest)} URLs.` :
      `Its flags are an earlier audit's, of the ${
          K.n(read)} URLs it had fetched then: no audit has read the other ${
          K.n(rest)} URLs it fetched since.`;
}

// What Resume does for a crawl with nothing left to fetch: the step it goes
// on at (a stop after the fetch keeps it), else the steps it did not finish.
function resumeGoesOn(meta) {
  const after = K.afterStage(meta);
  return after && K.RESUME_AT[after] ? K.RESUME_AT[after] : K.resumeSay(meta);
}

function leftToFetch(meta) {
  const left = Number(meta.left) || 0;
  return left ? `${K.count(left, 'URL')} still to fetch. ` : '';
}

// What a crawl of the whole site stopped after its fetch misses, by the
// stage it stopped in: its pages are whole. Each a whole text, so that it
// is translated whole.
const WHOLE_BUT = {
  rendering:
      'Every URL was fetched and checked: the pages are whole. Only the rendering in Chrome of the pages it had not reached is missing.',
  'extra requests':
      'Every URL was fetched and checked: the pages are whole. Only the extra requests are missing: the checks that read them did not run.',
  Lighthouse:
      'Every URL was fetched and checked: the pages are whole. Only the Lighthouse measures are missing: the checks that read them did not run.',
  'data sources':
      'Every URL was fetched and checked: the pages are whole. Only the connected sources\' data is missing: the checks that read it did not run.',
  'log file':
      'Every URL was fetched and checked: the pages are whole. Only the server log analysis is missing: the checks that read the server log did not run.',
};

// The status of an open crawl: {code, tone, title, text, line, none, acts} or null.
// What the stage a crawl stopped in had left: the pages not rendered or not
// measured, which the checks did not judge; empty when it counts none.
function stageLeft(meta, after) {
  const step = after === 'rendering' ? meta.render :
      after === 'Lighthouse'         ? meta.lighthouse :
                                       null;
  if (!step || !(Number(step.of) > 0)) return '';
  const done = Number(step.done) || 0;
  const left = Math.max(0, Number(step.of) - done);
  // Each sentence whole, so that it is translated whole; the verb agrees
  // with the pages left ("the other page was not").
  const rendering = after === 'rendering';
  if (left === 1) {
    return rendering ?
        `${K.n(done)} of ${
            K.n(step.of)} pages were rendered in Chrome; the other page was not, and its checks did not judge it.` :
        `${K.n(done)} of ${
            K.n(step.of)} pages were measured by Lighthouse; the other page was not, and its checks did not judge it.`;
  }
  return rendering ?
      `${K.n(done)} of ${K.n(step.of)} pages were rendered in Chrome; the other ${
          K.n(left)} pages were not, and their checks did not judge them.` :
      `${K.n(done)} of ${K.n(step.of)} pages were measured by Lighthouse; the other ${
          K.n(left)} pages were not, and their checks did not judge them.`;
}

// Lighthouse, asked for, left unrun by a stop before its step: the engine
// keeps why in the crawl's Lighthouse record.
function lighthouseUnrun(meta) {
  const l = meta && meta.lighthouse;
  return l && /^asked for, did not run/.test(String(l.skipped || '')) ?
      'Lighthouse, asked for, did not run: the crawl was stopped before its Lighthouse step. Resume runs it.' :
      '';
}

// The minutes a stuck step had made no progress when Zelto ended it, when
// the engine does not say.
const STUCK_MINUTES = 15;
// A step ended after a minute without progress (a shorter wait set for the
// engine), by the step's word.
const STUCK_MINUTE = {
  rendering: 'Rendering in Chrome was stuck: Zelto ended it after a minute without progress.',
  Lighthouse: 'Lighthouse was stuck: Zelto ended it after a minute without progress.',
  'extra requests':
      'The extra requests were stuck: Zelto ended them after a minute without progress.',
};

// A crawl whose rendering, Lighthouse or extra requests were stuck and
// ended: the crawl went on, and Resume runs that step again.
// A stop for the site's slowness says why, in the engine's words (what
// timed out and what to change before Resume), or null.
// ("by the site's slowness after 207 URLs fetched: …"; a crawl stopped by
// an older Zelto wrote "after 56 fetched").
const SLOW_STOP = /^by the site's slowness after [\d,]+ (?:URLs? )?fetched: (.+)$/;
function slowWhy(meta) {
  const m = SLOW_STOP.exec(String(meta.stopped_why || ''));
  return m ? `The site answered too slowly, so the crawl stopped: ${m[1]}.` : null;
}

function stalledStatus(meta, step, more) {
  const entry = (meta.stalled || []).find((s) => s && s.step === step) || {};
  const minutes = Number(entry.minutes) || STUCK_MINUTES;
  // Each a whole text, so that it is translated whole.
  const title = minutes === 1 ?
      STUCK_MINUTE[step] :
      step === 'rendering' ?
      `Rendering in Chrome was stuck: Zelto ended it after ${
          K.n(minutes)} minutes without progress.` :
      step === 'Lighthouse' ?
      `Lighthouse was stuck: Zelto ended it after ${K.n(minutes)} minutes without progress.` :
      `The extra requests were stuck: Zelto ended them after ${
          K.n(minutes)} minutes without progress.`;
  const render = meta.render || {};
  const went = step === 'rendering' && Number(render.of) > 0 ?
      `The crawl went on and the checks ran; ${K.n(Number(render.done) || 0)} of ${
          K.n(render.of)} pages were rendered. ` :
      'The crawl went on and the checks ran. ';
  const resume = K.resumeSay(meta);
  return {
    code: 'stalled',
    tone: 'warn',
    title,
    text: went + resume,
    line: resume,
    acts: [{key: 'resume', label: 'Resume', primary: true}, ...more]
  };
}

// The headline of a crawl's access problem (a crawl that was not blocked
// but met bot protection, a challenge or refusals), or ''.
function accessHead(record) {
  const a = window.ZeltoAccess;
  if (!record || typeof record !== 'object' || !record.code) return '';
  const head = a && typeof a.head === 'function' ? a.head(record) : record.head;
  return head ? String(head).replace(/\.?$/, '.') : '';
}

function crawlStatus(data, meta) {
  if (!meta) return null;
  if (K.liveCrawl(meta) || meta.state === 'running') return null;
  // The run list's count of the URLs fetched, as `zelto sites`, the report
  // and the MCP server give it: the crawl data's rows leave some out.
  const fetched = K.crawlSay(meta) || K.crawlState(meta);
  const host = meta.host;
  const recrawl = (primary) =>
      (host ? [{key: 'recrawl', label: `Re-Crawl ${K.siteAddress(host)}…`, primary}] : []);
  const report = {key: 'problem', label: 'Report a Problem…'};
  const ran = checksRan(data);
  const resumable = K.resumable(meta);
  const App = window.App || {};
  if (App.busy && App.busyKind === 'recheck' && App.busyRun === meta.run) {
    return {
      code: 'checking',
      title: 'Running the checks now.',
      text: `The checks are reading the ${
          K.n(meta.urls)} URLs fetched; nothing is fetched again. The box above counts the URLs left to check. You can leave this screen: the checks go on.`,
      line: 'Running the checks now: the box above counts the URLs left.',
      none: 'The checks are running: their flags appear here when they end.',
      acts: []
    };
  }
  if (meta.state === 'blocked') {
    return {
      code: 'blocked',
      tone: 'bad',
      title: fetched,
      text: 'Checks not run.',
      line: 'Checks not run.',
      none: 'A blocked crawl has no flags: the site did not serve its URLs to the crawler.',
      acts: [{key: 'overview', label: 'What to try'}]
    };
  }
  // Resume of a crawl with nothing left to fetch goes on at the step it
  // did not finish, and says which.
  const nothingLeft = !(Number(meta.left) > 0);
  const earlier = earlierAudit(meta);
  if (meta.state === 'interrupted') {
    return {
      code: 'interrupted',
      tone: 'warn',
      title: fetched,
      text:
          'This crawl did not reach its end: the app or the command that ran it ended while it ran or was paused. ' +
          leftToFetch(meta) +
          'The URLs it saved are kept; any it fetched in its last few seconds are fetched again by Resume. ' +
          (earlier ? `${earlier} ${resumeGoesOn(meta)}` :
               ran         ? 'Results cover only the URLs fetched.' :
               nothingLeft ? resumeGoesOn(meta) :
                             'The checks run at the end: Resume fetches the rest, then runs them.'),
      line: leftToFetch(meta) +
          (earlier ? earlier :
               ran ? 'Resume continues it.' :
                     'Resume continues it, then runs the checks.'),
      none: nothingLeft ?
          resumeGoesOn(meta) :
          'The checks run when the crawl ends. Resume fetches the rest, then runs them.',
      acts: [{key: 'resume', label: 'Resume', primary: true}, report]
    };
  }
  if (meta.state === 'empty') {
    return {
      code: 'empty',
      tone: 'bad',
      title: fetched,
      text: 'This crawl ended before its first response, so there is nothing to show.',
      line: 'Checks not run.',
      none: 'This crawl ended before its first response.',
      acts: [...recrawl(true), report]
    };
  }
  if (!ran && meta.kind !== 'import') {
    return {
      code: 'norun',
      tone: 'warn',
      title: 'Not run: the checks did not run on this crawl.',
      text: resumable && nothingLeft ?
          [resumeGoesOn(meta), 'Run the Checks runs them on what was fetched.'].join('\n') :
          resumable ?
          `${
              leftToFetch(
                  meta)}Resume fetches them, then runs the checks. Run the Checks runs them now on the ${
              K.n(meta.urls)} URLs fetched.` :
          `Run the Checks runs them on the ${
              K.n(meta.urls)} URLs fetched. Nothing is fetched again.`,
      line: resumable ? `${leftToFetch(meta)}Resume continues it, then runs the checks.` :
                        'Run the Checks runs them on what was fetched.',
      none: 'The URLs were fetched, but the checks did not run on them. ' +
          (resumable && !nothingLeft ? 'Resume fetches the rest, then runs them.' :
                                       'Run the Checks runs them on what was fetched.'),
      acts: [
        resumable ? {key: 'resume', label: 'Resume', primary: true} : null,
        {key: 'recheck', label: 'Run the Checks', primary: !resumable}
      ].filter(Boolean)
    };
  }
  if (meta.state === 'stopped') {
    const left = Number(meta.left) || 0;
    // A crawl stopped after its fetching goes on from the stage it stopped in.
    const after = K.afterStage(meta);
    // Sentences apart, each its own text, so that each is translated whole.
    const goesOn = after ?
        [stageLeft(meta, after), lighthouseUnrun(meta), K.RESUME_AT[after]].filter(Boolean) :
        [
          `Resume fetches the ${K.n(left)} URLs left in its queue, then runs the checks again.`,
          lighthouseUnrun(meta)
        ].filter(Boolean);
    // Each line one whole text, so that it is translated whole.
    const leftLine = after ?
        K.CHECKS_RAN_RESUME_AT[after] :
        `Checks ran on the URLs fetched. ${
            K.n(left)} URLs left: Resume continues it; Re-Crawl starts a new crawl and this one stays in Historical Data.`;
    // Stopped in a step after the fetch with every URL of the site fetched:
    // the pages are whole, only what that step adds is missing.
    const whole = after && !K.limitHeld(meta) && meta.kind === 'crawl' && !(left > 0) &&
        !(Number(meta.opts && meta.opts.max_depth) > 0);
    return {
      code: 'stopped',
      tone: 'warn',
      title: fetched,
      text: [
        earlier ?
            earlier :
            whole ?
            WHOLE_BUT[after] :
            'Checks ran on the URLs fetched: results cover part of the site. Not run: checks that require a complete crawl.',
        // The disk guard's stop names the disk: space is what Resume waits for.
        /^by the disk\b/.test(String(meta.stopped_why || '')) ?
            'The disk had too little free space, so the crawl stopped safely: free some space, then Resume continues it.' :
            null,
        slowWhy(meta), ...(resumable ? goesOn : [])
      ].filter(Boolean)
                .join('\n'),
      line: earlier ? earlier :
          resumable ? leftLine :
                      'Checks ran on the URLs fetched.',
      acts: [
        resumable ? {key: 'resume', label: 'Resume', primary: true} : null, ...recrawl(!resumable),
        report
      ].filter(Boolean)
    };
  }
  // The user moved on to the XML Sitemaps: no limit ended the crawl, and
  // Resume fetches what the links had left.
  if (K.movedOn(meta)) {
    return {
      code: 'movedon',
      tone: 'warn',
      title: fetched,
      text: [
        'Links were no longer followed once you moved on to the XML Sitemaps: checks ran on the URLs fetched, and results cover part of the site.',
        `Resume fetches the ${K.n(meta.left)} URLs left from the links, then runs the checks again.`
      ].join('\n'),
      line: 'Checks ran on the URLs fetched. Resume fetches the URLs the links had left.',
      acts: [{key: 'resume', label: 'Resume', primary: true}, ...recrawl(false)]
    };
  }
  if (meta.state === 'limit') {
    const past = K.pastLimit(meta);
    return {
      code: 'limit',
      tone: 'warn',
      title: fetched,
      text: 'Checks ran on the URLs fetched: results cover part of the site.' +
          (past ? ` Continue Past the Limit raises the limit and fetches the ${
                      K.n(meta.left)} URLs left, without starting over.` :
                  ''),
      line: 'Checks ran on the URLs fetched.',
      acts: [
        past ? {key: 'resume', label: 'Continue Past the Limit…', primary: true} : null,
        ...recrawl(!past)
      ].filter(Boolean)
    };
  }
  const stuck = resumable && K.stuckStep(meta);
  if (stuck) return stalledStatus(meta, stuck, [...recrawl(false), report]);
  const access = meta.access && accessHead(meta.access);
  if (access) {
    return {
      code: 'access',
      tone: 'warn',
      title: access,
      text: '',
      line: 'Overview says what to try.',
      acts: []
    };
  }
  // Chrome gave pages up: the crawl ran to its end, but those pages were
  // judged on the raw HTML, so it stands for the site nowhere.
  if (ran && K.renderGaveUp(meta)) {
    const gave = Number(meta.render.gave_up);
    const tried = (Number(meta.render.done) || 0) + gave;
    return {
      code: 'gaveup',
      tone: 'warn',
      title: `Chrome gave up rendering ${K.n(gave)} of the ${K.n(tried)} pages it tried.`,
      text:
          'The checks judged those pages on their raw HTML, so this crawl is not compared as a whole crawl of the site: the next crawl and the SEO gate compare with the crawl before it.',
      line: 'The checks judged the pages Chrome gave up on by their raw HTML.',
      acts: []
    };
  }
  if (ran && K.partByKind(meta)) {
    const did = meta.kind === 'import' ? 'imported' : 'fetched';
    return {
      code: 'part',
      tone: 'warn',
      title: `${K.crawlType(meta)}: ${K.count(Number(meta.urls) || 0, 'URL')} ${did}.`,
      text: `${PART_SAYS[meta.kind]}: checks ran on the URLs ${
          did}, and results cover part of the site.`,
      line: `Checks ran on the URLs ${did}: results cover part of the site.`,
      acts: []
    };
  }
  // A crawl of the whole site that ran to its end but does not stand for
  // it (a depth limit left the deeper pages out): the run list's words
  // say why.
  if (ran && meta.state === 'done' && meta.whole === false && meta.partial) {
    const depth = Number(meta.opts && meta.opts.max_depth) > 0;
    return {
      code: 'part',
      tone: 'warn',
      title: `This crawl ${meta.partial}.`,
      text: earlier ? earlier :
          depth     ? 'Checks ran on the URLs fetched: results cover part of the site.' :
                      '',
      line: depth ? 'Checks ran on the URLs fetched: results cover part of the site.' :
                    `This crawl ${meta.partial}.`,
      acts: []
    };
  }
  return null;
}

function actionClick(key) {
  const meta = call('crawlMeta');
  if (!meta) return;
  if (key === 'resume')
    call('resumeCrawl', meta.run, {focus: true});
  else if (key === 'recheck')
    call('recheckCrawl', meta.run);
  else if (key === 'recrawl')
    call('newCrawl', meta.start || `https://${meta.host}/`);
  else if (key === 'problem')
    call('reportProblem', {run: meta.run});
  else if (key === 'overview')
    go('overview');
}

function crawlActions(status, small) {
  const acts = (status.acts || []).slice();
  if (small && status.code !== 'blocked') acts.push({key: 'overview', label: 'Overview'});
  return acts.map(
      (a) => K.el(
          'button', {
            type: 'button',
            class: ['btn', a.primary ? 'go' : ''],
            'data-st': a.key,
            on: {click: () => actionClick(a.key)}
          },
          a.label));
}

// A status text of several sentences (one a line), each its own text, so
// that each is translated whole.
function sentences(text) {
  return K.el(
      'span', {},
      String(text || '').split('\n').flatMap((line, i) => (i ? [' ', K.el('span', {}, line)] : [
                                               K.el('span', {}, line)
                                             ])));
}

function statusBanner(status) {
  return K.el(
      'div', {class: ['kbanner', status.tone], role: 'status', 'data-status': status.code},
      K.el('div', {class: 'kbanner-t'}, K.el('b', {}, status.title), ' ', sentences(status.text)),
      K.el('div', {class: 'kbanner-a'}, crawlActions(status, false)));
}

window.ZeltoStatus = {
  crawlStatus,
  crawlActions,
  checksRan,
  statusBanner
};
})();
