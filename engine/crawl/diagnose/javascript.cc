// The JavaScript-only problem: a crawl read without rendering whose stored
// HTML pages hold almost no text but several scripts.
#include <algorithm>

#include "core/numbers.h"
#include "core/text.h"
#include "diagnose.h"
#include "facts.h"
#include "folders/bodies/bodies.h"

namespace zelto::diagnose {

namespace {

constexpr std::size_t kMaxExamples = 5;
constexpr double kJsShare = 0.3;

Json render_change(const char* to, const char* why) {
  Json c = Json::object();
  c["setting"] = "render";
  c["from"] = "off";
  c["to"] = to;
  c["why"] = why;
  return c;
}

}  // namespace

void add_javascript_problem(Facts& f) {
  // A rendered crawl already holds the text that scripts add, and without any HTML page answered
  // with 200 there is nothing to sample.
  if (f.html200 == 0 || f.rendered) return;
  bodies::RawBodies store(f.run);
  std::int64_t read = 0, flagged = 0;
  Json examples = Json::array();
  f.db->each(
      "SELECT url, body_hash FROM responses WHERE status=200 AND content_type LIKE 'text/html%' "
      "AND body_hash IS NOT NULL ORDER BY url LIMIT ?",
      {f.sample}, [&](const sql::Row& row) {
        auto body = store.get(row[1].as_text());
        // A page whose body the store does not give leaves both counts alone, so the share below
        // is taken over bodies really read, not over the rows selected.
        if (!body) return true;
        ++read;
        // The cut comes before the repair because it can split a multi-byte character, and the
        // page test decodes its input as valid UTF-8. Text and scripts past the cut do not count.
        if (body->size() > kMaxJsBodyBytes) body->resize(kMaxJsBodyBytes);
        if (js_only(repair_utf8(*body))) {
          ++flagged;
          if (examples.size() < kMaxExamples) examples.push_back(row[0].as_text());
        }
        return true;
      });
  store.close();
  if (read == 0) return;
  // With 3 pages read the bar is 1.0, so one flagged page is enough; with 11 it is 3.3, so four
  // are needed.
  if (static_cast<double>(flagged) < std::max(1.0, kJsShare * static_cast<double>(read))) return;
  Json evidence = Json::object();
  evidence["pages_read"] = read;
  evidence["javascript_only"] = flagged;
  evidence["examples"] = examples;
  Json changes = Json::array();
  changes.push_back(render_change(
      "all", "render every page with Chrome; links and text that JavaScript adds are then seen"));
  changes.push_back(
      render_change("g5", "or 5 pages of each page group, to compare raw and rendered first"));
  f.add("javascript",
        format_thousands(flagged) + " of " + format_thousands(read) +
            " HTML pages read have their text only after JavaScript runs (under 80 words, 3 "
            "scripts or more), and rendering was off",
        evidence, changes, "New crawl › Speed and rendering › Rendering");
}

}  // namespace zelto::diagnose
