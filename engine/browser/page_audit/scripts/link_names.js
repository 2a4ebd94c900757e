// Links as the browser shows them: a link that a style sheet hides
// (display: none, visibility: hidden, or inside aria-hidden) is no link a
// reader meets; a shown link's name is what the browser makes of it, the
// generated content of ::before and ::after included:
//
//   <a class="anchor" href="#x"></a>   .anchor{display:none}
//   h2:hover .anchor{display:inline}   .anchor::before{content:'§'}
//
// Records link_names: {shown, unnamed} and the first of the unnamed links
// under links_unnamed.
() => {
  const {add, name} = window.__zl;
  const out = {};
  // The quoted strings of a content value; counters, images and "none"
  // give nothing readable.
  const generated = (el, which) => {
    const c = getComputedStyle(el, which).content;
    if (!c || c === 'none' || c === 'normal') return '';
    const parts = c.match(/"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'/g);
    return parts ? parts.map((s) => s.slice(1, -1)).join('') : '';
  };
  const text = (node, top) => {
    if (node.nodeType === Node.TEXT_NODE) return node.nodeValue;
    if (node.nodeType !== Node.ELEMENT_NODE) return '';
    const el = node;
    const s = getComputedStyle(el);
    if (s.display === 'none') return '';
    if (!top && (el.getAttribute('aria-hidden') || '').toLowerCase() === 'true') return '';
    const label = (el.getAttribute('aria-label') || '').trim();
    if (!top && label) return label;
    const tag = el.tagName.toLowerCase();
    if (tag === 'img' || (tag === 'input' && (el.type || '') === 'image'))
      return el.getAttribute('alt') || '';
    if (tag === 'svg') {
      const t = el.querySelector('title');
      return t ? t.textContent : '';
    }
    let t = s.visibility === 'hidden' ? '' : generated(el, '::before');
    for (const ch of el.childNodes) t += ' ' + text(ch, false);
    if (s.visibility !== 'hidden') t += generated(el, '::after');
    return t;
  };
  const named = (a) => {
    const ids = (a.getAttribute('aria-labelledby') || '').split(/\s+/).filter((x) => x);
    const by = ids.map((id) => document.getElementById(id))
                   .filter((x) => x)
                   .map((x) => x.textContent || '')
                   .join(' ');
    return !!(
        by.trim() || (a.getAttribute('aria-label') || '').trim() || text(a, true).trim() ||
        (a.getAttribute('title') || '').trim());
  };
  let shown = 0;
  let unnamed = 0;
  for (const a of document.querySelectorAll('a[href]')) {
    if (a.getClientRects().length === 0 || getComputedStyle(a).visibility === 'hidden' ||
        a.closest('[aria-hidden=true], [aria-hidden=TRUE]'))
      continue;
    shown += 1;
    if (named(a)) continue;
    unnamed += 1;
    add(out, 'links_unnamed', name(a));
  }
  out.link_names = {shown, unnamed};
  return out;
}
