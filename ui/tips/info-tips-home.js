// info-tips-home.js: the tips of Home, portfolios, the schedule calendar
// and what checks need. Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Home: columns and counts.
  colProperty: [
    'Property',
    'A site this computer crawls, named by its host without "www.". Open it for its crawls, settings and schedules.'
  ],
  colPortfolio: ['Portfolio', 'The portfolio the property is placed in, or none.'],
  colLatest: ['Latest Crawl', 'When the property\'s latest crawl started.'],
  colStatus: ['Status', 'How the latest crawl ended, or whether it is still running.'],
  colType:
      ['Type', 'The latest crawl\'s type, or the schedule\'s kind while a scheduled crawl runs.'],
  colUrls: ['URLs', 'How many URLs the latest crawl fetched.'],
  colFlags: [
    'Flags',
    'The checks with flags and the flags the latest crawl raised. They come when the crawl ends and its checks run.'
  ],
  colFlagsPerUrl: [
    'Flags / URL',
    'The crawl\'s flags divided by its URLs: a size-free way to compare a property with its competitors.'
  ],
  colCrawls: ['Crawls', 'How many crawls of the property this computer keeps.'],
  colNext: ['Next Crawl', 'When a schedule starts the property\'s next crawl, or Not Scheduled.'],
  stProperties: [
    'Properties',
    'The sites this computer has crawled or is set to crawl, competitors of another property left out.'
  ],
  stCompetitors: ['Competitors', 'Sites crawled to compare with a property of yours.'],
  stPortfolios: ['Portfolios', 'The groups the properties are placed in.'],
  stCrawls: ['Crawls', 'Every crawl kept on this computer, of every property.'],
  stSchedules: [
    'Active Schedules',
    'Enabled schedules of any kind: crawls, Core Web Vitals snapshots and Search Console or Analytics archives that start on their own.'
  ],
  stNext: ['Next Crawl', 'The soonest crawl a schedule starts, and its property.'],
  stNotFinished: [
    'Crawls Not Finished',
    'Properties whose latest crawl was blocked, interrupted, stopped or fetched nothing. Resume goes on from where a crawl stopped, keeping everything fetched.'
  ],
  hmComps: ['Competitors', 'The competitors crawled for this property.'],
  hmLive: [
    'Running Now',
    'A crawl running in this window: what it fetched of what it found so far. Open it to watch it.'
  ],
  hmSchRun: [
    'In Progress (Scheduled)',
    'A scheduled crawl running now. It runs in the background, also with the window closed.'
  ],
  hmSchSoon: ['Starts Soon', 'Scheduled crawls due within the hour. Postpone one to move it.'],
  hmChkSetting: [
    'More With a Setting',
    'JavaScript rendering, Lighthouse and external links: choose them when you start a crawl.'
  ],
  hmChkYours: [
    'More With Your Own File or Answer',
    'These checks read a file or an answer only you can give: a server log, a decision written in the check.'
  ],
  hmChkConn: [
    'More With a Connection',
    'Checks that read a service\'s data, such as Google Search Console, and run once it is connected.'
  ],

  // Portfolios.
  orgCount: [
    'Portfolios',
    'The portfolios on this computer, sub-portfolios included. A portfolio groups properties, for example those of one client.'
  ],
  orgPlaced: [
    'In a Portfolio', 'Properties placed in a portfolio. The others are listed under No Portfolio.'
  ],
  colOrgName: [
    'Portfolio',
    'The portfolio\'s name; a sub-portfolio is shown under the portfolio it belongs to.'
  ],
  colOrgProps: ['Properties', 'The properties placed in this portfolio.'],
  colOrgStatus:
      ['Latest Crawls', 'How the latest crawl of each of the portfolio\'s properties ended.'],
  colOrgCrawls: ['Crawls', 'Every crawl of the portfolio\'s properties kept on this computer.'],
  colOrgLatest:
      ['Latest Crawl', 'The day the newest crawl of the portfolio\'s properties started.'],
  colOrgNext: ['Next Crawl', 'The next crawl a schedule starts among the portfolio\'s properties.'],
  pfProps: ['Properties', 'The properties placed in this portfolio.'],
  pfLoose: ['Properties', 'Properties placed in no portfolio yet.'],
  pfSubs: ['Sub-Portfolios', 'Portfolios placed inside this one.'],
  pfCrawls: ['Crawls', 'Every crawl of these properties kept on this computer.'],

  // Schedule calendar.
  calSchedules: [
    'Schedules',
    'The schedules in view, enabled or not: crawls, Core Web Vitals snapshots and Search Console or Analytics archives that start on their own.'
  ],
  calCrawls: ['Crawls in the Month', 'The crawls made on the days of the month shown.'],
  calRunsLeft: [
    'Scheduled Runs Left in the Month',
    'The runs the enabled schedules still have on the days of the month shown.'
  ],
  calNext: ['Next Run', 'When the next enabled schedule runs, with its property and kind.'],
  calColRuns: ['Runs', 'How often the schedule runs.'],
  calColLast: ['Latest Run', 'Whether the schedule\'s latest run ran or failed, and when.'],
  calColState: ['State', 'Enabled or Disabled: a disabled schedule starts nothing.'],
  calColRunState: ['State', 'Scheduled, Postponed or Disabled.'],
  calColAt: ['Runs At', 'When the run is due.'],
  calColStarted: ['Started', 'When the crawl started.'],
  calColType: ['Type', 'The crawl\'s type.'],
  calColStatus: ['Status', 'How the crawl ended, or whether it is still running.'],
  calColUrls: ['URLs', 'How many URLs the crawl fetched.'],
  calColFlags: ['Flags', 'How many flags its checks raised.'],

  // What checks need.
  chkFree: [
    'Checks Without an Account',
    'No sign-up, no key: indexability, redirects, links, content, images, security and structured data, from the crawl alone.'
  ],
  cnSetting: [
    'Needs a Setting',
    'Checks that run once a setting is on, such as JavaScript Rendering, Lighthouse or Check External Links.'
  ],
  cnConnect: [
    'Needs a Connection',
    'Checks that read a service\'s data, such as Google Search Console, and run once it is connected.'
  ],
  cnYours: [
    'Needs Your Data', 'Checks that read something only you have, such as the server\'s log files.'
  ],
  gateChecks: [
    'Checks Not Run',
    'Checks this crawl could not run, each with what it needs. Turn that on or connect it, and the next crawl runs them.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
