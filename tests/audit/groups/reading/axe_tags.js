// Prints the pinned axe-core's tags of the rules given as arguments:
// {rule id: [tags]}.
const axe = require('axe-core');
const tags = new Map(axe.getRules().map((r) => [r.ruleId, r.tags]));
const out = {};
for (const id of process.argv.slice(2)) out[id] = tags.get(id) || null;
process.stdout.write(JSON.stringify(out));
