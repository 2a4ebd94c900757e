// The last two tabs: Rendering & AI, made by the All flags workbook's
// writer (loaded by name, so its failure only leaves the tab out) and given
// the face of the other tabs; and About: the run's facts, the priorities
// and a dictionary of every column note of the table tabs.
#include <dlfcn.h>

#include <cstdlib>

#include "folders/check_library/check_library.h"
#include "outputs/flags_workbook/aivis_entry.h"
#include "tabs.h"

namespace zelto::sheet {

namespace {

constexpr std::string_view AIVIS_TITLE = "Rendering and AI Visibility";

// The writer's entry, from libzelto_xlsx.so beside this module; null when
// the module cannot be loaded.
ZeltoXlsxAivisOfRunFn aivis_entry() {
  std::string path = (library::here() / "libzelto_xlsx.so").string();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) handle = dlopen("libzelto_xlsx.so", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  return reinterpret_cast<ZeltoXlsxAivisOfRunFn>(dlsym(handle, "zelto_xlsx_aivis_sheet_of_run"));
}

// Every written cell with a value keeps its size (10 when none), bold,
// italic and colour, in the face FACE; nothing else of its font.
void restyle(Build& b, Sheet& ai) {
  ai.each_cell([&](std::int64_t r, int c) {
    if (ai.value_at(r, c).kind() == Value::Kind::blank) return;
    const workbook::Style& s = b.wb.style_of(ai.style_at(r, c));
    Font f{s.size > 0 ? s.size : 10, s.bold, s.color.value_or(0x000000), s.italic, false};
    b.kit.font(ai, r, c, f);
  });
}

}  // namespace

void rendering(Build& b) {
  try {
    ZeltoXlsxAivisOfRunFn entry = aivis_entry();
    if (!entry) return;
    char* error = nullptr;
    Sheet* ai = entry(&b.wb, &b.x.d, b.x.run.c_str(), &error);
    std::free(error);
    if (!ai) return;
    b.wb.rename_sheet(std::string(AIVIS_TITLE), "Rendering & AI");
    ai->tab_color(0x0E9F9A);
    restyle(b, *ai);
  } catch (const std::exception&) {
    // The tab is left as far as it got; the workbook goes on without it.
  }
}

void about(Build& b) {
  Data& x = b.x;
  Kit& k = b.kit;
  Sheet& ab = b.wb.add_sheet("About");
  ab.tab_color(GREY);
  ab.hide_gridlines();
  const double widths[] = {2.5, 22, 26, 96};
  for (int c = 0; c < 4; ++c) ab.column_width(c + 1, widths[c]);
  ab.set(2, 2, "About This Sheet");
  k.font(ab, 2, 2, F(20, true, INK));
  ab.row_height(2, 32);

  const Json& ledger = member(x.d, "ledger");
  std::string start = ledger.is_object() ? text(ledger, "start") : "";
  if (start.empty()) start = text(x.d, "site");
  const Json& rendering_rec = member(x.d, "rendering");
  bool on = rendering_rec.is_object() && truthy(member(rendering_rec, "on"));
  const Json& summary = member(x.d, "summary");
  std::int64_t n = 0;
  if (summary.is_object() && truthy(member(summary, "checks")) &&
      is_int(member(summary, "checks"))) {
    n = member(summary, "checks").get<std::int64_t>();
  } else {
    n = static_cast<std::int64_t>(x.checks.size());
  }
  const std::pair<std::string, std::string> facts[] = {
      {"Property", x.host},
      {"Start URL", start},
      {"Crawled", text(x.d, "fetched_on")},
      {"URLs", thousands(static_cast<std::int64_t>(x.pages.size()))},
      {"JavaScript Rendering",
       on ? "On" : "Off: Zelto read the HTML each server sent, like a search engine's first pass"},
      {"Checks", thousands(n) + " checks ran or were judged, " +
                     thousands(static_cast<std::int64_t>(x.fby_order.size())) + " with flags"},
      {"Made With", "Zelto SEO Platform" + (b.version.empty() ? "" : " " + b.version)},
  };
  std::int64_t r = 3;
  for (const auto& [label, value] : facts) {
    ++r;
    ab.set(r, 2, label);
    k.font(ab, r, 2, F(10, true, MUTED));
    ab.set(r, 3, value);
    k.font(ab, r, 3, F(10, false, BODY));
  }
  r = static_cast<std::int64_t>(std::size(facts)) + 5;
  ab.set(r, 2, "Priorities");
  k.font(ab, r, 2, F(14, true, INK));
  const std::pair<std::string_view, std::string_view> priorities[] = {
      {"Must Fix", "A problem search engines or visitors run into: fix these first."},
      {"Review",
       "Worth a look: often fine as a choice, sometimes a problem, or good practice that "
       "helps."},
  };
  for (const auto& [label, what] : priorities) {
    ++r;
    Rgb c = BODY;
    for (const Sev& s : SEV) {
      if (s.label == label) {
        c = s.text;
        break;
      }
    }
    ab.set(r, 2, std::string(label));
    k.font(ab, r, 2, F(10, true, c));
    ab.set(r, 3, std::string(what));
    k.font(ab, r, 3, F(10, false, BODY));
  }
  r += 2;
  ab.set(r, 2, "Every Column");
  k.font(ab, r, 2, F(14, true, INK));
  ++r;
  k.head(ab, r, {{"Tab", 0, ""}, {"Column", 0, ""}, {"What It Holds", 0, ""}}, 2);
  std::int64_t first_g = r + 1;
  const std::pair<std::string_view, const Cols*> tabs[] = {
      {"Action Plan", &PLAN_COLS},  {"Issues", &ISSUE_COLS},
      {"URLs", &URL_COLS},          {"Flags", &FLAG_COLS},
      {"Page Groups", &GROUP_COLS}, {"Redirects & Errors", &REDIRECT_COLS},
  };
  for (const auto& [tab, cols] : tabs) {
    for (const Col& col : *cols) {
      if (col.note.empty()) continue;
      ++r;
      ab.set(r, 2, std::string(tab));
      k.font(ab, r, 2, F(10, false, MUTED));
      ab.set(r, 3, std::string(col.label));
      k.font(ab, r, 3, F(10, true, INK));
      ab.set(r, 4, std::string(col.note));
      k.font(ab, r, 4, F(10, false, BODY));
    }
  }
  k.body(ab, first_g, r, 3, 2);
}

}  // namespace zelto::sheet
