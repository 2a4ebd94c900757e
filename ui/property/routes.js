// routes.js: "Messages and Exports" of a property or a portfolio: which chat
// channels get its messages and in which folder its exports are saved,
// inheriting from the portfolio and from the defaults when nothing is
// chosen (`chat get|put`, `exportroute get|put`, the export places).
// Publishes `ZeltoRoutes`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const R = {
  data: null,
  reading: null,
  boxes: new Set()
};

function eng() { return window.engine; }

async function quiet(p, fallback) {
  try {
    return await p;
  } catch (e) {
    return Object.assign({}, fallback, {notYet: eng().notYet(e)});
  }
}

function read() {
  if (R.data) return Promise.resolve(R.data);
  if (!R.reading) {
    const asks = [
      quiet(eng().store('chat', 'get'), {channels: [], routes: {}}),
      quiet(eng().store('exportroute', 'get'), {routes: {}}),
      quiet(eng().exportList(), {places: []}),
      quiet(eng().connections('status'), {keys: {}}),
    ];
    R.reading = Promise.all(asks).then(([chat, exp, list, conn]) => {
      R.keys = (conn && conn.keys) || {};
      R.data = {
        chat: saved(chat),
        exp,
        places: (list.places || []).filter((p) => p.id !== 'downloads')
      };
      R.reading = null;
      return R.data;
    });
  }
  return R.reading;
}

// The engine lists a channel for Slack and for Teams whether or not their
// webhook is saved: one without its webhook is no channel yet.
function saved(chat) {
  const keys = R.keys || {};
  const channels = (chat.channels || []).filter((c) => c.id !== c.service || keys[c.service]);
  return Object.assign({}, chat, {channels});
}

function keyOf(t) {
  return t.kind === 'portfolio' ? 'portfolio:' + t.id : 'property:' + K.siteAddress(t.host);
}
function parentKey(t) {
  return t.kind === 'property' && t.portfolio ? 'portfolio:' + t.portfolio.id : '';
}
// One sentence per kind of target, so that each translates whole.
function noChannelSay(t) {
  return t.kind === 'portfolio' ? 'No channel checked: this portfolio sends no message.' :
                                  'No channel checked: this property sends no message.';
}
function noMessageSay(t) {
  return t.kind === 'portfolio' ? 'No message is sent for this portfolio.' :
                                  'No message is sent for this property.';
}
function folderTitle(t) {
  return t.kind === 'portfolio' ? 'Save the exports of this portfolio in' :
                                  'Save the exports of this property in';
}

function targetOf(x) {
  if (x && (x.kind === 'property' || x.kind === 'portfolio')) return x;
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const host = (meta && meta.host) || '';
  const sites = window.ZeltoSites;
  const org = host && sites && typeof sites.orgOf === 'function' ? sites.orgOf(host) : null;
  return {kind: 'property', host, portfolio: org ? {id: org.id, name: org.name} : null};
}

function names(ids, channels) {
  const list =
      (ids || []).map((id) => (channels.find((c) => c.id === id) || {}).name).filter(Boolean);
  return list.length ? list.join(', ') : 'none';
}

function effective(t, chat) {
  const routes = chat.routes || {};
  const own = routes[keyOf(t)];
  if (Array.isArray(own)) return own;
  const up = parentKey(t) && routes[parentKey(t)];
  if (Array.isArray(up)) return up;
  return (chat.channels || []).filter((c) => c.default).map((c) => c.id);
}

function chatPart(t, chat) {
  const channels = chat.channels || [];
  const id = keyOf(t).replace(/[^a-z0-9]/gi, '-');
  if (!channels.length)
    return el(
        'div', {}, el('h4', {}, 'Slack and Teams'),
        el('p', {class: 'knone'}, 'No channel yet: connect Slack or Microsoft Teams in ',
           K.path(['Settings', 'Connections'])));
  const routes = chat.routes || {};
  const own = routes[keyOf(t)];
  const defaults = channels.filter((c) => c.default).map((c) => c.id);
  let inherit;
  if (t.portfolio) {
    const up = routes[parentKey(t)];
    inherit = Array.isArray(up) ?
        `Same as ${t.portfolio.name} (${names(up, channels)})` :
        `Same as ${t.portfolio.name} (Its Default Channels: ${names(defaults, channels)})`;
  } else {
    inherit = `Default Channels (${names(defaults, channels)})`;
  }
  const eff = effective(t, chat);
  const owned = Array.isArray(own);
  return el(
      'div', {'data-rt-chat': true}, el('h4', {}, 'Slack and Teams'),
      el('label', {class: 'cn-check'}, el('input', {
           type: 'radio',
           name: `rt-${id}`,
           value: 'inherit',
           checked: !owned,
           'data-rt-mode': 'inherit'
         }),
         ' ', inherit),
      el('label', {class: 'cn-check'},
         el('input',
            {type: 'radio', name: `rt-${id}`, value: 'own', checked: owned, 'data-rt-mode': 'own'}),
         ' ', t.kind === 'portfolio' ? 'These Channels' : 'Its Own Channels'),
      owned ? el('div', {class: 'rt-boxes'},
                 channels.map(
                     (c) => el(
                         'label', {class: 'cn-check'},
                         el('input',
                            {type: 'checkbox', 'data-rt-chan': c.id, checked: own.includes(c.id)}),
                         ` ${c.name} `,
                         el('small', {class: 'knone'}, c.service === 'teams' ? 'Teams' : 'Slack'))),
                 own.length ? null : el('p', {class: 'knone'}, noChannelSay(t))) :
              null,
      eff.length ? el('div', {},
                      el('p', {},
                         eff.length === 1 ? 'Messages go to 1 channel:' :
                                            `Messages go to ${eff.length} channels:`),
                      el('ul', {}, eff.map((cid) => {
                        const c = channels.find((x) => x.id === cid) || {name: cid};
                        const what =
                            [c.alerts !== false && 'Alerts', c.crawls !== false && 'Crawl Ends']
                                .filter(Boolean)
                                .join(' and ') ||
                            'Nothing checked in Connections';
                        return el(
                            'li', {},
                            K.tag(
                                c.service === 'teams' ? 'Teams' : 'Slack',
                                c.connected === false ? 'bad' : null),
                            ' ', c.name, ' ',
                            el('span', {class: 'knone'},
                               c.connected === false ? 'Not connected: Connections…' : what));
                      }))) :
                   el('p', {class: 'knone'}, noMessageSay(t)));
}

