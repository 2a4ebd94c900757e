// Where the keyboard goes in the real window, keys pressed on the X
// display: injected into the main page by zelto-app in self-test mode after
// walk_kit.js. ZELTO_SELFTEST says
//   "focus <run of one property> <run of another> <tag>"
// From Home, the other property is chosen in the switcher: (wide) by
// Ctrl+K, Down to its row and Enter, (960 px) by a click on its row in the
// drawer, then Tab; where the focus was is followed frame by frame from the
// key or click on until the property's screen is drawn whole. The window
// in German (wide) or French (960 px) then shows a crawl's screens one
// after another, each frame's heading looked at; wide, "e" is then typed on
// Settings' Language select in German. The report ends the run.
(function () {
  'use strict';
  if (window.__ZELTO_PET_WINDOW) return;
  const { Z, note, $, until, openCrawl, pressKey } = window.WalkKit;

  // The screens looked at in another language, and the heading each shows.
  const SCREENS = ['overview', 'indexability', 'issues', 'urls', 'dashboard', 'content', 'links',
    'history', 'property', 'home'];

  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));

  // Where the keyboard is: on the screen (its tag and text), in the
  // sidebar, or on the page's body.
  function focusAt() {
    const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    const text = a.textContent.replace(/\s+/g, ' ').trim().slice(0, 40);
    if (a.closest('#swpop')) return `switcher: ${text}`;
    if (a.closest('aside.side')) return `sidebar: ${text}`;
    if (a.closest('main.content')) return `screen: ${a.tagName} ${text}`;
    return `${a.tagName}#${a.id} ${text}`;
  }

  // Where the focus was, each change with its time from the start, seen at
  // each frame and at each focus event.
  function followFocus() {
    const t0 = performance.now();
    const seen = [];
    let last = null;
    let on = true;
    const mark = () => {
      const at = focusAt();
      if (at === last) return;
      last = at;
      seen.push(`${Math.round(performance.now() - t0)} ms ${at}`);
    };
    document.addEventListener('focusin', mark, true);
    const each = () => {
      if (!on) return;
      mark();
      requestAnimationFrame(each);
    };
    requestAnimationFrame(each);
    return () => {
      on = false;
      document.removeEventListener('focusin', mark, true);
      return seen;
    };
  }

  function hostOf(run) {
    const site = (window.App.sites || []).find((s) => (s.crawls || []).some((c) => c.run === run));
    return site ? site.host : null;
  }

  // The property's screen drawn whole (its answers in), then painted.
  async function propertyDrawn(run) {
    await until(() => window.App.section === 'property' && window.App.run === run &&
        $('#studio .ppscreen .ppgrid'), 'the property\'s screen drawn whole');
    await frame();
    await frame();
  }

  async function byEnter(host) {
    const title = $('#vt').getBoundingClientRect();
    await pressKey('ctrl+k', 'KeyK', title.left + Math.min(10, title.width / 2), title.top + title.height / 2);
    await until(() => document.activeElement && document.activeElement.id === 't-q', 'the switcher\'s search');
    const onRow = () => {
      const a = document.activeElement;
      return a && a.closest('#tree .tprop') ? a.closest('.tprop').dataset.host : null;
    };
    for (let i = 0; i < 6 && onRow() !== host; i++) await pressKey('Down', 'ArrowDown');
    if (onRow() !== host) throw new Error(`Down never reached ${host}: ${focusAt()}`);
    const stop = followFocus();
    await pressKey('Return', 'Enter');
    return stop;
  }

  async function byClickInTheDrawer(host) {
    const click = async (el, what) => {
      if (!el) throw new Error(`there is no ${what} to click`);
      const r = el.getBoundingClientRect();
      await pressKey('shift', 'ShiftLeft', r.left + Math.min(20, r.width / 2), r.top + r.height / 2);
    };
    await click($('#m-menu'), 'Menu button');
    await until(() => document.body.classList.contains('side-open') &&
        $('#sw').getBoundingClientRect().left >= 0, 'the drawer open');
    await click($('#sw'), 'switcher button');
    await until(() => !$('#swpop').hidden && $(`#tree .tprop[data-host="${host}"] .tname`), 'the switcher open');
    const stop = followFocus();
    await click($(`#tree .tprop[data-host="${host}"] .tname`), 'row of the other property');
    return stop;
  }

  // The property chosen from Home: its screen's heading has the keyboard
  // once the screen is drawn whole, and Tab goes on in the screen.
  async function chooseProperty(run, tag, report) {
    window.ZeltoShell.go('home');
    await until(() => window.App.section === 'home' && $('main.content h1'), 'Home');
    const host = hostOf(run);
    const stop = tag === 'wide' ? await byEnter(host) : await byClickInTheDrawer(host);
    await propertyDrawn(run);
    const focus = focusAt();
    const timeline = stop();
    await pressKey('Tab', 'Tab');
    report.chosen = { focus, timeline, tabbed: focusAt(), drawer: document.body.classList.contains('side-open') };
  }

  // A text node of the heading that still shows the English the page wrote,
  // where the language has a translation of it.
  function englishIn(el) {
    const L = window.ZeltoLang;
    return [...el.childNodes].some((n) => n.nodeType === 3 && n.nodeValue.trim() &&
        L.source(n) === n.nodeValue && L.tr(n.nodeValue.trim()) !== null);
  }

  // A screen's heading: its own, else the toolbar's title (a grid's).
  function heading() {
    return [...document.querySelectorAll('main.content h1')].find((e) => e.getClientRects().length) ||
        $('#vt');
  }

  // Each screen shown in the language, the heading of every frame from the choice
  // until the screen has settled: the frames that showed it in English.
  async function headings(lang, run, report) {
    await window.ZeltoLang.set(lang);
    await until(() => document.body.hasAttribute('data-translated'), `the page in ${lang}`);
    await openCrawl(run, 'the crawl');
    report.english = {};
    for (const section of SCREENS) {
      const english = [];
      let on = true;
      const look = () => {
        if (!on) return;
        const h = heading();
        if (h && englishIn(h)) english.push(h.textContent.trim().slice(0, 40));
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
      window.ZeltoShell.go(section);
      await until(() => window.App.section === section && heading() &&
          !document.querySelector('#studio .kspin, #grid .kspin'), `the screen ${section}`);
      await frame();
      await frame();
      on = false;
      report.english[section] = english;
    }
  }

  // "e" typed on Settings' Language select in German: the language the
  // select went to, and how many times it changed.
  async function languageByKey(report) {
    window.ZeltoSettings.open('General');
    await until(() => $('#s-lang') && $('#s-lang').value === 'de', 'the Language select on Deutsch');
    let changes = 0;
    const counted = (ev) => {
      if (ev.target && ev.target.id === 's-lang') changes++;
    };
    document.addEventListener('change', counted, true);
    const select = $('#s-lang');
    select.focus();
    await until(() => document.activeElement === select, 'the focus on the Language select');
    await pressKey('e', 'KeyE');
    await until(() => document.documentElement.lang !== 'de' && $('#s-lang') &&
        $('#s-lang').value === document.documentElement.lang, 'the language the key chose');
    await frame();
    await frame();
    document.removeEventListener('change', counted, true);
    report.language = { lang: document.documentElement.lang, select: $('#s-lang').value, changes };
  }

  async function walk([first, other, tag], report) {
    await until(() => window.App && window.App.loaded && (window.App.sites || []).length >= 2, 'the properties');
    // What's New, shown once a version is seen first, stays closed.
    window.K.set('zelto-seen-version', await window.engine.version());
    report.width = window.innerWidth;
    await chooseProperty(other, tag, report);
    await headings(tag === 'wide' ? 'de' : 'fr', first, report);
    if (tag === 'wide') await languageByKey(report);
    // The next run of the window starts in English again.
    window.localStorage.setItem('zelto-lang', 'en');
    await note('focus done');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  window.WalkKit.runWalk((words, report) => walk(words.slice(1), report));
})();
