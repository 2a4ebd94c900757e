// wizard-fields.js: the New Crawl wizard's form pieces, holding no state: a
// labelled row with its help, a text input, a text area, a switch, a
// segmented choice (a choice this engine cannot do yet shown disabled with
// the sentence that says so) and a status mark. Publishes
// `ZeltoWizardFields`.
(function() {
'use strict';

function el(...a) { return window.K.el(...a); }

function field(label, help, control, id) {
  return el(
      'div', {class: 'wzrow', 'data-row': id || ''},
      el('div', {class: 'wzlabel'},
         el('label',
            {for: id || null
            },
            label),
         help ? el('p', {class: 'wzhelp'}, help) : null),
      el('div', {class: 'wzctl'}, control));
}

function input(id, value, on, attrs) {
  return el(
      'input',
      Object.assign(
          {
            id,
            value: value === undefined ? '' : String(value),
            spellcheck: 'false',
            on: {input: (e) => on(e.target.value)}
          },
          attrs || {}));
}

function area(id, value, on, rows) {
  const t =
      el('textarea',
         {id, rows: rows || 3, spellcheck: 'false', on: {input: (e) => on(e.target.value)}});
  t.value = value || '';
  return t;
}

function toggle(id, on, label, change) {
  return el(
      'label', {class: 'wzswitch'}, el('input', {
        type: 'checkbox',
        id,
        checked: on || null,
        on: {change: (e) => change(e.target.checked)}
      }),
      ' ', label);
}

// A segmented choice; `unavailable` maps a key this engine cannot do yet to
// the sentence that says so, and that choice is shown disabled.
function choice(options, current, pick, label, unavailable) {
  const later = unavailable || {};
  return el(
      'div', {class: 'seg', role: 'group', 'aria-label': label},
      Object.entries(options).map(
          ([k, text]) =>
              el('button', {
                type: 'button',
                class: k === current ? 'on' : '',
                'aria-pressed': String(k === current),
                disabled: later[k] ? true : null,
                title: later[k] || null,
                on: {click: () => pick(k)}
              },
                 text)));
}

function mark(tone) {
  return el(
      'span', {class: `wzmark ${tone}`, 'aria-hidden': 'true'},
      {ok: '✓', warn: '!', bad: '×'}[tone] || '·');
}
window.ZeltoWizardFields = {
  field,
  input,
  area,
  toggle,
  choice,
  mark
};
})();
