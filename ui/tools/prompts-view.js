// prompts-view.js: the AI Prompts tool: the site's saved prompts with a
// provider and a model from the live model lists, the prompts job over the
// open crawl's HTML pages, and the answers it stored, as a table. Every
// answer, name and tip is drawn as text (model output over crawled text).
// Publishes `ZeltoPrompts`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const PROVIDERS = [
  ['ollama', 'Ollama on this computer'],
  ['anthropic', 'Anthropic'],
  ['openai', 'OpenAI'],
  ['gemini', 'Google Gemini'],
];
const INPUTS = [
  ['text', 'Main text (no navigation, header, footer)', 'the main text'],
  ['html', 'HTML', 'the HTML'],
  ['meta', 'Title, meta description and H1 only', 'the title, meta description and H1'],
];
const EXAMPLES = [
  [
    'Search Intent',
    'Classify the main search intent of this page: informational, navigational, commercial or transactional. Answer with the one word, then a reason under 15 words.'
  ],
  [
    'Meta Description Draft',
    'Write a meta description for this page under 155 characters, in the language of the page.'
  ],
  [
    'Main Entities',
    'List the 5 main entities (people, organizations, products, places, concepts) this page is about, comma separated.'
  ],
  [
    'Answers the Title?',
    'Does the main text deliver what the title promises? Answer Yes or No, then the gap in under 20 words.'
  ],
  ['FAQ Ideas', 'Write 3 questions a searcher would ask that this page does not answer yet.'],
];
const LIMITS = [10, 100, 500, 2000];
const MODEL_WAIT_MS = 30000;

const S = {
  run: '',
  data: null,
  models: null,
  edit: null,
  limit: 100,
  only: '',
  err: '',
  t: '',
  loading: false,
  failed: '',
  step: '',
  slow: false
};

function nameOf(provider) {
  const row = PROVIDERS.find(([id]) => id === provider);
  return row ? row[1] : provider || '';
}

function lastLine(e) {
  const text = String((e && e.message) || e || '').trim();
  return text.split('\n').pop();
}

