// Remove of a chat channel, in Debian's Chromium over the real engine host and
// a loopback stand-in of Slack's incoming webhooks: it asks first, opening on
// Cancel; Cancel keeps the channel, and Remove takes it out of the engine's
// record.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const {loopbackWindow, html} = require('./support/loopback-window');
const {answerQuestions, questionsAsked} = require('./support/questions');
const {settled} = require('./support/settle');

const site = loopbackWindow(test, 'chat-remove', (req, res) => {
  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  res.end(html('Home', ''));
}, {env: {ZELTO_CHAT_ALLOW_LOCAL: '1', ZELTO_SECRETS_FILE: '1'}});

// Slack's incoming webhook: "ok" to a JSON message with a text.
let slack;
test.before(async () => {
  if (site.skip) return;
  slack = http.createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      res.writeHead(200, {'Content-Type': 'text/plain'});
      res.end('ok');
    });
  });
  await new Promise((resolve) => slack.listen(0, '127.0.0.1', resolve));
});
test.after(async () => {
  if (slack) {
    slack.closeAllConnections();
    await new Promise((resolve) => slack.close(resolve));
  }
});

const channels = (page) => page.evaluate(
    async () => ((await window.engine.store('chat', 'get')).channels || []).map((c) => c.id));

test(
    'Remove of a chat channel asks first, and Cancel keeps it', {skip: site.skip, timeout: 240000},
    async () => {
      const {page, problems} = await site.open();
      const url = `http://127.0.0.1:${slack.address().port}/hook`;
      // Slack's webhook saved on its card, then a second channel added.
      await page.evaluate(() => window.ZeltoConnections.open({focus: 'slack'}));
      await page.waitForSelector('#csheet #c-key-slack');
      await page.fill('#csheet #c-key-slack', url);
      await page.click('#csheet [data-cn-save="slack"]');
      await page.waitForSelector('#csheet [data-cn-chnew="slack"]');
      await page.click('#csheet [data-cn-chnew="slack"]');
      await page.fill('#csheet #c-chname', '#client');
      await page.fill('#csheet #c-churl', url);
      await page.click('#csheet [data-cn-chadd="slack"]');
      await page.waitForSelector('#csheet [data-cn-chremove]');
      const id = await page.getAttribute('#csheet [data-cn-chremove]', 'data-cn-chremove');
      const remove = `[data-cn-chremove="${id}"]`;
      await settled(page);
      await answerQuestions(page, 'cancel');
      await page.click(remove);
      await page.waitForFunction(() => (window.__asked || []).length > 0, null, {timeout: 30000});
      const asked = await questionsAsked(page);
      assert.equal(asked.length, 1);
      assert.equal(asked[0].cancelFirst, true, asked[0].text);
      assert.match(asked[0].text, /^Remove this channel\?/);
      await settled(page);
      assert.ok((await channels(page)).includes(id), 'Cancel keeps the channel');
      assert.ok(await page.$(remove));
      await answerQuestions(page, 'ok');
      await page.click(remove);
      await page.waitForSelector(remove, {state: 'detached'});
      assert.ok(!(await channels(page)).includes(id), 'Remove takes it out');
      assert.deepEqual(problems, []);
      await page.close();
    });
