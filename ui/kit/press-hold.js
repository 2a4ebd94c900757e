// press-hold.js: a late redraw waits while a press is held. Adds
// `K.afterPress`.
//
// A screen drawn again between a press and its release takes the pressed
// control away with the old drawing. A click then goes to what the old and
// the new control share, and Space, which a button or a box acts on at its
// release, acts on nothing: the person's press is lost. A late answer (the
// property's data, a connections status) hands its drawing to
// `K.afterPress`, which draws at once when nothing is pressed, else once
// the press is released and its click has landed.
(function() {
'use strict';

const K = window.K;

// The keys a control acts on at their release.
const RELEASE_KEYS = new Set([' ']);

let pointer = false;
let key = false;
// The drawings waiting for the release, by what asked: the last asked of
// each is drawn, once.
const waiting = new Map();

function held() { return pointer || key; }

function flush() {
  if (held() || !waiting.size) return;
  const due = [...waiting.entries()];
  waiting.clear();
  // After the click the release gives, which comes after its event; a
  // press begun meanwhile holds them again.
  setTimeout(() => {
    for (const [by, draw] of due) {
      if (!held()) {
        draw();
      } else if (!waiting.has(by)) {
        waiting.set(by, draw);
      }
    }
  }, 0);
}

function releasePointer() {
  pointer = false;
  flush();
}

function releaseKey() {
  key = false;
  flush();
}

// Runs draw now, or once the press held now is released. `by` names the
// drawing, so that asking again while a press is held replaces it.
K.afterPress = function(draw, by) {
  if (!held()) {
    draw();
    return;
  }
  waiting.set(by === undefined ? draw : by, draw);
};

function watch() {
  window.addEventListener('pointerdown', () => {
    pointer = true;
  }, true);
  window.addEventListener('pointerup', releasePointer, true);
  window.addEventListener('pointercancel', releasePointer, true);
  // A press whose release went elsewhere (a scroll bar's, which the page
  // may not be told of): the pointer moves with no button down.
  window.addEventListener('pointermove', (ev) => {
    if (pointer && ev.buttons === 0) releasePointer();
  }, true);
  window.addEventListener('keydown', (ev) => {
    if (RELEASE_KEYS.has(ev.key)) key = true;
  }, true);
  window.addEventListener('keyup', (ev) => {
    if (RELEASE_KEYS.has(ev.key)) releaseKey();
  }, true);
  // A release the page never hears (the window left while pressed).
  window.addEventListener('blur', () => {
    pointer = false;
    key = false;
    flush();
  });
}

if (typeof window.addEventListener === 'function') watch();
})();