// An answer as one readable line: quotes around it dropped, a line break
// after a sentence's end a blank, any other line break a full stop.
function normalise(answer) {
  let s = String(answer === undefined || answer === null ? '' : answer).trim();
  s = s.replace(/^["\u201c\u201d']+/, '').replace(/["\u201c\u201d']+$/, '');
  s = s.replace(/([^.!?:;, \t\r\n])[ \t]*(?:\r?\n[ \t]*)+/g, '$1. ');
  return s.replace(/[ \t]*(?:\r?\n[ \t]*)+/g, ' ');
}

// The page limit's choices for a crawl of n HTML pages: [limit, label].
function limitChoices(n) {
  const noun = n === 1 ? 'HTML page' : 'HTML pages';
  const out = LIMITS.filter((k) => k < n).map((k) => [k, `First ${K.n(k)} HTML pages`]);
  out.push([0, `All ${K.n(n)} ${noun}`]);
  return out;
}

// The question before a run that sends page text out, or '' when every
// saved prompt runs on this computer.
function paidQuestion(prompts, limit, htmlCount) {
  const paid = [];
  for (const p of prompts || []) {
    if (p.provider === 'ollama') continue;
    const name = nameOf(p.provider);
    if (!paid.includes(name)) paid.push(name);
  }
  if (!paid.length) return '';
  const n = limit ? Math.min(limit, htmlCount) : htmlCount;
  return `Send the text of up to ${K.n(n)} ${n === 1 ? 'HTML page' : 'HTML pages'} to ${
      paid.join(' and ')}, billed to your key?`;
}

function hiddenKey() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  return 'zelto-prompts-hidden:' + String(meta.host || '').replace(/^www\./, '');
}
function hidden() {
  const list = K.getJson(hiddenKey(), []);
  return Array.isArray(list) ? list : [];
}
function setHidden(list) {
  try {
    K.set(hiddenKey(), JSON.stringify(list));
  } catch (e) {
    // a full storage only forgets the choice
  }
}

// The answer columns: "p:" + each visible answer name in the grid's column
// catalogue, and every page row holding its answer (null when none).
function registerColumns() {
  if (!App.data) return;
  const d = answersDoc();
  const names = visibleNames();
  const grid = window.ZeltoGrid;
  if (grid && grid.COL) {
    for (const n of names) grid.COL['p:' + n] = {l: n, w: 1};
  }
  if (!names.length) return;
  for (const p of App.data.pages || []) {
    for (const n of names) {
      const v = d && d.values[n] ? d.values[n][p.url] : undefined;
      p['p:' + n] = v === undefined ? null : v;
    }
  }
}

// The column set "AI Prompts" of All URLs: the HTML pages with their answers.
const tabs = window.ZeltoTabs;
if (tabs && tabs.URL_TABS && !tabs.URL_TABS.prompts) {
  tabs.URL_TABS.prompts = {
    get cols() {
      return ['url', 'status', ...visibleNames().map((n) => 'p:' + n)];
    },
    base: 'html200',
    unit: ['HTML Page', 'HTML Pages'],
    what: 'HTML pages with status 200',
    extra: [],
  };
}

// After every crawl load: the answer columns of that crawl, then a redraw.
const baseLoad = window.loadCrawl;
if (typeof baseLoad === 'function') {
  window.loadCrawl = async function(run, ...rest) {
    const out = await baseLoad.call(this, run, ...rest);
    if (App.run === run && App.data) {
      registerColumns();
      if (typeof window.drawAll === 'function') window.drawAll();
    }
    return out;
  };
}

function saved() { return (S.data && S.data.prompts) || []; }
function answersDoc() { return (App.data && App.data.prompts) || null; }
function answerNames() {
  const d = answersDoc();
  if (!d) return [];
  return (d.names || []).filter((n) => d.values && d.values[n]);
}
function visibleNames() {
  const h = hidden();
  return answerNames().filter((n) => !h.includes(n));
}
function htmlPages() {
  return ((App.data && App.data.pages) || [])
      .filter((p) => Number(p.status) === 200 && /^text\/html/.test(String(p.content_type || '')));
}
function usable() {
  return PROVIDERS.filter(([id]) => {
    const e = S.models && S.models[id];
    return e && e.ok && (e.models || []).length;
  });
}
function redraw() {
  if (App.section === 'prompts' && typeof window.drawAll === 'function') window.drawAll();
}

async function read() {
  if (S.loading) return;
  Object.assign(
      S, {run: App.run, loading: true, failed: '', err: '', step: 'prompts', slow: false});
  const run = App.run;
  try {
    S.data = await window.engine.store('aiprompts', 'get', run);
    S.step = 'models';
    redraw();
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(null), MODEL_WAIT_MS);
    });
    const answer = await Promise.race([window.engine.store('aiprompts', 'models', run), late]);
    clearTimeout(timer);
    if (answer) {
      S.data = answer;
      S.models = answer.models || {};
    } else {
      S.models = {};
      S.slow = true;
    }
  } catch (e) {
    S.failed = lastLine(e) || 'the prompts could not be read';
  }
  S.loading = false;
  S.step = '';
  redraw();
}

async function put(list) {
  try {
    const answer = await window.engine.store('aiprompts', 'put', App.run, JSON.stringify(list));
    S.data = Object.assign({}, S.data, answer);
    S.edit = null;
    S.err = '';
  } catch (e) {
    if (S.edit)
      S.edit.err = lastLine(e);
    else
      S.err = lastLine(e);
  }
  redraw();
}

function takeOver(root) {
  if (!S.edit || !root) return;
  const v = (id) => {
    const el = root.querySelector('#' + id);
    return el ? el.value : undefined;
  };
  for (const [id, key] of [
           ['ap-name', 'name'], ['ap-prompt', 'prompt'], ['ap-provider', 'provider'],
           ['ap-model', 'model'], ['ap-input', 'input']]) {
    const value = v(id);
    if (value !== undefined) S.edit[key] = value;
  }
}

function save(root) {
  takeOver(root);
  const first = usable()[0];
  const provider = S.edit.provider || (first && first[0]) || '';
  const listed = (S.models && S.models[provider] && S.models[provider].models) || [];
  const record = {
    name: String(S.edit.name || '').trim(),
    prompt: String(S.edit.prompt || '').trim(),
    provider,
    model: listed.includes(S.edit.model) ? S.edit.model : listed[0] || '',
    input: S.edit.input || 'text',
  };
  if (!record.name || !record.prompt) {
    S.edit.err = 'Name the prompt and write it';
    redraw();
    return;
  }
  const list = saved().slice();
  if (S.edit.index !== undefined)
    list[S.edit.index] = record;
  else
    list.push(record);
  put(list);
}

