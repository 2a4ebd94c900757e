// The audit record: the rule list, the keep limit, findings, and the JSON
// form stored in rendered.audit.
#include <dlfcn.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "core/files.h"
#include "page_audit.h"
#include "page_scripts.h"

namespace zelto::audit {

// dladdr looks up the address of axe_source, a function compiled into this module, so the path is
// that of the binary holding this code. When the lookup fails, the working directory stands in.
// The static is filled once, on the first call, so a later change of working directory does not
// move it.
const std::filesystem::path& module_folder() {
  static const std::filesystem::path here = [] {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&axe_source), &info) && info.dli_fname) {
      return std::filesystem::absolute(info.dli_fname).parent_path();
    }
    return std::filesystem::current_path();
  }();
  return here;
}

const std::filesystem::path& axe_path() {
  static const std::filesystem::path axe =
      module_folder() / "tools" / "node_modules" / "axe-core" / "axe.min.js";
  return axe;
}

Json axe_rules_json() {
  Json rules = Json::array();
  for (auto r : AXE_RULES) rules.push_back(std::string(r));
  return rules;
}

// The error_code form keeps a missing or unreadable path from throwing; it simply ends in nullopt.
// An empty file yields an empty string, not nullopt.
std::optional<std::string> axe_source() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(axe_path(), ec)) return std::nullopt;
  std::ifstream in(axe_path(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// n and items part ways after CAP: twelve calls under one key leave n at 12 and ten texts.
void add_result(Json& out, const std::string& k, const std::string& v) {
  if (!out.contains(k)) out[k] = Json{{"n", 0}, {"items", Json::array()}};
  Json& e = out[k];
  e["n"] = e["n"].get<long long>() + 1;
  if (e["items"].size() < static_cast<std::size_t>(CAP)) e["items"].push_back(v);
}

// Expects both n and items unless o is null or empty. The first copy of each text stays, in order.
Json dedupe_results(const Json& o) {
  if (o.is_null() || o.empty()) return o;
  Json items = Json::array();
  std::set<std::string> seen;
  for (const auto& t : o["items"]) {
    std::string s = t.is_string() ? t.get<std::string>() : t.dump();
    if (seen.insert(s).second) items.push_back(t);
  }
  long long n = o["n"].get<long long>();
  // Equal sizes mean no text was dropped, so n can follow the unique count: n 4 with a, a, b, c
  // becomes 3. With n 12 and ten kept texts, eight of them distinct, n stays 12.
  if (n == static_cast<long long>(o["items"].size())) n = static_cast<long long>(items.size());
  return Json{{"n", n}, {"items", items}};
}

std::string dumps(const Json& a) {
  return zelto::dumps(a, {.ensure_ascii = true, .compact = true});
}

const std::string& common_script() {
  // Built once per process, so every page gets the same mark.
  static const std::string text = [] {
    std::random_device rd;
    std::ostringstream token;
    token << std::hex << rd() << rd() << rd();
    std::string t(scripts::common);
    auto put = [&t](const std::string& from, const std::string& to) {
      // The search resumes behind the inserted text, so a replacement is never scanned again.
      for (auto at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
        t.replace(at, from.size(), to);
    };
    put("__ZL_CAP__", std::to_string(CAP));
    put("__ZL_TOKEN__", "zl" + token.str());
    return t;
  }();
  return text;
}

std::string axe_run_script() {
  const std::string cap = std::to_string(CAP);
  // Returns a function text that takes the rule list and needs axe already loaded in the page. n
  // counts all failing nodes, while items is cut to CAP. A target part may itself be an array, for
  // nodes inside shadow trees, and is joined with spaces. The second line of failureSummary is
  // used because the first is only a heading.
  return "async (rules) => {\n"
         "  const options = { runOnly: { type: 'rule', values: rules }, rules: {}, resultTypes: "
         "['violations'] };\n"
         "  for (const r of rules) options.rules[r] = { enabled: true };\n"
         "  const res = await axe.run(document, options);\n"
         "  return res.violations.map((v) => ({\n"
         "    id: v.id,\n"
         "    n: v.nodes.length,\n"
         "    items: v.nodes.slice(0, " +
         cap +
         ").map((node) => {\n"
         "      const target = node.target.map((t) => Array.isArray(t) ? t.join(' ') : String(t))"
         ".join(' ').slice(0, 120);\n"
         "      const lines = String(node.failureSummary || '').split('\\n');\n"
         "      const tail = (lines.length > 1 ? lines[1] : '').trim().slice(0, 160);\n"
         "      return target + ': ' + tail;\n"
         "    }),\n"
         "  }));\n"
         "}";
}

}  // namespace zelto::audit
