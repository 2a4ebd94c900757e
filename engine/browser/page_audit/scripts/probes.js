// The probe pass: paragraphs, live regions, invalid fields, paste blocking,
// visual order, images, positive tab indexes, task controls and invisible
// overlays, dialogs open on load; plus the count of tabbable elements.
() => {
  const {vis, name, add, tabbable, clear, shut} = window.__zl;
  const out = {};
  const text = (el) => (el.innerText || '').trim();

  for (const p of document.querySelectorAll('p')) {
    if (!vis(p) || text(p).length < 40) continue;
    const s = getComputedStyle(p);
    const fs = parseFloat(s.fontSize);
    if (s.textAlign === 'justify')
      add(out, 'AC-050', name(p) + ': justified text');
    else if (s.lineHeight !== 'normal' && parseFloat(s.lineHeight) < 1.5 * fs - 0.01) {
      add(out, 'AC-050',
          name(p) + ': line height ' + s.lineHeight + ' for ' + s.fontSize + ' text');
    }
    if (s.textTransform === 'uppercase')
      add(out, 'AC-054', name(p) + ': all capitals (text-transform: uppercase)');
    else if (s.fontStyle === 'italic')
      add(out, 'AC-054', name(p) + ': all italics');
  }

  for (const el of document.querySelectorAll('[aria-live]')) {
    if ((el.getAttribute('aria-live') || '').toLowerCase() !== 'assertive') continue;
    if (!el.firstElementChild || el.closest('[aria-hidden=true]')) continue;
    const s = getComputedStyle(el);
    if (s.display === 'none' || s.visibility === 'hidden') continue;
    if ((el.getAttribute('aria-atomic') || '').toLowerCase() !== 'true') {
      add(out, 'AC-052',
          name(el) +
              ': assertive live region without aria-atomic="true" (a status message read in part, WCAG 4.1.3; SIA-R54)');
    }
  }

  for (const el of document.querySelectorAll('[aria-invalid]')) {
    if ((el.getAttribute('aria-invalid') || '').toLowerCase() !== 'true') continue;
    const ids = ((el.getAttribute('aria-describedby') || '') + ' ' +
                 (el.getAttribute('aria-errormessage') || ''))
                    .split(/\s+/)
                    .filter((x) => x);
    const tied = ids.map((id) => document.getElementById(id))
                     .filter((x) => x)
                     .map((x) => (x.textContent || '').trim())
                     .join(' ')
                     .trim();
    if (tied) continue;
    const holder = el.closest('label') || el;
    const parent = holder.parentElement;
    let near = parent ? parent.innerText || '' : '';
    for (const l of Array.from(el.labels || [])) {
      const t = (l.innerText || '').trim();
      if (t) near = near.replace(t, '');
    }
    if (typeof el.value === 'string' && el.value) near = near.replace(el.value, '');
    if (near.trim().length >= 3) continue;
    add(out, 'AC-052',
        name(el) + ': marked invalid with no error text tied to it or written next to it');
  }

  const NO_PASTE =
      ['checkbox', 'radio', 'submit', 'button', 'reset', 'file', 'image', 'range', 'color'];
  for (const el of document.querySelectorAll(
           'input:not([type=hidden]):not([readonly]), textarea:not([readonly])')) {
    if (el.tagName === 'INPUT' && NO_PASTE.includes((el.getAttribute('type') || '').toLowerCase()))
      continue;
    let ev;
    try {
      ev = new ClipboardEvent(
          'paste', {bubbles: true, cancelable: true, clipboardData: new DataTransfer()});
    } catch (e) {
      ev = new Event('paste', {bubbles: true, cancelable: true});
    }
    el.dispatchEvent(ev);
    if (ev.defaultPrevented) add(out, 'AC-060', name(el) + ': pasting is blocked');
  }

  for (const el of document.body.querySelectorAll('*')) {
    if (!el.firstElementChild || !vis(el)) continue;
    const s = getComputedStyle(el);
    const flex = s.display.includes('flex');
    const grid = s.display.includes('grid');
    if ((flex && s.flexDirection.endsWith('reverse')) ||
        (grid && s.gridAutoFlow.includes('dense'))) {
      if (text(el)) {
        const how = flex && s.flexDirection.endsWith('reverse') ?
            'flex-direction ' + s.flexDirection :
            'grid-auto-flow dense';
        add(out, 'AC-068',
            name(el) + ': ' + how + ' shows children in another order than the HTML');
      }
    } else if (flex || grid) {
      const moved =
          Array.from(el.children).filter((c) => getComputedStyle(c).order !== '0' && text(c));
      if (moved.length) {
        add(out, 'AC-068',
            name(moved[0]) + ': CSS order ' + getComputedStyle(moved[0]).order +
                ' moves it away from its place in the HTML');
      }
    }
  }

  const ratio = window.devicePixelRatio || 1;
  const dpr = ratio >= 2 ? 2 : ratio >= 1.5 ? 1.5 : 1;
  for (const img of document.querySelectorAll('img')) {
    if (!img.complete || !img.naturalWidth || !vis(img)) continue;
    const src = img.currentSrc || img.getAttribute('src') || '';
    const s = getComputedStyle(img);
    const lower = src.toLowerCase();
    if (lower.includes('.svg') || lower.startsWith('data:image/svg')) continue;
    if (s.objectFit && s.objectFit !== 'fill') continue;
    if (s.imageRendering === 'pixelated') continue;
    const w = img.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    const h = img.clientHeight - parseFloat(s.paddingTop) - parseFloat(s.paddingBottom);
    const nw = img.naturalWidth;
    const nh = img.naturalHeight;
    if (w <= 5 || h <= 5) continue;
    const expH = (w * nh) / nw;
    const expW = (h * nw) / nh;
    const off = expH < expW ? Math.abs(h - expH) >= 2 : Math.abs(w - expW) >= 2;
    if (off)
      add(out, 'IM-009',
          src.slice(0, 160) + ': shown at ' + w + 'x' + h + ', file is ' + nw + 'x' + nh);
    const f = w > 64 || h > 64 ? 0.75 : 1;
    if (nw < f * dpr * w || nh < f * dpr * h) {
      add(out, 'IM-010',
          src.slice(0, 160) + ': file is ' + nw + 'x' + nh + ' for a ' + w + 'x' + h +
              ' display at device pixel ratio ' + dpr);
    }
  }

  for (const el of document.querySelectorAll('[tabindex]')) {
    const v = el.getAttribute('tabindex');
    if (/^\s*[+-]?\d+\s*$/.test(v) && parseInt(v, 10) > 0 && vis(el)) {
      add(out, 'AC-065', name(el) + ': tabindex=' + v + ' puts it ahead of the page order');
    }
  }

  let tests = 0;
  const controls = document.querySelectorAll(
      'a[href], button, input:not([type=hidden]), select, textarea, [role=button], [role=link]');
  for (const c of controls) {
    if (tests >= 150) break;
    if (c.disabled === true || c.closest('[aria-hidden=true], [inert]')) continue;
    const s = getComputedStyle(c);
    if (s.display === 'none' || s.visibility === 'hidden' || c.getClientRects().length === 0)
      continue;
    if (shut(c)) continue;
    const seeThrough = clear(c);
    const box = c.getBoundingClientRect();
    if (c.matches('button, input[type=submit], input[type=button], [role=button]') &&
        !(seeThrough && s.pointerEvents === 'none')) {
      if (box.width * box.height <= 8 || parseFloat(s.opacity) === 0) {
        add(out, 'TE-047',
            name(c) + ': not visible (' + Math.round(box.width) + 'x' + Math.round(box.height) +
                ' px, opacity ' + s.opacity + ')');
      } else if (s.cursor !== 'pointer') {
        add(out, 'TE-047~', name(c) + ': cursor is ' + s.cursor + ', not pointer');
      }
    }
    if (box.width < 2 || box.height < 2 || seeThrough || s.pointerEvents === 'none') continue;
    tests += 1;
    window.scrollTo(
        0, Math.max(0, box.top + window.scrollY - window.innerHeight / 2 + box.height / 2));
    const r = c.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight) continue;
    const hit = document.elementFromPoint(x, y);
    if (!hit || hit === c || c.contains(hit)) continue;
    const label = hit.closest('label');
    if (label && (Array.from(c.labels || []).includes(label) || label.contains(c))) continue;
    if (hit.shadowRoot && hit.contains(c)) continue;
    const hs = getComputedStyle(hit);
    const bg = hs.backgroundColor;
    const see = bg === 'transparent' || /^rgba\(.*,\s*0\)$/.test(bg);
    const words = Array.from(hit.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
    const ghost = clear(hit) ||
        (!['IMG', 'VIDEO', 'CANVAS', 'SVG', 'svg', 'IFRAME', 'INPUT', 'SELECT', 'TEXTAREA',
           'BUTTON']
              .includes(hit.tagName) &&
         see && hs.backgroundImage === 'none' && !words && parseFloat(hs.borderTopWidth) === 0 &&
         parseFloat(hs.borderLeftWidth) === 0 && hs.boxShadow === 'none');
    if (ghost) add(out, 'TE-049', name(c) + ' is covered by an invisible ' + name(hit));
  }
  window.scrollTo(0, 0);

  for (const d of document.querySelectorAll(
           'dialog:modal, [role=dialog][aria-modal=true], [role=alertdialog][aria-modal=true]')) {
    if (vis(d) && !d.contains(document.activeElement))
      add(out, 'AC-057', name(d) + ': open on load, but the focus is outside it');
  }

  out.tabbable = tabbable().length;
  return out;
}