// What is typed or chosen goes into the edit at once, so a redraw landing
// meanwhile (the models read again, a crawl ending elsewhere) draws it back.
function editor(root) {
  const e = S.edit;
  const into = (key) => {
    const take = (ev) => (e[key] = ev.target.value);
    return {input: take, change: take};
  };
  const use = usable();
  const provider = use.some(([id]) => id === e.provider) ? e.provider : use[0] && use[0][0];
  const models = (provider && S.models[provider].models) || [];
  const model = models.includes(e.model) ? e.model : models[0];
  const parts = [
    K.field(
        'Column Name',
        K.el(
            'input',
            {id: 'ap-name', value: e.name || '', placeholder: 'Column name', on: into('name')}),
        null, 'ap-name'),
    K.field(
        'Prompt',
        K.el(
            'textarea', {
              id: 'ap-prompt',
              rows: 4,
              placeholder: 'What the model does with each HTML page',
              on: into('prompt')
            },
            e.prompt || ''),
        null, 'ap-prompt'),
    K.field(
        'Examples', K.el('div', {class: 'ap-ex'}, EXAMPLES.map(([name, text]) => K.btn(name, {
          on: {
            click: () => {
              takeOver(root());
              S.edit.prompt = text;
              if (!String(S.edit.name || '').trim()) S.edit.name = name;
              redraw();
            }
          }
        }))),
        'Select one to try it.'),
  ];
  if (use.length) {
    parts.push(K.field(
        'Model',
        K.el(
            'div', {class: 'ap-model'},
            K.el(
                'select', {
                  id: 'ap-provider',
                  'aria-label': 'Provider',
                  on: {
                    change: () => {
                      takeOver(root());
                      S.edit.model = '';
                      redraw();
                    }
                  }
                },
                use.map(
                    ([id, label]) =>
                        K.el('option', {value: id, selected: id === provider}, label))),
            K.el(
                'select', {id: 'ap-model', 'aria-label': 'Model', on: into('model')},
                models.map((m) => K.el('option', {value: m, selected: m === model}, m)))),
        provider === 'ollama' ?
            'Runs on this computer. Nothing is sent out.' :
            `The text of each HTML page is sent to ${nameOf(provider)} and billed to your key.`));
  } else {
    parts.push(K.field(
        'Model',
        S.slow ? K.btn('Check Again', {on: {click: checkAgain}}) :
                 K.btn('Connect…', {on: {click: connect}}),
        S.slow ?
            'The model check did not answer in 30 s: Ollama may still be starting, or a provider is slow.' :
            'No model available: start Ollama on this computer, or add an Anthropic, OpenAI or Gemini key.'));
  }
  parts.push(K.field(
      'The Model Reads',
      K.el(
          'select', {id: 'ap-input', on: into('input')},
          INPUTS.map(
              ([id, label]) =>
                  K.el('option', {value: id, selected: id === (e.input || 'text')}, label))),
      null, 'ap-input'));
  parts.push(K.el(
      'div', {class: 'ap-acts'}, K.btn('Cancel', {
        on: {
          click: () => {
            S.edit = null;
            redraw();
          }
        }
      }),
      K.btn(
          'Save Prompt', {
            disabled: !use.length,
            title: use.length ? null : 'No model available',
            on: {click: () => save(root())}
          },
          true)));
  if (e.err) parts.push(K.el('p', {class: 'kerrline', role: 'alert'}, e.err));
  return K.el(
      'div', {class: 'ap-edit'},
      K.el('h4', {}, e.index !== undefined ? 'Edit Prompt' : 'New Prompt'), parts);
}

function checkAgain() {
  S.models = null;
  S.slow = false;
  redraw();
}

function connect() {
  const c = window.ZeltoConnections;
  if (!c || typeof c.open !== 'function') return;
  c.open({
    label: 'AI Prompts',
    go: () => {
      S.models = null;
      if (window.ZeltoShell) window.ZeltoShell.go('prompts');
    }
  });
}

function openNew(extra) {
  const first = usable()[0];
  S.edit = Object.assign(
      {name: '', prompt: '', provider: first ? first[0] : '', model: '', input: 'text'}, extra);
  redraw();
}

async function remove(index) {
  const ok = await window.engine.confirmDestructive(
      'Delete this prompt? Its answers in the crawls already run stay.', 'Delete');
  if (!ok) return;
  put(saved().filter((_, i) => i !== index));
}

async function start() {
  if (S.only) {
    try {
      new RegExp(S.only);
    } catch (e) {
      S.err = 'Not a valid regex';
      redraw();
      return;
    }
  }
  const question = paidQuestion(saved(), S.limit, htmlPages().length);
  if (question && !(await window.engine.confirm(question, 'Run'))) return;
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  const names = saved().map((p) => p.name);
  const run = App.run;
  window.run(
      'prompts', `Running AI prompts on ${meta.host || ''}`,
      (onLine) => window.engine.prompts(run, names, S.limit, S.only, onLine));
}

