// Reads a JSON list of names on stdin and prints their CRC-32 values (of
// the UTF-8 bytes, unsigned) as npm crc-32 computes them.
const CRC32 = require('crc-32');

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
  const out = JSON.parse(input).map((name) => CRC32.str(name) >>> 0);
  process.stdout.write(JSON.stringify(out));
});
