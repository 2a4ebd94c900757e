#!/usr/bin/env node
// Writes the program's window icons (img/icon-32.png, icon-128.png and
// icon-256.png, the 128 px icon at double density) from img/icon.svg,
// drawn by Debian's Chromium with a transparent background. Run after
// changing the drawing; the PNGs are kept in the tree.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {chromium} = require('playwright-core');

const UI = path.resolve(__dirname, '..');
const SIZES = [32, 128, 256];

async function main() {
  const svg = fs.readFileSync(path.join(UI, 'img', 'icon.svg'), 'utf8');
  const browser =
      await chromium.launch({executablePath: '/usr/bin/chromium', args: ['--no-sandbox']});
  try {
    for (const size of SIZES) {
      const page = await browser.newPage({viewport: {width: size, height: size}});
      const src = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
      await page.setContent(
          `<style>html,body{margin:0;background:transparent}</style>` +
          `<img src="${src}" width="${size}" height="${size}">`);
      await page.screenshot({path: path.join(UI, 'img', `icon-${size}.png`), omitBackground: true});
      await page.close();
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  process.stderr.write(`${e.stack || e}\n`);
  process.exit(1);
});
