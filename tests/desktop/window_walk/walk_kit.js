// The helpers the window's walks share, put before each walk's driver in
// the one script zelto-app injects into the page in self-test mode: the
// self-test calls, waits tied to the page, opening a crawl, a key pressed
// on the X display and what sticks out of the window. Publishes `WalkKit`.
(function () {
  'use strict';
  if (window.__ZELTO_PET_WINDOW) return;
  const Z = window.__ZELTO__;
  const sleep = (ms) => Z.invoke('selftest_sleep', { ms });
  const note = (text) => Z.invoke('selftest_note', { note: text });
  const shot = (name) => Z.invoke('selftest_screenshot', { name });
  const $ = (sel) => document.querySelector(sel);

  // Waits until `test()` holds, looked at again every 50 ms of the page's
  // own clock. No time ends the wait: a busy computer makes a walk slower,
  // never failed. The walk's own limit (walk_test.cc) ends one that waits
  // for good, and the note a minute on says what it waited for.
  function until(test, what) {
    return new Promise((resolve, reject) => {
      const stop = () => {
        clearInterval(poll);
        clearTimeout(late);
      };
      const look = () => {
        let held;
        try {
          held = test();
        } catch (e) {
          stop();
          reject(e);
          return;
        }
        if (held) {
          stop();
          resolve();
        }
      };
      const poll = setInterval(look, 50);
      const late = setTimeout(() => note('still waiting for ' + what), 60000);
      look();
    });
  }

  // Whether `test()` holds within `seconds`: a look whose answer the walk
  // only reports (what a key led to), never a wait it goes on from.
  async function seenWithin(test, seconds) {
    for (let i = 0; i < seconds * 20; i++) {
      if (test()) return true;
      await sleep(50);
    }
    return false;
  }

  // Opens a crawl and waits for its data. Another crawl's end may open its
  // own results meanwhile (the trap crawl's, late on a busy computer): the
  // crawl asked for is opened again; a failed read says why.
  async function openCrawl(run, what) {
    await window.loadCrawl(run);
    await until(() => {
      const app = window.App;
      if (app.run !== run) {
        window.loadCrawl(run);
        return false;
      }
      if (app.loadError && app.loadError.run === run) throw new Error(`${what}: ${app.loadError.why}`);
      return Boolean(app.data);
    }, what);
  }

  // The window's pixels to one unit of the page's boxes. WebKit gives the
  // boxes inside the zoomed body (a bigger text size) in the body's own
  // units, where a browser of the standard zoom gives them in the window's:
  // a fixed box 100 px wide says which.
  function windowScale() {
    const zoom = parseFloat(getComputedStyle(document.body).zoom) || 1;
    const probe = document.createElement('div');
    probe.style.cssText = 'position:fixed;left:0;top:0;width:100px;height:1px;visibility:hidden';
    document.body.appendChild(probe);
    const given = probe.getBoundingClientRect().width;
    probe.remove();
    return zoom * 100 / given;
  }

  // The window's right edge in the units of the page's boxes.
  function windowEdge() { return document.documentElement.clientWidth / windowScale(); }

  // What sticks out past the window's right edge: each shown element whose
  // box passes it with no ancestor clipping it (a scrolled table, a closed
  // drawer), named by its tag, id, classes and text; the outermost only.
  function overflowing() {
    const width = windowEdge();
    const clipped = (el) => {
      for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
        if (/auto|hidden|scroll|clip/.test(getComputedStyle(p).overflowX) &&
            p.getBoundingClientRect().right <= width + 1) return true;
      }
      return false;
    };
    const found = [];
    for (const el of document.querySelectorAll('body *')) {
      const r = el.getBoundingClientRect();
      if (!r.width || !r.height || r.right <= width + 1) continue;
      if (getComputedStyle(el).visibility === 'hidden' || clipped(el)) continue;
      if (found.some((f) => f.el.contains(el))) continue;
      found.push({ el, r });
    }
    return found.map(({ el, r }) => {
      const cls = typeof el.className === 'string' && el.className.trim() ?
        '.' + el.className.trim().split(/\s+/).join('.') : '';
      return `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${cls} ` +
        `"${el.textContent.trim().slice(0, 40)}" to ${Math.round(r.right)} of ${Math.round(width)} px`;
    });
  }

  // Presses a key on the X display: the test (which reads this snapshot)
  // gives the program's window the keyboard, clicks the page at x, y (in
  // the units of the page's boxes) when they are given (a click the page
  // ignores, such as on the toolbar's title; without them the key goes to
  // the element the page has focused), then presses the key; the wait ends
  // as the page sees the key let go. The click is sent alone, and the key
  // once the page has seen it: the window's web view queues pointer and
  // key events apart, so a key sent with the click can reach the page
  // before the click does (and the click then closes what the key opened).
  const keysUp = [];
  const pointersUp = [];
  document.addEventListener('keyup', (ev) => keysUp.push(ev.code), true);
  window.addEventListener('pointerup', () => pointersUp.push(Date.now()), true);
  let presses = 0;
  async function send(press) {
    presses += 1;
    await Z.invoke('selftest_snapshot', { name: `press-${presses}`, html: JSON.stringify(press) });
  }
  async function pressKey(key, code, x, y) {
    if (x !== undefined) {
      const clicked = pointersUp.length;
      const scale = windowScale();
      const at = { x: Math.round(x * scale), y: Math.round(y * scale) };
      if (at.x < 0 || at.y < 0 || at.x >= window.innerWidth || at.y >= window.innerHeight)
        throw new Error(`the point ${at.x}, ${at.y} to click before ${key} is outside the window`);
      await send(Object.assign({ key: '' }, at));
      await until(() => pointersUp.length > clicked, 'the page to see the click before ' + key);
    }
    const before = keysUp.length;
    await send({ key });
    await until(() => keysUp.slice(before).includes(code), 'the page to see ' + key);
  }

  // Runs a walk with the words of ZELTO_SELFTEST and a report that starts
  // with them; the walk sends its report, which ends the run. A failure is
  // noted, with a screenshot and where the focus was, and reported; a crawl
  // still running is stopped through the quit flow, never left behind.
  async function runWalk(walk) {
    const mode = String(await Z.invoke('selftest_mode', {}));
    const report = { mode };
    try {
      await walk(mode.split(' '), report);
    } catch (e) {
      report.failure = String(e && e.message ? `${e.message} (${e.stack})` : e);
      const a = document.activeElement;
      report.focus = { focused: document.hasFocus(), on: a ? `${a.tagName} ${a.id} ${a.className}` : null };
      await shot('failure');
      await note('failure: ' + report.failure);
      if (window.App && window.App.lives && window.App.lives.length) {
        await Z.invoke('quit_now', { background: true });
      } else {
        await Z.invoke('selftest_report', { report: JSON.stringify(report) });
      }
    }
  }

  window.WalkKit = { Z, sleep, note, shot, $, until, seenWithin, openCrawl, windowEdge, overflowing, pressKey,
    runWalk };
})();
