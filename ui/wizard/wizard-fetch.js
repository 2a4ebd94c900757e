// wizard-fetch.js: the New Crawl wizard's step Speed and Rendering: the
// speed, the user agent, Fetch With Chrome and JavaScript rendering, and the
// authentication box (custom headers, cookies and HTTP authentication, kept
// in the system keyring through `siteaccess`, with a signature header to
// add). Adds `drawFetch` to `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const P = window.ZeltoWizardProfiles;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {siteOf, ctx, set, onSpeed, onChrome} = W;
const {field, input, area, toggle} = window.ZeltoWizardFields;

// Held by wizard-start.js, reached when called.
const saveAccess = window.K.later('ZeltoWizard', 'saveAccess');
const removeAccess = window.K.later('ZeltoWizard', 'removeAccess');

function S() { return W.state(); }
function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }

function accessLine() {
  const a = S().acc;
  const site = siteOf();
  if (!a || (!a.headers.length && !a.cookies && !a.user)) {
    return `HTTP authentication, cookies, custom headers, sent to ${site} only`;
  }
  const parts = [];
  if (a.headers.length) parts.push(a.headers.join(', '));
  if (a.cookies) parts.push('cookies');
  if (a.user) parts.push(`HTTP authentication (${a.user})`);
  return `Sent to ${site} only: ${parts.join(', ')}`;
}

function drawAccess() {
  const site = siteOf();
  const a = S().acc || {headers: [], header_lines: '', cookies: false, user: '', password: false};
  const e = S().acc2;
  const box = [field(
      'Authentication and Headers', accessLine(),
      el('button', {
        type: 'button',
        class: 'btn',
        id: 'wz-acc',
        'aria-expanded': String(S().accOpen),
        on: {click: () => set({accOpen: !S().accOpen}, true)}
      },
         S().accOpen ? 'Close' : 'Configure…'))];
  if (!S().accOpen) return box;
  const pass = el('input', {
    id: 'wa-p',
    type: 'password',
    autocomplete: 'off',
    placeholder: a.password ? 'Saved; type to replace' : null,
    on: {
      input: (ev) => {
        e.password = ev.target.value;
      }
    }
  });
  pass.value = e.password || '';
  box.push(el(
      'div', {class: 'wzbox'},
      field(
          'Custom HTTP headers, one per line', '',
          area(
              'wa-h', 'headers' in e ? e.headers : a.header_lines,
              (v) => {
                e.headers = v;
              },
              3),
          'wa-h'),
      el('p', {class: 'wzhelp'},
         el('button',
            {type: 'button', class: 'kbtnlink', id: 'wa-shopify', on: {click: addSignature}},
            'Add Shopify Signature Headers'),
         ' For a Shopify store: create the signature in its Shopify admin, Online Store › Preferences › Crawler access, for this domain, then paste each value after its name.'),
      field(
          'Cookies', '',
          area(
              'wa-c', e.cookies || '',
              (v) => {
                e.cookies = v;
              },
              2),
          'wa-c'),
      field(
          'Username (HTTP authentication)', '',
          input(
              'wa-u', 'user' in e ? e.user : a.user,
              (v) => {
                e.user = v;
              },
              {autocomplete: 'off'}),
          'wa-u'),
      field('Password', '', pass, 'wa-p'),
      el('p', {class: 'wzhelp'}, `Kept in the system keychain and sent only to ${site}.`),
      el('p', {id: 'wa-err', class: 'bad', role: 'alert'}, S().accErr || ''),
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn go', id: 'wa-save', on: {click: saveAccess}},
            'Save'),
         a.headers.length || a.cookies || a.user ?
             el('button', {type: 'button', class: 'btn', id: 'wa-del', on: {click: removeAccess}},
                'Remove All') :
             null)));
  const c = box[1].querySelector('#wa-c');
  if (a.cookies) c.setAttribute('placeholder', 'Saved; type to replace');
  return box;
}

// The store platform's signature headers, each name once (names compared
// without case), then the header field focused for the values.
const SIGNATURE_HEADERS =
    [['Signature-Input', ''], ['Signature', ''], ['Signature-Agent', '"https://shopify.com"']];
function addSignature() {
  const e = S().acc2 || (S().acc2 = {});
  const a = S().acc || {header_lines: ''};
  const now = 'headers' in e ? e.headers : (a.header_lines || '');
  const have = new Set(R.lines(now).map((l) => l.split(':')[0].trim().toLowerCase()));
  const more = SIGNATURE_HEADERS.filter(([name]) => !have.has(name.toLowerCase()))
                   .map(([name, value]) => `${name}: ${value}`);
  e.headers = [...R.lines(now), ...more].join('\n');
  set({});
  const f = $('wa-h');
  if (f) f.focus();
}

// The rendering help, with what rendering every HTML page would take once
// the size of the site is estimated.
function renderHelp() {
  const est = S().est;
  const pages = est && Number(est.pages);
  if (!pages) return R.LABELS.render[1];
  return `Rendered after the crawl and compared with the raw HTML. All HTML Pages: about ${
      window.K.n(
          pages)} rendered, 1 to 2 GB more memory. Per page group: that many HTML pages of each group.`;
}

