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
