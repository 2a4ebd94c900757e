// The share jobs:
//   share OUT [--kind K] [--portfolio ID] [--host H]… [--crawl R]… [--no-bodies] [--no-data]
//   share --name NAME [--to PLACE] …     NAME written into PLACE (a folder), or
//                                        the downloads folder; "server" and
//                                        "gdrive:ACCOUNT" get the file sent
//                                        from the downloads folder
//   install FILE
// The share module writes the "STEP" and "@SHARE" lines; this host adds
// "@SHARESTEP" while it sends a written file, and the fields to, drive,
// sent and account to the result; each crawl in the file lists it in its
// files.json.
#include <cstdio>

#include "core/errors.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "frame/engine_folders.h"
#include "frame/job_frame.h"
#include "frame/requests.h"
#include "share/share_files/share_files.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* USAGE =
    "share OUT|--name NAME [--to PLACE] [--kind K] [--portfolio ID] [--host H]... [--crawl R]... "
    "[--no-bodies] [--no-data]";

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool sent_elsewhere(const std::string& to) {
  return to == "server" || to.starts_with("gdrive:");
}

Json with_ok(const Json& answer) {
  Json out = {{"ok", true}};
  for (const auto& [k, v] : answer.items()) out[k] = v;
  return out;
}

}  // namespace

JobOutcome run_share(Job& job) {
  const Words& args = job.args();
  share::MakeOptions o;
  o.version = VERSION;
  std::string out, name, to;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError("The option " + a + " needs a value.", USAGE);
      return args[++i];
    };
    if (a == "--name")
      name = value();
    else if (a == "--to")
      to = value();
    else if (a == "--kind")
      o.kind = value();
    else if (a == "--portfolio")
      o.portfolio = value();
    else if (a == "--host")
      o.hosts.push_back(value());
    else if (a == "--crawl" || a == "--run")
      o.runs.push_back(value());
    else if (a == "--no-bodies")
      o.bodies = false;
    else if (a == "--no-data")
      o.data = false;
    else if (!a.starts_with("--") && i == 0)
      out = a;
    else
      throw UsageError("The share job does not take " + a + ".", USAGE);
  }
  if (out.empty()) {
    if (name.empty()) throw UsageError("The share job needs the file to write, or --name.", USAGE);
    require_safe_component(name, "file name");
    const fs::path place =
        to.empty() || sent_elsewhere(to) ? fs::path(paths::downloads_dir()) : fs::path(to);
    out = (place / name).string();
  }
  try {
    Json result = with_ok(share::make(out, o, say));
    if (sent_elsewhere(to)) {
      say(std::string("@SHARESTEP\t") + (to == "server" ? "Sending the file to the server…"
                                                        : "Uploading the file to Google Drive…"));
      Json sent = loads(deliver_made(out, to));
      for (const char* k : {"to", "drive", "sent", "account"})
        if (sent.contains(k)) result[k] = sent[k];
    }
    for (const Json& run : result.value("runs", Json::array()))
      if (run.is_string())
        runs::note_made(paths::run_folder(engine_folders().runs, run.get<std::string>()), "zelto",
                        result);
    return {result, 0};
  } catch (const share::Refusal& e) {
    throw Error(e.what());
  }
}

JobOutcome run_install(Job& job) {
  const Words& args = job.args();
  if (args.size() != 1 || args[0].empty())
    throw UsageError("The install job needs the path of one Zelto file.", "install FILE");
  try {
    return {with_ok(share::install(args[0], say)), 0};
  } catch (const share::Refusal& e) {
    throw Error(e.what());
  }
}

}  // namespace zelto::bridge
