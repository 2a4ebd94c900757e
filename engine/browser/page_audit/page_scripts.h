// The page scripts of the audit, as written in scripts/*.js. Each is a
// function text except common, a statement that needs its keep limit and
// mark put in (audit::common_script()).
#pragma once

#include <string_view>

namespace zelto::audit::scripts {

extern const std::string_view common, probes, link_names, tab_mark, tab_step, triggers, mark_open,
    dialog_state, wide, small_text, clipped;

}  // namespace zelto::audit::scripts
