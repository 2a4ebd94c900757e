// Prints the pinned axe-core release: {version, rules: [rule ids]}.
const axe = require('axe-core');
process.stdout.write(JSON.stringify({ version: axe.version, rules: axe.getRules().map((r) => r.ruleId) }));
