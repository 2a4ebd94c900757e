// The question box's flow and command line: which model is asked, the
// answer checked, every failure of a model request a worded record.
#include <cstdio>
#include <filesystem>

#include "ask.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::ask {

namespace {

// Turns one question into one JSON record, which main_of prints as a single line. A non-empty key
// sends the question to the hosted model; otherwise local_model picks an installed one for
// ask_local. Both paths fill raw, model and where, then meet at check, whose result becomes the
// record. Exceptions from the model calls become records with error and code, while a list that
// does not parse or is not an array ends main_of with an exception before any request.
constexpr std::size_t KEY_CHARS = 160, LOCAL_CHARS = 120;

// t0 is a reading of now() in seconds. Halves go to the even millisecond: 0.0625 s is 62.5 ms and
// gives 62.
std::int64_t ms_since(double t0) {
  return static_cast<std::int64_t>(round_half_even((now() - t0) * 1000));
}

// Without a line break find returns npos, and substr then gives the whole string.
std::string first_line(const std::string& s) {
  return s.substr(0, s.find('\n'));
}

}  // namespace

Json ask(const std::string& question, const Json& items, const std::optional<std::string>& key,
         bool warm) {
  const double t0 = now();
  Json raw;
  std::string model, where;
  if (key && !key->empty()) {
    // With a key, warming sends nothing and returns at once, so this record does not show that the
    // key works.
    if (warm) return Json{{"warm", true}, {"where", "Anthropic, with your own key"}, {"ms", 0}};
    model = key_model();
    where = key_host() + ", with your own key";
    try {
      raw = ask_key(*key, question, items);
    } catch (const std::exception& e) {
      return Json{{"error", "your own key: " + first_code_points(first_line(e.what()), KEY_CHARS)},
                  {"code", "key"},
                  {"ms", ms_since(t0)}};
    }
  } else {
    // local_model adds one code when it finds no model, "no-ollama" or "no-model"; the code
    // selects the sentence and is passed on in the record.
    std::vector<std::string> why;
    std::optional<std::string> chosen = local_model(&why);
    if (!chosen) {
      bool down = why.size() == 1 && why[0] == "no-ollama";
      return Json{
          {"error", down ? "Ollama is not running on this computer: start it, or give your own key"
                         // clang-format off
                : "Ollama has none of the models Zelto uses: ollama pull llama3.1:8b, or give your own key"},
          // clang-format on
          {"code", why.empty() ? std::string("no-ollama") : why[0]},
          {"where", "nowhere, nothing was sent"}};
    }
    model = *chosen;
    where = ollama() + " (this computer)";
    std::optional<Json> answer;
    // Captures by reference, so ms is measured when the failure is worded and includes the time
    // spent choosing the model.
    auto failed = [&](const std::string& error, const char* code) {
      return Json{{"error", error}, {"code", code}, {"model", model}, {"ms", ms_since(t0)}};
    };
    try {
      answer = ask_local(model, question, items, warm);
    } catch (const http::RequestError& e) {
      std::string text = e.what();
      // A timeout is known by its kind or by its text, and is tested first so that it gets the
      // code "timeout" rather than "stopped".
      if (e.kind() == "ReadTimeout" || e.kind() == "ConnectTimeout" ||
          text.find("timed out") != std::string::npos) {
        return failed(
            "the AI model on this computer gave no answer in " + std::to_string(WAIT) + " s",
            "timeout");
      }
      if (e.kind() == "ProtocolError") {
        return failed("Ollama's answer could not be read: " + first_code_points(text, LOCAL_CHARS),
                      "stopped");
      }
      return failed(
          "Ollama stopped answering on this computer: " + first_code_points(text, LOCAL_CHARS),
          "stopped");
    } catch (const reader::chat::StatusError& e) {
      return failed(
          "Ollama stopped answering on this computer: " + first_code_points(e.what(), LOCAL_CHARS),
          "stopped");
    } catch (const std::exception& e) {
      return failed(
          "Ollama's answer could not be read: " + first_code_points(e.what(), LOCAL_CHARS),
          "stopped");
    }
    // This return must come before the dereference below: for a warm request ask_local gives
    // nullopt, so there is no answer to read.
    if (warm) return Json{{"warm", true}, {"model", model}, {"where", where}, {"ms", ms_since(t0)}};
    raw = *answer;
  }
  // check builds a new object, so the members added here cannot clash with the model's own, and
  // raw keeps the answer as it was before checking.
  Json out = check(raw, question, items);
  out["raw"] = raw;
  out["model"] = model;
  out["where"] = where;
  out["ms"] = ms_since(t0);
  return out;
}

namespace {

int main_of(int argc, char** argv) {
  OptionParser p("zelto_ask");
  p.positional("question", "the user's question", true);
  p.option("--menu", "the window's list as a JSON file or text", {.required = true});
  p.flag("--warm", "load the model and the list, answer nothing");
  auto o = p.parse(argc, argv);
  const std::string menu = o.get("menu");
  std::string text;
  std::error_code ec;
  // The error_code form does not throw when the argument is JSON text rather than a path. If the
  // file cannot be read, the argument itself is parsed as JSON.
  const bool file = std::filesystem::is_regular_file(menu, ec) && try_read_file(menu, text);
  Json items = loads(file ? text : menu);
  if (!items.is_array())
    throw Error("The window's list is not a JSON list of views; send it again.");
  std::optional<std::string> key = secrets::secret_get(reader::KEY_ITEM);
  Json record = ask(o.get("question"), items, key, o.flag("warm"));
  std::string line = dumps(record) + "\n";
  // A record with an error member is printed the same way and still ends with status 0, so the
  // caller has to look in the record for a failed request.
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

}  // namespace
}  // namespace zelto::ask

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_ask", zelto::ask::main_of, argc, argv);
}
