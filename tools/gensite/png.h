// The smallest PNG writer: a solid-colour RGB image, for the generated
// site's shared photos.
#pragma once

#include <cstdint>
#include <string>

namespace zelto::gensite {

std::string solid_png(int width, int height, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace zelto::gensite
