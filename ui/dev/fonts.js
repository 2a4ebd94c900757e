#!/usr/bin/env node
// Writes ui/fonts/fonts.css and ui/fonts/sources.tsv from the installed
// font packages. The page's font files are not kept in the tree: the build
// packs each one into the asset table straight from its package, under the
// path sources.tsv gives it (with each family's licence text beside them),
// and the tests' server serves them the same way.
//
//   node ui/dev/fonts.js           write both files
//   node ui/dev/fonts.js --check   exit 1 when either differs from what
//                                    the installed packages give
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..');
const OUT = path.join(UI, 'fonts');

// Family shown to the page, its folder, package, the package's style sheets
// and the weight range fc-scan reads from each file.
const FAMILIES = [
  {
    family: 'Inter',
    dir: 'inter',
    pkg: '@fontsource-variable/inter',
    css: ['index.css'],
    weights: [100, 900],
  },
  {
    family: 'Noto Sans',
    dir: 'noto-sans',
    pkg: '@fontsource-variable/noto-sans',
    css: ['index.css'],
    weights: [100, 900],
  },
  {
    family: 'Ubuntu Sans',
    dir: 'ubuntu-sans',
    pkg: '@fontsource-variable/ubuntu-sans',
    css: ['index.css'],
    weights: [100, 800],
  },
  {
    family: 'Fredoka',
    dir: 'fredoka',
    pkg: '@fontsource-variable/fredoka',
    css: ['index.css'],
    weights: [300, 700],
  },
  {
    family: 'Ubuntu',
    dir: 'ubuntu',
    pkg: '@fontsource/ubuntu',
    css: ['400.css', '500.css', '700.css'],
    weights: null,  // static: the weight of each face
  },
];

const FACE = /@font-face\s*{([^}]*)}/g;

function prop(body, name) {
  const m = new RegExp(`${name}\\s*:\\s*([^;]+);`).exec(body);
  return m ? m[1].trim() : '';
}

function pkgDir(pkg) { return path.join(UI, 'node_modules', ...pkg.split('/')); }

// Every face of a family: its file (woff2 only), weight and range.
function faces(fam) {
  const dir = pkgDir(fam.pkg);
  if (!fs.existsSync(dir))
    throw new Error(`${fam.pkg} is not installed in ui/: run scripts/setup first.`);
  const out = [];
  for (const sheet of fam.css) {
    const text = fs.readFileSync(path.join(dir, sheet), 'utf8');
    for (const m of text.matchAll(FACE)) {
      const body = m[1];
      const file = /url\(\.\/files\/([^)]+\.woff2)\)/.exec(prop(body, 'src'));
      if (!file) continue;
      out.push({
        file: file[1],
        weight: prop(body, 'font-weight'),
        range: prop(body, 'unicode-range'),
        variable: /woff2-variations/.test(prop(body, 'src')),
      });
    }
  }
  return out;
}

function render() {
  const css = [
    '/* The page\'s font families, split by script into subsets the browser loads',
    '   only when a text needs them. Written by ui/dev/fonts.js from the',
    '   installed packages; the files sit beside this sheet in the asset table. */',
  ];
  const rows = [];
  for (const fam of FAMILIES) {
    for (const f of faces(fam)) {
      const rel = `${fam.dir}/${f.file}`;
      css.push(
          '', '@font-face {', `  font-family: '${fam.family}';`, '  font-style: normal;',
          '  font-display: swap;', `  font-weight: ${f.weight};`,
          `  src: url(./${rel}) format('${f.variable ? 'woff2-variations' : 'woff2'}');`,
          `  unicode-range: ${f.range};`, '}');
      const weights = fam.weights || [Number(f.weight), Number(f.weight)];
      rows.push([`/fonts/${rel}`, `${fam.pkg}/files/${f.file}`, fam.family, weights.join('-')].join(
          '\t'));
    }
    rows.push([`/fonts/${fam.dir}/LICENSE.txt`, `${fam.pkg}/LICENSE`, fam.family, ''].join('\t'));
  }
  return {
    css: css.join('\n') + '\n',
    tsv: '# asset path\tfile in ui/node_modules\tfamily\tweights\n' + rows.join('\n') + '\n',
  };
}

// The rows of sources.tsv: {asset, source (absolute), family, weights}.
function sources() {
  const text = fs.readFileSync(path.join(OUT, 'sources.tsv'), 'utf8');
  return text.split('\n').filter((l) => l && !l.startsWith('#')).map((l) => {
    const [asset, rel, family, weights] = l.split('\t');
    return {asset, source: path.join(UI, 'node_modules', rel), family, weights};
  });
}

function main() {
  const check = process.argv.includes('--check');
  const {css, tsv} = render();
  const files = [['fonts.css', css], ['sources.tsv', tsv]];
  if (check) {
    const stale = files.filter(
        ([name, text]) => !fs.existsSync(path.join(OUT, name)) ||
            fs.readFileSync(path.join(OUT, name), 'utf8') !== text);
    if (stale.length) {
      process.stderr.write(`ui/fonts/${stale.map(([n]) => n).join(' and ui/fonts/')} ${
          stale.length > 1 ? 'are' : 'is'} out of date: run node ui/dev/fonts.js.\n`);
      process.exit(1);
    }
    return;
  }
  fs.mkdirSync(OUT, {recursive: true});
  for (const [name, text] of files) fs.writeFileSync(path.join(OUT, name), text);
}

module.exports = {
  render,
  sources,
  FAMILIES
};
if (require.main === module) main();
