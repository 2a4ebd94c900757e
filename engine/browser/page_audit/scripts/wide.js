// Sideways overflow at the viewport width w: null, or the page's width,
// the element that sticks out farthest and whether the page hides it.
(w) => {
  const Z = window.__zl;
  const de = document.documentElement;
  const b = document.body;
  window.scrollTo(0, window.scrollY);
  de.scrollLeft = 0;
  if (b) b.scrollLeft = 0;
  const sw = de.scrollWidth;
  if (sw <= w + 1) return null;
  const hides = (el) => {
    const s = getComputedStyle(el);
    return s.overflowX === 'hidden' || s.overflowX === 'clip';
  };
  const locked = hides(de) || (b ? hides(b) : false);
  const EXEMPT =
      'table, pre, code, svg, canvas, video, iframe, map, object, embed, [role=img], [role=grid], [role=application]';
  const held = (el) => {
    for (let p = el.parentElement; p && p !== b && p !== de; p = p.parentElement) {
      if (hides(p) && p.getBoundingClientRect().right <= w + 1) return true;
    }
    return false;
  };
  let right = w + 1;
  let worst = null;
  let fromText = false;
  for (const el of b.querySelectorAll('*')) {
    const r = el.getBoundingClientRect();
    if (!(r.right > right && r.width > 0)) continue;
    if (getComputedStyle(el).position === 'fixed' || el.closest(EXEMPT) || !Z.vis(el) || held(el))
      continue;
    if (locked && !(r.left < w && (el.innerText || '').trim())) continue;
    right = r.right;
    worst = el;
  }
  if (!worst) {
    const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    let n;
    for (let seen = 0; seen < 20000 && (n = walker.nextNode()); seen += 1) {
      if (!n.textContent.trim()) continue;
      const p = n.parentElement;
      if (!p || ['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE'].includes(p.tagName) ||
          p.closest(EXEMPT))
        continue;
      if (getComputedStyle(p).position === 'fixed' || !Z.vis(p) || held(p)) continue;
      range.selectNodeContents(n);
      const r = range.getBoundingClientRect();
      if (r.right > right && !(locked && r.left >= w)) {
        right = r.right;
        worst = p;
        fromText = true;
      }
    }
  }
  if (!worst) return null;
  return {
    width: sw,
    culprit: Z.name(worst) + (fromText ? ' (its text runs out of its box)' : ''),
    locked
  };
}
