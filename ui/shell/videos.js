// videos.js: Zelto's tutorial videos in a dialog, and a "Watch" link in the
// heading of every screen a video explains (the kit's `kwatch` slots). The
// list comes from the engine (`videos get`), asked once; with no video
// address set it is empty and no Watch link shows. Publishes `ZeltoVideos`.
(function() {
'use strict';

const SCREENS = {
  'in-two-minutes': ['Home'],
  'your-first-crawl': ['In Progress'],
  'read-the-results': ['Overview', 'All Flags', 'All URLs', 'Compare Crawls'],
  'fix-it-or-hand-it-off': ['Action Plan'],
  'share-it-with-a-client': ['For the Client'],
  'schedule-and-monitoring': ['Schedule', 'Historical Data'],
  'go-further': ['Dashboard', 'Competitors', 'Full Audit', 'Analysis'],
};
const FIRST_MS = 1500;
const QUIET_MS = 60;
const KEY = 'zelto-video-links';
const NOT_LOADED =
    'The videos could not be loaded. Check the connection, or open them in your browser.';

const V = {
  list: null,
  loading: null,
  shown: 0
};
const K = () => window.K;

function length(seconds) {
  const s = Math.max(0, Math.round(Number(seconds) || 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

function screensOf(v) {
  if (Array.isArray(v.screens) && v.screens.length) return v.screens;
  const slug = String(v.slug || '');
  const end = Object.keys(SCREENS).find((k) => slug.endsWith(k));
  return end ? SCREENS[end] : [];
}

async function load(force) {
  if (V.list && !force) return V.list;
  if (V.loading) return V.loading;
  V.loading = (async () => {
    const en = window.engine;
    let answer = {videos: [], coming: []};
    if (en && typeof en.store === 'function') {
      try {
        answer = await en.store('videos', 'get', '', '');
      } catch (e) {
        answer = {
          videos: [],
          coming: [],
          error: String(e && e.message !== undefined ? e.message : e)
        };
      }
    }
    const list = {
      videos: Array.isArray(answer && answer.videos) ? answer.videos : [],
      coming: Array.isArray(answer && answer.coming) ? answer.coming : [],
      error: answer && answer.error,
    };
    V.list = list;
    return list;
  })();
  try {
    return await V.loading;
  } finally {
    V.loading = null;
  }
}

function linksOn() { return K().get(KEY, '1') !== '0'; }

function tooltip(title) {
  const lang = window.ZeltoLang;
  const code = lang && typeof lang.get === 'function' ? lang.get() : 'en';
  const word =
      (lang && typeof lang.tr === 'function' && lang.tr('Watch the video')) || 'Watch the video';
  return `${word}${code === 'fr' ? '\u00a0:' : ':'} ${title}`;
}

function fillSlot(slot, list) {
  const title = slot.getAttribute('data-watch-for');
  const v = linksOn() && list ? list.videos.find((x) => screensOf(x).includes(title)) : null;
  if (!v) {
    slot.replaceChildren();
    slot.hidden = true;
    return;
  }
  if (slot.getAttribute('data-video') === String(v.n) && !slot.hidden) return;
  slot.hidden = false;
  slot.setAttribute('data-video', String(v.n));
  K().fill(
      slot,
      K().el(
          'button', {
            type: 'button',
            class: 'btn kwatchb',
            title: tooltip(v.title),
            on: {click: () => open(v.n)}
          },
          `▶ ${v.title} `, K().el('span', {}, length(v.seconds))));
}

async function fill(root) {
  const list = await load();
  const scope = root || window.document;
  scope.querySelectorAll('.kwatch[data-watch-for]').forEach((slot) => fillSlot(slot, list));
}

// The player of one video and its caption; a video that cannot play says so.
function player(v) {
  if (!v) return [];
  const el = K().el;
  const video = el('video', {
    controls: true,
    autoplay: true,
    playsinline: true,
    preload: 'metadata',
    src: v.src || '',
    poster: v.poster || null,
  });
  const caption =
      el('p', {class: 'vcap'}, el('b', {}, v.title), ` ${length(v.seconds)} ${v.what || ''}`);
  video.addEventListener('error', () => {
    caption.after(
        el('p', {class: 'swarn'}, 'This video cannot play here. Open it in your browser.'));
  });
  return [video, caption];
}

// A video's entry in the list, or one still to come.
function entry(v) {
  const el = K().el;
  return el(
      'button', {type: 'button', class: 'btn vitem', 'data-vn': v.n},
      v.poster ? el('img', {src: v.poster, alt: ''}) : el('span', {class: 'vblank'}),
      el('span', {}, `${v.n}. ${v.title} ${length(v.seconds)}`));
}

async function open(n) {
  const dlg = K().dialog({
    title: 'Videos',
    wide: true,
    body: K().el('div', {class: 'vbody'}, K().el('p', {class: 'knone'}, 'Loading the videos…')),
    actions: [
      K().el(
          'label', {}, K().el('input', {type: 'checkbox', id: 'v-links', checked: linksOn()}),
          ' Show a Watch link on the screens a video explains'),
      K().el('button', {type: 'button', class: 'btn', id: 'v-browser'}, 'Open in Browser'),
      K().el('button', {type: 'button', class: 'btn go', 'data-kclose': true}, 'Close'),
    ],
  });
  dlg.el.querySelector('#v-links').addEventListener('change', (ev) => {
    K().set(KEY, ev.target.checked ? '1' : '0');
    fill();
  });
  dlg.el.querySelector('#v-browser').addEventListener('click', () => {
    const up = window.ZeltoUpdate;
    const page = up && typeof up.links === 'function' ? up.links().videos : '';
    const en = window.engine;
    if (page && /^https?:\/\//.test(page) && en)
      en.openUrl(`${page}#v${V.shown || 1}`).catch(() => {});
    else
      K().toast('No videos page is set for this copy of Zelto.', 6000);
  });
  const list = await load();
  const body = dlg.el.querySelector('.vbody');
  if (!list.videos.length) {
    K().fill(body, K().el('p', {}, NOT_LOADED));
    return dlg;
  }
  const draw = (v) => {
    V.shown = v.n;
    K().fill(body.querySelector('.vplayer'), player(v));
    body.querySelectorAll('[data-vn]')
        .forEach((b) => b.classList.toggle('on', b.getAttribute('data-vn') === String(v.n)));
  };
  K().fill(
      body, K().el('div', {class: 'vplayer'}),
      K().el(
          'div', {class: 'vlist'}, list.videos.map(entry),
          list.coming.map(
              (c) => K().el(
                  'div', {class: 'vitem vsoon'}, `${c.n}. ${c.title} `,
                  K().el('span', {}, 'Coming Soon')))));
  body.querySelectorAll('[data-vn]').forEach((b) => b.addEventListener('click', () => {
    const v = list.videos.find((x) => String(x.n) === b.getAttribute('data-vn'));
    if (v) draw(v);
  }));
  draw(list.videos.find((x) => x.n === n) || list.videos[0]);
  return dlg;
}

function start() {
  setTimeout(() => fill(), FIRST_MS);
  if (typeof window.MutationObserver !== 'function') return;
  let timer = null;
  new window
      .MutationObserver(() => {
        clearTimeout(timer);
        timer = setTimeout(() => {
          const waiting = window.document.querySelector(
              '.kwatch[data-watch-for]:not([hidden]):not([data-video])');
          if (waiting) fill();
        }, QUIET_MS);
      })
      .observe(window.document.body, {childList: true, subtree: true});
}

window.ZeltoVideos = {
  load,
  open,
  fill,
  SCREENS,
  length,
  screensOf
};
if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
