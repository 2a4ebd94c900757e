// Clears the focus, marks the tabbable elements with their index and keeps
// their unfocused look signatures and display names; returns their count.
() => {
  const Z = window.__zl;
  const a = document.activeElement;
  if (a && typeof a.blur === 'function') a.blur();
  const t = Z.tabbable();
  t.forEach((el, i) => {
    el.__zlI = i;
  });
  window.__zlSig = t.map((el) => Z.sig(el));
  window.__zlNames = t.map((el) => Z.name(el));
  return t.length;
}
