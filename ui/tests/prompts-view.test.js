// The AI Prompts tool: the answer's one-line form, the page limit's choices
// and the question before a paid run as tables; then the view drawn from a
// stand-in engine, its answers and names kept as text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(extra) {
  return loadWindow([...KIT, 'tools/prompts-view.js'], Object.assign({App: {}}, extra));
}

test('an answer reads as one line without its quotes', () => {
  const P = load().ZeltoPrompts;
  const cases = [
    ['two lines', 'Informational\nThe page explains', 'Informational. The page explains'],
    ['after a colon', 'Topics:\n  tea, cups', 'Topics: tea, cups'],
    ['after a full stop', 'One.\n\nTwo', 'One. Two'],
    ['quotes around it', '"\u201cQuoted\u201d"', 'Quoted'],
    ['single quotes', "'Yes'", 'Yes'],
    ['none', null, ''],
  ];
  for (const [what, answer, want] of cases) assert.equal(P.normalise(answer), want, what);
});

test('the page limit offers what the crawl has', () => {
  const P = load().ZeltoPrompts;
  const labels = (n) => JSON.parse(JSON.stringify(P.limitChoices(n).map(([k, l]) => `${k}:${l}`)));
  assert.deepEqual(labels(5), ['0:All 5 HTML pages']);
  assert.deepEqual(labels(1), ['0:All 1 HTML page']);
  assert.deepEqual(
      labels(150), ['10:First 10 HTML pages', '100:First 100 HTML pages', '0:All 150 HTML pages']);
  assert.deepEqual(labels(100), ['10:First 10 HTML pages', '0:All 100 HTML pages']);
  assert.deepEqual(labels(2500).slice(-1), ['0:All 2,500 HTML pages']);
});

test('a run that sends page text out asks first', () => {
  const P = load().ZeltoPrompts;
  const p = (provider) => ({name: provider, provider, model: 'm'});
  assert.equal(P.paidQuestion([p('ollama')], 100, 40), '');
  assert.equal(
      P.paidQuestion([p('openai'), p('anthropic'), p('openai')], 100, 40),
      'Send the text of up to 40 HTML pages to OpenAI and Anthropic, billed to your key?');
  assert.equal(
      P.paidQuestion([p('gemini')], 0, 1),
      'Send the text of up to 1 HTML page to Google Gemini, billed to your key?');
});

test('the view draws the saved prompts and the answers as text', async () => {
  const calls = [];
  const hostile = '<img src=x onerror="window.owned=1">';
  const engine = {
    store: async (cmd, action, arg, input) => {
      calls.push([cmd, action, arg, input]);
      const prompts =
          [{name: hostile, prompt: 'p', provider: 'ollama', model: 'qwen3:8b', input: 'text'}];
      if (action === 'models') return {prompts, models: {ollama: {ok: true, models: ['qwen3:8b']}}};
      return {prompts};
    },
  };
  const App = {
    run: 'r1',
    section: 'prompts',
    data: {
      pages: [
        {url: 'https://s.test/a', status: 200, content_type: 'text/html'},
        {url: 'https://s.test/b', status: 200, content_type: 'text/html'},
      ],
      prompts: {
        names: [hostile],
        values: {[hostile]: {'https://s.test/a': `"${hostile}\nsecond"`}},
        meta: {},
      },
    },
  };
  const win = load({
    App,
    engine,
    ZeltoInfo: {},
    dom: '<div id="studio"></div>',
    crawlMeta: () => ({host: 's.test'})
  });
  const studio = win.document.getElementById('studio');
  win.drawAll = () => win.ZeltoPrompts.draw(studio);
  win.ZeltoPrompts.draw(studio);
  for (let i = 0; i < 20 && win.ZeltoPrompts.state.loading; i++)
    await new Promise((r) => setTimeout(r, 5));
  assert.deepEqual(
      JSON.parse(JSON.stringify(calls.map((c) => c.slice(0, 3)))),
      [['aiprompts', 'get', 'r1'], ['aiprompts', 'models', 'r1']]);
  const text = studio.textContent;
  assert.ok(text.includes('Your prompts, run on each HTML page'), text);
  assert.ok(text.includes(hostile), 'the name is shown as text');
  assert.ok(text.includes(`${hostile}. second`), 'the answer is one line of text');
  assert.equal(studio.querySelectorAll('img').length, 0, 'no markup from a name or an answer');
  assert.equal(win.owned, undefined);
  assert.ok(text.includes('Run Again'), 'answers exist: the header offers to run again');
  // Each answer column has its tip: the prompt, who answered, from what.
  assert.equal(
      win.ZeltoInfo['tp:' + hostile][1],
      'The prompt: "p". Answered by Ollama on this computer, qwen3:8b, from the main text of each HTML page. AI-generated: read it before you act on it.');
});
