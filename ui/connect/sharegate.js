// sharegate.js: the gate every sharing feature passes first. When the share
// route says this computer cannot share yet, a dialog signs it in to Zelto
// Online (showing the host the password goes to) and shares right after.
// A route that cannot be read holds the gate too, saying why: nothing is
// shared on a guess. Publishes `ZeltoShareGate`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const REASONS = {
  'Share Progress':
      'Share Progress goes through your Zelto Online account, and this computer is not signed in to it yet. Sign in once: Zelto shares right after.',
  'Zelto Go on your phone':
      'Zelto Go on your phone goes through your Zelto Online account, and this computer is not signed in to it yet. Sign in once: Zelto turns it on right after.',
  'Publishing':
      'Publishing goes through your Zelto Online account, and this computer is not signed in to it yet. Sign in once: Zelto publishes right after.',
  'A share link':
      'A share link goes through your Zelto Online account, and this computer is not signed in to it yet. Sign in once: Zelto makes the link right after.',
};

function eng() { return window.engine; }

let held = null;  // the last route read

// The share route: {route} or {error}, the failure's last line.
async function readRoute() {
  try {
    const a = await eng().store('follow', 'route');
    if (!a || typeof a !== 'object') throw new Error('The engine gave no answer.');
    held = a;
    return {route: a};
  } catch (e) {
    held = null;
    return {error: K.lastLine(e) || 'The engine gave no answer.'};
  }
}

function unreadable(error) {
  return `Zelto could not tell whether this computer may share (${
      String(error).replace(/\.$/, '')}). Nothing was shared: try again in a moment.`;
}

function hostLine(server) {
  const sync = window.ZeltoOnlineSync;
  const s = sync && sync.serverOf ? sync.serverOf(server) : {ok: false};
  return s.ok ? ['Your password goes to ', el('span', {class: 'cn-host'}, s.host), '.'] : '';
}

async function ensure(kind) {
  const read = await readRoute();
  if (read.error) {
    K.toast(unreadable(read.error), 8000, null, 'bad');
    return false;
  }
  const r = read.route;
  if (r.can) return true;
  const why = REASONS[kind] || REASONS['A share link'];
  return new Promise((resolve) => {
    let done = false;
    const finish = (v) => {
      if (!done) {
        done = true;
        resolve(v);
      }
    };
    const said = el('p', {class: 'cn-line bad', id: 'sg-said', role: 'alert'});
    const email = el(
        'input', {id: 'sg-email', type: 'email', value: r.email || '', autocomplete: 'username'});
    const pw = el('input', {id: 'sg-pw', type: 'password', autocomplete: 'current-password'});
    const go = K.btn('Sign In and Share', {id: 'sg-go'}, true);
    const d = K.dialog({
      title: 'Sign In to Share',
      body: el(
          'div', {class: 'sg-form'}, el('p', {}, why),
          el('p', {},
             'What you share is locked on this computer before it leaves: Zelto Online cannot read it.'),
          el('div', {class: 'kf cn-f'},
             el('label',
                {for: 'sg-email'
                },
                'Email'),
             email),
          el('div', {class: 'kf cn-f'},
             el('label',
                {for: 'sg-pw'
                },
                'Password'),
             pw),
          el('p', {class: 'cn-line'}, hostLine(r.server || '')), said),
      actions: [K.btn('Cancel', {'data-kclose': true}), go],
      onclose: () => finish(false),
    });
    const submit = async () => {
      if (!email.value.trim() || !pw.value) {
        said.textContent = 'Type the email and the password of your Zelto Online account.';
        return;
      }
      go.textContent = 'Signing In…';
      go.disabled = true;
      try {
        await eng().store(
            'online', 'link', '',
            {email: email.value.trim(), password: pw.value, server: r.server || ''});
      } catch (e) {
        pw.value = '';
        go.textContent = 'Sign In and Share';
        go.disabled = false;
        said.textContent = String(K.lastLine(e) || '').replace(/^Error: /, '');
        return;
      }
      pw.value = '';
      const read = await readRoute();
      const again = read.route;
      go.textContent = 'Sign In and Share';
      go.disabled = false;
      if (read.error) {
        said.textContent = unreadable(read.error);
        return;
      }
      if (again.can) {
        K.toast('This computer is signed in to Zelto Online. Sharing now.', 4000);
        finish(true);
        d.close();
        return;
      }
      said.textContent =
          again.why || 'Signed in, but this computer still cannot share. Try again in a moment.';
    };
    go.addEventListener('click', submit);
    pw.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') submit();
    });
  });
}

window.ZeltoShareGate = {
  ensure,
  route: () => held
};
})();
