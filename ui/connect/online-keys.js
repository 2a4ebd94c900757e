// online-keys.js: the saved connections moved between this computer's
// keychain and the Zelto Online account: the comparison of both sides (the
// Connections row of Settings › Zelto Online and the banner atop the
// connections panel), the offer made once after a sign-in or the first
// sync, and the dialog that brings or sends the ticked ones, asking the
// account's password each time. Adds `keys` to `ZeltoOnlineParts`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const CMP = {
  answer: null,  // the comparison, or {error}
  reading: null,
  dialog: null,
};

function S() { return window.ZeltoOnlineSync.shared; }
function conn() { return window.ZeltoConnections || null; }
function nameOf(k) {
  if (k === 'google') return 'Google';
  const c = conn();
  return c && typeof c.name === 'function' ? c.name(k) : k;
}
function held(v) { return !!v && v !== 0 && !(typeof v === 'object' && !Object.keys(v).length); }
function endOf(v) { return v && typeof v === 'object' && v.end ? v.end : ''; }
function capital(text) {
  const t = String(text || '').trim();
  const s = t.charAt(0).toUpperCase() + t.slice(1);
  return /[.!?]$/.test(s) ? s : `${s}.`;
}

// ---- The comparison ------------------------------------------------------------

async function compare() {
  if (!S().past()) return CMP.answer;
  if (CMP.reading) return CMP.reading;
  CMP.reading = (async () => {
    try {
      CMP.answer = await S().eng().store('online', 'keys');
    } catch (e) {
      CMP.answer = {error: S().last(e)};
    }
    CMP.reading = null;
    S().draw();
    const c = conn();
    if (c && typeof c.redraw === 'function') c.redraw();
    return CMP.answer;
  })();
  return CMP.reading;
}

function forget() {
  CMP.answer = null;
  if (CMP.dialog) CMP.dialog.close();
}

function missing(a) { return (a && Array.isArray(a.missing) ? a.missing : []); }
function anyOnline(a) {
  const keys = (a && a.keys) || [];
  return keys.some((k) => held(k.online)) || !!(a && a.google && (a.google.online || []).length);
}

function sentence(a) {
  const m = missing(a);
  if (m.length)
    return `Zelto Online holds ${K.n(m.length)} of your connections that This Mac does not: ${
        m.map(nameOf).join(', ')}.`;
  return anyOnline(a) ? 'This Mac holds every connection Zelto Online holds.' :
                        'Zelto Online holds none of your connections yet.';
}

// The Connections row of the section.
function row(rowFn) {
  const a = CMP.answer;
  if (!a && !CMP.reading) compare();
  const bring = K.btn('Bring My Connections…', {id: 'so-bring'});
  bring.addEventListener('click', () => open('bring'));
  const send = K.btn('Send This Mac\'s Connections…', {id: 'so-send'});
  send.addEventListener('click', () => open('send'));
  const line = !a ? el('span', {}, 'Reading the connections in Zelto Online…') :
      a.error     ? el('span', {class: 'swarn'}, a.error) :
                    [sentence(a), ' ', K.info('soKeys')];
  return rowFn({
    name: 'Connections',
    line: el('span', {id: 'so-keys-line'}, line),
    controls: [bring, send],
  });
}

// The banner atop the connections panel: only when something is missing.
function banner() {
  const a = CMP.answer;
  if (!S().past() || !a || a.error || !missing(a).length) return null;
  const b = K.btn('Bring My Connections…', {id: 'cn-bring'});
  b.addEventListener('click', () => open('bring'));
  return el('div', {class: 'so-banner'}, K.banner('warn', sentence(a), null, b));
}

// After a sign-in or the first sync, once: the dialog when something is
// missing, else the offer counts as made.
async function offer() {
  const st = S().O.status || {};
  if (st.keys_offered || !S().past()) return;
  const a = await compare();
  if (a && !a.error && missing(a).length) return open('bring', true);
  try {
    await S().eng().store('online', 'offered');
  } catch (e) {
    // The offer is made again next time; nothing else depends on it.
  }
}

// ---- The dialog ----------------------------------------------------------------

const WORDS = {
  bring: {
    title: 'Bring My Connections',
    intro:
        'Zelto Online holds these connections. The ones you check are copied to the system keychain of This Mac.',
    target: 'here',
    source: 'online',
    replace: 'Replace This Mac\'s',
    added: 'Added to This Mac',
    notAdded: 'Not brought',
    replaced: 'This Mac\'s is replaced',
    keeps: 'This Mac keeps its own',
    tallied: 'To Bring',
    go: 'Bring',
    busy: 'Bringing from Zelto Online…',
    failed: 'Not Brought',
    done: 'Brought from Zelto Online: ',
    nothing: 'Nothing was brought: This Mac already holds them.',
  },
  send: {
    title: 'Send This Mac\'s Connections',
    intro:
        'These are This Mac\'s connections. The ones you check are copied to your Zelto Online account, which uses them for the crawls you run there.',
    target: 'online',
    source: 'here',
    replace: 'Replace Zelto Online\'s',
    added: 'Added to Zelto Online',
    notAdded: 'Not sent',
    replaced: 'Zelto Online\'s is replaced',
    keeps: 'Zelto Online keeps its own',
    tallied: 'To Send',
    go: 'Send',
    busy: 'Sending to Zelto Online…',
    failed: 'Not Sent',
    done: 'Sent to Zelto Online: ',
    nothing: 'Nothing was sent: Zelto Online already holds them.',
  },
};

