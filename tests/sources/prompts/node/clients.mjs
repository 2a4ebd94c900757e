// Drives the official npm clients of the four providers against the test's
// loopback stand-ins, so the test can compare their requests with the
// saved prompts' own: each model list first, then one model call.
//   node clients.mjs <ollama> <anthropic> <openai> <gemini>   (origins)
// Prints one JSON line: the text each client got back and each model list.
import { Ollama } from 'ollama';
import Anthropic from '@anthropic-ai/sdk';
import OpenAI from 'openai';
import { GoogleGenAI } from '@google/genai';

const [ollamaOrigin, anthropicOrigin, openaiOrigin, geminiOrigin] = process.argv.slice(2);
const system = 'System';
const text = 'Text';
const out = {};

const ollama = new Ollama({ host: ollamaOrigin });
out.ollama_models = (await ollama.list()).models.map((m) => m.name);
const chat = await ollama.chat({
  model: 'qwen3:8b',
  stream: false,
  think: false,
  messages: [
    { role: 'system', content: system },
    { role: 'user', content: text },
  ],
  options: { temperature: 0.2, num_ctx: 8192 },
});
out.ollama = chat.message.content;

const anthropic = new Anthropic({ apiKey: 'sk-an', baseURL: anthropicOrigin, maxRetries: 0 });
const page = await anthropic.models.list({ limit: 100 });
out.anthropic_models = page.data.map((m) => m.id);
const message = await anthropic.messages.create({
  model: 'claude-x',
  max_tokens: 600,
  system,
  messages: [{ role: 'user', content: text }],
});
out.anthropic = message.content.filter((b) => b.type === 'text').map((b) => b.text).join('');

const openai = new OpenAI({ apiKey: 'sk-oa', baseURL: openaiOrigin + '/v1', maxRetries: 0 });
const listed = await openai.models.list();
out.openai_models = listed.data.map((m) => m.id);
const completion = await openai.chat.completions.create({
  model: 'gpt-5',
  messages: [
    { role: 'system', content: system },
    { role: 'user', content: text },
  ],
});
out.openai = completion.choices[0].message.content;

const genai = new GoogleGenAI({ apiKey: 'g-key', httpOptions: { baseUrl: geminiOrigin, apiVersion: 'v1beta' } });
const models = [];
const pager = await genai.models.list({ config: { pageSize: 200 } });
for (const m of pager.page) models.push(m.name);
out.gemini_models = models;
const generated = await genai.models.generateContent({
  model: 'gemini-3-pro',
  contents: [{ role: 'user', parts: [{ text }] }],
  config: { systemInstruction: { parts: [{ text: system }] } },
});
out.gemini = generated.text;
console.log(JSON.stringify(out));
