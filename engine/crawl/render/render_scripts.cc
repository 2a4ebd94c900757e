// The page scripts of the render: the init script that runs before every
// document's own scripts, the settle wait and the render-end record.
#include "render.h"

namespace zelto::render {

// Records permission asks, widens the resource timing buffer, and notes
// when the document changes (at most 5000 times, more than 5 ms apart).
const std::string ASK_SCRIPT = R"JS((() => {
  try { window.__zeltoAsk = []; } catch (e) {}
  try {
    const g = navigator.geolocation;
    if (g) {
      for (const m of ['getCurrentPosition', 'watchPosition']) {
        const f = g[m].bind(g);
        g[m] = function (...a) { window.__zeltoAsk.push('geolocation'); return f(...a); };
      }
    }
  } catch (e) {}
  try {
    if (window.Notification && Notification.requestPermission) {
      const f = Notification.requestPermission.bind(Notification);
      Notification.requestPermission = function (...a) { window.__zeltoAsk.push('notifications'); return f(...a); };
    }
  } catch (e) {}
  try { performance.setResourceTimingBufferSize(3000); } catch (e) {}
  try {
    window.__zeltoLast = 0;
    window.__zeltoMut = [];
    new MutationObserver(() => {
      const t = performance.now();
      window.__zeltoLast = t;
      const m = window.__zeltoMut;
      if (m.length < 5000 && (!m.length || m[m.length - 1] < t - 5)) m.push(t);
    }).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
  } catch (e) {}
})();)JS";

// Resolves with the ms, on 100 ms ticks, until the page was quiet for
// 500 ms, or maxMs or more when it never was.
const std::string SETTLE_SCRIPT = R"JS((maxMs) => new Promise((resolve) => {
  const t0 = Date.now();
  let last = t0;
  const obs = new MutationObserver(() => { last = Date.now(); });
  obs.observe(document.documentElement, { childList: true, subtree: true, attributes: true, characterData: true });
  const timer = setInterval(() => {
    const now = Date.now();
    if (now - last >= 500 || now - t0 >= maxMs) {
      clearInterval(timer);
      obs.disconnect();
      resolve(now - t0);
    }
  }, 100);
}))JS";

const std::string RENDER_END_SCRIPT = R"JS(() => {
  const nav = performance.getEntriesByType('navigation')[0];
  const m = window.__zeltoMut;
  return {
    load: nav ? nav.loadEventEnd : 0,
    muts: Array.isArray(m) && m.length < 5000 ? m : null,
    last: window.__zeltoLast || 0,
    res: performance.getEntriesByType('resource').map((r) => [r.startTime, r.responseEnd]),
  };
})JS";

}  // namespace zelto::render
