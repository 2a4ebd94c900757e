// The reader's state in words: which reader answers, or why none does.
#include <algorithm>

#include "ai_reader.h"
#include "core/numbers.h"

namespace zelto::reader {

// Words the state that the Reader constructor and post_local left behind, without changing it or
// asking any server. describe names the reader that answers, why_none explains why there is none,
// and why_not and why_no_embed give the shorter phrases for a missing review or missing
// embeddings. Sizes are shown in units of 1e9 bytes with one decimal, so 6600000000 reads "6.6".
std::string gb(double bytes) {
  return format_fixed(bytes / 1e9, 1);
}

// nullopt stands for no reader at all; why_none has the words for that.
std::optional<std::string> Reader::describe() const {
  if (mode == "recorded") return std::string("recorded answers (test)");
  if (mode == "key")
    return model.value_or("") + " with your own reader key (page excerpts sent to Anthropic)";
  if (mode == "local") {
    std::string out = "the local model " + model.value_or("") + " on " + _THIS;
    // Local mode with wants_key set means the key could not be used, since the constructor would
    // otherwise have chosen key mode.
    if (wants_key)
      out += " (ZELTO_READER=key was set, but " + key_problem.value_or("") + ": nothing was sent)";
    return out;
  }
  return std::nullopt;
}

// The order of the tests matters: have is dereferenced in the last branch, which is reached only
// once the first has ruled out a missing list.
std::string Reader::why_none() const {
  if (off) return "the AI reader is switched off for this run (ZELTO_READER is \"off\")";
  std::string opening;
  if (!have) {
    opening = "Ollama is not running on " + _THIS + ": start it with one of these models: ";
  } else if (!too_big.empty()) {
    std::string list;
    for (const auto& n : too_big) {
      if (!list.empty()) list += ", ";
      auto it = SIZES.find(n);
      list += n + " " + gb(it == SIZES.end() ? 0 : static_cast<double>(it->second)) + " GB";
    }
    opening =
        "Ollama runs, but the models the reader uses that it has are too large for the "
        "memory of " +
        _THIS + " (" + list + "; the limit is a fifth of the memory, " + gb(MAX_BYTES) +
        " GB): pull a smaller one, such as ";
  } else {
    // A copy, as the method is const and have must keep the server's order. Six names at most are
    // shown, the first ones by alphabet.
    std::vector<std::string> names = *have;
    std::sort(names.begin(), names.end());
    if (names.size() > 6) names.resize(6);
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    if (list.empty()) list = "no model";
    opening = "Ollama runs, but has none of the models the reader uses (" + list +
              " installed): pull one of ";
  }
  std::string clause = opening + LOCAL[0] + ", " + LOCAL[1] + ", " + LOCAL[2] + ", " + LOCAL[3] +
                       " (for example: ollama pull " + LOCAL[0] +
                       "), or name an installed one in ZELTO_READER_MODEL";
  if (wants_key)
    return "ZELTO_READER=key was set, but " + key_problem.value_or("") + "; and " + clause;
  return clause;
}

// A stall is reported before the lack of a reader, because a reader that stopped midway did exist
// and can go on in another run.
std::string Reader::why_not() const {
  if (off) return "an AI reader (AI review was not run on this crawl)";
  if (!stalled.empty())
    return "an AI reader (stopped: " + stalled + "; run AI review again to continue)";
  if (wants_key) return "an AI reader (none: " + why_none() + ")";
  return "an AI reader (none: " + why_none() + "; the reader never uses the Ask key)";
}

std::string Reader::why_no_embed() const {
  if (off) return "embeddings (AI review was not run on this crawl)";
  if (!stalled.empty())
    return "embeddings (stopped: " + stalled + "; run AI review again to continue)";
  return "embeddings (none: Ollama with nomic-embed-text on " + _THIS + ")";
}

}  // namespace zelto::reader
