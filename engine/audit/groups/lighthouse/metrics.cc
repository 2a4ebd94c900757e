// The metric rules: paint, speed index, server response, layout shift, the
// performance score, main-thread work and JavaScript execution, from the
// lab values of the report and, where a page has them, its field values.
#include <cstdio>

#include "core/text.h"
#include "lighthouse.h"

namespace zelto::checks::lighthouse_group {

namespace {

// The lab value of an audit: its numeric value "n", when present.
std::optional<double> lab(const Json& A, const char* aid) {
  if (!A.is_object() || !A.contains(aid)) return std::nullopt;
  const Json& record = A[aid];
  if (!record.is_object() || !record.contains("n")) return std::nullopt;
  return number(record["n"]);
}

// An audit's numeric value, 0 when it has none.
double value_or_zero(const Json& a) {
  return a.is_object() && a.contains("n") ? number(a["n"]).value_or(0) : 0;
}

// A field value of the page, null when it has none.
Json field_value(const Field& field, const std::string& url, const char* metric) {
  auto it = field.find(url);
  if (it == field.end() || !it->second.is_object() || !it->second.contains(metric)) return nullptr;
  return it->second[metric];
}

// Set: present and neither zero nor empty text.
bool is_set(const Json& v) {
  if (v.is_null()) return false;
  if (v.is_string()) return !v.get<std::string>().empty();
  auto n = number(v);
  return !n || *n != 0;
}

bool desktop(const Json& report) {
  return report.is_object() && report.contains("ff") && report["ff"].is_string() &&
         report["ff"].get<std::string>() == "desktop";
}

std::string shift(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A band rule over one lab value: a finding above `over`, a mark above `red`.
Answer band(double v, double over, double red, const std::string& text, const char* mark) {
  if (v <= over) return Verdict{};
  return Verdict{text + (v > red ? mark : "")};
}

// ", first shift " and the start of the first culprit's element, or "".
std::string first_shift(const Json& A) {
  const Json none;
  for (const Json& row :
       items(A.contains("cls-culprits-insight") ? A["cls-culprits-insight"] : none)) {
    if (!row.is_object() || !row.contains("node") || !row["node"].is_object()) continue;
    const Json& node = row["node"];
    if (!node.contains("snippet") || !is_set(node["snippet"])) continue;
    const Json& s = node["snippet"];
    return ", first shift " +
           first_code_points(s.is_string() ? s.get<std::string>() : dumps(s), 80);
  }
  return "";
}

}  // namespace

PageRule fcp(const Field& field) {
  auto judge = [&field](const std::string& url, const Json& A, const Json& report) -> Answer {
    const auto value = lab(A, "first-contentful-paint");
    const Json f = field_value(field, url, "first_contentful_paint");
    const double fv = number(f).value_or(0);
    if (is_set(f) && fv > 1800)
      return Verdict{"field p75 FCP " + sec(fv) + (fv > 3000 ? " (poor)" : "")};
    const bool judged = value || is_set(f);
    if (value && *value != 0) {
      if (desktop(report))
        return band(*value, 934, 1600, "lab FCP " + sec(*value) + " on a desktop run",
                    " (red, over 1.6 s)");
      return band(*value, 1800, 3000, "lab FCP " + sec(*value) + " on a simulated phone",
                  " (red, over 3 s)");
    }
    return judged ? Answer{Verdict{}} : std::nullopt;
  };
  return {judge, {}};
}

PageRule si() {
  auto judge = [](const std::string&, const Json& A, const Json& report) -> Answer {
    if (!A.is_object() || !A.contains("speed-index")) return std::nullopt;
    const Json& record = A["speed-index"];
    if (record.is_object() && record.value("m", Json("")) == "error") return std::nullopt;
    const double v = lab(A, "speed-index").value_or(0);
    if (desktop(report))
      return band(v, 1300, 2300, "Speed Index " + sec(v) + " on a desktop run",
                  " (red, over 2.3 s)");
    return band(v, 3400, 5800, "Speed Index " + sec(v) + " on a simulated phone",
                " (red, over 5.8 s)");
  };
  return {judge, {"speed-index"}};
}

PageRule ttfb(const Field& field) {
  auto judge = [&field](const std::string& url, const Json& A, const Json&) -> Answer {
    const auto value = lab(A, "server-response-time");
    const Json f = field_value(field, url, "experimental_time_to_first_byte");
    const double fv = number(f).value_or(0);
    if (value && *value > 600) {
      std::string text = "the server took " + grouped(*value) + " ms to answer the document (lab)";
      if (is_set(f)) text += "; field p75 TTFB " + grouped(fv) + " ms";
      return Verdict{text};
    }
    if (is_set(f) && fv > 1800)
      return Verdict{"field p75 TTFB " + grouped(fv) + " ms (poor, over 1.8 s)"};
    if (is_set(f) && fv > 800)
      return Verdict{
          "field p75 TTFB " + grouped(fv) + " ms (needs improvement: good is 0.8 s or less)",
          "review"};
    return value || is_set(f) ? Answer{Verdict{}} : std::nullopt;
  };
  return {judge, {}};
}

PageRule cls(const Field& field) {
  auto judge = [&field](const std::string& url, const Json& A, const Json&) -> Answer {
    const auto value = lab(A, "cumulative-layout-shift");
    const Json f = field_value(field, url, "cumulative_layout_shift");
    const auto fv = number(f);
    if (fv && *fv > 0.1)
      return Verdict{"field p75 CLS " + shift(*fv) + (*fv > 0.25 ? " (poor)" : "")};
    if (!value) return f.is_null() ? std::nullopt : Answer{Verdict{}};
    if (*value <= 0.1) return Verdict{};
    return Verdict{"lab CLS " + shift(*value) + (*value > 0.25 ? " (poor)" : "") + first_shift(A)};
  };
  return {judge, {}};
}

PageRule perf() {
  auto judge = [](const std::string&, const Json&, const Json& report) -> Answer {
    if (!report.is_object() || !report.contains("cats") || !report["cats"].is_object())
      return std::nullopt;
    const Json& cats = report["cats"];
    if (!cats.contains("performance")) return std::nullopt;
    const auto score = number(cats["performance"]);
    if (!score) return std::nullopt;
    if (*score >= 0.5) return Verdict{};
    return Verdict{"Lighthouse Performance score " + grouped(*score * 100)};
  };
  return {judge, {}};
}

PageRule field_unknown_on(PageRule rule, const std::set<std::string>& unread) {
  auto inner = rule.fn;
  rule.fn = [inner, &unread](const std::string& url, const Json& A, const Json& report) -> Answer {
    Answer a = inner(url, A, report);
    if (!unread.count(url) || (a && !a->evidence.empty())) return a;
    return std::nullopt;
  };
  return rule;
}

PageRule weight(const Field& field) {
  auto judge = [&field](const std::string& url, const Json& A, const Json&) -> Answer {
    auto lab_of = [&A](const char* aid) -> std::optional<double> {
      if (!usable(A, aid)) return std::nullopt;
      return lab(A, aid);
    };
    const auto lab_lcp = lab_of("largest-contentful-paint");
    const auto lab_cls = lab_of("cumulative-layout-shift");
    const Json f_lcp = field_value(field, url, "largest_contentful_paint");
    const Json f_inp = field_value(field, url, "interaction_to_next_paint");
    const Json f_cls = field_value(field, url, "cumulative_layout_shift");
    const bool unjudgeable = (!lab_lcp && f_lcp.is_null()) || (!lab_cls && f_cls.is_null());
    std::vector<std::string> fail, review;
    if (!f_lcp.is_null()) {
      if (auto v = number(f_lcp); v && *v > 2500) fail.push_back("field LCP " + sec(*v));
    } else if (lab_lcp && *lab_lcp > 2500) {
      review.push_back("lab LCP " + sec(*lab_lcp));
    }
    if (auto v = number(f_inp); !f_inp.is_null() && v && *v > 200)
      fail.push_back("field INP " + grouped(*v) + " ms");
    if (!f_cls.is_null()) {
      if (auto v = number(f_cls); v && *v > 0.1) fail.push_back("field CLS " + shift(*v));
    } else if (lab_cls && *lab_cls > 0.1) {
      review.push_back("lab CLS " + shift(*lab_cls));
    }
    auto join = [](const std::vector<std::string>& parts) {
      std::string out;
      for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
      return out;
    };
    if (!fail.empty()) {
      fail.insert(fail.end(), review.begin(), review.end());
      return Verdict{join(fail)};
    }
    if (!review.empty())
      return Verdict{"review: " + join(review) +
                         " (lab only, no field data: Core Web Vitals are judged on field data)",
                     "review"};
    if (unjudgeable) return std::nullopt;
    return Verdict{};
  };
  return {judge, {"largest-contentful-paint", "cumulative-layout-shift"}};
}

Answer main_thread(const Json& a) {
  const double v = value_or_zero(a);
  return band(v, 2017, 4000, sec(v) + " of main-thread work", " (fail band, over 4 s)");
}

Answer bootup(const Json& a) {
  const double v = value_or_zero(a);
  return band(v, 1282, 3500, sec(v) + " of JavaScript execution", " (fail band, over 3.5 s)");
}

Answer server_response(const Json& a) {
  const double v = value_or_zero(a);
  if (v <= 600) return Verdict{};
  return Verdict{"the server took " + grouped(v) + " ms to answer the document"};
}

}  // namespace zelto::checks::lighthouse_group
