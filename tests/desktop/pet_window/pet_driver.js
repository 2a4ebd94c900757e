// The pet window's walk, injected by zelto-app in self-test mode into every
// window. In the main page it chooses a pet on the desktop, waits for the
// pet window to draw it from the state message, has the pet speak, hides
// the bubble, and hands over what it saw as the report. In the pet window
// it tells the main page, through the window event "zelto-selftest-pet",
// each message it got, the size it has, and where the shell says it is.
(function () {
  'use strict';
  const Z = window.__ZELTO__;
  if (!Z) return;
  const payloadOf = (rec) => (rec && rec.payload !== undefined ? rec.payload : rec);

  function petSide() {
    const tell = (what, extra) => {
      const bubble = document.querySelector('#npet .npbubble');
      Z.emit('zelto-selftest-pet', Object.assign({
        what,
        w: window.innerWidth,
        h: window.innerHeight,
        drawn: !!document.querySelector('#npet'),
        bubble: !!bubble && !bubble.hidden,
      }, extra || {}));
    };
    Z.listen('zelto-pet', (rec) => {
      const r = payloadOf(rec);
      // After the page has acted on it and the window has been fitted.
      if (r && r.type) setTimeout(() => tell(r.type, r.type === 'state' ? { pet: r.st && r.st['zelto-pet'] } : {}), 600);
    });
    // The main page's request to close the bubble as a person would.
    Z.listen('zelto-selftest-pet-close', () => {
      const close = document.querySelector('#npet .npbubble .npx');
      if (close) close.click();
    });
    Z.listen('window-moved', (rec) => {
      const r = payloadOf(rec) || {};
      setTimeout(() => tell('moved', { x: r.x, y: r.y }), 300);
    });
  }

  function mainSide() {
    const sleep = (ms) => Z.invoke('selftest_sleep', { ms });
    const note = (text) => Z.invoke('selftest_note', { note: text });
    const seen = [];
    const report = { seen };

    async function until(test, what) {
      for (let i = 0; i < 600; i++) {
        if (test()) return;
        await sleep(50);
      }
      throw new Error('timed out waiting for ' + what);
    }
    const got = (what, more) => seen.some((s) => s.what === what && (!more || more(s)));

    async function main() {
      report.mode = await Z.invoke('selftest_mode', {});
      await Z.listen('zelto-selftest-pet', (rec) => seen.push(payloadOf(rec)));
      await Z.listen('zelto-pet-host', (rec) => seen.push({ what: 'host ' + (payloadOf(rec) || {}).type }));
      await until(() => window.App && window.App.loaded && window.ZeltoPets, 'the page');
      for (const key of ['zelto-pet-dpos', 'zelto-pet-hidden']) localStorage.removeItem(key);
      localStorage.setItem('zelto-pet-where', 'desktop');
      report.desktopOK = window.ZeltoPets.desktopOK();
      window.ZeltoPets.set('zelto-pet', 'zeviruv');
      await until(() => got('host ready'), 'the pet window saying it is ready');
      await until(() => got('state', (s) => s.drawn && s.pet === 'zeviruv'), 'the pet drawn from its state message');
      await note('pet drawn');
      await until(() => got('moved'), 'the pet window fitted and placed');
      // The pet window keeps no settings of its own: the main page's stay.
      report.where = localStorage.getItem('zelto-pet-where');
      report.pet = localStorage.getItem('zelto-pet');
      // A message in the bubble, then the bubble hidden as the main page hides it.
      window.ZeltoPets.speak({ tone: 'info', lines: ['The self-test says hello.'] });
      await until(() => got('say', (s) => s.bubble), 'the bubble in the pet window');
      await Z.emit('zelto-pet', { type: 'hide' });
      await until(() => got('hide', (s) => !s.bubble), 'the bubble hidden in the pet window');
      await sleep(800);
      await note('pet hid its bubble');
      // Closed in the pet window itself, the bubble needs no "hide" back.
      const says = () => seen.filter((s) => s.what === 'say').length;
      window.ZeltoPets.speak({ tone: 'info', lines: ['A second message.'] });
      await until(() => says() === 2, 'the second message in the pet window');
      await Z.emit('zelto-selftest-pet-close', {});
      await until(() => got('host closed'), 'the pet window saying its bubble closed');
      const closedAt = seen.findIndex((s) => s.what === 'host closed');
      await sleep(1000);
      report.hidesAfterClosed = seen.slice(closedAt).filter((s) => s.what === 'hide').length;
    }

    main()
        .catch((e) => {
          report.failure = String(e && e.message ? e.message : e);
          return note('failure: ' + report.failure);
        })
        .then(() => Z.invoke('selftest_report', { report: JSON.stringify(report) }));
  }

  if (window.__ZELTO_PET_WINDOW)
    petSide();
  else
    mainSide();
})();
