// notify.js: the system notification and sound when a crawl ends, and the
// test notification of Settings; the engine sends them through the
// system. Publishes `ZeltoNotify`.
(function() {
'use strict';

const K = window.K;

const ZeltoNotify = {
  send: (title, text, sound) =>
      window.engine.store('notify', 'send', '', {title, text, sound: sound || ''}),
  play: (sound) => window.engine.store('notify', 'send', '', {sound}).catch(() => null),
  // A crawl started through the facade ended.
  crawlEnded(url, end) {
    const notifying = K.get('zelto-notify', 'on') !== 'off' && !window.document.hasFocus();
    const sound = K.get('zelto-sound', '');
    if (!notifying && !sound) return Promise.resolve(null);
    const input = {sound};
    if (notifying) {
      // The site by its address, its port kept: two sites on one host are
      // told apart.
      const host = K.siteAddress(url) || url;
      const ok = end && end.ok;
      const L = window.ZeltoLang;
      const t = (x) => (L && typeof L.t === 'function' ? L.t(x) : x);
      input.title = `${host}: ${t(ok ? 'crawl finished' : 'crawl stopped')}`;
      input.text = end && end.error ? K.lastLine(end.error) :
                                      `${K.n((end && end.result && end.result.fetched) || 0)} URLs`;
    }
    return window.engine.store('notify', 'send', '', input).catch(() => null);
  },
};

window.ZeltoNotify = ZeltoNotify;
})();
