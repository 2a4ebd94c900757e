// The window in another language at a bigger text size, walked with keys
// pressed on the X display: injected into the main page by zelto-app in
// self-test mode after walk_kit.js. ZELTO_SELFTEST says
//   "words <language> <demo run> <start address> <tag>"
// The page is set to the language; Ctrl+0, then Ctrl+= pressed twice
// takes the text to 120 %; Enter on Home's New Crawl opens the wizard and on its main button
// moves through each step to the start; the live screen, Pause pressed and
// the paused screen; Stop and its first choice pressed, then the stopped
// crawl's Overview; then the screens of the demo crawl the engine made
// before. Each screen is asked for what sticks out of the window and what
// its toolbar, status bar and wizard cut; the screenshots carry the
// language and the tag (the window's width); the report ends the run.
(function () {
  'use strict';
  if (window.__ZELTO_PET_WINDOW) return;
  const { Z, sleep, note, shot, $, until, openCrawl, windowEdge, overflowing, pressKey } = window.WalkKit;

  // The screens of the finished crawl the walk looks at.
  const SCREENS = ['overview', 'issues', 'urls', 'indexability', 'dashboard'];
  // Where a control is cut when its text is wider than its box.
  const CONTROLS = '#toolbar button, #toolbar input, #toolbar kbd, #toolbar .ktag, ' +
      'footer.status button, footer.status #st-mode, footer.status #st-ver, footer.status .tsize span';

  function shown(el) {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  }

  // The Ask field's hint, measured in a box of the field's own font beside
  // it: cut when it is wider than the field's text area.
  function hintCut(input) {
    if (!input || !shown(input) || !input.placeholder) return null;
    const s = getComputedStyle(input);
    const probe = document.createElement('span');
    probe.textContent = input.placeholder;
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre';
    probe.style.font = s.font;
    input.parentElement.appendChild(probe);
    const wide = probe.getBoundingClientRect().width;
    probe.remove();
    const room = input.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    return wide > room + 1 ? `the Ask field's hint "${input.placeholder}" (${Math.round(wide)} of ${Math.round(room)} px)` : null;
  }

  // The controls of the toolbar, the status bar and the wizard whose text
  // is wider than their box, and the Ask field's hint when it is cut.
  function cut() {
    const found = [...document.querySelectorAll(CONTROLS)]
        .filter((el) => shown(el) && el.scrollWidth > el.clientWidth + 1 && el.textContent.trim())
        .map((el) => `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''} "${el.textContent.trim().slice(0, 40)}"`);
    const wz = $('#wz');
    if (wz && !wz.hidden) {
      for (const el of wz.querySelectorAll('*')) {
        if (el.children.length || !shown(el) || !el.textContent.trim()) continue;
        if (el.scrollWidth > el.clientWidth + 1 && el.clientWidth > 0)
          found.push(`#wz ${el.tagName.toLowerCase()} "${el.textContent.trim().slice(0, 40)}"`);
      }
    }
    const hint = hintCut($('#ask'));
    if (hint) found.push(hint);
    return found;
  }

  // Presses a key on the element `el`, focused first: the key goes to it.
  async function pressOn(el, key, code) {
    if (!el) throw new Error(`there is nothing to press ${key} on`);
    el.focus();
    await until(() => document.activeElement === el, `the focus on ${el.id || el.textContent.trim()}`);
    await pressKey(key, code);
  }

  // Ctrl+= pressed on the keyboard until the text size is 120 %; the click
  // that gives the page the keyboard lands on the status bar's state, which
  // does nothing when clicked.
  async function biggerText(report) {
    const inside = () => {
      const box = $('#st-mode').getBoundingClientRect();
      return window.innerWidth > 0 && box.width > 0 && box.left >= 0 && box.right <= windowEdge();
    };
    await until(inside, 'the window to be shown with its status bar');
    // The status bar's mode, measured at each press: the text size moves it.
    const press = (key, code) => {
      const r = $('#st-mode').getBoundingClientRect();
      return pressKey(key, code, r.left + Math.min(10, r.width / 2), r.top + r.height / 2);
    };
    // The size an earlier walk chose is kept: Ctrl+0 goes back to 100 %.
    await press('ctrl+0', 'Digit0');
    await until(() => window.ZeltoDesign.zoom() === 1, 'the text size at 100 %');
    for (let i = 0; i < 4 && window.ZeltoDesign.zoom() < 1.2; i++) {
      const before = window.ZeltoDesign.zoom();
      await press('ctrl+equal', 'Equal');
      await until(() => window.ZeltoDesign.zoom() !== before, 'a bigger text size');
    }
    report.zoom = window.ZeltoDesign.zoom();
    report.textSize = $('#ts-val').textContent;
  }

  // New Crawl from Home, each of the wizard's steps moved on with Enter on
  // its main button, to the start of a crawl of `start`.
  async function wizardByKeys(look, report, start) {
    window.ZeltoShell.go('home');
    await until(() => $('#studio .khead button.go'), 'Home\'s New Crawl');
    await pressOn($('#studio .khead button.go'), 'Return', 'Enter');
    await until(() => $('#wz') && !$('#wz').hidden && $('#wz-main'), 'the crawl wizard');
    // The crawl renders nothing: rendering in Chrome is a walk of its own.
    if (window.ZeltoRendering) window.ZeltoRendering.set('off');
    report.steps = [];
    for (let n = 0; n < 12; n++) {
      const step = window.ZeltoWizard.state().step;
      if (step === 'site' && $('#wz-host') && $('#wz-host').value !== start) {
        const host = $('#wz-host');
        host.value = start;
        host.dispatchEvent(new Event('input', { bubbles: true }));
        await until(() => $('.wzfacts'), 'the pre-crawl analysis');
      }
      await until(() => !$('#wz-main').disabled, `the ${step} step's main button`);
      report.steps.push(step);
      await look(`wizard-${step}`);
      await pressOn($('#wz-main'), 'Return', 'Enter');
      if (step === 'summary') return;
      await until(() => window.ZeltoWizard.state().step !== step, `the step after ${step}`);
    }
    throw new Error(`the wizard never reached its Review: ${report.steps.join(', ')}`);
  }

  // The live crawl, paused and stopped by keys; its Overview once stopped.
  async function liveByKeys(look, report) {
    await until(() => window.App.live && window.App.live.run && window.App.live.rows.length >= 2,
        'two URLs fetched');
    const live = window.App.live;
    await look('live');
    const pauseLabel = $('#b-pause').textContent;
    await pressOn($('#b-pause'), 'Return', 'Enter');
    await until(() => live.paused && $('#b-pause').textContent !== pauseLabel, 'the pause');
    await look('paused');
    await pressOn($('#b-stop'), 'Return', 'Enter');
    const choice = () => $('dialog [data-choice="stop"]');
    // The question puts the keyboard on Keep crawling as it opens; the
    // walk moves it to "Stop and run the checks" only after that.
    await until(() => choice() && choice().closest('dialog').contains(document.activeElement),
        'the stop question with the keyboard');
    await look('stop-question');
    // The choice the Enter key reached, as the page saw it.
    const reached = (ev) => {
      if (ev.key === 'Enter') report.stopChose = ev.target.getAttribute('data-choice');
    };
    document.addEventListener('keydown', reached, true);
    await pressOn(choice(), 'Return', 'Enter');
    document.removeEventListener('keydown', reached, true);
    await until(() => !window.App.lives.includes(live), 'the stopped crawl to end');
    await until(() => $('#endbanner') ||
        (window.App.run === live.run && window.App.section === 'overview' && $('#studio .ov')),
        'the end of the stopped crawl');
    report.stopped = live.run;
    await look('stopped');
  }

  async function walk([lang, demoRun, start, tag], report) {
    const still = document.createElement('style');
    still.textContent = '*, *::before, *::after { transition: none !important; animation: none !important; }';
    document.head.appendChild(still);
    await until(() => window.App && window.App.loaded && (window.App.sites || []).length, 'the properties');
    if ((document.documentElement.getAttribute('lang') || 'en') !== lang) await window.ZeltoLang.set(lang);
    await until(() => document.body.hasAttribute('data-translated'), `the page in ${lang}`);
    report.lang = document.documentElement.getAttribute('lang');
    report.screens = {};
    const look = async (name) => {
      // The screen just drawn is given a moment to be painted.
      await sleep(250);
      report.screens[name] = { over: overflowing(), cut: cut() };
      await shot(`${name}-${lang}-${tag}`);
    };
    await biggerText(report);
    // The window is shown by the time the page has the keyboard.
    report.width = window.innerWidth;
    await wizardByKeys(look, report, start);
    await liveByKeys(look, report);
    await openCrawl(demoRun, 'the demo crawl');
    for (const section of SCREENS) {
      window.ZeltoShell.go(section);
      await until(() => window.App.section === section && $('#studio, #grid') &&
          !document.querySelector('#studio .kspin, #grid .kspin'), `the screen ${section}`);
      await look(section);
    }
    await note('words done');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  window.WalkKit.runWalk((words, report) => walk(words.slice(1), report));
})();
