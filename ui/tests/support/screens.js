// The screens a language walk visits on the demo crawl: a navigation key, or
// what opens the screen in the page.
'use strict';

const SCREENS = {
  home: 'home',
  overview: 'overview',
  issues: 'issues',
  urls: 'urls',
  indexability: 'indexability',
  redirects: 'redirects',
  content: 'content',
  images: 'images',
  security: 'security',
  property: 'property',
  rendering: 'rendering',
  progress: 'progress',
  settings: () => window.ZeltoSettings.open({section: 'General'}),
  appearance: () => window.ZeltoSettings.open({section: 'Appearance'}),
  notifications: () => window.ZeltoSettings.open({section: 'Notifications'}),
  data: () => window.ZeltoSettings.open({section: 'Data and Backups'}),
  crawlDefaults: () => window.ZeltoSettings.open({section: 'Crawl'}),
  go: () => window.ZeltoSettings.open({section: 'Zelto Go'}),
};

// Shows one screen and lets it settle.
async function showScreen(page, how) {
  if (typeof how === 'string')
    await page.evaluate((key) => window.ZeltoShell.go(key), how);
  else
    await page.evaluate(how);
  await page.waitForTimeout(300);
}

module.exports = {
  SCREENS,
  showScreen
};
