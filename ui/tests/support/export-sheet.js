// The export sheet's test files share this: a copy of the run's shared demo
// crawl (support/shared-crawl.js; made by the real engine host before a
// file's tests when the file runs alone), a browser, and the steps
// that press the sheet's rows and read back what they made. Each file runs
// in its own process and inside its own time limit.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM, WIDE, NARROW} = require('./browser');
const {answerWith, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');
const {settled} = require('./settle');

const PDFINFO = '/usr/bin/pdfinfo';
// Debian's Python, which has python3-openpyxl.
const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(PDFINFO) ? `${PDFINFO} is not installed; scripts/setup installs it` :
                              missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';

let browser;
let host;
let data;

// Opens the crawl and the browser around a file's tests.
function register(test) {
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('demo');
    const got = await host.answer('crawl_data', {run: host.runs[0]});
    assert.ok(got.text, got.error);
    data = JSON.parse(got.text);
    browser = await openBrowser();
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

async function openPage(extra) {
  const fx = Object.assign({answers: {}, jobs: {}, engine: true}, extra || {});
  // Each test starts from no stored branding, as on a first run.
  const opened = await browser.page(fx, async (page) => {
    await answerWith(page, host);
    await page.addInitScript(() => {
      if (!sessionStorage.getItem('zelto-test-cleared')) {
        localStorage.clear();
        sessionStorage.setItem('zelto-test-cleared', '1');
      }
    });
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// The demo crawl open on its Overview.
async function openCrawl(page, section) {
  await page.evaluate(async ([run, sec]) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go(sec);
  }, [host.runs[0], section || 'overview']);
  await page.waitForFunction(() => window.App.data && window.App.issues);
}

async function axe(page, selector) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(selector).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function shot(page, name, scroller) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, {recursive: true});
  for (const [look, size] of [['wide', WIDE], ['narrow', NARROW]]) {
    await page.setViewportSize(size);
    for (const [end, top] of [['top', 0], ['end', 1e6]]) {
      await page.evaluate(([sel, y]) => {
        const box = sel ? document.querySelector(sel) : null;
        if (box) box.scrollTop = y;
      }, [scroller, top]);
      // Past the layout's transitions at the new width.
      await settled(page);
      await page.screenshot({path: path.join(SHOTS, `${name}-${look}-${end}.png`)});
    }
  }
  await page.setViewportSize(WIDE);
}

// Presses a row's button and waits for its output line to change from
// the busy text; answers the line's text and the paths its links name.
async function press(page, button, out) {
  await page.click(button);
  await page.waitForFunction((sel) => {
    const o = document.querySelector(sel);
    return o && o.textContent.trim() && !o.querySelector('.kspin');
  }, out);
  return page.evaluate((sel) => {
    const o = document.querySelector(sel);
    return {
      text: o.textContent.replace(/\s+/g, ' ').trim(),
      notYet: !!o.querySelector('.xnotyet'),
      bad: !!o.querySelector('.xbad'),
      paths: [...o.querySelectorAll('button[title]')].map((b) => b.title)
    };
  }, out);
}

function pdfPages(file) {
  const r = spawnSync(PDFINFO, [file], {encoding: 'utf8'});
  assert.equal(r.status, 0, `pdfinfo ${file}: ${r.stderr}`);
  return Number((/^Pages:\s+(\d+)/m.exec(r.stdout) || [])[1]);
}

function workbookSheets(file) {
  const r = spawnSync(
      PYTHON,
      [
        '-c',
        'import sys, openpyxl; print("\\n".join(openpyxl.load_workbook(sys.argv[1]).sheetnames))',
        file
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, `openpyxl ${file}: ${r.stderr}`);
  return r.stdout.trim().split('\n');
}

// Checks the three files the engine makes today from an open export sheet.
async function exportThree(page) {
  const pdf = await press(page, '[data-xdo="pdf"]', '#x-out-pdf');
  assert.match(pdf.text, /^Saved: SEO audit .+\.pdf \(\d+ PDF pages?\)\. Show in /, pdf.text);
  assert.ok(pdf.text.includes(path.basename(pdf.paths[0])), 'the line names the PDF');
  assert.ok(pdfPages(pdf.paths[0]) >= 1);
  const xlsx = await press(page, '[data-xdo="xlsx"]', '#x-out-xlsx');
  assert.match(
      xlsx.text,
      /^\d+ checks? with flags, [\d,]+ flags?(, plus [\d,]+ AI Review flags?)?\. All flags - .+\.xlsx\. Show in /);
  assert.ok(xlsx.paths[0].endsWith('.xlsx'));
  assert.ok(xlsx.text.includes(path.basename(xlsx.paths[0])), 'the line names the workbook');
  const sheets = workbookSheets(xlsx.paths[0]);
  assert.ok(sheets.includes('Summary') && sheets.includes('All flags'), sheets.join(', '));
  const md = await press(page, '[data-xdo="md"]', '#x-out-md');
  assert.match(
      md.text, /^[\d,]+ HTML pages? as Markdown.*\. Folder: .+ Markdown\. Show in /, md.text);
  const folder = md.paths[0];
  assert.ok(md.text.includes(path.basename(folder)), 'the line names the folder');
  const files = fs.readdirSync(folder, {recursive: true}).filter((f) => String(f).endsWith('.md'));
  const html = data.pages.filter((p) => p.status === 200 && /html/.test(p.content_type)).length;
  assert.ok(files.length >= Math.min(html, 1), `${files.length} Markdown files in ${folder}`);
  return {pdf: pdf.paths[0], xlsx: xlsx.paths[0], md: folder};
}

// The Excel table files of an answer: each begins with the byte order mark.
function startsWithBom(file) {
  const b = fs.readFileSync(file);
  return b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf;
}

module.exports = {
  skip,
  PYTHON,
  register,
  get host() { return host; },
  get data() { return data; },
  openPage,
  openCrawl,
  axe,
  shot,
  press,
  pdfPages,
  workbookSheets,
  exportThree,
  startsWithBom
};
