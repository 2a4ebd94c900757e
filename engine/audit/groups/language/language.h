// The language group: the main text of a page, per-page facts gathered in
// the page pass, language names, and the three outcomes worked out once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "audit/language_tool/language_tool.h"
#include "core/json.h"

namespace zelto::checks::language {

extern const std::string GRAMMAR_OFF;

// The texts of a page's innermost block elements outside navigation,
// header, footer and the like, one per line, without the text of code and
// signature markup (code_text.h); once limit code points are gathered no
// further block is added (the caller keeps only that many).
std::string blocks(const Doc* d, std::size_t limit = std::string::npos);
// The words, lower-cased, that the page's program text (code, pre, kbd,
// samp, var and signature markup) holds: a word the prose shares with
// them ("dlopen", "execvpe", "getaddrinfo") is a name of the program the
// page documents, not a misspelling.
struct CodeWords {
  // Every word of the page's program text: the page's own names.
  std::set<std::string> page;
  // The names the site's other pages borrow: a short piece of program text
  // written inline in prose (<code>setuid</code>, <var>umask</var>), and
  // the words of an id or a link's fragment written as a name
  // ("c.Py_buffer.suboffsets"). The words of a listing, a block or a
  // signature are the page's alone: a word misspelt there hides nothing
  // elsewhere.
  std::set<std::string> site;
};
CodeWords code_words(const Doc* d);

std::string name(const std::string& code);
std::string primary(const std::string& code);
std::map<std::string, double> by_primary(const Json& hyp);

// ZELTO_TEXT_SAMPLE read as the sample size: 300 when unset or empty; an
// error sentence naming the value when it is no whole number or negative.
std::pair<std::size_t, std::string> sample_size(const char* value);

// text as the spelling checker is given it: a known phrase of words
// borrowed from other languages ("de facto", "ad hoc") and words of
// example strings ("Hello\nto": a run of characters holding a backslash
// escape) taken out, each a blank.
std::string spelling_text(const std::string& text);

struct Facts {
  std::vector<std::pair<std::string, std::string>> annotations;  // (code, target)
  std::string declared;
  std::string text;  // sampled pages only
  // The words of the page's own program text (CodeWords::page), sampled
  // pages only.
  std::set<std::string> code;
  // The words of the page's title and description, as written, sampled
  // pages only: a word the checker questions where it opens a sentence is
  // the page's subject's name when the title names it ("Longjing").
  std::set<std::string> named;
};

// The run's state shared by the collector and the deferred outcomes.
struct State {
  Crawl* c = nullptr;
  const PageList* idx = nullptr;  // the crawl context's indexable pages
  std::set<std::string> most;
  // The names every page read lends the site (CodeWords::site), which its
  // prose uses as words ("setuid", "debconf", a manual's function names);
  // the words of its listings and code comments are none.
  std::set<std::string> site_code;
  textcheck::Request buf;
  std::map<std::string, Json> det;
  // A page's facts when it has annotations or a sampled text, else none.
  std::shared_ptr<PageMap<std::unique_ptr<const Facts>>> V;
  std::map<std::string, Final> memo;
  textcheck::RunOptions tool;
  // The batch the tool is reading while the page pass goes on.
  std::optional<textcheck::Batch> running;
};

Facts facts(State& s, const std::string& u, const Doc* d);
// Hands the full batch to the tool, which reads it while the pass goes on
// (the batch before it is waited for first, so answers come in order).
void send(State& s);
// Waits for the batch the tool is reading, then has it read what is left.
void flush(State& s);
const std::map<std::string, Final>& results(State& s);

}  // namespace zelto::checks::language
