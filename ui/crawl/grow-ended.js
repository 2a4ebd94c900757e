// grow-ended.js: the numbered stages of a crawl that has ended, drawn from
// its stored record: what each stage reached, where a stopped crawl's Resume
// continues, the checks and the rendering of the steps after the fetch.
// Adds `endedHtml` to `ZeltoGrow` (the Overview and the property page draw
// it).
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoGrow;
if (!base) return;
const {checksTotal, rendered, stages, stagesHtml, stagesList, CHECK_PHASES} = base;

function num(v) { return Number(v) || 0; }

const RESUME_HERE = 'Resume continues here';
// The name of the stage a crawl stopped in after its fetching.
const STOPPED_NAMES = {
  rendering: 'Rendering Stopped',
  'extra requests': 'Extra Requests Stopped',
  Lighthouse: 'Lighthouse Stopped',
  'data sources': 'Data Sources Stopped',
  'log file': 'Server Log Stopped',
};
const MANY_IMAGES = 2000;

// A stage's line with " · Resume continues here" after it when it is the
// stage Resume goes on from.
function resumeLine(text, here) {
  if (!here) return text;
  return text ? [text, ' · ', K.el('span', {class: 'gresume'}, RESUME_HERE)] :
                K.el('span', {class: 'gresume'}, RESUME_HERE);
}

function renderOf(r) { return (r.steps && r.steps.render) || r.render || null; }

// The stage a crawl stopped in after its fetching, drawn as stopped there.
function afterStageOf(a, r, here) {
  const render = renderOf(r);
  const counted = a === 'rendering' && render && render.done !== undefined && render.done !== null;
  return {
    key: a === 'rendering' ? 'rendering' : 'after',
    state: 'stop',
    name: STOPPED_NAMES[a] || `${K.STAGE_NAME[a]} Stopped`,
    text: resumeLine(
        counted ? `${K.n(render.done)} of ${K.n(render.of)} pages rendered` : null, here !== false),
    current: here !== false
  };
}

// Whether this window runs the checks of the crawl again now.
function recheckRunning(r) {
  return ((App && App.lives) || []).some((l) => l && l.run === r.run && CHECK_PHASES.has(l.phase));
}

function endedChecksStage(r) {
  if (recheckRunning(r))
    return {
      key: 'checks',
      state: 'run',
      name: 'Running the Checks',
      text: 'Running now: the box above counts the URLs left'
    };
  if (r.checks_ran)
    return {
      key: 'checks',
      state: 'done',
      name: 'Checks Run',
      text: 'On the URLs fetched: Resume runs them again at the end'
    };
  const y = checksTotal();
  return {
    key: 'checks',
    state: 'wait',
    name: 'Running the Checks',
    text: y ? `Not run yet: up to ${K.n(y)} checks, when the crawl ends` :
              'Not run yet: when the crawl ends'
  };
}

function endedSitemaps(s, a, here) {
  const one = num(s.files) === 1;
  if (s.early)
    return {
      key: 'sitemaps',
      state: 'done',
      name: 'XML Sitemaps Read',
      text: 'With the start URL: their pages are in step 1'
    };
  if (num(s.pqs))
    return {
      key: 'sitemaps',
      state: here ? 'stop' : 'wait',
      name: one ? 'Crawling the XML Sitemap' : 'Crawling the XML Sitemaps',
      text: resumeLine(
          one ? `${K.n(num(s.pds))} URLs fetched · ${
                    K.n(num(s.pqs))} queued · found only in the XML Sitemap` :
                `${K.n(num(s.pds))} URLs fetched · ${
                    K.n(num(s.pqs))} queued · found only in the XML Sitemaps`,
          here),
      current: here
    };
  const notRead = {
    key: 'sitemaps',
    state: 'skip',
    name: 'XML Sitemaps Not Read',
    text: 'Not read in this crawl'
  };
  if (s.not_read) return notRead;
  if (s.sm)
    return {
      key: 'sitemaps',
      state: 'done',
      name: one ? 'XML Sitemap Crawled' : 'XML Sitemaps Crawled',
      text: one ? `${K.n(num(s.pds))} URLs found only in the XML Sitemap` :
                  `${K.n(num(s.pds))} URLs found only in the XML Sitemaps`
    };
  if (a) return notRead;
  return {
    key: 'sitemaps',
    state: 'wait',
    name: one ? 'Crawling the XML Sitemap' : 'Crawling the XML Sitemaps',
    text: 'After the website crawl'
  };
}

