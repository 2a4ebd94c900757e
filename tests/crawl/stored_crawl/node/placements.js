// Reads a JSON list of HTML texts on stdin and prints, for each, where
// parse5 (scripting off, as in the stored crawl's head scan) puts every
// element that has a start tag in the source: [tag, "head"|"body", in a
// noscript of the head], in source order. Implied elements and html/head/body are left
// out: their start tags only merge attributes into the existing element. An
// svg or math element is listed, what parse5 builds inside it is not: SVG
// and MathML elements are none of the HTML elements the scan places.
const { parse } = require('parse5');

const HTML = 'http://www.w3.org/1999/xhtml';

function walk(node, place, noscript, out) {
  for (const child of node.childNodes || []) {
    if (!child.tagName) continue;
    let p = place;
    if (child.tagName === 'head') p = 'head';
    if (child.tagName === 'body' || child.tagName === 'frameset') p = 'body';
    if (child.sourceCodeLocation && !['html', 'head', 'body'].includes(child.tagName)) {
      out.push([child.sourceCodeLocation.startOffset, child.tagName, p, noscript]);
    }
    if (child.namespaceURI !== HTML) continue;
    const inside = noscript || (child.tagName === 'noscript' && p === 'head');
    walk(child, p, inside, out);
    if (child.content) walk(child.content, p, inside, out);
  }
}

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  // A decoder drops a leading byte order mark before any parser sees the text.
  const result = JSON.parse(input).map((raw) => {
    const html = raw.replace(/^\uFEFF/, '');
    const doc = parse(html, { scriptingEnabled: false, sourceCodeLocationInfo: true });
    const out = [];
    walk(doc, 'head', false, out);
    out.sort((a, b) => a[0] - b[0]);
    return out.map(([, tag, place, ns]) => [tag, place, ns]);
  });
  process.stdout.write(JSON.stringify(result));
});
