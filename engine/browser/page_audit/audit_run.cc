// The audit run of one open page: axe-core, the probe pass, the keyboard
// walk, the dialog openers and the three layouts, in this order. A failure
// ends the run and is written into the record; the caller's limit
// (browser::Expired) is not caught.
#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <vector>

#include "page_audit.h"
#include "page_scripts.h"

namespace zelto::audit {

namespace {

using browser::AsyncPage;

// The most Tab presses one keyboard walk makes: a page with 10 marked controls gets 13, one with
// 100 gets 60.
constexpr int kMaxPresses = 60;
constexpr int kDialogTabs = 12;

std::string fn(std::string_view text) {
  return std::string(text);
}

// "Kind: message", the message cut to 160 characters.
std::string failure_text(const std::exception& e) {
  std::string kind = "Error";
  if (auto b = dynamic_cast<const browser::BrowserError*>(&e)) {
    kind = b->name.empty() ? "BrowserError" : b->name;
  } else if (dynamic_cast<const Json::exception*>(&e)) {
    kind = "TypeError";
  }
  std::string msg = e.what();
  if (msg.size() > 160) msg = msg.substr(0, 160);
  return kind + ": " + msg;
}

void merge(Json& rec, const Json& result) {
  if (!result.is_object()) return;
  for (auto it = result.begin(); it != result.end(); ++it) rec[it.key()] = it.value();
}

// Where the focus stood after one Tab press. i is the element's index in the page's __zlSig and
// __zlNames arrays, and negative when the focus is on no marked element.
struct Step {
  int i = -1;
  std::string sig, name;
  bool hidden = false, dlg = false, btn = false;
};

Step step_of(const Json& j) {
  Step s;
  s.i = j.value("i", -1);
  s.sig = j.value("sig", std::string());
  s.name = j.value("name", std::string());
  s.hidden = j.value("hidden", false);
  s.dlg = j.value("dlg", false);
  s.btn = j.value("btn", false);
  return s;
}

co::Task<void> rule_engine(AsyncPage& page, const std::string& axe_src, Json& rec) {
  co_await page.eval(axe_src);
  Json frames = co_await page.call("frames", Json::object());
  for (std::size_t k = 1; k < frames.size(); ++k) {
    if (frames[k].value("url", std::string()).empty()) continue;
    bool expired = false;
    try {
      co_await page.eval(axe_src, static_cast<int>(k), FRAME_S);
    } catch (const browser::Expired&) {
      // A passed deadline must not count as a frame that failed: the flag carries it past the
      // handlers, and it is thrown again to end the run.
      expired = true;
    } catch (const Error&) {
      // A frame that fails or does not answer is left out.
    }
    if (expired) throw browser::Expired();
  }
  Json found = co_await page.call_fn(axe_run_script(), axe_rules_json(), 80);
  Json axe = Json::object();
  for (const auto& v : found) {
    Json entry = Json::object();
    entry["n"] = v["n"];
    entry["items"] = v["items"];
    axe[v["id"].get<std::string>()] = std::move(entry);
  }
  rec["axe"] = axe;
  rec["axe_version"] = co_await page.eval("axe.version");
  rec["axe_rules"] = axe_rules_json();
}

// The first element the focus comes back to without leaving the marked
// elements, and whether Escape frees it.
co::Task<void> loop_rule(AsyncPage& page, const std::vector<Step>& steps, const Json& names, int n,
                         Json& rec, std::set<int>& seen) {
  // Maps an element to the step that first reached it since the focus last left the marked
  // elements. Stops 0, 1, 2, 0 make a cycle of 0, 1, 2 at the fourth step; 0, 1, -1, 0 make none,
  // as the -1 clears the map.
  std::map<int, std::size_t> first;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    int i = steps[k].i;
    if (i < 0) {
      first.clear();
      continue;
    }
    if (!first.count(i)) {
      first[i] = k;
      // Not cleared with the map: it gathers the distinct elements up to the first return, and
      // keyboard_walk reads its size afterwards for tab_reached.
      seen.insert(i);
      continue;
    }
    std::vector<int> cycle;
    for (std::size_t p = first[i]; p < k; ++p) {
      int x = steps[p].i;
      if (std::find(cycle.begin(), cycle.end(), x) == cycle.end()) cycle.push_back(x);
    }
    // The recorded presses are all done by now, so these two keys go on from where the walk
    // stopped, not from step k.
    co_await page.press("Escape");
    co_await page.press("Tab");
    Step after = step_of(co_await page.call_fn(fn(scripts::tab_step)));
    auto in_cycle = [&](int x) { return std::find(cycle.begin(), cycle.end(), x) != cycle.end(); };
    bool all_dlg = true, any_btn = false, any = false;
    for (const Step& s : steps) {
      if (!in_cycle(s.i)) continue;
      any = true;
      all_dlg = all_dlg && s.dlg;
      any_btn = any_btn || s.btn;
    }
    // A cycle whose stops are all flagged dlg, with at least one flagged btn, is left unreported.
    if (any && all_dlg && any_btn) co_return;
    if (in_cycle(after.i)) {
      std::string text = "the keyboard focus goes round ";
      for (std::size_t c = 0; c < cycle.size() && c < 4; ++c) {
        if (c) text += ", ";
        const Json& nm = names.is_array() && cycle[c] < static_cast<int>(names.size())
                             ? names[cycle[c]]
                             : Json("");
        text += nm.is_string() ? nm.get<std::string>() : nm.dump();
      }
      if (cycle.size() > 4) text += " and more";
      text += " and never leaves";
      // Counts against all elements seen, not only those of the cycle: with n at 10 and 4 seen,
      // the text speaks of the other 6.
      int left = n - static_cast<int>(seen.size());
      if (left != 0) text += " (the other " + std::to_string(left) + " controls are never reached)";
      text += "; Escape does not free it";
      add_result(rec, "AC-062", text);
    }
    co_return;
  }
}

// Records all the stops first and judges them afterwards, then lets loop_rule press keys of its
// own. With no marked control it returns before tab_reached is written.
co::Task<void> keyboard_walk(AsyncPage& page, Json& rec) {
  int n = (co_await page.call_fn(fn(scripts::tab_mark))).get<int>();
  if (n == 0) co_return;
  co_await page.eval("window.scrollTo(0, 0)");
  std::vector<Step> steps;
  int presses = std::min(n + 3, kMaxPresses);
  for (int k = 0; k < presses; ++k) {
    co_await page.press("Tab");
    steps.push_back(step_of(co_await page.call_fn(fn(scripts::tab_step))));
  }
  Json sigs = co_await page.eval("window.__zlSig");
  Json names = co_await page.eval("window.__zlNames");
  for (const Step& s : steps) {
    if (s.i < 0) continue;
    // A signature equal to the one stored for that element means that getting the focus changed
    // nothing in it; without a stored string nothing is reported.
    if (sigs.is_array() && s.i < static_cast<int>(sigs.size()) && sigs[s.i].is_string() &&
        sigs[s.i].get<std::string>() == s.sig) {
      add_result(rec, "AC-053", s.name + ": no visible change when it has the keyboard focus");
    }
    if (s.hidden)
      add_result(rec, "AC-063", s.name + ": gets the keyboard focus but is not visible on screen");
  }
  // The presses beyond n can stop at the same control twice and add the same line again.
  for (const char* k : {"AC-053", "AC-063"}) {
    if (rec.contains(k)) rec[k] = dedupe_results(rec[k]);
  }
  std::set<int> seen;
  co_await loop_rule(page, steps, names, n, rec, seen);
  rec["tab_reached"] = static_cast<int>(seen.size());
}

// Tries one opener: click, look where the focus is, tab around, then Escape. It adds two findings
// at most, as the focus staying behind and the focus leaving by Tab exclude each other.
co::Task<void> one_opener(AsyncPage& page, int k, const std::string& label, Json& rec) {
  co_await page.call_fn(fn(scripts::mark_open));
  Json args = Json::object();
  args["selector"] = "[data-zelto-trigger='" + std::to_string(k) + "']";
  args["timeout_ms"] = 1500;
  args["no_wait_after"] = true;
  co_await page.call("click", args, 10);
  co_await page.pause(0.4);
  Json st = co_await page.call_fn(fn(scripts::dialog_state));
  if (!st.value("open", false)) co_return;
  std::string dialog = st.value("name", std::string());
  if (!st.value("inside", false)) {
    add_result(rec, "AC-057", label + " opens " + dialog + ", but the focus stays behind it");
  } else {
    for (int t = 0; t < kDialogTabs; ++t) co_await page.press("Tab");
    Json again = co_await page.call_fn(fn(scripts::dialog_state));
    if (!again.value("inside", false)) {
      add_result(rec, "AC-057", dialog + ": Tab moves the focus out of the open dialog");
    }
  }
  co_await page.press("Escape");
  co_await page.pause(0.3);
  Json after = co_await page.call_fn(fn(scripts::dialog_state));
  // A dialog that Escape leaves open adds nothing here; the focus counts as lost only when the
  // dialog is closed and the state reports body.
  if (!after.value("open", false) && after.value("body", false)) {
    add_result(
        rec, "AC-057",
        dialog +
            ": when it closes, the focus is lost (sent to the top of the page) instead of back "
            "to " +
            label);
  }
}

co::Task<void> dialog_openers(AsyncPage& page, Json& rec) {
  Json trig = co_await page.call_fn(fn(scripts::triggers));
  for (std::size_t k = 0; k < trig.size(); ++k) {
    std::string label = trig[k].is_string() ? trig[k].get<std::string>() : "";
    bool expired = false;
    try {
      co_await one_opener(page, static_cast<int>(k), label, rec);
    } catch (const browser::Expired&) {
      // A failed request or a JSON error costs only this opener, and findings it already added
      // stay in rec; the deadline ends the whole run.
      expired = true;
    } catch (const Error&) {
    } catch (const Json::exception&) {
    }
    if (expired) throw browser::Expired();
  }
}

co::Task<void> layouts(AsyncPage& page, std::pair<int, int> size, Json& rec) {
  co_await page.viewport(320, 640);
  co_await page.pause(0.2);
  Json w = co_await page.call_fn(fn(scripts::wide), 320);
  if (w.is_object()) {
    std::string culprit = w.value("culprit", std::string());
    if (w.value("locked", false)) {
      add_result(
          rec, "HT-016",
          "at 320 px wide " + culprit +
              " runs past the right edge and is cut off (the page hides its sideways overflow)");
    } else {
      std::string text = "at 320 px wide the page is " + std::to_string(w.value("width", 0LL)) +
                         " px wide and scrolls sideways";
      if (!culprit.empty()) text += " (" + culprit + " sticks out)";
      add_result(rec, "HT-016", text);
    }
  }
  if ((co_await page.eval("!!document.querySelector('meta[name=viewport]')")).get<bool>()) {
    co_await page.viewport(375, 812);
    co_await page.pause(0.15);
    merge(rec, co_await page.call_fn(fn(scripts::small_text)));
  }
  // Integer halves of the size the caller gave: 1280 by 800 becomes 640 by 400.
  co_await page.viewport(size.first / 2, size.second / 2);
  co_await page.pause(0.2);
  merge(rec, co_await page.call_fn(fn(scripts::clipped)));
}

co::Task<void> steps(AsyncPage& page, const std::string& axe_src, std::pair<int, int> size,
                     Json& rec) {
  co_await page.eval(common_script());
  if (!axe_src.empty()) {
    co_await rule_engine(page, axe_src, rec);
  } else {
    // Null marks a run without the rule engine, unlike the empty object of a run that found
    // nothing.
    rec["axe"] = nullptr;
  }
  merge(rec, co_await page.call_fn(fn(scripts::probes)));
  merge(rec, co_await page.call_fn(fn(scripts::link_names)));
  co_await keyboard_walk(page, rec);
  co_await dialog_openers(page, rec);
  // Whatever ends the layouts, the viewport goes back first.
  std::exception_ptr failed;
  // co_await is not allowed inside a catch handler, so the exception is kept and the viewport is
  // put back after the block.
  try {
    co_await layouts(page, size, rec);
  } catch (...) {
    failed = std::current_exception();
  }
  std::exception_ptr restore;
  try {
    // Unbounded, because after Expired a bounded request would be cut short as well and the page
    // would keep the small layout.
    co_await page.viewport(size.first, size.second, false);
  } catch (...) {
    restore = std::current_exception();
  }
  if (failed) std::rethrow_exception(failed);
  if (restore) std::rethrow_exception(restore);
}

}  // namespace

// The by-value axe_src and the local rec live in this coroutine's frame, so the references handed
// down stay valid while the steps are suspended; page must outlive the task. rec is filled as the
// steps go, so after a caught failure it still holds what was found before, plus the error text.
co::Task<Json> audit_page(AsyncPage& page, std::string axe_src, std::pair<int, int> size) {
  Json rec = Json::object();
  rec["v"] = 1;
  std::string error;
  try {
    co_await steps(page, axe_src, size, rec);
  } catch (const browser::Expired&) {
    throw;
  } catch (const Error& e) {
    error = failure_text(e);
  } catch (const Json::exception& e) {
    error = failure_text(e);
  }
  if (!error.empty()) rec["error"] = error;
  co_return rec;
}

}  // namespace zelto::audit