function rowsOf(a, w, only) {
  const list = ((a && a.keys) || [])
                   .filter((k) => held(k[w.source]))
                   .filter((k) => !only || only.includes(k.service));
  // Those the target lacks first.
  return list.filter((k) => !held(k[w.target])).concat(list.filter((k) => held(k[w.target])));
}

// When each side's copy ends, the source side first: one sentence a side.
const ENDS = {
  online: (date) => `Zelto Online's ends in ${date}.`,
  here: (date) => `This Mac's ends in ${date}.`,
};

function endsLine(k, w) {
  const first = w.source === 'online' ? ['online', 'here'] : ['here', 'online'];
  const said = first.filter((side) => endOf(k[side]))
                   .map((side) => el('span', {}, ENDS[side](endOf(k[side]))));
  if (!said.length) return null;
  return el('div', {class: 'cn-line'}, said.flatMap((x, i) => (i ? [' ', x] : [x])));
}

function keyRow(k, w, ticked) {
  const has = held(k[w.target]);
  const box = el('input', {type: 'checkbox', 'data-sok': k.service, checked: ticked});
  const outcome = el('span', {class: 'cn-line sok-out'});
  const say = () => {
    outcome.textContent = box.checked ? (has ? w.replaced : w.added) : (has ? w.keeps : w.notAdded);
  };
  box.addEventListener('change', say);
  say();
  const c = conn();
  return el(
      'div', {class: 'cn-item sok-row'},
      el('label', {class: 'cn-check'}, box, el('b', {}, nameOf(k.service))),
      c && typeof c.info === 'function' ? K.info(c.info(k.service)) : null,
      has ? K.tag(w.replace, 'warn') : null,
      el('div', {class: 'sok-side'}, endsLine(k, w), outcome));
}

function googleRow(a, kind) {
  const g = (a && a.google) || {};
  const here = g.here || [];
  const online = g.online || [];
  if (kind === 'send') {
    return here.length ?
        el('p', {class: 'cn-line'},
           'Google sign-ins stay where they were made: Zelto Online signs in on its own.') :
        null;
  }
  if (!online.some((e) => !here.includes(e))) return null;
  const usable = g.usable || [];
  if (usable.length) {
    const box = el(
        'input',
        {type: 'checkbox', 'data-sok': 'google', checked: !usable.some((e) => here.includes(e))});
    return el(
        'div', {class: 'cn-item sok-row'},
        el('label', {class: 'cn-check'}, box, el('b', {}, 'Google')),
        el('span', {class: 'cn-line'}, usable.join(', ')));
  }
  const connect = K.btn('Connect…', {id: 'sok-google'});
  connect.addEventListener('click', () => {
    if (CMP.dialog) CMP.dialog.close();
    const c = conn();
    if (c && typeof c.close === 'function') c.close();
    const settings = window.ZeltoSettings;
    if (settings && typeof settings.open === 'function')
      settings.open({section: 'Connections', focus: 'google'});
  });
  return el(
      'div', {class: 'cn-item sok-row'}, el('b', {}, 'Google'),
      K.tag('Connect on This Mac', 'warn'),
      el('div', {class: 'sok-side'},
         el('div', {class: 'cn-line'}, `Zelto Online is signed in to Google as ${online[0]}.`),
         el('div', {class: 'cn-line'},
            'Google ties a sign-in to the app that made it, so Zelto Online\'s works only there.')),
      connect);
}

function forgotLink() {
  const st = S().O.status || {};
  const base = (st.server || S().DEFAULT_SERVER).replace(/\/+$/, '');
  const href = `${base}/forgot`;
  return el('a', {href, class: 'klink', 'data-ourl': href}, 'Forgot your password?');
}

