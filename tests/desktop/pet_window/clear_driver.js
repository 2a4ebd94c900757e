// What the pet window stands over, injected by zelto-app in self-test mode
// into every window. The pet window tells the main page, through the window
// event "zelto-selftest-pet", where the shell put it and how big it is. The
// main page shows itself with the pet on the desktop, opens New Crawl and
// then All Flags of the crawl named in ZELTO_SELFTEST ("clear <run>"), and
// reports, in screen pixels, the pet's box, the wizard's footer buttons and
// the visible part of All Flags' last column, header and cells, and how much
// of a menu opened at that column's edge shows.
(function () {
  'use strict';
  const Z = window.__ZELTO__;
  if (!Z) return;
  const payloadOf = (rec) => (rec && rec.payload !== undefined ? rec.payload : rec);

  function petSide() {
    Z.listen('window-moved', (rec) => {
      const r = payloadOf(rec) || {};
      // Read a moment after the move, once a fit's resize has landed too.
      setTimeout(() => Z.emit('zelto-selftest-pet',
          { x: r.x, y: r.y, w: window.innerWidth, h: window.innerHeight }), 300);
    });
  }

  function mainSide() {
    const sleep = (ms) => Z.invoke('selftest_sleep', { ms });
    const note = (text) => Z.invoke('selftest_note', { note: text });
    const $ = (sel) => document.querySelector(sel);
    const report = { boxes: [] };
    let pet = null;

    async function until(test, what, seconds = 30) {
      for (let i = 0; i < seconds * 20; i++) {
        if (test()) return;
        await sleep(50);
      }
      throw new Error('timed out waiting for ' + what);
    }

    // The part of an element a person sees, in screen pixels: its box cut
    // by every ancestor that clips it and by the window; null when none.
    function seen(el) {
      let r = el.getBoundingClientRect();
      let box = { l: r.left, t: r.top, r: r.right, b: r.bottom };
      const cut = (c) => {
        box = { l: Math.max(box.l, c.left), t: Math.max(box.t, c.top),
          r: Math.min(box.r, c.right), b: Math.min(box.b, c.bottom) };
      };
      for (let p = el.parentElement; p; p = p.parentElement) {
        const s = getComputedStyle(p);
        if (/auto|hidden|scroll|clip/.test(s.overflowX + s.overflowY)) cut(p.getBoundingClientRect());
      }
      cut({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight });
      if (box.r - box.l < 1 || box.b - box.t < 1) return null;
      return { x: Math.round(box.l + window.screenX), y: Math.round(box.t + window.screenY),
        w: Math.round(box.r - box.l), h: Math.round(box.b - box.t) };
    }
    const named = (what, el) => Object.assign({ what }, seen(el) || { hidden: true });

    async function main() {
      report.mode = String(await Z.invoke('selftest_mode', {}));
      const run = report.mode.split(' ')[1];
      await Z.listen('zelto-selftest-pet', (rec) => { pet = payloadOf(rec); });
      await until(() => window.localStorage && window.App && window.App.loaded && window.ZeltoPets,
          'the page');
      for (const key of ['zelto-pet-dpos', 'zelto-pet-hidden', 'zelto-pet-scale']) localStorage.removeItem(key);
      localStorage.setItem('zelto-pet-where', 'desktop');
      await Z.invoke('pet_show_main', {});
      window.ZeltoPets.set('zelto-pet', 'zeviruv');
      // The pet fitted around its drawing at the screen's corner.
      const corner = () => pet && pet.w > 140 && pet.x + pet.w === screen.width - 16 &&
        pet.y + pet.h === screen.height - 16;
      await until(corner, 'the pet window fitted at the corner');
      report.pet = pet;
      report.window = { x: window.screenX, y: window.screenY, w: window.innerWidth, h: window.innerHeight };
      // The page hears where the pet stands and lays itself out again.
      await until(() => document.documentElement.hasAttribute('data-pet-clear'),
          'the page to keep clear of the pet', 5).catch(() => { report.unheard = true; });
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));

      window.ZeltoWizard.open();
      await until(() => $('#wz') && !$('#wz').hidden && $('#wz-main'), 'the crawl wizard');
      for (const b of document.querySelectorAll('#wz .wzfoot button, #wz .ksheethead button')) {
        if (b.id === 'wz-main' || b.offsetParent) report.boxes.push(named(`wizard ${b.id || b.textContent.trim()}`, b));
      }
      await note('wizard measured');
      window.ZeltoWizard.close();

      await window.loadCrawl(run);
      await until(() => window.App.run === run && window.App.data, 'the crawl');
      window.ZeltoShell.go('issues');
      await until(() => $('#grid table thead th:last-child') &&
          document.querySelectorAll('#grid table tbody tr').length > 0, 'All Flags');
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      report.boxes.push(named('All Flags last header', $('#grid table thead th:last-child')));
      document.querySelectorAll('#grid table tbody tr td:last-child').forEach((td, i) => {
        const b = named(`All Flags last cell ${i + 1}`, td);
        if (!b.hidden) report.boxes.push(b);
      });
      // A menu opened at the last column's right edge keeps within the page.
      const head = $('#grid table thead th:last-child').getBoundingClientRect();
      window.K.menu(null, 'All Flags', [{ l: 'Copy the Column', fn: () => {} }],
          { clientX: head.right - 4, clientY: head.bottom });
      const menu = $('#kmenu');
      report.menu = { full: Math.round(menu.getBoundingClientRect().width),
        seen: (seen(menu) || { w: 0 }).w };
      await note('All Flags measured');
    }

    // The page may load itself again at its start (its language, a lost web
    // process): the walk of the page that goes away ends unreported, and
    // the new page's walk starts over.
    // (`window` then stands for the new page, whose document is another.)
    const start = document;
    const leaving = () => window.document !== start;
    main()
      .catch((e) => {
        if (leaving()) return new Promise(() => {});
        report.failure = String(e && e.message ? e.message : e);
        return note('failure: ' + report.failure);
      })
      .then(() => !leaving() && Z.invoke('selftest_report', { report: JSON.stringify(report) }));
  }

  if (window.__ZELTO_PET_WINDOW)
    petSide();
  else
    mainSide();
})();
