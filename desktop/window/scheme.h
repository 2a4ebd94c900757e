// The "zelto" scheme: every request of a page is answered from the asset
// table with its content type and the Content Security Policy; "/" and
// unknown paths are answered with index.html.
#pragma once

#include <webkit2/webkit2.h>

namespace zelto::app {

void register_scheme(WebKitWebContext* context);

}  // namespace zelto::app
