// Drives the loopback Jira stand-in through jira.js's Version2Client, a
// Jira Cloud client of REST API version 2, the way the tracker module uses
// Jira: the connection check, a label search, an issue with its labels and
// the URL list attached, its status, a move to Done with a comment, an edit.
// So the stand-in (and so the tests of the tracker module) is held to what
// that client puts on the wire.
//   node jira_client.mjs <stand-in origin> <email> <token>
// Prints one JSON line of what Jira answered.
import { Version2Client } from 'jira.js';

const [host, email, apiToken] = process.argv.slice(2);
const jira = new Version2Client({ host, authentication: { basic: { email, apiToken } } });

const me = await jira.myself.getCurrentUser();
const project = await jira.projects.getProject({ projectIdOrKey: 'SEO' });
const label = 'zelto-IN-001-home';
const before = await jira.issueSearch.searchForIssuesUsingJqlEnhancedSearchPost({
  jql: `project = "SEO" AND labels = "${label}"`,
  fields: ['status'],
  maxResults: 10,
});
const task = project.issueTypes.find((t) => t.name === 'Task');
const made = await jira.issues.createIssue({
  fields: {
    project: { key: 'SEO' },
    summary: 'Titles are missing',
    description: 'Done when: every page has a title.',
    issuetype: { id: task.id },
    priority: { name: 'High' },
    labels: ['seo', 'zelto', 'IN-001', 'fix', label],
  },
});
await jira.issueAttachments.addAttachment({
  issueIdOrKey: made.key,
  attachment: { filename: 'IN-001_home.urls.txt', file: Buffer.from('https://s/1\n') },
});
const after = await jira.issueSearch.searchForIssuesUsingJqlEnhancedSearchPost({
  jql: `project = "SEO" AND labels = "${label}"`,
  fields: ['status'],
  maxResults: 10,
});
const moves = await jira.issues.getTransitions({ issueIdOrKey: made.key });
const done = moves.transitions.find((t) => t.to.statusCategory.key === 'done');
await jira.issues.doTransition({ issueIdOrKey: made.key, transition: { id: done.id } });
await jira.issueComments.addComment({ issueIdOrKey: made.key, comment: 'Closed by Zelto.' });
await jira.issues.editIssue({ issueIdOrKey: made.key, fields: { summary: 'Titles are back' } });
const issue = await jira.issues.getIssue({ issueIdOrKey: made.key, fields: ['status'] });
let missing = null;
try {
  await jira.issues.getIssue({ issueIdOrKey: 'SEO-999', fields: ['status'] });
} catch (e) {
  missing = e.status ?? e.response?.status ?? String(e);
}
console.log(JSON.stringify({
  who: me.displayName,
  project: project.name,
  before: before.issues.length,
  key: made.key,
  after: after.issues.map((i) => i.key),
  status: issue.fields.status.statusCategory.key,
  missing,
}));
