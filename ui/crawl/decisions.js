// The written decisions of a crawl (`ZeltoDecisions`): what only the site's
// team can say (its markets, the robots.txt it means to serve, its policy
// per AI crawler, its priority pages, its dated reviews), kept in
// decisions.json beside the crawl through `decisions get|put` and judged
// by the reading checks the next time they run. A key left empty is left
// out of the file (the checks then say it is not written); keys the form
// does not know are kept as they are.
(function() {
'use strict';

const K = window.K;
const SAVED_TOAST_MS = 8000;
const FAIL_TOAST_MS = 6000;

// Each decision: key, label, kind, help line, placeholder.
//   list: one entry a line; text and lines: as written; days and number: a
//   whole number; policy: "token: allow" or "token: block" a line; choice:
//   one of its values; pair: the UCP and ACP dated decisions.
const FIELDS = [
  [
    'markets', 'Markets', 'list', 'The hreflang codes of the markets the site serves, one a line.',
    'de-CH'
  ],
  [
    'priority_pages', 'Priority Pages', 'list',
    'Full addresses of the pages that must be reached and well linked, one a line.',
    'https://example.com/shop/'
  ],
  [
    'robots_txt', 'Intended robots.txt', 'lines',
    'The whole robots.txt the start host should serve; it is compared with the live one.', ''
  ],
  [
    'ai_crawlers', 'AI Crawlers', 'policy',
    'One AI crawler a line, as its token, a colon and allow or block.', 'GPTBot: block'
  ],
  [
    'ai_training', 'AI Training', 'policy',
    'One AI training token a line, a colon and allow or block.', 'Google-Extended: block'
  ],
  [
    'files_noindex', 'Files to Keep Out of Search', 'choice',
    'Which file responses should carry an X-Robots-Tag noindex.', ''
  ],
  [
    'faq_review', 'FAQ Review', 'text',
    'When the FAQ was last checked against real questions, with its date as YYYY-MM-DD.',
    'Checked against the support inbox on 2025-01-31'
  ],
  [
    'ai_review', 'AI Content Review', 'text',
    'How and when pages written with AI got a human review, with the date as YYYY-MM-DD.', ''
  ],
  [
    'review_cycle_days', 'Review Cycle (Days)', 'days',
    'How old a dated review may be before it counts as stale; 365 when empty.', '365'
  ],
  [
    'gated_templates', 'Gated Folders Decided', 'list',
    'The folders whose paywall or sign-in wall is decided, one a line, such as /members/.',
    '/members/'
  ],
  [
    'gpt_starters', 'Your GPT\'s Conversation Starters', 'list',
    'One starter a line. Write "none" alone when the brand publishes no GPT of its own.', ''
  ],
  [
    'agent_checkout', 'Agent Checkout Decisions', 'pair',
    'The dated decisions on Google UCP and OpenAI ACP.', 'Decided on 2025-01-31'
  ],
  [
    'visual_analytics', 'Visual Analytics', 'choice',
    'Whether the site\'s team uses heatmaps or session recordings.', ''
  ],
  [
    'long_words', 'Long Page Words', 'number',
    'The word count from which a page counts as long; 1500 when empty.', '1500'
  ],
];

const CHOICES = {
  files_noindex: [['', 'Not Written'], ['pdf', 'PDFs'], ['all', 'All Files']],
  visual_analytics: [['', 'Not Written'], ['yes', 'Yes'], ['no', 'No']],
};

// ---- Between the file's values and the form's texts -------------------------------

function listText(v, none) {
  if (Array.isArray(v)) return v.length ? v.map(String).join('\n') : none;
  return v === undefined || v === null ? '' : String(v);
}

function policyText(v) {
  if (!v || typeof v !== 'object') return v === undefined || v === null ? '' : String(v);
  return Object.entries(v).map(([k, x]) => `${k}: ${x}`).join('\n');
}

function choiceText(key, v) {
  if (v === undefined || v === null) return '';
  if (key === 'visual_analytics')
    return v === true || /^(yes|true|on)$/i.test(String(v)) ? 'yes' : 'no';
  return String(v).toLowerCase();
}

// The form's text of one decision.
function textOf(field, v) {
  const [key, , kind] = field;
  // An empty list of starters says the brand has no GPT of its own.
  if (kind === 'list') return listText(v, key === 'gpt_starters' ? 'none' : '');
  if (kind === 'policy') return policyText(v);
  if (kind === 'choice') return choiceText(key, v);
  if (kind === 'pair') {
    const o = v && typeof v === 'object' ? v : {};
    return {
      UCP: o.UCP === undefined ? '' : String(o.UCP),
      ACP: o.ACP === undefined ? '' : String(o.ACP)
    };
  }
  return v === undefined || v === null ? '' : typeof v === 'string' ? v : JSON.stringify(v);
}

function lines(text) { return String(text || '').split('\n').map((l) => l.trim()).filter(Boolean); }

// The value a form text stands for: {value} (undefined: left out of the
// file) or {error} with a sentence.
function valueOf(field, text) {
  const [key, label, kind] = field;
  if (kind === 'pair') {
    const out = {};
    for (const side of ['UCP', 'ACP'])
      if (String(text[side] || '').trim()) out[side] = String(text[side]).trim();
    return {value: Object.keys(out).length ? out : undefined};
  }
  const t = String(text || '');
  if (!t.trim()) return {value: undefined};
  if (kind === 'list') {
    const got = lines(t);
    return {value: key === 'gpt_starters' && got.length === 1 && /^none$/i.test(got[0]) ? [] : got};
  }
  if (kind === 'lines') return {value: t.replace(/\r\n/g, '\n')};
  if (kind === 'days' || kind === 'number') {
    if (!/^\d+$/.test(t.trim()))
      return {error: `${label}: a whole number of at least 0, not ${t.trim()}.`};
    return {value: Number(t.trim())};
  }
  if (kind === 'policy') {
    const out = {};
    for (const line of lines(t)) {
      const m = /^([^:\s][^:]*?)\s*:\s*(allow|block|partly block)$/i.exec(line);
      if (!m)
        return {error: `${label}: write one a line as token: allow or token: block, not ${line}`};
      out[m[1]] = m[2].toLowerCase();
    }
    return {value: out};
  }
  return {value: t.trim()};
}

// The decisions to save: the loaded ones with each field of the form set
// or left out; {decisions} or {error}.
function merged(loaded, texts) {
  const out = Object.assign({}, loaded || {});
  for (const field of FIELDS) {
    const got = valueOf(field, texts[field[0]]);
    if (got.error) return {error: got.error};
    if (got.value === undefined)
      delete out[field[0]];
    else
      out[field[0]] = got.value;
  }
  return {decisions: out};
}

// ---- The dialog ---------------------------------------------------------------------

function el(tag, props, ...children) { return K.el(tag, props, ...children); }

function input(field, value) {
  const [key, label, kind, , placeholder] = field;
  const id = `dc-${key}`;
  if (kind === 'choice') {
    return el(
        'select', {id, 'data-dc': key},
        CHOICES[key].map(([v, l]) => el('option', {value: v, selected: v === value}, l)));
  }
  if (kind === 'pair') {
    return el(
        'div', {class: 'dcpair'},
        ['UCP', 'ACP'].map((side) => el('label', {}, el('span', {}, side), ' ', el('input', {
                                          type: 'text',
                                          'data-dc': key,
                                          'data-side': side,
                                          'aria-label': `${label}: ${side}`,
                                          placeholder,
                                          value: value[side]
                                        }))));
  }
  if (kind === 'list' || kind === 'lines' || kind === 'policy') {
    return el(
        'textarea',
        {id, 'data-dc': key, rows: kind === 'lines' ? 6 : 3, placeholder, spellcheck: 'false'},
        value);
  }
  return el('input', {
    id,
    'data-dc': key,
    type: kind === 'days' || kind === 'number' ? 'number' : 'text',
    min: kind === 'days' || kind === 'number' ? 0 : null,
    placeholder,
    value
  });
}

function row(field, value) {
  const [key, label, kind, help] = field;
  return el('div', {class: ['kf', 'kfield', 'dcfield', kind === 'lines' && 'dcwide']},
            el(kind === 'pair' ? 'span' : 'label', {for: kind === 'pair' ? null : `dc-${key}`,
                                                     class: 'dclabel'}, label),
            input(field, value), el('p', {class: 'khelp'}, help));
}

function read(box) {
    const texts = {};
    for (const field of FIELDS) {
      const [key, , kind] = field;
      if (kind === 'pair') {
        texts[key] = {};
        for (const i of box.querySelectorAll(`[data-dc="${key}"]`))
          texts[key][i.getAttribute('data-side')] = i.value;
      } else {
        texts[key] = box.querySelector(`[data-dc="${key}"]`).value;
      }
    }
    return texts;
}

function showError(box, text) {
    const err = box.querySelector('#dc-err');
    err.textContent = text;
    err.hidden = false;
    if (err.scrollIntoView) err.scrollIntoView({block: 'nearest'});
}

// A save that empties decisions written before removes them from the
// file: it asks first, the question opening on Cancel. True to go on.
function dropsAsked(loaded, decisions) {
    const dropped = FIELDS.filter(([key]) => key in (loaded || {}) && !(key in decisions));
    if (!dropped.length) return Promise.resolve(true);
    const names = dropped.map((f) => f[1]).join(', ');
    return window.engine.confirmDestructive(
        `Remove the decisions emptied here from this crawl's file: ${names}?`, 'Remove');
}

function afterSave(run) {
    K.toast(
        'The decisions are saved beside this crawl. Run the checks again to see their verdicts.',
        SAVED_TOAST_MS,
        {label: 'Run the Checks Again', fn: () => K.callGlobal('recheckCrawl', run)});
}

function draw(run, answer) {
    const loaded = (answer && answer.decisions) || {};
    const body = [
      el('p', {},
         'What only the site\'s team can say. The reading checks judge this crawl against it; a field left empty is not written, and those checks say so.'),
      answer && answer.error ?
          K.banner('warn', 'This crawl\'s decisions file cannot be read.', answer.error) :
          null,
      el('div', {class: 'dcgrid'}, FIELDS.map((f) => row(f, textOf(f, loaded[f[0]])))),
      el('p', {id: 'dc-err', class: 'roerr', role: 'alert', hidden: true}),
    ];
    const box = K.dialog({
      title: 'Written Decisions',
      wide: true,
      body,
      actions: [
        el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
        el('button', {type: 'button', class: 'btn go', id: 'dc-save'}, 'Save'),
      ],
    });
    const save = box.el.querySelector('#dc-save');
    save.addEventListener('click', async () => {
      const got = merged(loaded, read(box.el));
      if (got.error) return showError(box.el, got.error);
      if (!(await dropsAsked(loaded, got.decisions))) return null;
      save.disabled = true;
      save.textContent = 'Saving…';
      try {
        await window.engine.store('decisions', 'put', run, {decisions: got.decisions});
      } catch (e) {
        save.disabled = false;
        save.textContent = 'Save';
        return showError(box.el, K.lastLine(e));
      }
      box.close();
      afterSave(run);
      return null;
    });
    return box;
}

async function open(run) {
    let answer;
    try {
      answer = await window.engine.store('decisions', 'get', run);
    } catch (e) {
      K.toast(K.lastLine(e), FAIL_TOAST_MS, null, 'bad');
      return null;
    }
    return draw(run, answer);
}

window.ZeltoDecisions = {open, merged, textOf, valueOf, FIELDS};
})();
