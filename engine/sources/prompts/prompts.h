// Saved AI prompts: short instructions the user keeps per site, run over the
// stored HTML pages of one crawl through a model of one of four providers
// ("ollama" on this computer; "anthropic", "openai", "gemini" with the user's
// key from the secret store), the answers kept in the run folder's
// prompts.json, which the window shows as columns of the crawl's pages.
//
//   bridge -m zelto_prompts models
//   bridge -m zelto_prompts run RUN [--names A,B] [--limit N] [--only RE]
//
// The saved prompts live in <data>/prompts.json under the site key of
// host_of_run; the engine host's store word "aiprompts" reads and writes
// them. A run checks every chosen record (name, provider, model) and every
// hosted provider's key before it sends anything, reads the stored pages
// one at a time as the workers need them, caps each answer while it is read,
// and replaces the run folder's prompts.json in one rename; after five
// failures with no answer yet it stops and leaves the old file as it was.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::prompts {

namespace fs = std::filesystem;

extern const std::vector<std::pair<std::string, std::string>> KEYS;   // provider -> secret item
extern const std::vector<std::pair<std::string, std::string>> NAMES;  // provider -> display name
extern const std::string SYSTEM;

inline constexpr std::size_t PAGE_CHARS = 12000;
inline constexpr std::size_t ANSWER_CHARS = 2000;
inline constexpr std::size_t DETAIL_CHARS = 160;
inline constexpr std::size_t STOP_AFTER = 5;

std::string display_name(const std::string& provider);

// The saved prompts file: <data>/prompts.json.
fs::path saved_file(const fs::path& data);
// A site's saved prompt records, in saved order ([] when none).
Json saved_prompts(const fs::path& data, const std::string& site);
// Replaces a site's list (checked first: every record an object with a
// name, one of the four providers and a model), under a lock, written
// through a temporary file; returns the list as saved.
Json save_prompts(const fs::path& data, const std::string& site, const Json& list);
// The sentence for a record that cannot run, or "" when it can.
std::string record_problem(const Json& record, std::size_t index);

// The four page texts a prompt hands to its model: title, meta
// description, the first two H1s, and the body by kind ("html": the stored
// HTML, "meta": empty, else the main text), cut to limit characters.
struct PageText {
  std::string title, desc, h1, main;
};
PageText page_input(const std::string& body, const std::string& kind, std::size_t limit);

// The model lists: provider -> {"ok": true, "models": [...]} or
// {"ok": false, "error": text}; "ollama" always, the others when a key is
// stored.
Json models();

// The run over one crawl.
struct RunOptions {
  std::vector<std::string> names;
  std::size_t limit = 100;  // 0: every page
  std::string only;         // a pattern over page addresses
  fs::path data;            // the data folder (empty: the engine's)
};
// Prints "@AI" lines and the summary; returns the summary. Throws Error
// with the sentence of a stop.
Json run(const fs::path& run_dir, const RunOptions& options);

}  // namespace zelto::prompts

extern "C" int zelto_main(int argc, char** argv);
