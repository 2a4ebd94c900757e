// Drives the official npm clients against the test's loopback servers, so
// the test can compare their requests with the reader's own.
//   node clients.mjs <ollama origin> <messages origin> '<schema JSON>'
// Prints one JSON line: what each client got back, and what ajv says of the
// schema (compiles; an answer without "quote" passes; one without "why" fails).
import { Ollama } from 'ollama';
import Anthropic from '@anthropic-ai/sdk';
import Ajv from 'ajv';

const [ollamaOrigin, apiOrigin, schemaText] = process.argv.slice(2);
const schema = JSON.parse(schemaText);
const out = {};

const ollama = new Ollama({ host: ollamaOrigin });
out.tags = (await ollama.list()).models.map((m) => m.name);
const chat = await ollama.chat({
  model: 'qwen3:14b',
  stream: false,
  keep_alive: '5m',
  format: schema,
  options: { temperature: 0, num_ctx: 8192 },
  messages: [
    { role: 'system', content: 'System' },
    { role: 'user', content: 'Prompt' },
  ],
  think: false,
});
out.chat = JSON.parse(chat.message.content);
const embed = await ollama.embed({ model: 'nomic-embed-text', input: ['one', 'two'], keep_alive: '5m' });
out.embed = embed.embeddings.length;

const anthropic = new Anthropic({ apiKey: 'sk-npm-client', baseURL: apiOrigin, maxRetries: 0 });
const message = await anthropic.messages.create({
  model: 'claude-sonnet-5-5',
  max_tokens: 2000,
  system: 'System',
  messages: [{ role: 'user', content: 'Prompt' }],
});
out.messages = message.content.filter((b) => b.type === 'text').map((b) => b.text).join('');

const ajv = new Ajv({ strict: true });
const validate = ajv.compile(schema);
out.ajv_without_quote = validate({ applies: true, problem: false, why: 'w' });
out.ajv_without_why = validate({ applies: true, problem: false, quote: 'q' });
console.log(JSON.stringify(out));
