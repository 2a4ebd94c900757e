// The report command: `bridge -m zelto_report RUN [--spec JSON] [--out DIR]
// [--html]`. Builds the report of a run folder, writes it as a PDF printed
// by a headless browser (or as HTML with --html) named after the site and
// today's date in this computer's time zone, and prints one JSON line:
// {"path", "name", "pages" (PDF only), "issues"}.
#include <cstdio>

#include "core/files.h"
#include "core/options.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "report.h"

namespace zelto::report {

namespace {

OptionParser parser() {
  OptionParser p("zelto_report", "Make the client audit report of a crawl run as PDF or HTML.");
  p.positional("run", "the run folder of the crawl");
  p.option("--spec", "the report settings as a JSON object", OptionSpec{.default_value = "{}"});
  p.option("--out", "the folder that receives the report (default: the downloads folder)");
  p.flag("--html", "write the HTML document instead of a PDF");
  return p;
}

Json read_spec(const std::string& text) {
  Json spec;
  try {
    spec = loads(text.empty() ? "{}" : text);
  } catch (const ParseError& e) {
    throw Error(std::string("The report settings given with --spec are not valid JSON: ") +
                e.what());
  }
  if (!spec.is_object()) {
    throw Error(
        "The report settings given with --spec are not a JSON object; give them as "
        "{\"agency\": \"…\", \"color\": \"#2F6FEB\"}.");
  }
  return spec;
}

int run(int argc, char** argv) {
  Options o = parser().parse(argc, argv);
  std::string downloads = paths::downloads_dir();
  std::string out = o.maybe("out").value_or(downloads);
  Json spec = read_spec(o.get("spec", "{}"));
  Built b = build(o.get("run"), spec);
  bool html = o.flag("html");
  std::string name = file_name(b.summary.host, html);
  std::filesystem::path target = std::filesystem::path(out) / name;
  std::filesystem::create_directories(out);
  Json line = Json::object();
  line["path"] = target.string();
  line["name"] = name;
  if (html) {
    write_atomic(target, b.doc);
  } else {
    line["pages"] = to_pdf(b.doc, target, paper_of(spec), footer_text(b.summary));
  }
  line["issues"] = b.summary.issues;
  // Listed with the crawl's made files, as the window's reports are.
  runs::note_made(o.get("run"), html ? "html" : "pdf", line);
  std::string text = dumps(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

}  // namespace zelto::report

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_report", zelto::report::run, argc, argv);
}
