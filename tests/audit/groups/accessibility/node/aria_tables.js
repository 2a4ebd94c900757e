// Prints aria-query's view of the tables the accessibility model keeps:
// {roles, aria, global, attr_roles, required_attr, children, parents},
// each role or attribute a key, the values sorted lists of names.
const { roles, aria } = require('aria-query');

const out = {
  roles: [],
  aria: [...aria.keys()].map((k) => k.replace(/^aria-/, '')).sort(),
  global: Object.keys(roles.get('roletype').props).sort(),
  attr_roles: {},
  required_attr: {},
  children: {},
  parents: {},
};
for (const [name, def] of roles.entries()) {
  if (def.abstract) continue;
  out.roles.push(name);
  for (const prop of Object.keys(def.props)) {
    (out.attr_roles[prop] = out.attr_roles[prop] || []).push(name);
  }
  const required = Object.keys(def.requiredProps || {}).sort();
  if (required.length) out.required_attr[name] = required;
  const owned = [...new Set((def.requiredOwnedElements || []).flat())].sort();
  if (owned.length) out.children[name] = owned;
  const context = [...new Set((def.requiredContextRole || []).flat())].sort();
  if (context.length) out.parents[name] = context;
}
out.roles.sort();
for (const k of Object.keys(out.attr_roles)) out.attr_roles[k].sort();
process.stdout.write(JSON.stringify(out));
