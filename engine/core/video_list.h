// The video list a vendor address answers ({videos: [...], coming: [...]}),
// read into what the window may show.
#pragma once

#include "core/json.h"

namespace zelto {

// {videos, coming}: each the answer's list of that name, else empty; a
// video's "src" and "poster" kept only when they are http or https
// addresses, so only web addresses play or show.
Json videos_told(const Json& list);

}  // namespace zelto
