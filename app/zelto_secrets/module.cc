// Module surface: see zelto_secrets.h.
#include "zelto_secrets.h"
