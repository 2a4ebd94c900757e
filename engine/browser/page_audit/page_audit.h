// The in-browser page audit: axe-core over a fixed rule list, then page
// scripts of our own (keyboard focus walk, dialogs, reflow at 320 px, small
// text, clipped text at 200 % zoom) over one open, settled page. It returns
// the audit record: per check id a count and the first CAP evidence texts,
// the axe-core results and two counts about the keyboard; the render job
// stores it as compact ASCII JSON (dumps) in rendered.audit.
//
// Every page script carries this process's mark in COMMON: a __zl that the
// page defined itself is replaced, and ours cannot be replaced afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "browser/client/async_page.h"
#include "browser/client/task.h"
#include "core/json.h"

namespace zelto::audit {

// Folder of this module's file, and the axe-core source beside it under the
// engine's tools folder (<engine>/app/tools/node_modules/axe-core/axe.min.js).
const std::filesystem::path& module_folder();
const std::filesystem::path& axe_path();

inline constexpr std::string_view AXE_RULES[] = {
    "color-contrast",
    "color-contrast-enhanced",
    "frame-focusable-content",
    "css-orientation-lock",
    "link-in-text-block",
    "p-as-heading",
    "scrollable-region-focusable",
    "region",
    "target-size",
    "aria-hidden-focus",
    "landmark-unique",
    "landmark-no-duplicate-banner",
    "landmark-no-duplicate-contentinfo",
    "landmark-no-duplicate-main",
    "landmark-one-main",
    "page-has-heading-one",
};
inline constexpr int CAP = 10;        // evidence texts kept per finding entry
inline constexpr double FRAME_S = 5;  // seconds to inject axe-core into one child frame

Json axe_rules_json();

// The axe-core source text; nullopt when the file cannot be opened or read.
std::optional<std::string> axe_source();

// One finding under k: the entry is made when missing, n counts every call,
// the text is kept while fewer than CAP are.
void add_result(Json& out, const std::string& k, const std::string& v);
// The entry without repeated texts (n kept when texts were dropped at CAP).
Json dedupe_results(const Json& o);
// Compact JSON, members in their order, every non-ASCII character escaped.
std::string dumps(const Json& a);

// The page scripts as evaluated: COMMON with CAP and this process's mark.
const std::string& common_script();
std::string axe_run_script();

// Audits the open page; ordinary failures end the run and are written into
// the record as "error". browser::Expired (the caller's limit) passes through.
co::Task<Json> audit_page(browser::AsyncPage& page, std::string axe_src,
                          std::pair<int, int> size = {1366, 900});

}  // namespace zelto::audit
