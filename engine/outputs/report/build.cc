// build: one run folder read into the report document, from its store
// (or, for the runs only the whole pack reads, through the run pack).
#include "document.h"
#include "outputs/aivis/aivis.h"
#include "outputs/pack/pack.h"
#include "store.h"

namespace zelto::report {

Json Summary::to_json() const {
  return Json{{"host", host}, {"issues", issues}, {"agency", agency}, {"color", color}};
}

namespace {

void check_spec(const Json& spec) {
  if (!spec.is_object()) {
    throw Error("The report settings are not a JSON object; give them as {\"agency\": \"…\"}.");
  }
}

// The AI visibility summary of d, its rendering block the one the page
// pass tallied (the record's pages, if it holds them, are not read again).
std::optional<Json> summary_of(const Json& d, const Facts& f, const BuildContext& ctx) {
  if (ctx.summary) return ctx.summary(d);
  Json without_pages = Json::object();
  for (const auto& [key, value] : d.items()) {
    if (key != "pages") without_pages[key] = value;
  }
  Json s = aivis::summary(without_pages, f.found);
  s["rendering"] = f.rendering;
  if (const std::string gave = aivis::gave_up_sentence(d); !gave.empty())
    s["rendering"]["gave_up"] = gave;
  return s;
}

Built build_of(const Json& d, const Json& spec, const BuildContext& ctx, Facts f) {
  std::string today = ctx.today.empty() ? today_text() : ctx.today;
  std::optional<Json> summary = summary_of(d, f, ctx);
  if (!d.contains("ledger")) {
    throw Error(
        "The run pack has no ledger record, so the report cannot say how the crawl was "
        "made; pack the run again.");
  }
  std::vector<std::string> parts;
  parts.push_back(head(f));
  parts.push_back(cover(d, spec, f, today));
  parts.push_back(summary_section(d, spec, f));
  parts.push_back(aivis_section(summary));
  parts.push_back(flags_section(f));
  parts.push_back(all_flags_section(f));
  parts.push_back(changes_section(d));
  parts.push_back(method_section(d, f, today, aivis_unmeasured(summary)));
  parts.push_back("</body></html>");
  std::size_t size = 0;
  for (const auto& p : parts) size += p.size();
  Built b;
  b.doc.reserve(size);
  for (const auto& p : parts) b.doc += p;
  auto agency = spec.find("agency");
  b.summary =
      Summary{f.host, f.checked ? Json(static_cast<std::int64_t>(f.issues.size())) : Json(nullptr),
              agency != spec.end() && is_set(&*agency) ? text_form(*agency) : "", f.color};
  return b;
}

}  // namespace

Built build_from_pack(const Json& d, const Json& spec, const BuildContext& ctx) {
  check_spec(spec);
  return build_of(d, spec, ctx, derive(d, spec));
}

Built build(const std::filesystem::path& run, const Json& spec, const BuildContext& ctx) {
  if (!std::filesystem::is_directory(run)) {
    throw Error("The run folder " + run.string() +
                " does not exist, so there is no crawl to report on; choose a crawl run folder.");
  }
  check_spec(spec);
  // The report prints neither a finding's evidence nor a page's details,
  // and reads the findings and the pages once, one at a time, from the store.
  if (auto r = read_store(run)) {
    Facts f = derive(r->d, spec, run, r->pages);
    return build_of(r->d, spec, ctx, std::move(f));
  }
  Json d = pack::record(run, {.evidence = false, .page_details = false, .findings = false});
  Facts f = derive(d, spec, run);
  return build_of(d, spec, ctx, std::move(f));
}

}  // namespace zelto::report
