// `zelto import` (another crawler's export brought in as a crawl, graded
// against the live site) and `zelto publish` (one locked copy of a site's
// crawls on the share mirror): one engine job each. Where this engine has
// no such job yet, the command ends with status 1 and the engine's sentence.
//
// The share link carries its key after "#": it is printed on standard
// output only, never in the verbose lines (which the runner does not echo
// for this job) or in a message.
#include "commands.h"
#include "core/site.h"

namespace zelto::cli {

namespace fs = std::filesystem;

namespace {

// An absolute path made by its text alone, as the job runs elsewhere.
std::string absolute_text(const std::string& path) {
  return fs::absolute(fs::path(path)).lexically_normal().string();
}

std::string plain(const Json& v) {
  return v.is_number_integer() ? dumps(v) : n(v);
}

const Json& need(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end()) die(std::string("the publish job's result has no \"") + key + "\"");
  return *it;
}

}  // namespace

void cmd_import(const Args& a) {
  std::vector<std::string> words = {"import", a["tool"].get<std::string>(),
                                    absolute_text(a["file"].get<std::string>())};
  if (a["inlinks"].is_string() && !a["inlinks"].get<std::string>().empty()) {
    words.push_back("--inlinks");
    words.push_back(absolute_text(a["inlinks"].get<std::string>()));
  }
  if (a["export_date"].is_string() && !a["export_date"].get<std::string>().empty()) {
    words.push_back("--export-date");
    words.push_back(a["export_date"].get<std::string>());
  }
  if (!a["grade"].get<bool>()) words.push_back("--no-grade");
  JobOutcome job = run_job(words, a);
  if (a.value("json", false)) {
    out() << dumps(job.result, {.indent = 1}) << '\n';
  } else {
    // The summary says, as every reader of the crawl does, that an import
    // holds only what the export holds.
    Json r = job.result;
    r["partial"] = job_crawl(job.result).value("partial", Json(nullptr));
    out() << summary(r, job.seconds, false) << '\n';
  }
}

void cmd_publish(const Args& given) {
  Json crawl = resolve(given["site"].get<std::string>());
  // The site's address, as a person reads it: "127.0.0.1:45939".
  const std::string host = site_of(crawl.value("host", std::string())).address();
  // The job's own lines may carry the link; they are not echoed here.
  Args a = given;
  a["verbose"] = false;
  JobOutcome job = run_job({"publish", host}, a);
  const Json& r = job.result;
  if (given.value("json", false)) {
    out() << dumps(r, {.indent = 1}) << '\n';
    return;
  }
  double bytes = need(r, "blob_bytes").is_number() ? r["blob_bytes"].get<double>() : 0;
  const std::string seconds = fixed(job.seconds, 0);
  const Json& crawls = need(r, "crawls");
  out() << "Published in " << counted(seconds, "second", "seconds") << ": " << plain(crawls) << " "
        << plural(crawls, "crawl", "crawls") << " of " << host << ", "
        << counted(need(r, "pages"), "URL", "URLs") << ", "
        << counted(need(r, "findings"), "finding", "findings") << ", "
        << counted(need(r, "tickets"), "ticket", "tickets") << ", a locked copy of "
        << fixed(bytes / 1000000, 1)
        << " MB.\n"
        // clang-format off
        << "Share link (the part after # is the key; anyone with the whole link can read this copy):\n"
        // clang-format on
        << n(need(r, "link")) << '\n';
  if (r.contains("note") && r["note"].is_string()) out() << terminal_safe(n(r["note"])) << '\n';
}

}  // namespace zelto::cli
