// The saved prompts file of the data folder: one list of records per site.
#include "core/errors.h"
#include "core/files.h"
#include "prompts.h"

namespace zelto::prompts {

namespace {

// The match is on the provider id, not on the display name, and it is exact: "openai" passes,
// "OpenAI" does not.
bool is_provider(const std::string& p) {
  for (const auto& [id, name] : NAMES) {
    if (id == p) return true;
  }
  return false;
}

// A missing key and a value that is not a string both read as "", so a record whose name is the
// number 5 is reported as having no name.
std::string text_field(const Json& r, const char* k) {
  auto it = r.find(k);
  return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A file that try_read_file does not read counts as holding no sites, which is how the first save
// starts. Text that is not a JSON object throws instead, so save_prompts stops before it could
// replace such a file with one site's list.
Json read_all(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return Json::object();
  Json all;
  try {
    all = loads(text);
  } catch (const Error&) {
    throw Error("The saved prompts file " + file.string() +
                " is not JSON; move it aside and save the prompts again.");
  }
  if (!all.is_object()) {
    throw Error("The saved prompts file " + file.string() +
                " does not hold one list per site; move it aside and save the prompts again.");
  }
  return all;
}

}  // namespace

fs::path saved_file(const fs::path& data) {
  return data / "prompts.json";
}

// Returns the sentence for the first problem found, or "" for a record that passes. The index
// counts from 0 and the message from 1, so index 0 is named "Saved prompt 1". Once the name is
// known, later messages use it instead of the number.
std::string record_problem(const Json& r, std::size_t index) {
  const std::string which = "Saved prompt " + std::to_string(index + 1);
  if (!r.is_object()) return which + " is not a record; save it again in AI Prompts.";
  std::string name = text_field(r, "name");
  if (name.empty()) return which + " has no name; give it one in AI Prompts.";
  const std::string named = "The saved prompt \"" + name + "\"";
  std::string provider = text_field(r, "provider");
  if (provider.empty()) return named + " names no provider; choose one in AI Prompts.";
  if (!is_provider(provider)) {
    return named + " names the provider \"" + provider +
           "\", which Zelto does not know; choose Ollama, Anthropic, OpenAI or Google Gemini in AI "
           "Prompts.";
  }
  if (text_field(r, "model").empty()) return named + " names no model; choose one in AI Prompts.";
  return "";
}

Json saved_prompts(const fs::path& data, const std::string& site) {
  Json all = read_all(saved_file(data));
  auto it = all.find(site);
  // A site without an entry, or with one that is not a list, gives an empty list rather than an
  // error.
  if (it == all.end() || !it->is_array()) return Json::array();
  return *it;
}

Json save_prompts(const fs::path& data, const std::string& site, const Json& list) {
  if (!list.is_array()) {
    throw Error("The prompts to save are not a list of records; send the whole list again.");
  }
  // All records are checked before anything on disk is touched, so one bad record leaves the
  // stored file as it was.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (std::string why = record_problem(list[i], i); !why.empty()) throw Error(why);
  }
  fs::create_directories(data);
  // The folder must exist before the lock file can be made in it. The file is read again under the
  // lock, because the whole object is written back: a copy read earlier could drop a list that
  // another save had just stored for a different site.
  FileLock lock(data / "prompts.json.lock");
  Json all = read_all(saved_file(data));
  all[site] = list;
  write_atomic(saved_file(data), dumps(all));
  return list;
}

}  // namespace zelto::prompts
