// Google's redirect links in a result, resolved through DataForSEO's
// goto-link converter in batches; what stays unresolved is marked hidden.
#include <map>
#include <set>

#include "core/text.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

namespace {

bool hidden_link(const Json& o) {
  auto u = o.find("url");
  return u != o.end() && u->is_string() &&
         u->get_ref<const std::string&>().find(GOTO_MARK) != std::string::npos;
}

// Every object under `n` whose url is a redirect link, in walk order; a
// marked object's own members are walked too.
void walk(Json& n, std::vector<Json*>& nodes) {
  if (n.is_object()) {
    if (hidden_link(n)) nodes.push_back(&n);
    for (auto& [k, v] : n.items()) walk(v, nodes);
  } else if (n.is_array()) {
    for (auto& v : n) walk(v, nodes);
  }
}

std::vector<std::string> distinct_links(const std::vector<Json*>& nodes) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Json* n : nodes) {
    const auto& u = (*n)["url"].get_ref<const std::string&>();
    if (seen.insert(u).second) out.push_back(u);
  }
  return out;
}

// The converter's pairs of one answer into `found`.
void read_pairs(const Json& answer, std::map<std::string, std::string>& found) {
  if (!answer.is_object()) return;
  auto tasks = answer.find("tasks");
  if (tasks == answer.end() || !tasks->is_array() || tasks->empty()) return;
  const Json& t = (*tasks)[0];
  if (!t.is_object()) return;
  auto r = t.find("result");
  if (r == t.end() || !r->is_array()) return;
  for (const auto& item : *r) {
    if (!item.is_object()) continue;
    auto g = item.find("goto");
    auto u = item.find("url");
    if (g == item.end() || u == item.end() || !g->is_string() || !u->is_string()) continue;
    if (g->get_ref<const std::string&>().empty() || u->get_ref<const std::string&>().empty())
      continue;
    found[g->get<std::string>()] = u->get<std::string>();
  }
}

}  // namespace

void PaidCalls::unhide(const std::string& name, Json& res) {
  std::vector<Json*> nodes;
  walk(res, nodes);
  if (nodes.empty()) return;
  auto links = distinct_links(nodes);
  std::map<std::string, std::string> found;
  for (std::size_t start = 0, k = 0; start < links.size(); start += GOTO_BATCH, ++k) {
    auto end = std::min(links.size(), start + GOTO_BATCH);
    Json batch = Json::array();
    for (auto i = start; i < end; ++i) batch.push_back(links[i]);
    std::string call = "dfs-goto-" + name + (k == 0 ? "" : "-" + std::to_string(k));
    try {
      read_pairs(ask(call, std::string(GOTO_PATH), Json::array({Json{{"goto_urls", batch}}})),
                 found);
    } catch (const std::exception&) {
      // A batch that brings no answer resolves none of its links.
    }
  }
  // Last first: a walk meets an object before the objects inside it, and
  // adding members to an object moves what it holds.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    Json* n = *it;
    std::string link = (*n)["url"].get<std::string>();
    auto f = found.find(link);
    if (f == found.end()) {
      (*n)["hidden"] = true;
      continue;
    }
    (*n)["goto_url"] = link;
    (*n)["url"] = f->second;
    (*n)["domain"] = ascii_lower(http::host_of(f->second));
  }
}

}  // namespace zelto::dataforseo
