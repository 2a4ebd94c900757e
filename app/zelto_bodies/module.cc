// Module surface: see zelto_bodies.h.
#include "zelto_bodies.h"