function runButton() {
  const again = visibleNames().length > 0;
  const b =
      K.run(saved().length > 1 ? 'Run All Prompts' : 'Run Prompt', App.busy, false, null, again);
  b.addEventListener('click', start);
  return b;
}

function promptRows() {
  return saved().map(
      (p, i) => K.el(
          'div', {class: 'ap-row'}, K.el('b', {}, p.name || ''),
          K.el(
              'p', {class: 'khelp'},
              `${nameOf(p.provider) || 'No model'}${p.model ? ' · ' + p.model : ''}`),
          K.el(
              'div', {}, K.btn('Edit', {
                class: 'klink',
                on: {
                  click: () => {
                    S.edit = Object.assign({}, p, {index: i});
                    redraw();
                  }
                }
              }),
              K.btn('Delete', {class: 'klink', on: {click: () => remove(i)}}))));
}

function answerRows() {
  const d = answersDoc();
  const h = hidden();
  return answerNames().map((n) => {
    const p = saved().find((r) => r.name === n);
    const m = (d.meta && d.meta[n]) || {};
    const shown = !h.includes(n);
    return K.el(
        'div', {class: 'ap-row'}, K.el('b', {}, n),
        K.el(
            'p', {class: 'khelp'},
            p ? `${nameOf(p.provider)}${p.model ? ' · ' + p.model : ''}` :
                'Prompt deleted: its answers stay in this crawl'),
        p ? null : K.btn('Restore Prompt…', {
          class: 'klink',
          on: {
            click: () => openNew({
              name: n,
              provider: usable().some(([id]) => id === m.provider) ? m.provider : undefined,
              model: m.model || '',
              input: m.input || 'text'
            })
          }
        }),
        K.btn(shown ? 'Hide' : 'Show', {
          class: 'klink',
          on: {
            click: () => {
              setHidden(shown ? h.concat([n]) : h.filter((x) => x !== n));
              registerColumns();
              redraw();
            }
          }
        }));
  });
}

function pane(root) {
  const parts =
      [K.field('Prompts', K.el('div', {}, promptRows(), S.edit ? null : K.btn('Add Prompt…', {
        on: {click: () => openNew()}
      })))];
  if (S.edit) parts.push(editor(root));
  const count = htmlPages().length;
  if (saved().length && !S.edit) {
    const choices = limitChoices(count);
    if (S.limit !== 0 && !choices.some(([k]) => k === S.limit)) S.limit = choices[0][0];
    parts.push(K.field(
        'HTML Pages',
        K.el(
            'div', {},
            K.el(
                'select', {
                  id: 'ap-limit',
                  on: {
                    change: (ev) => {
                      S.limit = Number(ev.target.value);
                    }
                  }
                },
                choices.map(
                    ([k, label]) => K.el('option', {value: k, selected: k === S.limit}, label))),
            K.el('input', {
              id: 'ap-only',
              class: 'mono',
              value: S.only,
              placeholder: 'Only URLs matching this regex',
              on: {
                input: (ev) => {
                  S.only = ev.target.value.trim();
                }
              }
            }))));
  }
  if (answerNames().length)
    parts.push(K.field('Answers in This Crawl', K.el('div', {}, answerRows())));
  if (S.err) parts.push(K.el('p', {class: 'kerrline', role: 'alert'}, S.err));
  if (S.slow && !S.edit) {
    parts.push(K.el(
        'p', {class: 'khelp'}, 'The model check did not answer in 30 s. ',
        K.btn('Check Again', {class: 'klink', on: {click: checkAgain}})));
  }
  return parts;
}

// The tip of an answer column: the prompt, who answered, from what.
function columnTip(n) {
  const p = saved().find((r) => r.name === n);
  const m = ((answersDoc() || {}).meta || {})[n] || {};
  const prompt = (p && p.prompt) || m.prompt;
  const provider = (p && p.provider) || m.provider;
  const model = (p && p.model) || m.model;
  const input = (p && p.input) || m.input || 'text';
  const kind = INPUTS.find(([id]) => id === input) || INPUTS[0];
  let text = prompt ? `The prompt: "${prompt}". ` :
                      'Its prompt was deleted; the answers stay in this crawl. ';
  text += provider ? `Answered by ${nameOf(provider)}${model ? ', ' + model : ''}, ` : 'Answered ';
  return text + `from ${kind[2]} of each HTML page. AI-generated: read it before you act on it.`;
}

