// connections-cloudflare.js: Cloudflare logging on the Cloudflare card of
// the Connections panel: whether the open site's crawler requests are
// logged (`cloudflare status`), since when and what is on this computer,
// turning it on (`cloudflare setup`) and off (`cloudflare remove`). Adds
// `cloudflareBlock` and its clicks to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;
const {currentHost, guarded, line, redraw} = C;

function eng() { return window.engine; }

function cloudflareBlock() {
  const host = currentHost();
  if (!host) return line('Open a crawl of a site behind Cloudflare to turn its logs on.');
  if (S.cfHost !== host) {
    S.cfHost = host;
    S.cf = null;
    guarded(() => eng().store('cloudflare', 'status', host)).then((a) => {
      if (S.cfHost !== host) return;
      S.cf = a;
      redraw();
    });
  }
  const shown = K.siteAddress(host);
  if (!S.cf) return K.busy(`Reading the Cloudflare logs of ${shown}…`);
  const cf = S.cf;
  if (cf.ok === false) return line(cf.error || 'Cloudflare did not answer.', 'bad');
  if (!cf.set)
    return el(
        'div', {class: 'cn-block'}, line(`${shown}: not logged yet.`),
        K.btn(`Turn On for ${shown}`, {'data-cn-cfon': true}, true));
  const parts = [shown];
  if (cf.since) parts.push(` since ${K.day(cf.since)}`);
  if (cf.last_complete) parts.push(`, last export ${K.dt(cf.last_complete)}`);
  if (cf.files) parts.push(`, ${K.count(cf.files, 'file', 'files')} on this computer`);
  return el(
      'div', {class: 'cn-block'},
      el('p', {class: 'cn-line'},
         cf.enabled === false ? K.tag('Paused', 'warn') : K.tag('Logging', 'live'), ' ',
         parts.join('') + '.'),
      cf.error_message ? line(cf.error_message, 'bad') : null,
      K.btn('Turn Off', {'data-cn-cfoff': true}));
}

async function cloudflareOn(btn) {
  const host = currentHost();
  btn.textContent = 'Turning on…';
  btn.disabled = true;
  const a = await guarded(() => eng().store('cloudflare', 'setup', host));
  if (!a.ok)
    K.toast(a.error || 'Cloudflare did not answer.', 8000);
  else
    K.toast(
        `Cloudflare logs on for ${a.zone || host}. Crawler requests are logged from now on.`, 6000);
  S.cfHost = '';
  redraw();
}

async function cloudflareOff() {
  const host = currentHost();
  if (!(await eng().confirm(
          `Stop logging the crawler requests of ${
              host} in Cloudflare? The files already on this computer and the bucket in Cloudflare stay.`,
          'Turn Off')))
    return;
  await guarded(() => eng().store('cloudflare', 'remove', host));
  S.cfHost = '';
  redraw();
}

Object.assign(C, {
  cloudflareBlock,
  cloudflareClicks: [
    ['data-cn-cfon', (v, b) => cloudflareOn(b)],
    ['data-cn-cfoff', () => cloudflareOff()],
  ],
});
})();
