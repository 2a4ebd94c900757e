// The module's command line, one operation a process:
//   detect FILE [--source S] [--traffic T] [--map JSON] [--run RUN]
//   add RUN FILE [--source S] [--traffic T] [--map JSON] [--days N]
//   kept HOST | forget HOST ID [--run RUN] | apply RUN [--skip a,b]
// It prints one line of JSON; a refusal meant for the user prints
// {"ok": false, "error": …}. A capability not built yet ends with status 3
// and its sentence on standard error.
#include <cstdio>
#include <iostream>

#include "core/options.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

const std::vector<std::string> kSourceChoices = {"gsc", "ga4", "bing", "clarity"};
const std::vector<std::string> kTrafficChoices = {"organic", "ai"};
constexpr const char* kUsage = "usage: zelto_dataimport {detect,add,kept,forget,apply} ...";

OptionParser file_parser(const std::string& word) {
  OptionParser p("zelto_dataimport " + word);
  if (word == "add") p.positional("run", "the crawl's run folder");
  p.positional("file", "the report file");
  p.option("--source", "the service the file comes from", {.choices = kSourceChoices});
  p.option("--traffic", "what the sessions of an analytics export are",
           {.choices = kTrafficChoices});
  p.option("--map", "JSON of the column choices", {.default_value = ""});
  p.option("--days", "the days the report covers", {.type = OptionType::Int});
  p.option("--run", "the crawl the file is meant for", {.dest = "run_opt"});
  return p;
}

Override override_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  Json v = loads(text);
  if (v.is_null()) return std::nullopt;
  if (!v.is_object()) {
    throw Error("The column choices (--map) are not a JSON object; give a map of field to column.");
  }
  std::map<std::string, std::string> out;
  for (const auto& [field, header] : v.items()) {
    out[field] = header.is_string() ? header.get<std::string>() : "";
  }
  return out;
}

std::vector<std::string> pieces(const std::string& list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    std::string piece =
        list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (!piece.empty()) out.push_back(piece);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

Json run_word(const std::string& word, const std::vector<std::string>& args) {
  if (word == "detect" || word == "add") {
    Options o = file_parser(word).parse(args);
    ReadOptions read_options{.source = o.maybe("source"),
                             .traffic = o.maybe("traffic"),
                             .override_map = override_of(o.get("map"))};
    if (word == "detect") return detect(o.get("file"), read_options, o.get("run_opt"));
    std::optional<long> days;
    if (o.maybe("days")) days = static_cast<long>(o.get_int("days"));
    return add(o.get("run"), o.get("file"),
               {.source = read_options.source,
                .traffic = read_options.traffic,
                .days = days,
                .override_map = read_options.override_map});
  }
  if (word == "kept") {
    OptionParser p("zelto_dataimport kept");
    p.positional("host", "the site's host");
    Options o = p.parse(args);
    return Json{{"host", o.get("host")}, {"files", kept(o.get("host"))}};
  }
  if (word == "forget") {
    OptionParser p("zelto_dataimport forget");
    p.positional("host", "the site's host");
    p.positional("id", "the kept import's id");
    p.option("--run", "the open crawl, to apply again");
    Options o = p.parse(args);
    return forget(o.get("host"), o.get("id"), o.get("run"));
  }
  if (word == "apply") {
    OptionParser p("zelto_dataimport apply");
    p.positional("run", "the crawl's run folder");
    p.option("--skip", "comma-separated sources to leave alone", {.default_value = ""});
    Options o = p.parse(args);
    return Json{{"applied", dataimport::apply(o.get("run"), pieces(o.get("skip")))}};
  }
  throw UsageError("The word \"" + word + "\" is not one of detect, add, kept, forget or apply.",
                   kUsage);
}

int run(int argc, char** argv) {
  if (argc < 2) throw UsageError("Say what to do: detect, add, kept, forget or apply.", kUsage);
  std::string word = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  Json answer;
  try {
    answer = run_word(word, args);
  } catch (const Refusal& e) {
    answer = Json{{"ok", false}, {"error", e.what()}};
  } catch (const NotYetError& e) {
    std::cerr << e.what() << "\n";
    return NotYetError::kExitStatus;
  }
  std::string line = dumps(answer) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::dataimport

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_dataimport", zelto::dataimport::run, argc, argv);
}