function endedResources(s, a, here) {
  const rd = num(s.rd), rq = num(s.rq);
  if (rq)
    return {
      key: 'resources',
      state: here ? 'stop' : 'wait',
      name: 'Crawling the Resources',
      text: here ? resumeLine(`${K.n(rd)} fetched · ${K.n(rq)} queued`, true) :
                   `${K.n(rd)} fetched · ${K.n(rq)} queued · after the pages`,
      current: here
    };
  if (!rd && a) return {key: 'resources', state: 'skip', name: 'Resources Skipped', text: null};
  if (rd)
    return {key: 'resources', state: 'done', name: 'Resources Crawled', text: `${K.n(rd)} fetched`};
  return {key: 'resources', state: 'wait', name: 'Crawling the Resources', text: null};
}

function endedRendering(r, a) {
  const render = renderOf(r);
  if (!render || render.done === undefined || render.done === null) return null;
  if (a === 'rendering' || render.stopped)
    return {
      key: 'rendering',
      state: 'stop',
      name: 'Rendering Stopped',
      text: resumeLine(
          `${K.n(num(render.done))} of ${K.n(num(render.of))} pages rendered`, a === 'rendering'),
      current: a === 'rendering'
    };
  // The Stop dialog's Skip ended it, with the pages it had rendered.
  if (render.skipped)
    return {
      key: 'rendering',
      state: 'skip',
      name: 'Rendering Skipped',
      text: `${K.n(num(render.done))} of ${K.n(num(render.of))} pages rendered`
    };
  return {
    key: 'rendering',
    state: 'done',
    name: 'Pages Rendered',
    text: `${K.n(num(render.done))} pages rendered`
  };
}

// The stages of a stopped crawl from the summary of its steps the run
// list gives: what each fetched, what is still queued, and where Resume
// goes on.
function summaryStages(r) {
  const s = r.steps || {};
  const a = K.afterStage(r);
  const at = num(s.pql) ? 'links' :
      num(s.pqs)        ? 'sitemaps' :
      num(s.rq)         ? 'resources' :
      a                 ? 'after' :
                          'checks';
  const pd = num(s.pd);
  const list = [
    num(s.pql) ?
        {
          key: 'links',
          state: 'stop',
          name: 'Crawling the Website',
          text: resumeLine(`${K.n(pd)} URLs fetched · ${K.n(num(s.pql))} queued`, true),
          current: true
        } :
        {key: 'links', state: 'done', name: 'Website Crawled', text: `${K.n(pd)} URLs fetched`},
    endedSitemaps(s, a, at === 'sitemaps'), endedResources(s, a, at === 'resources')
  ];
  // Stopped in rendering before its pages were counted: the stage still
  // says where Resume goes on.
  const rendering =
      endedRendering(r, a) || (a === 'rendering' ? afterStageOf(a, r, at === 'after') : null);
  if (rendering) list.push(rendering);
  if (a && a !== 'rendering') list.push(afterStageOf(a, r, at === 'after'));
  list.push(endedChecksStage(r));
  return list;
}

// The stages of a crawl record stopped after its fetching (nothing left to
// fetch) that carries no summary: its pages fetched, the stage it stopped
// in, where Resume goes on, and its checks.
function stoppedStages(r) {
  const a = r && r.state === 'stopped' ? K.afterStage(r) : null;
  if (!a) return [];
  const pd = num(r.urls);
  return [
    {key: 'links', state: 'done', name: 'Website Crawled', text: `${K.n(pd)} URLs fetched`},
    afterStageOf(a, r), endedChecksStage(r)
  ];
}

// The stages of an ended crawl (its record), for the views after the crawl.
function endedHtml(r) {
  if (r && r.stages) return stagesHtml(Object.assign({}, r, {ended: true}));
  if (r && r.state === 'stopped' && r.steps && typeof r.steps === 'object') {
    const list = stagesList(summaryStages(r));
    if (num(r.steps.rq) >= MANY_IMAGES)
      return K.el(
          'div', {class: 'gended'}, list,
          K.el(
              'p', {class: 'knone'},
              'When Resume reaches the images, the live screen asks whether to crawl them all, a sample of each page group, or none of the rest, with what each changes.'));
    return list;
  }
  const list = stoppedStages(r);
  return list.length ? stagesList(list) : null;
}

base.endedHtml = endedHtml;
})();
