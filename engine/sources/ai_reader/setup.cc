// Reader set-up: the module values, the memory limit, the installed-model
// query and the choice of a reader's mode and models.
//
// Departure: a ZELTO_READER_BUDGET or ZELTO_READER_MAX_GB that is not a
// number would make the module fail to load, and with it the reading group;
// here the default is used and WARNINGS holds a sentence saying so.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "ai_reader.h"
#include "core/http.h"
#include "core/json_number.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"

namespace zelto::reader {

// Holds the values the whole reader shares and decides, when a Reader is built, which mode and
// models it uses. The limits come from the environment once, at start-up, while the addresses and
// the choice of reader are looked up again for each Reader. The constructor asks the local server
// for its models through models_at, which also fills SIZES; fits then checks those sizes against
// MAX_BYTES. So the query has to come before any choice by size.
StopFlags STOP;
const std::atomic<int>* STOP_SIGNALS = nullptr;

// Two sources can ask for a stop: the flag in STOP and a signal counter that is looked at only
// once STOP_SIGNALS points to one.
bool stop_asked() {
  return STOP.asked.load() || (STOP_SIGNALS && STOP_SIGNALS->load() > 0);
}

// Order is preference: the constructor takes the first installed one that fits. Reader::why_none
// quotes the first four by index, so the list must not get shorter than that.
const std::vector<std::string> LOCAL = {"qwen3.5:9b",
                                        "qwen3:32b-q8_0",
                                        "qwen3:14b",
                                        "gemma3:27b",
                                        "llama3.1:8b-instruct-q4_0",
                                        "llama3.1:8b",
                                        "mistral:7b-instruct-v0.3-q4_0",
                                        "mistral:instruct"};
const std::vector<std::string> EMBED = {"nomic-embed-text:v1.5", "nomic-embed-text",
                                        "mxbai-embed-large"};
const std::string _THIS{paths::THIS};

namespace {

// A decimal number as the settings take it: optional sign, fraction and
// exponent, blanks around; nullopt for anything else.
std::optional<double> decimal(const std::string& text) {
  std::string t = strip(text);
  if (t.empty()) return std::nullopt;
  // strtod alone would also take "inf", "nan" and hexadecimal such as "0x10"; this screen refuses
  // them first.
  for (char ch : t)
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
          ch == 'e' || ch == 'E'))
      return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // The end test refuses leftovers, as in "1-2", where strtod stops after the 1; the range test
  // refuses "1e999".
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// The two settings treat an empty value differently: an empty budget is warned about as not a
// number, an empty size limit counts as not set. A bad value leaves the default of Numbers in
// place.
Numbers read_numbers(const char* budget, const char* max_gb) {
  Numbers n;
  if (budget) {
    if (auto v = decimal(budget))
      n.budget = *v;
    else
      n.warnings.push_back("ZELTO_READER_BUDGET is \"" + std::string(budget) +
                           "\", not a number of seconds: the AI reader uses its default of 1200 "
                           "seconds (20 minutes) per crawl.");
  }
  if (max_gb && *max_gb) {
    if (auto v = decimal(max_gb))
      n.max_gb = *v;
    else
      n.warnings.push_back("ZELTO_READER_MAX_GB is \"" + std::string(max_gb) +
                           "\", not a number of gigabytes: the AI reader takes a fifth of this "
                           "computer's memory as the largest local model.");
  }
  return n;
}

// sysconf gives -1 for a value it cannot tell; 16 GB is assumed then.
double ram_bytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && size > 0) return static_cast<double>(pages) * static_cast<double>(size);
  return 16e9;
}

// Zero means no limit was set: 16e9 bytes of memory then allow 3.2e9, while a setting of 8 allows
// 8e9 whatever the memory.
double max_bytes_of(double max_gb, double ram) {
  double limit = max_gb * 1e9;
  return limit != 0 ? limit : ram / 5;
}

namespace {
// Has to stand above BUDGET, MAX_BYTES and WARNINGS, because globals of one source file are
// initialized from top to bottom and those three read it.
const Numbers NUMBERS =
    read_numbers(std::getenv("ZELTO_READER_BUDGET"), std::getenv("ZELTO_READER_MAX_GB"));
}

double BUDGET = NUMBERS.budget;
double MAX_BYTES = max_bytes_of(NUMBERS.max_gb, NUMBERS.max_gb != 0 ? 0 : ram_bytes());
std::map<std::string, long long> SIZES;
std::vector<std::string> WARNINGS = NUMBERS.warnings;
Waits WAITS;

// Any exception from the key store ends as nullopt, so building a Reader does not fail over it.
std::optional<std::string> stored_key() {
  try {
    return secrets::secret_get(KEY_ITEM);
  } catch (...) {
    return std::nullopt;
  }
}

