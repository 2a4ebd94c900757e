// The shared page functions of the audit, installed once per document as
// the page global __zl. __ZL_CAP__ is the keep limit of a finding entry and
// __ZL_TOKEN__ this engine run's mark: a __zl the page defined itself does not
// carry it and is replaced, and ours cannot be replaced afterwards, so no
// page answers the audit's questions itself.
(() => {
  const TOKEN = '__ZL_TOKEN__';
  const CAP = __ZL_CAP__;
  const mine = window.__zl;
  if (mine && mine.__token === TOKEN) return;

  const vis = (el) => {
    if (!el || !(el instanceof Element) || typeof el.getBoundingClientRect !== 'function')
      return false;
    const s = getComputedStyle(el);
    const op = s.opacity === '' ? 1 : parseFloat(s.opacity);
    const r = el.getBoundingClientRect();
    return s.visibility !== 'hidden' && s.display !== 'none' && op > 0 && r.width > 0 &&
        r.height > 0;
  };

  const name = (el) => {
    let n = el.tagName.toLowerCase();
    if (el.id) {
      n += '#' + el.id;
    } else {
      const c = typeof el.className === 'string' ? el.className : null;
      if (c && c.trim()) n += '.' + c.trim().split(/\s+/).slice(0, 2).join('.');
    }
    const texts = [el.getAttribute('aria-label'), el.innerText, el.value, el.getAttribute('alt')];
    let label = '';
    for (const t of texts) {
      if (typeof t === 'string' && t.trim()) {
        label = t.trim();
        break;
      }
    }
    label = label.replace(/\s+/g, ' ').slice(0, 60);
    return label ? n + ' "' + label + '"' : n;
  };

  const list = () => ({n: 0, items: []});

  const add = (o, k, v) => {
    if (!o[k]) o[k] = list();
    o[k].n += 1;
    if (o[k].items.length < CAP) o[k].items.push(v);
  };

  const TABBABLE =
      'a[href], area[href], button, input:not([type=hidden]), select, textarea, iframe, summary, [tabindex], [contenteditable=true], [contenteditable=""]';
  const tabbable = () =>
      Array.from(document.querySelectorAll(TABBABLE))
          .filter(
              (el) => el.disabled !== true && el.tabIndex >= 0 && !el.closest('[inert]') &&
                  el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden',
          );

  const look = (el, p) => {
    const s = getComputedStyle(el, p || null);
    const outline = s.outlineStyle === 'none' ?
        'none' :
        [s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset].join(' ');
    return [
      s.content,
      outline,
      s.boxShadow,
      s.borderColor,
      s.borderWidth,
      s.backgroundColor,
      s.backgroundImage,
      s.color,
      s.textDecorationLine,
      s.textDecorationColor,
      s.textDecorationThickness,
      s.transform,
      s.filter,
      s.opacity,
      s.width,
      s.height,
    ].join('|');
  };

  const sig = (el) => {
    const parts =
        [look(el), look(el, '::before'), look(el, '::after'), el.offsetLeft + ',' + el.offsetTop];
    let p = el.parentElement;
    for (let k = 0; p && k < 3 && p !== document.body && p !== document.documentElement; k += 1) {
      parts.push(look(p));
      p = p.parentElement;
    }
    const next = el.nextElementSibling;
    if (next) parts.push(look(next), look(next, '::before'), look(next, '::after'));
    return parts.join('#');
  };

  const clear = (el) => {
    for (let e = el; e && e instanceof Element; e = e.parentElement) {
      if (parseFloat(getComputedStyle(e).opacity) === 0) return true;
    }
    return false;
  };

  const shut = (el) => {
    for (let d = el.closest('details:not([open])'); d;
         d = d.parentElement ? d.parentElement.closest('details:not([open])') : null) {
      const summary = Array.from(d.children).find((c) => c.tagName === 'SUMMARY');
      if (!summary || !summary.contains(el)) return true;
    }
    if (typeof el.checkVisibility === 'function' && !el.checkVisibility()) return true;
    return false;
  };

  const zl =
      Object.freeze({vis, name, list, add, tabbable, look, sig, clear, shut, __token: TOKEN});
  try {
    Object.defineProperty(
        window, '__zl', {value: zl, writable: false, configurable: false, enumerable: false});
  } catch (e) {
    throw new Error(
        'the page defines __zl itself and locks it, so the audit scripts cannot run in it');
  }
  if (window.__zl !== zl)
    throw new Error(
        'the page defines __zl itself and locks it, so the audit scripts cannot run in it');
})();
