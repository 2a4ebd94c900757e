// How the window's views paint: with GL, or without it where the only GL on
// this display is software (gl_rule.h). Decided once, the first time a view
// is made, from a GL context GDK makes on a window of the display.
#pragma once

#include <webkit2/webkit2.h>

namespace zelto::app {

// Sets the view's settings to paint as decided for this display.
void set_painting(WebKitSettings* settings);

}  // namespace zelto::app
