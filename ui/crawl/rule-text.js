// rule-text.js: the "Flagged When" sentence of a check as the category
// screens draw it: its rule without parenthetical remarks and without a
// leading "Fail", "Flag on" or "Flagged when". Shared by the page and by
// the script that lists the check texts translators work from, so both
// hold the same sentence. Publishes `ZeltoRuleText` (and module.exports).
(function(root) {
'use strict';

const PARENTHETICAL = /\s*\([^()]*\)/g;
const LEAD_FAIL = /^\s*(fail|flag on)\b[:,]?\s*/i;
const LEAD_FLAGGED = /^\s*flagged when\s+/i;

function capital(text) {
  const t = String(text || '').trim();
  return t ? t[0].toUpperCase() + t.slice(1) : '';
}

function shortRule(text) {
  return capital(String(text || '')
                     .replace(PARENTHETICAL, '')
                     .replace(LEAD_FAIL, '')
                     .replace(LEAD_FLAGGED, '')
                     .trim());
}

const api = {shortRule};
root.ZeltoRuleText = api;
if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
