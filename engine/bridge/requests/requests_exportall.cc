// exportall make RUN, input {"to": DESTINATION, "format": FORMAT}: every
// table of a stored crawl as one CSV file each (no format: the Standard
// format of the export module, libzelto_export.so), or with "format":
// "markdown" every stored HTML page as a Markdown file (the Markdown
// module, libzelto_markdown.so), both in this process.
//   "to": "" writes into the downloads folder, an absolute folder path into
//   that folder; either way the files go into the folder "<run> tables" or
//   "<run> Markdown" there, so a second export of the same crawl replaces
//   the first.
// The answer is the export result {folder, files, ...} with "to" added. "to": "gdrive:ACCOUNT"
// writes the folder into the downloads folder and sends it to that account's Google Drive through
// the export module ("drive" and "account" added, "to" is "gdrive"). "to": "server" writes it there
// too and sends its files into a folder of its name in the export server's "Zelto exports" ("sent"
// and "files" added). exportall get RUN answers the files made from the crawl so far
// ({"made": [...]}, the run's files.json list).
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

using MarkdownRequestFn = char* (*)(const char*, const char*, int*);

constexpr std::string_view MARKDOWN = "markdown";
constexpr std::string_view MARKDOWN_SUFFIX = " Markdown";
constexpr std::string_view TABLES_SUFFIX = " tables";

fs::path stored_run(const Words& args) {
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The exportall request needs the run folder name after its action.",
                     "usage: bridge exportall make|get RUN");
  }
  const std::string& run = args[1];
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to export; open a stored crawl.");
  }
  return dir;
}

Json input_of(const std::string& input) {
  if (input.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  Json in;
  try {
    in = loads(input);
  } catch (const std::exception&) {
    throw Error(
        "The exportall request's input is not JSON; send a map such as "
        "{\"to\": \"\", \"format\": \"markdown\"}.");
  }
  if (!in.is_object()) {
    throw Error(
        "The exportall request's input is not a map; send a map such as "
        "{\"to\": \"\", \"format\": \"markdown\"}.");
  }
  return in;
}

std::string text_member(const Json& in, const char* key) {
  auto it = in.find(key);
  if (it == in.end() || it->is_null()) return "";
  if (!it->is_string()) {
    throw Error(std::string("The exportall request's \"") + key + "\" is not a text.");
  }
  return it->get<std::string>();
}

Json markdown_into(const fs::path& run, const fs::path& folder) {
  auto entry = module_entry_as<MarkdownRequestFn>("libzelto_markdown.so", "zelto_markdown_request",
                                                  "Markdown module", "Markdown export entry");
  int failed = 0;
  std::unique_ptr<char, decltype(&std::free)> text(entry(run.c_str(), folder.c_str(), &failed),
                                                   &std::free);
  if (!text) throw Error("The Markdown module gave no answer; try again.");
  if (failed) throw Error(text.get());
  return loads(text.get());
}

Json tables_into(const fs::path& run, const fs::path& folder) {
  return loads(export_standard(run.string(), folder.string()));
}

// Writes the crawl's folder export with `write` into the folder of `to`,
// then sends it where `to` says.
Json export_folder(const fs::path& run, const std::string& to, std::string_view suffix,
                   Json (*write)(const fs::path&, const fs::path&)) {
  bool server = to == "server";
  bool drive = to.starts_with("gdrive:");
  if (!drive && !server && !to.empty() && !fs::path(to).is_absolute()) {
    throw Error("The export folder \"" + to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  fs::path base = to.empty() || drive || server ? fs::path(paths::downloads_dir()) : fs::path(to);
  fs::path folder = base / (run.filename().string() + std::string(suffix));
  Json answer = write(run, folder);
  answer["to"] = to;
  if (server || drive) {
    Json sent = loads(deliver_made(folder.string(), to));
    for (const auto& [k, v] : sent.items()) answer[k] = v;
  }
  return answer;
}

Json made_list(const fs::path& run) {
  std::string text;
  if (!try_read_file(run / runs::MADE_FILES, text)) return Json{{"made", Json::array()}};
  Json made = try_parse_json(text);
  return Json{{"made", made.is_array() ? made : Json::array()}};
}

}  // namespace

std::string answer_exportall(const Words& args, const std::string& input) {
  std::string action = action_of("exportall", args, {"get", "make"});
  fs::path run = stored_run(args);
  if (action == "get") return dumps(made_list(run));
  Json in = input_of(input);
  std::string format = text_member(in, "format");
  if (!format.empty() && format != MARKDOWN) {
    throw Error("The exportall request's format \"" + format +
                "\" is not one Zelto writes; leave it out for every table, or send "
                "\"markdown\".");
  }
  const bool markdown = format == MARKDOWN;
  Json made = markdown ? export_folder(run, text_member(in, "to"), MARKDOWN_SUFFIX, markdown_into)
                       : export_folder(run, text_member(in, "to"), TABLES_SUFFIX, tables_into);
  runs::note_made(run, markdown ? "markdown" : "export:standard", made);
  return dumps(made);
}

}  // namespace zelto::bridge