function table() {
  const d = answersDoc();
  const names = visibleNames();
  const q = S.t.toLowerCase();
  const rows = htmlPages()
                   .map((p) => {
                     const r = {url: p.url};
                     for (const n of names) r['p:' + n] = normalise((d.values[n] || {})[p.url]);
                     return r;
                   })
                   .filter((r) => names.some((n) => r['p:' + n]))
                   .filter((r) => !q || [
                     r.url, ...names.map((n) => r['p:' + n])
                   ].join(' ').toLowerCase().includes(q));
  if (window.ZeltoInfo) {
    for (const n of names) window.ZeltoInfo['tp:' + n] = [n, columnTip(n)];
  }
  const filter = K.filter('ap-q', S.t);
  filter.addEventListener('input', (ev) => {
    S.t = ev.target.value;
    redraw();
  });
  return K.table({
    id: 'ap-res',
    file: 'ai-prompts',
    count: ['HTML page', 'HTML pages'],
    rows,
    sort: ['url', 'asc'],
    bar: [
      K.tag('AI-Generated'), filter, K.btn('Show in All URLs', {
        on: {click: () => window.ZeltoShell && window.ZeltoShell.go('urls', {urlset: 'prompts'})}
      })
    ],
    cols: [
      {k: 'url', l: 'URL', info: 'tpUrl', h: (r) => K.urlCell ? K.urlCell(r.url) : r.url},
      ...names.map((n) => ({
                     k: 'p:' + n,
                     l: n,
                     info: 'tp:' + n,
                     w: 1,
                     v: (r) => r['p:' + n],
                     h: (r) => K.el('span', {class: 'ap-ans'}, r['p:' + n])
                   })),
    ],
  });
}

function result() {
  if (visibleNames().length) return table();
  if (answerNames().length) {
    return K.empty(
        'All Answers Hidden',
        `This crawl keeps the answers of ${
            K.count(answerNames().length, 'prompt')}. Show them at the left, or all at once.`,
        K.btn(
            'Show All', {
              on: {
                click: () => {
                  setHidden([]);
                  redraw();
                }
              }
            },
            true));
  }
  if (saved().length) {
    return K.empty(
        'No Answers Yet',
        'Run the prompts on a few HTML pages first to check the answers, then on all of them.',
        S.edit ? null : runButton());
  }
  if (usable().length) {
    return K.empty(
        'No Answers Yet', 'Add a prompt: what the model does with each HTML page.',
        S.edit ? null : K.btn('Add Prompt…', {on: {click: () => openNew()}}, true));
  }
  return K.empty(
      'No Answers Yet',
      'Add an AI key in Connections, or start Ollama on this computer, then add a prompt.',
      K.btn('Connect…', {on: {click: connect}}));
}

const TITLE = 'AI Prompts';
const PURPOSE =
    'Your prompts, run on each HTML page from what this crawl stored. Answers become columns of All URLs.';

function draw(studio) {
  if (!App.data) return;
  let body;
  if (S.failed && S.run === App.run) {
    body = K.error(
        'AI Prompts Failed',
        `${K.clause(S.failed)}. Try again; if it fails again, check the AI keys in Connections.`,
        K.btn(
            'Run Again', {
              on: {
                click: () => {
                  S.failed = '';
                  S.models = null;
                  redraw();
                }
              }
            },
            true));
    K.fill(studio, K.el('div', {'data-screen': 'prompts'}, K.head(TITLE, PURPOSE), body));
    return;
  }
  if (S.run !== App.run || S.models === null) {
    if (!S.loading) read();
    const done = S.step !== 'prompts';
    body = K.el(
        'div', {},
        K.busy(
            'Reading your prompts and which models are available on this computer and in Connections.'),
        K.el(
            'ol', {class: 'ap-steps'},
            K.el(
                'li', {class: done ? 'done' : 'now'},
                done ? `Your Prompts: ${K.count(saved().length, 'prompt')}` : 'Your Prompts'),
            K.el('li', {class: done ? 'now' : 'wait'}, 'Local Models (Ollama)'),
            K.el('li', {class: done ? 'now' : 'wait'}, 'AI Keys in Connections')));
    K.fill(studio, K.el('div', {'data-screen': 'prompts'}, K.head(TITLE, PURPOSE), body));
    return;
  }
  const root = () => studio;
  const actions = saved().length && !S.edit && answerNames().length ? runButton() : null;
  K.fill(
      studio,
      K.el(
          'div', {'data-screen': 'prompts'},
          K.tool(TITLE, PURPOSE, 'ap', pane(root), result(), null, actions)));
  K.wireTable(studio);
  if (typeof K.wireUrls === 'function') K.wireUrls(studio);
}

window.ZeltoPrompts = {
  draw,
  normalise,
  limitChoices,
  paidQuestion,
  state: S
};
})();
