// The self-test driver: injected into the main page by zelto-app when
// ZELTO_SELFTEST_DRIVER names this file. ZELTO_SELFTEST says which run:
//   "jobs"  jobs, lines, results, pause/stop, refusals, then the report
//   "quit"  a running job, then quitting through the quit flow
//   "keys"  real key presses (sent to the window shown on the X display)
//           walking New Crawl's dialog, where the focus must stay
//   "paint" the page drawn, then its web process as it runs
(function () {
  'use strict';
  // The pet window has no part in this run.
  if (window.__ZELTO_PET_WINDOW) return;
  const Z = window.__ZELTO__;
  const jobs = new Map();

  function job(id) {
    if (!jobs.has(id)) jobs.set(id, { lines: [], end: null });
    return jobs.get(id);
  }

  async function until(test, what) {
    for (let i = 0; i < 400; i++) {
      if (test()) return;
      await Z.invoke('selftest_sleep', { ms: 25 });
    }
    throw new Error('timed out waiting for ' + what);
  }

  async function refusal(promise) {
    try {
      await promise;
      return null;
    } catch (e) {
      return typeof e === 'string' ? e : String(e);
    }
  }

  async function webProcess() {
    return JSON.parse(await Z.invoke('tools', { action: 'web' }));
  }

  async function stat(pid) {
    return JSON.parse(await Z.invoke('tools', { action: 'stat ' + pid })).stat;
  }

  async function jobsRun(report) {
    report.sites = JSON.parse(await Z.invoke('sites', {}));
    report.facade = typeof window.engine;
    // The version the build set, as the bridge tells it and the status bar shows it.
    report.version = await Z.app.version();
    await until(() => document.getElementById('st-ver').textContent, 'the status bar version');
    report.statusVersion = document.getElementById('st-ver').textContent;
    report.webProcess = await webProcess();

    // A job that prints lines and two results, then fails.
    const a = await Z.invoke('run_job', { kind: 'crawl', args: ['result'] });
    await until(() => job(a).end, 'the first job to end');
    report.result = { id: a, lines: job(a).lines, end: job(a).end };

    // A long job: pause, look at its state, resume, stop.
    const b = await Z.invoke('run_job', { kind: 'crawl', args: ['long'] });
    await until(() => job(b).lines.length > 0, 'the long job to start');
    const pid = Number(job(b).lines[0].split(' ')[1]);
    await Z.invoke('signal_job', { id: b, action: 'pause' });
    const paused = await stat(pid);
    await Z.invoke('signal_job', { id: b, action: 'resume' });
    const resumed = await stat(pid);
    await Z.invoke('signal_job', { id: b, action: 'stop' });
    await until(() => job(b).end, 'the stopped job to end');
    report.control = { pid, paused, resumed, lines: job(b).lines, end: job(b).end };
    report.afterEnd = await refusal(Z.invoke('signal_job', { id: b, action: 'stop' }));

    const data = JSON.parse(await Z.invoke('subdomains', { host: '' }));
    report.refusals = {
      secrets: await refusal(Z.opener.openPath(data + '/secrets.json')),
      settings: await refusal(Z.opener.openPath(data + '/crawl-settings.json')),
      locationSet: await refusal(Z.invoke('store', { cmd: 'location', action: 'set', arg: '/', input: '' })),
      notFound: await refusal(Z.invoke('Sites', {})),
      argument: await refusal(Z.invoke('quit_now', {})),
      kind: await refusal(Z.invoke('run_job', { kind: 'Crawl', args: [] })),
      store: await refusal(Z.invoke('store', { cmd: 'schedule', action: 'Get', arg: '', input: '' })),
      openPath: await refusal(Z.opener.openPath('/etc/passwd')),
      openUrl: await refusal(Z.opener.openUrl('file:///etc/passwd')),
      openTel: await refusal(Z.opener.openUrl('tel:+15555550100')),
    };
    // A frame inside the page reaches nothing: its inline script does not
    // run, and the message handler it shares refuses what lacks the view's token.
    report.frame = await new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.srcdoc = "<p>crawled page</p><script>" +
        "window.webkit.messageHandlers.zelto.postMessage({kind: 'invoke', command: 'selftest_note', args: {note: 'frame reached the shell'}});" +
        "parent.__ZELTO__.invoke('selftest_note', {note: 'frame reached the bridge'});<\/script>";
      frame.onload = () => resolve(frame);
      document.body.appendChild(frame);
      setTimeout(() => resolve(frame), 1500);
    }).then(async (frame) => {
      try {
        const handler = frame.contentWindow.webkit.messageHandlers.zelto;
        const text = await handler.postMessage({ kind: 'invoke', command: 'sites', args: {} });
        return JSON.parse(text);
      } catch (e) {
        return { ok: false, error: 'no handler: ' + String(e) };
      } finally {
        frame.remove();
      }
    });
    report.frameSrc = await new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.src = 'zelto://app/index.html';
      frame.onload = () => {
        let reached = 'blocked';
        try { reached = frame.contentWindow.__ZELTO__ ? 'bridge' : (frame.contentDocument && frame.contentDocument.body && frame.contentDocument.body.children.length ? 'page' : 'blocked'); } catch (e) { reached = 'blocked'; }
        frame.remove();
        resolve(reached);
      };
      document.body.appendChild(frame);
      setTimeout(() => resolve('blocked'), 1500);
    });
    try {
      (0, eval)('1');
      report.evalBlocked = false;
    } catch (e) {
      report.evalBlocked = true;
    }
    report.pet = [
      await Z.invoke('pet_window', { on: true, x: null }),
      await Z.invoke('pet_fit', { w: 200.5, h: 220 }),
      await Z.invoke('pet_window', { on: true, x: 5, y: 5 }),
      await Z.invoke('pet_show_main', {}),
      await Z.invoke('pet_window', { on: false }),
      await Z.invoke('pet_window', { on: false }),
    ];
    report.emitted = await new Promise((resolve) => {
      Z.listen('zelto-pet', (p) => resolve(p));
      Z.emit('zelto-pet', { type: 'hide' });
    });
    report.localStorage = (localStorage.setItem('zelto-selftest', 'kept'), localStorage.getItem('zelto-selftest'));
    report.screenshot = await Z.invoke('selftest_screenshot', { name: 'home page' });
    await Z.invoke('selftest_snapshot', { name: 'home page/v2_final', html: document.documentElement.outerHTML });
    await Z.invoke('selftest_note', { note: 'jobs run done' });
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  async function quitRun() {
    Z.listen('zelto-quitting', async (s) => {
      // A page slower than the job's own stop, as on a busy machine.
      if (Number(s) === 0) await Z.invoke('selftest_sleep', { ms: 1500 });
      await Z.invoke('selftest_note', { note: 'quitting ' + s });
      // The job's stop waits for this file, so the window cannot exit
      // before the note of the flow's first event is written.
      if (Number(s) === 0) await Z.invoke('selftest_snapshot', { name: 'quitting-noted', html: '' });
    });
    const id = await Z.invoke('run_job', { kind: 'crawl', args: ['quit'] });
    await until(() => job(id).lines.length > 0, 'the job to start');
    await Z.invoke('selftest_note', { note: 'job ' + job(id).lines[0] });
    await Z.invoke('quit_now', { background: false });
  }

  // Presses a key on the X display, as a person at the keyboard would, and
  // waits until the page has seen that key let go.
  const keysUp = [];
  async function press(key) {
    const before = keysUp.length;
    const code = key.split('+').pop();
    await Z.invoke('tools', { action: 'key ' + key });
    await until(() => keysUp.slice(before).includes(code), 'the page to see ' + key);
  }

  function focused() {
    const a = document.activeElement;
    const wz = document.getElementById('wz');
    return { id: (a && a.id) || (a && a.tagName) || '', inWizard: Boolean(wz && a && wz.contains(a)) };
  }

  async function keysRun(report) {
    document.addEventListener('keyup', (ev) => keysUp.push(ev.code), true);
    await until(() => window.ZeltoWizard && document.querySelector('footer.status'), 'the page');
    report.focus = await Z.invoke('tools', { action: 'focus' });
    await until(() => document.hasFocus(), 'the window to take the keyboard');
    window.ZeltoWizard.open();
    // New Crawl gives itself the focus and draws again once its connections
    // and tools are read: on a busy computer that comes after any focus
    // given here, so the keys start once it has settled.
    await until(() => {
      const S = window.ZeltoWizard.state();
      const wz = document.getElementById('wz');
      const tools = S && (S.tools || typeof window.engine.tools !== 'function');
      return S && S.conn && tools && wz && wz.contains(document.activeElement);
    }, 'New Crawl to settle');
    document.getElementById('wz-close').focus();
    report.start = focused();
    await press('shift+Tab');
    report.afterShiftTab = focused();
    await press('Tab');
    report.afterTab = focused();
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // The page drawn (Home, its status bar), a few frames painted, and the
  // web process that painted them.
  async function paintRun(report) {
    await until(() => window.App && window.App.loaded, 'the page to load');
    for (let i = 0; i < 10; i++) await new Promise((r) => requestAnimationFrame(r));
    report.webProcess = await webProcess();
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // A screenshot asked for and the report sent at once, without waiting
  // for the picture: the program quits once the picture is written.
  async function shotRun(report) {
    await until(() => window.App && window.App.loaded, 'the page to load');
    Z.invoke('selftest_screenshot', { name: 'last look' });
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  async function main() {
    await Z.listen('job-line', (p) => job(p.id).lines.push(p.line));
    await Z.listen('job-end', (p) => { job(p.id).end = p; });
    const mode = await Z.invoke('selftest_mode', {});
    const report = { mode };
    try {
      if (mode === 'quit') return await quitRun();
      if (mode === 'keys') return await keysRun(report);
      if (mode === 'paint') return await paintRun(report);
      if (mode === 'shot') return await shotRun(report);
      await jobsRun(report);
    } catch (e) {
      report.failure = String(e) + (e && e.stack ? '\n' + e.stack : '');
      await Z.invoke('selftest_report', { report: JSON.stringify(report) });
    }
  }

  main();
})();
