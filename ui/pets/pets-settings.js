// pets-settings.js: the pets' rows in Settings › Appearance: the preview
// with a sample message, the grid of pets, the size slider, style, toolbar,
// animation, speaking up, the shortcut, where the pet lives and its
// position, and their wiring. Adds `settingsRows`, `wire`, `grid`,
// `preview`, `sizeSlider` and `set` to `ZeltoPets`, with the settings and
// the pet's drawing `ZeltoPets` publishes.
(function() {
'use strict';

const base = window.ZeltoPets;
if (!base) return;
const {
  PETS,
  SIZES,
  SIZE_DEFAULT,
  KEYS,
  write,
  S,
  keyName,
  px,
  desktopOK,
  on,
  emit,
  speak,
  call,
  V,
  loadArt,
  art,
  still,
  backToCorner,
  mount
} = base;
const el = (...a) => window.K.el(...a);
// Held by pets-desktop.js, reached when called.
const stateRecord = window.K.later('ZeltoPets', 'stateRecord');

// ---- Settings pieces --------------------------------------------------------

function grid() {
  if (!window.ZeltoPetsArt) {
    loadArt().then((ok) => {
      if (ok && window.ZeltoSettings) window.ZeltoSettings.paint();
    });
  }
  const chosen = S.pet();
  return el(
      'div', {class: 'npgrid'},
      PETS.map(
          ([k, name, text]) =>
              el('button', {
                type: 'button',
                class: ['npcard', k === chosen && 'on'],
                'data-petpick': k,
                'aria-pressed': String(k === chosen)
              },
                 el('span', {class: 'npthumb'},
                    k ? art(k, S.style()) : el('span', {class: 'npnone'}, 'None')),
                 el('b', {}, name), el('small', {}, text))));
}

function preview() {
  const pet = S.pet();
  if (!pet) {
    return el(
        'p', {class: 'knone'},
        'Pick a pet below. It sits in a corner of the window and speaks up when a crawl needs you.');
  }
  const [, name, text] = PETS.find(([k]) => k === pet);
  const shown = el('div', {class: 'npprevpet'}, art(pet, S.style()));
  shown.style.setProperty('--pet', `${px()}px`);
  return el(
      'div', {class: ['npprev', still() && 'still']}, shown,
      el('div', {}, el('b', {}, name), el('p', {}, text),
         el('div', {class: 'npbubble ok'}, el('b', {}, 'www.example.com'),
            el('p', {}, 'Crawl finished: 1,240 URLs.'),
            el('p', {}, 'Must Fix checks: 6, 2 new since the previous crawl.'),
            el('button', {type: 'button', class: 'btn'}, 'Open Must Fix')),
         el('button', {type: 'button', class: 'btn', 'data-pettry': true}, 'Try a Message')));
}

function sizeSlider() {
  return el(
      'div', {class: 'npsize'}, el('input', {
        type: 'range',
        id: 's-petsize',
        min: '0',
        max: String(SIZES.length - 1),
        step: '1',
        value: String(S.size()),
        'aria-label': 'Size',
        list: 'np-sizes'
      }),
      el('datalist', {id: 'np-sizes'},
         SIZES.map(([n], i) => el('option', {value: String(i), label: n}))),
      el('div', {class: 'npticks'},
         SIZES.map(([n], i) => el(i === SIZE_DEFAULT ? 'b' : 'span', {}, n))));
}

// The Appearance rows of the Settings sheet, drawn with its row builder.
function settingsRows(row) {
  // Settings' own controls: these rows are drawn only by Settings.
  const settings = window.ZeltoSettings || {};
  const seg = (attr, options, current) => settings.seg(attr, options, current);
  const sw = (id, value, label) => settings.toggle(id, value, label);
  const out = [
    preview(), row({
      name: 'Pet',
      line: 'A small companion in a corner of the window. None by default.',
      full: true,
      below: grid(),
      note: {
        how:
            'The pet sits in a corner of the window, or above every window on the desktop. Drag it anywhere; a click on it says what Zelto is doing and takes a question about the crawl on screen. Nothing of it is loaded until you pick one.'
      },
    })
  ];
  if (!on()) return out;
  out.push(row({
    name: 'Style',
    line: 'Cute or Pixel art.',
    controls: seg('data-petstyle', [['cute', 'Cute'], ['pixel', 'Pixel']], S.style())
  }));
  out.push(row({
    name: 'Toolbar',
    line: 'Small buttons under the pet: Open Zelto, New Crawl, In Progress and More.',
    controls: seg('data-petbar', [['hover', 'On Hover'], ['always', 'Always']], S.bar())
  }));
  out.push(row({
    name: 'Size',
    line: 'How much room the pet takes in the corner.',
    below: sizeSlider(),
    note: {
      how: 'Seven steps, Tiny to Colossal, 56 to 320 pixels wide; Big in the middle is the default.'
    }
  }));
  out.push(row({
    name: 'Animate',
    line: 'Breathes, blinks and moves a little. Off keeps it still.',
    controls: sw('s-petanim', S.animate(), 'Animate')
  }));
  out.push(row({
    name: 'Speak Up',
    line: 'A speech bubble when a crawl needs you. A click on it opens the screen it names.',
    controls: sw('s-petspeak', S.speak(), 'Speak Up')
  }));
  out.push(row({
    name: 'Show or Hide',
    line: 'The keyboard shortcut that shows or hides the pet.',
    controls:
        el('select', {id: 's-petkey', 'aria-label': 'Show or Hide'},
           KEYS.map(([k]) => el('option', {value: k, selected: k === S.key()}, keyName(k))))
  }));
  const desktop = S.where() === 'desktop';
  if (desktopOK()) {
    out.push(row({
      name: 'Where',
      line: desktop ?
          'On the desktop, above every window: it stays when Zelto is minimized or its window is closed.' :
          'In the Zelto window, over the screen you are on.',
      controls: seg(
          'data-petwhere', [['desktop', 'On the Desktop'], ['window', 'In the Window']], S.where())
    }));
  }
  out.push(row({
    name: 'Position',
    line: desktop ? 'Drag the pet anywhere on the screen.' : 'Drag the pet anywhere in the window.',
    controls: el(
        'button', {type: 'button', class: 'btn', 'data-petcorner': true}, 'Put Back in the Corner')
  }));
  return out;
}

function set(key, value) {
  write(key, value);
  mount();
}

function wire(panes, repaint) {
  const again = () => {
    if (typeof repaint === 'function') repaint();
  };
  const on2 = (sel, type, fn) =>
      panes.querySelectorAll(sel).forEach((el) => el.addEventListener(type, (ev) => fn(el, ev)));
  on2('[data-petpick]', 'click', (el) => {
    write('zelto-pet-hidden', null);
    set('zelto-pet', el.getAttribute('data-petpick') || null);
    again();
  });
  on2('[data-petstyle]', 'click', (el) => {
    set('zelto-pet-style', el.getAttribute('data-petstyle') === 'pixel' ? 'pixel' : null);
    again();
  });
  on2('[data-petbar]', 'click', (el) => {
    set('zelto-pet-bar', el.getAttribute('data-petbar') === 'always' ? 'always' : null);
    again();
  });
  on2('[data-petwhere]', 'click', (el) => {
    set('zelto-pet-where', el.getAttribute('data-petwhere'));
    again();
  });
  on2('#s-petanim', 'click', () => {
    set('zelto-pet-animate', S.animate() ? 'off' : null);
    again();
  });
  on2('#s-petspeak', 'click', () => {
    set('zelto-pet-speak', S.speak() ? 'off' : null);
    again();
  });
  on2('#s-petkey', 'change', (el) => set('zelto-pet-key', el.value));
  let sizeTimer = null;
  on2('#s-petsize', 'input', (el) => {
    if (V.el) V.el.style.setProperty('--pet', `${SIZES[Number(el.value)][1]}px`);
    clearTimeout(sizeTimer);
    sizeTimer = setTimeout(() => {
      if (S.where() === 'desktop') emit('zelto-pet', stateRecord());
    }, 120);
  });
  on2('#s-petsize', 'change', (el) => {
    set('zelto-pet-scale', Number(el.value) === SIZE_DEFAULT ? null : el.value);
    again();
  });
  on2('[data-petcorner]', 'click', () => {
    backToCorner();
    if (window.K) window.K.toast('The pet is back in the corner.');
  });
  on2('[data-pettry]', 'click', () => {
    write('zelto-pet-hidden', null);
    const ok = speak({
      tone: 'ok',
      host: 'www.example.com',
      lines: ['Crawl finished: 1,240 URLs.', 'Must Fix checks: 6, 2 new since the previous crawl.'],
      act: ['Open Pets Settings', () => call('openSettings', 'Appearance')]
    });
    if (!ok && window.K) window.K.toast('Speak Up is off: the pet stays quiet.');
  });
}

Object.assign(base, {grid, preview, sizeSlider, settingsRows, set, wire});
})();
