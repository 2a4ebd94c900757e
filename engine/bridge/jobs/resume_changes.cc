/*
 * Rewrites the words of a resume before the crawl chain parses them. Ordinary words pass through
 * in place, while each changes object is parsed, its keys are looked up in one table, and each
 * value is checked by the kind its row names and appended as option words. A refusal throws, which
 * drops the half-built list, so the caller gets either a full expansion or none. Nothing is kept
 * between calls.
 */
#include "resume_changes.h"

#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"

namespace zelto::bridge {

namespace {

constexpr const char* USAGE = "resume RUN [options] [--changes=JSON]";
constexpr std::string_view FLAG = "--changes";

// Picks both the check a value must pass and the way it is spelled as words, so a new kind needs
// its own case in add.
enum class Kind { Number, Count, Text, Switch, Flag, Patterns, FileKinds };

struct Change {
  std::string_view key;
  // Has to be an option the crawl form's own table accepts, because the expanded words are parsed
  // by that table afterwards.
  std::string_view option;
  Kind kind;
  // The crawl's stored options record names it so: the crawl keeps the
  // changed value over the stored one, even when it is the default (no
  // include pattern left, no depth limit, no file kind skipped).
  std::string_view record = "";
};

// Speed, agent, fetching, limits, URL rules, the file kinds fetched, URL
// parameters and internal nofollow links, as the dialog names them.
constexpr Change CHANGES[] = {
    {"rps", "--rps", Kind::Number},
    {"agent", "--agent", Kind::Text},
    {"ua", "--ua", Kind::Text},
    {"chrome", "--chrome", Kind::Switch},
    {"max", "--max", Kind::Count},
    {"max_depth", "--max-depth", Kind::Count, "max_depth"},
    {"max_per_folder", "--max-per-folder", Kind::Count, "max_folder"},
    {"max_url_length", "--max-url-length", Kind::Count, "max_url_len"},
    {"max_query", "--max-query", Kind::Count, "max_query"},
    {"include", "--include", Kind::Patterns, "include"},
    {"exclude", "--exclude", Kind::Patterns, "exclude"},
    {"skip", "--skip", Kind::FileKinds, "skip"},
    {"drop_params", "--drop-params", Kind::Flag, "drop_params"},
    {"follow_nofollow", "--follow-nofollow", Kind::Flag, "follow_nofollow"},
};

// The kinds of files a crawl may leave unfetched.
constexpr std::string_view FILE_KINDS[] = {"images", "css", "js", "pdf"};

bool file_kind(const std::string& name) {
  for (std::string_view k : FILE_KINDS)
    if (k == name) return true;
  return false;
}

// Built from the table, so the refusal that lists the allowed keys follows when a row is added or
// removed.
std::string known_keys() {
  std::string out;
  for (const Change& c : CHANGES) out += (out.empty() ? "" : ", ") + std::string(c.key);
  return out;
}

// Being noreturn, it lets callers go on without an else: the code after a failed check can rely on
// the value's type.
[[noreturn]] void refuse(const std::string& sentence) {
  throw UsageError(sentence, USAGE);
}

void add(Words& out, const Change& c, const Json& v) {
  std::string name(c.option), key(c.key);
  switch (c.kind) {
    case Kind::Number:
      // The type test comes first, so the value is read as a double only once it is known to be a
      // number.
      if (!v.is_number() || v.get<double>() <= 0)
        refuse("The change \"" + key + "\" must be a positive number.");
      out.push_back(name + "=" + dumps(v));
      return;
    case Kind::Count:
      if (!v.is_number_integer() || v.get<long long>() < 0) {
        refuse("The change \"" + key + "\" must be a whole number of at least 0.");
      }
      // Zero is written out, not dropped: max_depth 0 gives "--max-depth=0".
      out.push_back(name + "=" + std::to_string(v.get<long long>()));
      return;
    case Kind::Text:
      if (!v.is_string() || v.get<std::string>().empty())
        refuse("The change \"" + key + "\" must be a text.");
      out.push_back(name + "=" + v.get<std::string>());
      return;
    case Kind::Switch:
      if (!v.is_boolean()) refuse("The change \"" + key + "\" must be true or false.");
      // Off is a change too: the crawl's own "on" is then not kept.
      out.push_back(v.get<bool>() ? name : "--no-" + name.substr(2));
      return;
    case Kind::Flag:
      // The crawl module has no "off" word: the record key below keeps it off.
      if (!v.is_boolean()) refuse("The change \"" + key + "\" must be true or false.");
      if (v.get<bool>()) out.push_back(name);
      return;
    case Kind::Patterns:
      if (!v.is_array()) refuse("The change \"" + key + "\" must be a list of patterns.");
      // One word per pattern. An empty list adds none, leaving only the "--changed" word to say
      // that the stored patterns go.
      for (const Json& p : v) {
        if (!p.is_string()) refuse("The change \"" + key + "\" must list patterns as texts.");
        out.push_back(name + "=" + p.get<std::string>());
      }
      return;
    case Kind::FileKinds: {
      if (!v.is_array()) refuse("The change \"" + key + "\" must be a list of file kinds.");
      std::string kinds;
      for (const Json& k : v) {
        if (!k.is_string() || !file_kind(k.get<std::string>())) {
          refuse("The change \"" + key +
                 "\" lists the file kinds left unfetched: images, css, js or pdf, not " + dumps(k) +
                 ".");
        }
        kinds += (kinds.empty() ? "" : ",") + k.get<std::string>();
      }
      // Unlike patterns, the kinds share one word: ["css", "pdf"] gives "--skip=css,pdf", and an
      // empty list still gives "--skip=".
      out.push_back(name + "=" + kinds);
      return;
    }
  }
}

void add_change(Words& out, const Change& c, const Json& v) {
  add(out, c, v);
  // The record name can differ from the key: max_per_folder 50 gives "--max-per-folder=50" and
  // then "--changed=max_folder".
  if (!c.record.empty()) out.push_back("--changed=" + std::string(c.record));
}

void expand_one(Words& out, const std::string& text) {
  Json changes = try_parse_json(text);
  if (!changes.is_object())
    refuse("The resume changes must be one JSON object, such as {\"rps\": 2}.");
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    const Change* found = nullptr;
    for (const Change& c : CHANGES) {
      if (c.key == it.key()) found = &c;
    }
    if (!found) {
      refuse("A resume cannot change \"" + it.key() + "\"; it may change only " + known_keys() +
             ". Start a new crawl to change the rest.");
    }
    // The pointer is set here, since an unknown key has already thrown.
    add_change(out, *found, it.value());
  }
}

}  // namespace

Words expand_changes(const Words& options) {
  Words out;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& w = options[i];
    if (w == FLAG) {
      if (i + 1 >= options.size()) refuse("--changes needs its JSON object.");
      // The increment consumes the JSON word, so the loop does not pass it on as an option too.
      expand_one(out, options[++i]);
    } else if (w.starts_with(std::string(FLAG) + "=")) {
      // The extra 1 skips the equals sign: the flag has 9 characters, so the JSON starts at index
      // 10.
      expand_one(out, w.substr(FLAG.size() + 1));
    } else {
      out.push_back(w);
    }
  }
  return out;
}

}  // namespace zelto::bridge
