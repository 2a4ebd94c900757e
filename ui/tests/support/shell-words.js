// The engine words of a page command, as the desktop shell builds them:
// {words, input}, or null for a command the shell does not send to the
// engine host.
'use strict';

function wordsOf(command, a) {
  const args = a || {};
  const text = (k) => (args[k] === undefined || args[k] === null ? '' : String(args[k]));
  switch (command) {
    case 'sites':
      return {words: ['sites']};
    case 'site_data':
      return {words: ['site', text('host')]};
    case 'crawl_data':
      return {words: ['crawl-data', text('run')]};
    case 'crawl_lines':
      return {words: ['crawl-lines', text('run')]};
    case 'page_data':
      return {words: ['page', text('run'), text('url')]};
    case 'icon':
      return {words: ['icon', text('host')]};
    case 'variants':
      return {words: ['variants', text('target')]};
    case 'siteinfo':
      return {words: ['siteinfo', text('target')]};
    case 'subdomains':
      return {words: ['subdomains', text('host')]};
    case 'store':
    case 'connections': {
      const head =
          command === 'store' ? [text('cmd'), text('action')] : ['connections', text('action')];
      if (text('arg')) head.push(text('arg'));
      if (command === 'connections' && text('host')) head.push('--host', text('host'));
      return {words: head, input: text('input')};
    }
    case 'projects':
    case 'dashboards':
      return {words: [command, text('action')], input: text('input')};
    case 'tracker':
      return {words: ['tracker', text('action'), text('name')], input: text('input')};
    case 'tools':
      return {words: ['tools', text('action')]};
    case 'ranges':
      return {words: ['ranges', text('action')]};
    case 'ask':
      return {
        words: [
          'ask', `--menu=${text('menu')}`, args.warm ? '--warm' : `--question=${text('question')}`
        ]
      };
    case 'source_search':
      return {words: ['source-search', text('run'), '--spec', text('spec')]};
    case 'import_preview':
      return {
        words:
            ['import-preview', text('file'), ...(text('mapping') ? ['--map', text('mapping')] : [])]
      };
    case 'export_crawl': {
      const words = ['export', ...(text('dest') ? [text('run'), text('dest')] : ['--list'])];
      if (text('to')) words.push(`--to=${text('to')}`);
      return {words};
    }
    default:
      return null;
  }
}

module.exports = {wordsOf};
