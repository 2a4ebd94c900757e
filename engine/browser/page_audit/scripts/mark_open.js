// Marks the dialogs open now, so a later look finds only a new one.
() => {
  const Z = window.__zl;
  for (const el of document.querySelectorAll('dialog[open], [role=dialog], [role=alertdialog]')) {
    if (Z.vis(el)) el.setAttribute('data-zelto-was-open', '');
  }
}
