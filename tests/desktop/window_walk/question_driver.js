// The window's own question before a crawl goes to the Trash, answered with
// Enter on the X display: injected into the main page by zelto-app in
// self-test mode after walk_kit.js. ZELTO_SELFTEST says
//   "question <demo run>"
// The demo crawl is opened and the Crawl menu's "Delete This Crawl…"
// chosen; the snapshot "press-1" asks the test to press Enter on the
// question's window once it shows. The report says what the question
// answered, the crawl open after it and the toast shown; it ends the run.
(function () {
  'use strict';
  if (window.__ZELTO_PET_WINDOW) return;
  const { Z, note, $, until, openCrawl } = window.WalkKit;

  // What each of the window's questions answered, in turn.
  const answers = [];
  function noteAnswers() {
    for (const name of ['confirm', 'confirmDestructive']) {
      const asked = window.engine[name];
      if (typeof asked !== 'function') continue;
      window.engine[name] = async (...words) => {
        const answer = await asked(...words);
        answers.push({ name, question: words[0], answer });
        return answer;
      };
    }
  }

  async function walk([run], report) {
    await until(() => window.App && window.App.loaded && (window.App.sites || []).length, 'the properties');
    noteAnswers();
    await openCrawl(run, 'the demo crawl');
    window.ZeltoShell.go('overview');
    $('#b-recrawl').click();
    await until(() => !$('#rcmenu').hidden, 'the Crawl menu');
    const item = [...document.querySelectorAll('#rcmenu [role="menuitem"]')].find(
        (b) => /^Delete This Crawl/.test(b.textContent));
    if (!item) throw new Error('the Crawl menu has no Delete This Crawl…');
    item.click();
    await Z.invoke('selftest_snapshot', { name: 'press-1', html: JSON.stringify({ key: 'Return', question: true }) });
    await until(() => answers.length > 0, 'the question to be answered');
    report.answers = answers;
    report.run = window.App.run;
    report.toasts = [...document.querySelectorAll('.ktoast-t')].map((t) => t.textContent.trim());
    await note('question done');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  window.WalkKit.runWalk((words, report) => walk(words.slice(1), report));
})();
