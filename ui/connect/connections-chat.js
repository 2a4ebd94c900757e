// connections-chat.js: the chat channels on the Slack and Teams cards of
// the Connections panel (`chat get|put|add|remove`): each channel with the
// messages it gets (alerts, crawl ends, default), another channel added
// with its test message, and a channel removed. Adds `chatBlock`, its
// clicks and its changes to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;
const {field, guarded, line, name, redraw} = C;

function eng() { return window.engine; }
function last(e) { return K.lastLine(e) || ''; }

function readChat() {
  if (S.chat) return;
  S.chat = {channels: [], routes: {}};
  guarded(() => eng().store('chat', 'get')).then((a) => {
    if (a.ok !== false) S.chat = {channels: a.channels || [], routes: a.routes || {}};
    redraw();
  });
}

function chatBlock(k) {
  readChat();
  const mine =
      (S.chat.channels || []).filter((c) => (c.service === 'teams' ? 'teams' : 'slack') === k);
  const box = (c, f, label, title) =>
      el('label', {class: 'cn-check', title: title || null}, el('input', {
           type: 'checkbox',
           'data-cn-chan': c.id,
           'data-field': f,
           checked: f === 'default' ? !!c.default : c[f] !== false
         }),
         ' ' + label);
  return el(
      'div', {class: 'cn-block'},
      line(
          'Channels and the messages each gets. Each portfolio and property can pick its own channels, on its own screen.'),
      mine.map(
          (c) => el(
              'div', {class: 'cn-item'}, el('span', {}, c.id === k ? c.name || name(k) : c.name),
              c.default ? K.tag('Default') : null, K.grow(), box(c, 'alerts', 'Alerts'),
              box(c, 'crawls', 'Crawl Ends'),
              box(c, 'default', 'Default',
                  'A default channel gets the messages of every property whose portfolio or property names no channel'),
              c.id === k ? null : K.btn('Remove', {'data-cn-chremove': c.id}))),
      S.addingChat === k ?
          el('div', {class: 'cn-addrow'},
             field('c-chname', 'Channel name, for example #client-acme'),
             field('c-churl', 'Paste the webhook URL', 'password'),
             K.btn('Test and Add', {'data-cn-chadd': k}, true),
             K.btn('Cancel', {'data-cn-chcancel': true}),
             el('ol', {class: 'cn-steps'}, C.STEPS[k].map((s) => el('li', {}, s)))) :
          K.btn('Add Another Channel…', {'data-cn-chnew': k}));
}

async function chatChange(box) {
  const channel = {id: box.getAttribute('data-cn-chan')};
  channel[box.getAttribute('data-field')] = box.checked;
  const a = await guarded(() => eng().store('chat', 'put', '', {channels: [channel]}));
  if (a.ok === false) {
    box.checked = !box.checked;
    return;
  }
  S.chat = {channels: a.channels || [], routes: a.routes || {}};
  redraw();
}

async function chatAdd(k) {
  const root = S.target.el;
  const nm = root.querySelector('#c-chname');
  const url = root.querySelector('#c-churl');
  const input = {service: k, name: nm ? nm.value.trim() : '', url: url ? url.value.trim() : ''};
  if (url) url.value = '';
  try {
    const a = await eng().store('chat', 'add', '', input);
    S.chat = {channels: a.channels || [], routes: a.routes || {}};
    S.addingChat = '';
    K.toast('Channel added: a test message was posted in it.', 4000);
  } catch (e) {
    K.toast(last(e), 6000);
  }
  redraw();
}

async function chatRemove(id) {
  if (!(await eng().confirmDestructive(
          'Remove this channel? Its webhook is deleted from the keychain, and portfolios and properties that named it stop sending to it.',
          'Remove')))
    return;
  const a = await guarded(() => eng().store('chat', 'remove', id));
  if (a.ok !== false) S.chat = {channels: a.channels || [], routes: a.routes || {}};
  redraw();
}

// A channel's box changed; true when the change was one.
function onChange(t) {
  if (!t.matches('[data-cn-chan]')) return false;
  chatChange(t);
  return true;
}

Object.assign(C, {
  chatBlock,
  chatChange: onChange,
  chatClicks: [
    [
      'data-cn-chnew',
      (v) => {
        S.addingChat = v;
        redraw();
      }
    ],
    [
      'data-cn-chcancel',
      () => {
        S.addingChat = '';
        redraw();
      }
    ],
    ['data-cn-chadd', (v) => chatAdd(v)],
    ['data-cn-chremove', (v) => chatRemove(v)],
  ],
});
})();
