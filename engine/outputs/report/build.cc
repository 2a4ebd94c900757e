// build: one run folder read through the run pack into the report document.
#include "document.h"
#include "outputs/aivis/zelto_aivis.h"
#include "outputs/pack/zelto_pack.h"

namespace zelto::report {

Json Summary::to_json() const {
  return Json{{"host", host}, {"issues", issues}, {"agency", agency}, {"color", color}};
}

namespace {

Built build_of(const Json& d, const Json& spec, const BuildContext& ctx,
               const std::filesystem::path& run) {
  if (!spec.is_object()) {
    throw Error("The report settings are not a JSON object; give them as {\"agency\": \"…\"}.");
  }
  Facts f = derive(d, spec, run);
  std::string today = ctx.today.empty() ? today_text() : ctx.today;
  std::optional<Json> summary =
      ctx.summary ? ctx.summary(d) : std::optional<Json>(aivis::summary(d, f.found));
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
  b.summary = Summary{f.host, static_cast<std::int64_t>(f.issues.size()),
                      agency != spec.end() && is_set(&*agency) ? text_form(*agency) : "", f.color};
  return b;
}

}  // namespace

Built build_from_pack(const Json& d, const Json& spec, const BuildContext& ctx) {
  return build_of(d, spec, ctx, {});
}

Built build(const std::filesystem::path& run, const Json& spec, const BuildContext& ctx) {
  if (!std::filesystem::is_directory(run)) {
    throw Error("The run folder " + run.string() +
                " does not exist, so there is no crawl to report on; choose a crawl run folder.");
  }
  // The report prints neither a finding's evidence nor a page's details,
  // and reads the findings once, one at a time, from the store.
  return build_of(pack::record(run, {.evidence = false, .page_details = false, .findings = false}),
                  spec, ctx, run);
}

}  // namespace zelto::report
