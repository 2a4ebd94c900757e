// A loopback Ollama for page tests over the real engine host: one model in
// its list (`models` none, as an Ollama with nothing pulled), and every chat
// question answered that the page holds no problem (the AI reader's answer
// shape), unless `hold()` says to keep the question unanswered; then
// `keep(close)` is given the way to drop it.
'use strict';
const http = require('node:http');

const MODEL = 'qwen3:14b';
const FINE = {
  applies: true,
  problem: false,
  why: 'fine',
  quote: ''
};

// Starts it on 127.0.0.1: the server, with `url` (the origin the engine's
// ZELTO_OLLAMA_URL takes) once it listens.
function startOllama({hold = () => false, keep = () => {}, models = [MODEL]} = {}) {
  const server = http.createServer((req, res) => {
    const json = (body, status = 200) => {
      res.writeHead(status, {'Content-Type': 'application/json', 'Connection': 'close'});
      res.end(JSON.stringify(body));
    };
    req.resume();
    req.on('end', () => {
      if (req.url.startsWith('/api/tags'))
        return json({models: models.map((name) => ({name, model: name, size: 1000}))});
      if (!req.url.startsWith('/api/chat')) return json({error: 'not found'}, 404);
      if (hold()) return keep(() => res.destroy());
      return json({
        model: MODEL,
        created_at: '2026-01-01T00:00:00Z',
        message: {role: 'assistant', content: JSON.stringify(FINE)},
        done: true
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      server.url = `http://127.0.0.1:${server.address().port}`;
      resolve(server);
    });
  });
}

module.exports = {
  startOllama,
  MODEL
};
