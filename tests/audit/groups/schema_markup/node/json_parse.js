// Reads a JSON array of texts on stdin and answers, for each, whether
// JSON.parse takes it and, when it does, JSON.stringify of the value.
const fs = require("fs");
const texts = JSON.parse(fs.readFileSync(0, "utf8"));
const out = texts.map((t) => {
  try {
    return { ok: true, value: JSON.stringify(JSON.parse(t)) };
  } catch (e) {
    return { ok: false };
  }
});
process.stdout.write(JSON.stringify(out));
