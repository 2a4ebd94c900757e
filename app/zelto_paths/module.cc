// Module surface: see zelto_paths.h.
#include "zelto_paths.h"
