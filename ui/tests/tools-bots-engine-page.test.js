// The AI Bots view in Debian's Chromium over the real engine host
// (support/tools-bots-kit.js), on a copy of the run's shared demo crawl: the
// bot view its own job made, agent by agent, each agent's facts in the
// inspector, and axe finding no serious or critical violation. The Server
// Log, the Hreflang Matrix and the question box are tools-log-engine-page.
// With ZELTO_UI_SHOTS set to a folder, the view is photographed there, wide
// and 660 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, register, openPage} = require('./support/tools-bots-kit');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

let host;
register(test, (h) => (host = h));

test('the AI Bots view shows the bot view its job made, agent by agent', {skip}, async () => {
  const run = host.runs[0];
  const done = await host.job('botview', [run, '--sample', '3']);
  assert.ok(done.ok, done.error);
  const {page, problems} = await openPage();
  try {
    const bv = await page.evaluate(() => window.App.data.bot_view);
    assert.ok(bv && bv.agents.length > 0, 'the crawl data carries the bot view');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('ai', 'bots');
      window.ZeltoShell.go('ai');
    });
    await page.waitForSelector('[data-ktable="ai:agents:agent"]');
    assert.match(
        await page.textContent('[data-ktable="ai:agents:agent"] .ktcount'),
        new RegExp(`^${bv.agents.length + (bv.robots_only || []).length} user agents`));
    assert.match(
        await page.textContent('[data-ktable="ai:resp:url"] .ktcount'),
        new RegExp(`^${bv.pages.length} URLs?`));
    assert.match(await page.textContent('.aibar'), /^Simulated .* on \d+ URLs?/);
    // A user agent's row opens its facts in the inspector.
    await page.click('[data-ktable="ai:agents:agent"] tbody tr[data-ai-agent] td');
    await page.waitForFunction(
        () => /User agent sent/.test(document.getElementById('dview').textContent));
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'aibots');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