async function open(kind, asOffer) {
  if (CMP.dialog) return;
  const k = kind === 'send' ? 'send' : 'bring';
  const w = WORDS[k];
  const body = el('div', {class: 'sg-form sok'});
  const said = el('p', {class: 'cn-line bad', id: 'sok-said', role: 'alert'});
  const pw = el('input', {id: 'sok-pw', type: 'password', autocomplete: 'current-password'});
  const go = K.btn(w.go, {id: 'sok-go', disabled: true}, true);
  const cancel = K.btn(asOffer ? 'Not Now' : 'Cancel', {'data-kclose': true});
  const d = K.dialog({
    title: asOffer ? 'Bring Your Connections Too?' : w.title,
    wide: true,
    body: [body, said],
    actions: [cancel, go],
    onclose: () => {
      CMP.dialog = null;
    },
  });
  CMP.dialog = d;
  if (asOffer) {
    S().eng().store('online', 'offered').catch(() => {});
    S().O.status = Object.assign({}, S().O.status, {keys_offered: true});
  }
  K.fill(body, K.busy('Reading the connections in Zelto Online…'));
  CMP.answer = null;
  const a = await compare();
  if (!CMP.dialog) return;
  let only = null;  // after a partly failed attempt: those still missing
  const draw = (failures) => {
    if (!a || a.error) {
      K.fill(
          body,
          K.error(
              'Reading the Connections Failed', (a && a.error) || 'Zelto Online did not answer'));
      return;
    }
    const rows = rowsOf(a, w, only);
    const gRow = googleRow(a, k);
    const list = rows.map((r) => keyRow(r, w, !held(r[w.target])));
    const summary = el('span', {id: 'sok-sum'});
    const none = !rows.length && !(gRow && gRow.querySelector('[data-sok]'));
    K.fill(
        body, failures || null,
        el('p', {},
           none ? (k === 'send' ? 'This Mac holds no connection yet.' : sentence(a)) : w.intro),
        list, gRow, none ? null : el('p', {class: 'cn-line'}, summary, ' ', K.info('sokWhat')),
        none ? null : [
          field(pw),
          el('p', {class: 'cn-line cn-hint'},
             'Asked each time a key moves, even while This Mac is signed in.'),
          forgotLink()
        ]);
    const tally = () => {
      const boxes = [...body.querySelectorAll('[data-sok]')];
      const on = boxes.filter((b) => b.checked).map((b) => b.getAttribute('data-sok'));
      const has = (s) => held(((a.keys || []).find((x) => x.service === s) || {})[w.target]);
      summary.textContent = `${K.n(on.length)} ${w.tallied} · ${
          K.n(on.filter((s) => !has(s)).length)} Added · ${K.n(on.filter(has).length)} Replaced`;
    };
    body.querySelectorAll('[data-sok]').forEach((b) => b.addEventListener('change', tally));
    tally();
    go.disabled = none;
  };
  draw();
  const submit = async () => {
    const boxes = [...body.querySelectorAll('[data-sok]')];
    const services = boxes.filter((b) => b.checked).map((b) => b.getAttribute('data-sok'));
    if (!services.length) {
      said.textContent = 'Check at least one connection.';
      return;
    }
    if (!pw.value) {
      said.textContent = 'Type the password of your Zelto Online account.';
      pw.focus();
      return;
    }
    const has = (s) => s === 'google' ?
        ((a.google || {}).here || []).length > 0 :
        held(((a.keys || []).find((x) => x.service === s) || {})[w.target]);
    const input = {password: pw.value, services, replace: services.filter(has)};
    go.disabled = true;
    go.textContent = w.busy;
    said.textContent = '';
    let answer;
    try {
      answer = await S().eng().store('online', k, '', input);
    } catch (e) {
      const text = S().last(e);
      said.textContent = text;
      if (/password/i.test(text)) pw.value = '';
      go.disabled = false;
      go.textContent = w.go;
      return;
    }
    pw.value = '';
    go.textContent = w.go;
    go.disabled = false;
    const moved = (k === 'bring' ? answer.brought : answer.sent) || [];
    const failed = answer.failed || {};
    const failedNames = Object.keys(failed);
    if (moved.length)
      K.toast(`${w.done}${moved.map(nameOf).join(', ')}.`, 7000);
    else if (!failedNames.length)
      K.toast(w.nothing, 6000);
    const c = conn();
    if (k === 'bring' && c && typeof c.reload === 'function') c.reload();
    CMP.answer = null;
    const after = await compare();
    if (!failedNames.length) {
      d.close();
      return;
    }
    Object.assign(a, after && !after.error ? after : {});
    only = failedNames.filter((s) => s !== 'google');
    cancel.textContent = 'Close';
    draw(
        el('div', {class: 'kstate kerr', role: 'alert'}, el('h3', {}, w.failed),
           el('ul', {},
              failedNames.map(
                  (s) => el('li', {}, el('b', {}, nameOf(s)), ': ', capital(failed[s]))))));
  };
  go.addEventListener('click', submit);
  pw.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') submit();
  });
}

function field(pw) {
  return el('div', {class: 'kf cn-f'}, el('label', {for: 'sok-pw'
            }, 'Your Zelto Online Password'), pw);
}

const parts = window.ZeltoOnlineParts || (window.ZeltoOnlineParts = {});
parts.keys = {
  compare,
  forget,
  row,
  banner,
  offer,
  open,
  sentence,
  state: CMP
};
})();
