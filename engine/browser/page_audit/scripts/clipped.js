// Text cut off by its box (evaluated at half the viewport, as at 200 % zoom).
() => {
  const Z = window.__zl;
  const out = {};
  for (const el of document.body.querySelectorAll('*')) {
    const s = getComputedStyle(el);
    const cutX = s.overflowX === 'hidden' || s.overflowX === 'clip';
    const cutY = s.overflowY === 'hidden' || s.overflowY === 'clip';
    const dots = s.textOverflow === 'ellipsis';
    if (!(cutX || cutY || dots)) continue;
    if (!Z.vis(el) || !(el.innerText || '').trim()) continue;
    if (el.clientWidth <= 2 || el.clientHeight <= 2) continue;
    const sideways = (cutX || dots) && el.scrollWidth > el.clientWidth + 2;
    const down = cutY && el.scrollHeight > el.clientHeight + 2;
    if (sideways || down) {
      Z.add(
          out, 'AC-067',
          Z.name(el) + ': text cut off at 200% zoom (' + el.scrollWidth + 'x' + el.scrollHeight +
              ' in a ' + el.clientWidth + 'x' + el.clientHeight + ' box)');
    }
  }
  return out;
}
