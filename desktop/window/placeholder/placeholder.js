// Exercises the native bridge until the real page is built into the program.
(function () {
  'use strict';
  const Z = window.__ZELTO__;
  const out = document.getElementById('out');
  let job = null;
  function show(text) {
    out.textContent += text + '\n';
    out.scrollTop = out.scrollHeight;
  }
  Z.listen('job-line', (p) => show('job ' + p.id + ': ' + p.line));
  Z.listen('job-end', (p) => show('job ' + p.id + ' ended: ' + JSON.stringify(p)));
  Z.listen('zelto-quit-ask', (p) => {
    Z.dialog
      .message('Quit Zelto? ' + p.jobs + ' job(s) running.', { buttons: { ok: 'Stop it and quit', cancel: 'Cancel' } })
      .then((label) => Z.invoke(label === 'Stop it and quit' ? 'quit_now' : 'quit_cancel', label === 'Stop it and quit' ? { background: true } : {}));
  });
  Z.listen('zelto-quitting', (s) => show('saving before quitting: ' + s + ' s'));
  const on = (id, fn) => document.getElementById(id).addEventListener('click', fn);
  on('sites', () => Z.invoke('sites', {}).then(show, (e) => show('error: ' + e)));
  on('job', () => Z.invoke('run_job', { kind: 'crawl', args: ['https://example.com', '--rps', '1', '--max', '10'] })
    .then((id) => { job = id; show('started job ' + id); }, (e) => show('error: ' + e)));
  for (const action of ['pause', 'resume', 'stop']) {
    on(action, () => Z.invoke('signal_job', { id: job || 0, action }).then(() => show(action + ' sent'), (e) => show('error: ' + e)));
  }
  on('ask', () => Z.dialog.message('Does the dialog work?', { buttons: { ok: 'Yes', cancel: 'No' } }).then((l) => show('answer: ' + l)));
})();
