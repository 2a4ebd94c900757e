// axe-core over a part of the page: its serious and critical violations,
// each as "rule: targets", for an assertion that the list is empty.
'use strict';

async function seriousViolations(page, where) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(where).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

module.exports = {seriousViolations};