function renderMenu() {
  const disabled = S().chrome ? R.CHROME_RENDERS :
      S().level === 'full'    ? 'Full Audit renders every HTML page.' :
                                '';
  const value = disabled ? 'all' : S().reader === 'render' ? S().renderHow : 'off';
  const sel =
      el('select', {
        id: 'wz-rh',
        disabled: disabled ? true : null,
        title: disabled || null,
        'aria-label': R.LABELS.render[0],
        on: {
          change: (ev) => {
            S().answered.add('js');
            if (ev.target.value === 'off')
              set({reader: 'html'});
            else
              set({reader: 'render', renderHow: ev.target.value});
          }
        }
      },
         R.renderChoices().map(
             ([k, label]) => el('option', {value: k, selected: k === value || null}, label)));
  return field(R.LABELS.render[0], disabled || renderHelp(), sel, 'wz-rh');
}

function agentSelect() {
  const access = window.ZeltoAccess;
  const rows = access ? access.AGENTS : [['zeltobot', 'ZeltoBot'], ['custom', 'Custom User Agent']];
  const groups = [];
  let group = null;
  for (const [k, label] of rows) {
    if (k === '#') {
      group = el('optgroup', {label});
      groups.push(group);
    } else {
      const o = el('option', {value: k, selected: k === S().agent || null}, label);
      if (group)
        group.appendChild(o);
      else
        groups.push(o);
    }
  }
  return el(
      'select', {
        id: 'wz-agent2',
        'aria-label': R.LABELS.agent[0],
        on: {change: (ev) => set({agent: ev.target.value})}
      },
      groups);
}

// The box of the site's own fetch settings: speed, agent, rendering and
// Chrome, with the switch to all settings (hidden while the speed needs
// attention, which shows them anyway).
function fetchLine() {
  const agents = (window.ZeltoAccess && window.ZeltoAccess.AGENTS) || [['zeltobot', 'ZeltoBot']];
  const agent = (agents.find(([k]) => k === S().agent) || [S().agent, S().agent])[1];
  const rendering = S().chrome || S().level === 'full' || S().reader === 'render';
  return `Speed: ${S().speed} URL/s · User Agent: ${agent} · JavaScript Rendering: ${
      rendering ? 'On' : 'Off'} · Fetch With Chrome: ${S().chrome ? 'On' : 'Off'}`;
}

function fetchSummary(attention) {
  return el(
      'div', {class: 'wzsum'}, el('h3', {}, `Crawl Settings of ${siteOf()}`),
      el('p', {id: 'wz-fetchline'}, fetchLine()),
      attention ? null :
                  el('button', {
                    type: 'button',
                    class: 'btn',
                    id: 'wz-allset2',
                    'aria-expanded': String(S().allSet),
                    on: {click: () => set({allSet: !S().allSet})}
                  },
                     S().allSet ? 'Hide Settings' : 'Show All Settings'));
}

// A speed typed: the summary above says it at once, without drawing the
// step again under the field being typed in.
function speedTyped(value) {
  onSpeed(value);
  const line = $('wz-fetchline');
  if (line) line.textContent = fetchLine();
}

function drawFetch() {
  const out = [];
  if (S().autoNote) out.push(el('p', {class: 'wzhelp', role: 'status'}, `${S().autoNote}.`));
  if (S().kind === 'list') {
    out.push(el('h3', {}, 'URL List'), ...P.row(ctx));
    out.push(field(
        R.LABELS.max[0], R.LABELS.max[1],
        input(
            'wz-max', S().max || '',
            (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
            {inputmode: 'numeric', placeholder: 'No limit'}),
        'wz-max'));
  }
  if (siteOf()) out.push(...drawAccess());
  // Speed, agent and rendering show whole when all settings are shown, when
  // the speed needs attention, or when no host is known yet.
  const attention =
      Number(S().speed) > R.OWN_MAX || (Number(S().speed) > R.SAFE_MAX && !S().ownSite);
  if (siteOf()) out.push(fetchSummary(attention));
  if (!S().allSet && !attention && siteOf()) return out;
  out.push(el('h3', {}, 'Speed and User Agent'));
  const speedHelp = (S().chrome ? '1 URL/s by default with Chrome. ' : '') + R.LABELS.speed[1];
  out.push(field(
      R.LABELS.speed[0], speedHelp,
      el('span', {},
         input(
             'wz-speed', S().speed, speedTyped,
             {type: 'number', min: '0.25', max: String(R.OWN_MAX), step: '0.25'}),
         ' URL/s'),
      'wz-speed'));
  if (Number(S().speed) > R.SAFE_MAX) {
    out.push(field(
        '', '',
        toggle(
            'wz-own', S().ownSite,
            'This is my site, or I have permission: crawl above 3 URL/s. Too many requests can slow or block a site.',
            (v) => set({ownSite: v})),
        'wz-own'));
  }
  const agentLine = S().chrome ? R.CHROME_UA :
      S().agent === 'custom'   ? 'Paste the exact user-agent string.' :
                                 R.LABELS.agent[1];
  out.push(field(R.LABELS.agent[0], agentLine, agentSelect(), 'wz-agent2'));
  if (R.BOT_AGENTS.has(S().agent)) {
    out.push(el(
        'p', {class: 'wzhelp warn'},
        'Many sites verify search engine and AI bots by reverse DNS or IP range, so a crawl using this user agent can be blocked or served other content.'));
  }
  if (S().agent === 'custom') {
    out.push(field(
        'Custom User Agent', '', input('wz-ua2', S().ua, (v) => set({ua: v}, false), {
          placeholder: 'Mozilla/5.0 (compatible; …)'
        }),
        'wz-ua2'));
  }
  out.push(el('h3', {}, 'Rendering'), renderMenu());
  out.push(field(
      R.LABELS.chrome[0], R.LABELS.chrome[1], toggle('wz-chrome', S().chrome, 'On', onChrome)));
  return out;
}

Object.assign(W, {drawFetch});
})();
