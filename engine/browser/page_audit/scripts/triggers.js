// Marks at most three visible dialog openers 0, 1, 2; returns their names.
() => {
  const Z = window.__zl;
  const out = [];
  const all = document.querySelectorAll(
      '[aria-haspopup=dialog], [data-bs-toggle=modal], [data-toggle=modal], button[aria-controls], [role=button][aria-controls]',
  );
  for (const el of all) {
    if (out.length >= 3) break;
    if (el.tagName === 'A' && el.hasAttribute('href') && !el.getAttribute('href').startsWith('#'))
      continue;
    const controls = el.getAttribute('aria-controls');
    const t = controls === null ? null : document.getElementById(controls);
    const opener =
        el.matches('[aria-haspopup=dialog], [data-bs-toggle=modal], [data-toggle=modal]');
    if (!(opener || (t && t.matches('dialog, [role=dialog], [role=alertdialog]')))) continue;
    if (!Z.vis(el)) continue;
    el.setAttribute('data-zelto-trigger', String(out.length));
    out.push(Z.name(el));
  }
  return out;
}
