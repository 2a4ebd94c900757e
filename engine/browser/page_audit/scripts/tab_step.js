// One look at the focused element after a Tab press, once a focus
// transition that slides or fades has ended (at most 700 ms).
async () => {
  const Z = window.__zl;
  const a = document.activeElement;
  if (!a || a === document.body || a === document.documentElement) return {i: -1};
  if (typeof document.getAnimations === 'function') {
    const moving = document.getAnimations().filter((an) => {
      const t = an.effect && an.effect.target;
      return (
          an.playState === 'running' && t instanceof Element && (t.contains(a) || a.contains(t)) &&
          isFinite(an.effect.getComputedTiming().endTime));
    });
    if (moving.length) {
      await Promise.race([
        Promise.all(moving.map((an) => an.finished.catch(() => null))),
        new Promise((r) => setTimeout(r, 700)),
      ]);
    }
  }
  const r = a.getBoundingClientRect();
  const off = r.width === 0 || r.height === 0 || r.bottom < 0 || r.right < 0 ||
      r.top > window.innerHeight || r.left > window.innerWidth;
  const s = getComputedStyle(a);
  let custom = false;
  if (a.tagName === 'INPUT' &&
      ['checkbox', 'radio', 'file'].includes((a.type || '').toLowerCase())) {
    custom = Array.from(a.labels || []).some((l) => Z.vis(l)) || Z.vis(a.nextElementSibling);
  }
  const hidden = off || s.visibility === 'hidden' || (parseFloat(s.opacity) === 0 && !custom) ||
      !!a.closest('[aria-hidden=true]');
  return {
    i: typeof a.__zlI === 'number' ? a.__zlI : -2,
    sig: Z.sig(a),
    name: Z.name(a),
    hidden,
    dlg: !!a.closest('dialog:modal, [role=dialog][aria-modal=true], [role=alertdialog]'),
    btn: a.matches(
        'button, [role=button], input[type=button], input[type=submit], input[type=reset]'),
  };
}