// An empty variable counts as unset. Closing slashes are dropped because callers append paths that
// begin with one: "host//" becomes "host".
std::string address_setting(const char* name, std::string_view fallback) {
  std::string u = env(name);
  if (u.empty()) u = fallback;
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

namespace {

std::string ollama_url() {
  std::string u = env("ZELTO_OLLAMA_URL");
  if (u.empty()) u = OLLAMA_DEFAULT;
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

std::string api_url() {
  std::string u = env("ZELTO_READER_API_URL");
  if (u.empty()) u = API_DEFAULT;
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

// A model whose size is unknown counts as 0 bytes, so a missing size does not rule it out.
bool fits(const std::string& name) {
  auto it = SIZES.find(name);
  double size = it == SIZES.end() ? 0 : static_cast<double>(it->second);
  return size <= MAX_BYTES;
}

bool listed(const std::vector<std::string>& have, const std::string& name) {
  return std::find(have.begin(), have.end(), name) != have.end();
}

// The order of names decides, not that of have. The installed spelling is returned: if only
// "nomic-embed-text:latest" is there, that full name is the result, since it is what the server
// lists.
std::optional<std::string> pick(const std::vector<std::string>& names,
                                const std::vector<std::string>& have) {
  for (const auto& n : names) {
    if (listed(have, n)) return n;
    if (listed(have, n + ":latest")) return n + ":latest";
  }
  return std::nullopt;
}

}  // namespace

// nullopt means no usable answer, an empty list means a server without models; Reader::why_none
// words the two differently. Entries without a text name are skipped.
std::optional<std::vector<std::string>> models_at(const std::string& base) {
  try {
    http::CurlClient client;
    http::Request r;
    r.url = base + "/api/tags";
    r.no_proxy = true;
    r.follow_redirects = false;
    r.timeout = WAITS.tags;
    r.max_body = ANSWER_CAP;
    auto answer = client.send(r);
    if (answer.status != 200) return std::nullopt;
    Json j = loads(answer.body);
    if (!j.is_object() || !j.contains("models") || !j["models"].is_array()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& m : j["models"]) {
      if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) continue;
      std::string name = m["name"].get<std::string>();
      long long size = 0;
      // A size that is absent, unreadable or negative becomes 0.
      if (m.contains("size")) size = std::max(0LL, whole_number(m["size"]).value_or(0));
      SIZES[name] = size;
      names.push_back(name);
    }
    return names;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> ollama_models() {
  return models_at(ollama_url());
}

// Settles the state the other methods read. "none", "off" and "recorded:" return before any
// request. With a usable key the mode is "key", yet the local server is still asked, because
// embeddings come from there; without one the choice falls through to a local model and
// key_problem keeps the reason.
Reader::Reader() : ollama(ollama_url()), api(api_url()) {
  const char* set = std::getenv("ZELTO_READER");
  const std::string value = set ? set : "";
  if (value == "none") return;
  if (value == "off") {
    off = true;
    return;
  }
  if (value.rfind("recorded:", 0) == 0) {
    mode = "recorded";
    // 9 is the length of "recorded:"; the rest of the value is kept.
    recorded = value.substr(9);
    model = "recorded answers";
    embed_model = "word counts";
    return;
  }
  wants_key = value == "key";
  if (wants_key) {
    key = stored_key();
    if (!key || key->empty())
      key_problem = "the keychain item " + std::string(KEY_ITEM) + " is empty";
    else {
      mode = "key";
      model = std::string(KEY_MODEL);
    }
  }
  have = models_at(ollama);
  if (!have) return;
  const std::string embed_env = env("ZELTO_EMBED_MODEL");
  embed_model = !embed_env.empty() ? std::optional<std::string>(embed_env) : pick(EMBED, *have);
  // Key mode is settled by now and needs no local chat model.
  if (mode) return;
  std::vector<std::string> ours;
  for (const auto& n : LOCAL) {
    if (listed(*have, n)) ours.push_back(n);
    if (listed(*have, n + ":latest")) ours.push_back(n + ":latest");
  }
  for (const auto& n : ours)
    if (!fits(n)) too_big.push_back(n);
  std::optional<std::string> chat;
  const std::string chosen = env("ZELTO_READER_MODEL");
  if (!chosen.empty()) {
    // A model named by the user is taken as given, without a look at the installed list or the
    // size limit.
    chat = chosen;
  } else {
    for (const auto& n : ours)
      if (fits(n)) {
        chat = n;
        break;
      }
  }
  if (chat) {
    mode = "local";
    model = chat;
  }
}

}  // namespace zelto::reader
