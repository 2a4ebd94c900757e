// The language tool and the call that runs it.
//
//   bridge -m zelto_textcheck IN OUT
//     reads IN, a JSON array of {"id", "text", "lang", "check"}, and writes
//     OUT, one object: id -> {"lang", "hyp", "checked", "spell", "opening",
//     "grammar", "grammar_read"}, and "@grammar": false when no item's
//     grammar was read. "opening" holds the words of "spell" that open a
//     sentence written with a capital, which is the sentence's.
//     Language: CLD2's top three with their shares as fractions. Spelling:
//     nuspell with the Hunspell dictionary of the recognised language (none:
//     the item is not "checked"); words split with ICU. Grammar: French
//     only, through grammalecte-cli when installed ("grammar_read" says
//     whether an item's grammar was read).
//
//   auto [answer, note] = textcheck(items);
//     runs the tool over a batch in a fresh "zelto-text-" folder, without a
//     shell, in its own process group, killed at the limit; note is empty
//     when the answer was read, else the reason there is none.
//   Batch b = start(items); ...; auto [answer, note] = b.wait();
//     the same, the tool working while the caller goes on.
//   Request r; r.add(id, text, lang, check); ... start(r);
//     items written out as they come, for batches too large to hold twice.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::textcheck {

extern const std::string NO_TOOL;
extern const std::string NO_ANSWER;

// Whether the spelling checker reads word, one token of ICU's word breaks:
// a token holding a dot, an underscore or a digit, or a capital after a
// small letter, is the name of a file, a host, a setting or a program's
// variable ("pdb.set_trace", "close_fds", "screenName", "utf8"), never a
// misspelt word.
bool spellable(const std::string& word);

// The answer of the tool for a batch (what the child writes to OUT).
Json answer(const Json& items);

struct RunOptions {
  // The program and its leading arguments; IN and OUT are appended. Empty:
  // the bridge beside this module with "-m zelto_textcheck".
  std::vector<std::string> command;
  std::chrono::milliseconds limit{600000};
};

std::pair<std::optional<Json>, std::string> textcheck(const Json& items,
                                                      const RunOptions& options = {});

// One batch started and left to run while the caller goes on; wait() gives
// what textcheck() would have (the limit counts from the start). A batch
// dropped without waiting is stopped.
class Batch {
 public:
  struct State;
  explicit Batch(std::unique_ptr<State> state);
  Batch(Batch&&) noexcept;
  Batch& operator=(Batch&&) noexcept;
  ~Batch();
  std::pair<std::optional<Json>, std::string> wait();

 private:
  std::unique_ptr<State> state_;
};

Batch start(const Json& items, const RunOptions& options = {});

// A batch's items written out as they are added: json() is the text dumps()
// gives for the array of {"id", "text", "lang", "check"} objects, without
// a Json value made for each item.
class Request {
 public:
  void add(std::string_view id, std::string_view text, std::string_view lang, bool check);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string json() const { return "[" + items_ + "]"; }

 private:
  std::string items_;
  std::size_t size_ = 0;
};

Batch start(const Request& items, const RunOptions& options = {});
std::pair<std::optional<Json>, std::string> textcheck(const Request& items,
                                                      const RunOptions& options = {});

}  // namespace zelto::textcheck
