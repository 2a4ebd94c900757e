// platform.js: which system the window runs on (`ZeltoOS`), and on Windows
// and Linux the wording of a page written for the Mac ("this Mac", "Finder",
// "⌘K", "the Mac's menu bar") rewritten for the system in use, in the
// frame and in everything the kit draws later. Control acts as Command for
// every shortcut, and a file dropped outside a drop zone never replaces
// the page. `ZeltoPlatform` is absent on a Mac.
(function() {
'use strict';

function systemOf(agent) {
  const ua = String(agent || '');
  if (ua.includes('Windows')) return 'windows';
  if (ua.includes('Macintosh') || ua.includes('Mac OS')) return 'mac';
  if (ua.includes('Linux') || ua.includes('X11')) return 'linux';
  return 'mac';
}

// [Mac text, Windows, Linux], longer phrases first.
const ENGLISH = [
  // Linux has no menu bar icon for Zelto: Zelto Go there is Zelto at login.
  [
    'The spider in the Mac\'s menu bar', 'The spider in the notification area',
    'Zelto at login with its window closed'
  ],
  ['the Mac\'s menu bar', 'the notification area', 'the desktop notifications'],
  ['the system keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['the login keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['The system\'s keychain tool', 'The Credential Manager', 'The system\'s keyring tool'],
  ['your keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['the keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['The keychain', 'The Windows Credential Manager', 'The system keyring'],
  // The Trash's command; the pet's "Put Back in the Corner" is not it.
  ['Put Back in the Corner', 'Put Back in the Corner', 'Put Back in the Corner'],
  // "Restore restores it" says nothing: the sentences about the command
  // are reworded whole.
  [
    'Put Back in the Trash restores each one', 'Restore in the Trash brings each one back',
    'Restore in the Trash brings each one back'
  ],
  [
    'Put Back in the Trash restores it', 'Restore in the Trash brings it back',
    'Restore in the Trash brings it back'
  ],
  ['Put Back restores each one', 'Restore brings each one back', 'Restore brings each one back'],
  ['Put Back restores it', 'Restore brings it back', 'Restore brings it back'],
  ['Put Back', 'Restore', 'Restore'],
  ['the Mac keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['Mac keychain', 'the Windows Credential Manager', 'the system keyring'],
  ['this Mac', 'this PC', 'this computer'],
  ['This Mac', 'This PC', 'This Computer'],
  ['your Mac', 'your PC', 'your computer'],
  ['on the Mac', 'on this PC', 'on this computer'],
  ['the Mac', 'this PC', 'this computer'],
  ['Show in Finder', 'Show in Explorer', 'Show in the file manager'],
  ['in Finder', 'in Explorer', 'in the file manager'],
  ['Finder', 'Explorer', 'the file manager'],
  ['⇧⌘P', 'Ctrl+Shift+P', 'Ctrl+Shift+P'],
  ['⇧⌘', 'Ctrl+Shift+', 'Ctrl+Shift+'],
  ['⌥⌘', 'Ctrl+Alt+', 'Ctrl+Alt+'],
  ['⌘', 'Ctrl+', 'Ctrl+'],
];

function escapeRe(text) { return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }
const ENGLISH_RE = new RegExp(ENGLISH.map((row) => escapeRe(row[0])).join('|'), 'g');

function fixFor(os) {
  const column = os === 'windows' ? 1 : 2;
  const table = new Map(ENGLISH.map((row) => [row[0], row[column]]));
  return (text) => String(text).replace(ENGLISH_RE, (m) => table.get(m));
}

function fixTFor(os) {
  return (text) => {
    let t = String(text)
                .replace(/\bMac\b/g, 'PC')
                .replace(/⇧⌘/g, 'Ctrl+Shift+')
                .replace(/⌥⌘/g, 'Ctrl+Alt+')
                .replace(/⌘/g, 'Ctrl+');
    if (os === 'windows') t = t.replace(/Finder/g, 'Explorer');
    return t;
  };
}

const os = systemOf(window.navigator && window.navigator.userAgent);
window.ZeltoOS = os;

const ATTRIBUTES = ['placeholder', 'title', 'aria-label'];
const SKIP = new Set(['SCRIPT', 'STYLE']);

function english() {
  const lang = window.ZeltoLang;
  return !lang || !lang.lang || lang.lang === 'en';
}

function fixNode(node, fix) {
  if (node.nodeType === 3) {
    const t = fix(node.nodeValue);
    if (t !== node.nodeValue) node.nodeValue = t;
    return;
  }
  if (node.nodeType !== 1 || SKIP.has(node.tagName)) return;
  for (const name of ATTRIBUTES) {
    const v = node.getAttribute(name);
    if (v !== null) {
      const t = fix(v);
      if (t !== v) node.setAttribute(name, t);
    }
  }
  for (const child of node.childNodes) fixNode(child, fix);
}

function watch(fix) {
  const doc = window.document;
  const walk = (node) => {
    if (english()) fixNode(node, fix);
  };
  walk(doc.body);
  if (doc.title) doc.title = fix(doc.title);
  new window
      .MutationObserver((records) => {
        if (!english()) return;
        for (const r of records) {
          if (r.type === 'childList')
            r.addedNodes.forEach(walk);
          else if (r.type === 'characterData')
            walk(r.target);
          else
            walk(r.target);
        }
      })
      .observe(doc.body, {
        childList: true,
        subtree: true,
        characterData: true,
        attributes: true,
        attributeFilter: ATTRIBUTES
      });
}

function markControlAsCommand(ev) {
  if (ev.ctrlKey && !ev.metaKey) {
    Object.defineProperty(ev, 'metaKey', {value: true});
  }
}

function refuseDrops() {
  const refuse = (ev) => {
    const files = ev.dataTransfer && [...(ev.dataTransfer.types || [])].includes('Files');
    if (!files || ev.defaultPrevented) return;
    ev.preventDefault();
    ev.dataTransfer.dropEffect = 'none';
  };
  window.addEventListener('dragover', refuse);
  window.addEventListener('drop', refuse);
}

if (os !== 'mac') {
  const fix = fixFor(os);
  window.ZeltoPlatform = {os, fix, fixT: fixTFor(os), english};
  if (window.document) {
    window.addEventListener('keydown', markControlAsCommand, true);
    const start = () => watch(fix);
    if (window.document.readyState === 'loading')
      window.document.addEventListener('DOMContentLoaded', start);
    else
      start();
  }
}
if (window.document) refuseDrops();
window.ZeltoPlatformTable = {
  systemOf,
  fixFor,
  fixTFor
};
})();