function placeLabel(p) {
  if (String(p.path || '').startsWith('gdrive:')) return `Google Drive (${p.path.slice(7)})`;
  return p.api ? `${p.name} · Zelto exports` : `${p.name} · ${p.path}`;
}

function exportPart(t, exp, places) {
  if (exp.notYet) return el('div', {}, el('h4', {}, 'Exports'), K.notYetState(exp.notYet));
  const routes = exp.routes || {};
  const mine = routes[keyOf(t)] || '';
  const up = parentKey(t) ? routes[parentKey(t)] : '';
  const inherit = t.portfolio ? (up ? `Same as ${t.portfolio.name} (${up})` :
                                      `Same as ${t.portfolio.name} (Ask Each Time in Export)`) :
                                      'Ask Each Time (in Export)';
  const known = places.some((p) => p.path === mine);
  const id = 'rt-exp-' + keyOf(t).replace(/[^a-z0-9]/gi, '-');
  return el(
      'div', {}, el('h4', {}, 'Exports'),
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: id
            },
            'Exports are saved in'),
         el('select', {id, 'data-rt-exp': true}, el('option', {value: ''}, inherit),
            places.map(
                (p) => el('option', {value: p.path, selected: p.path === mine}, placeLabel(p))),
            mine && !known ?
                el('option', {value: mine, selected: true},
                   mine.startsWith('gdrive:') ? `Google Drive (${mine.slice(7)})` : mine) :
                                                null,
            el('option', {value: '*pick'}, 'Another Folder…'))),
      el('p', {class: 'knone'}, 'Only the drives turned on in Connections are offered.'));
}

function content(t) {
  if (!R.data) return K.busy('Reading the channels and the export folders…');
  return [
    chatPart(t, R.data.chat), exportPart(t, R.data.exp, R.data.places),
    K.btn('Connections…', {'data-rt-conn': true})
  ];
}

async function put(word, input) {
  try {
    const a = await eng().store(word, 'put', '', input);
    if (word === 'chat')
      R.data.chat = saved(a);
    else
      R.data.exp = a;
  } catch (e) {
    K.toast(K.lastLine(e), 6000);
  }
}

function wire(x, nodeArg) {
  const t = targetOf(x);
  const node = nodeArg ||
      window.document.querySelector(
          t.kind === 'portfolio' ? '#po-routes' : '[data-card="pc-routes"] .pcard-b');
  if (!node) return Promise.resolve();
  // Drawn again once the engine has a change: the folder chosen with the
  // keyboard keeps the focus.
  const draw = () => {
    K.keepFocus(node, () => K.fill(node, content(t)));
    K.wire(node);
  };
  if (!node.__rtWired) {
    node.__rtWired = true;
    node.addEventListener('change', async (ev) => {
      const e = ev.target;
      const key = keyOf(t);
      if (e.matches('[data-rt-mode]')) {
        const list = e.value === 'inherit' ? null : effective(t, R.data.chat);
        await put('chat', {routes: {[key]: list}});
      } else if (e.matches('[data-rt-chan]')) {
        const ids = [...node.querySelectorAll('[data-rt-chan]')]
                        .filter((b) => b.checked)
                        .map((b) => b.getAttribute('data-rt-chan'));
        await put('chat', {routes: {[key]: ids}});
      } else if (e.matches('[data-rt-exp]')) {
        let path = e.value;
        if (path === '*pick') {
          path = await eng().pickFolder(folderTitle(t));
          if (!path) return draw();
        }
        await put('exportroute', {routes: {[key]: path || null}});
      }
      draw();
    });
    node.addEventListener('click', (ev) => {
      if (ev.target.closest('[data-rt-conn]') && window.ZeltoConnections)
        window.ZeltoConnections.open();
    });
  }
  draw();
  return read().then(draw);
}

function card(x) {
  const t = targetOf(x);
  const body = el('div', {}, content(t));
  const c = K.card('pc-routes', 'Messages and Exports', null, null, 'routes', null, null, body);
  setTimeout(() => wire(t, body), 0);
  return c;
}

function box(t) {
  const node = el('div', {id: 'po-routes'}, content(t));
  setTimeout(() => wire(t, node), 0);
  return node;
}

window.ZeltoRoutes = {
  card,
  box,
  wire,
  reset: () => {
    R.data = null;
    R.reading = null;
  }
};
})();
