// The newly opened modal dialog, and where the focus is.
() => {
  const Z = window.__zl;
  let d = null;
  for (const el of document.querySelectorAll(
           'dialog:modal, [role=dialog][aria-modal=true], [role=alertdialog]')) {
    if (Z.vis(el) && !el.hasAttribute('data-zelto-was-open')) {
      d = el;
      break;
    }
  }
  const a = document.activeElement;
  return {
    open: !!d,
    name: d ? Z.name(d) : '',
    inside: !!d && !!a && d.contains(a),
    body: !a || a === document.body,
  };
}
