// Text under 12 CSS px, each element judged once by its first text.
() => {
  const Z = window.__zl;
  const out = {};
  const judged = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  let n;
  while ((n = walker.nextNode())) {
    if (n.textContent.trim().length < 3) continue;
    const p = n.parentElement;
    if (!p || judged.has(p) || ['SCRIPT', 'STYLE', 'NOSCRIPT'].includes(p.tagName) || !Z.vis(p))
      continue;
    judged.add(p);
    const fs = parseFloat(getComputedStyle(p).fontSize);
    if (fs < 12) Z.add(out, 'MO-001', Z.name(p) + ': ' + fs + ' px text');
  }
  return out;
}
