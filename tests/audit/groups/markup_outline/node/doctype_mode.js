// Reads a JSON list of doctype texts (what stands between "<!" and ">") on
// stdin and prints the document mode parse5 gives a page that begins with
// each: "no-quirks", "limited-quirks" or "quirks".
const { parse } = require('parse5');

let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const modes = JSON.parse(input).map((dt) => parse(`<!${dt}><p>x`).mode);
  process.stdout.write(JSON.stringify(modes));
});
