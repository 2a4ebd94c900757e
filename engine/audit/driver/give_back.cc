/*
 * Trims the glibc heap, asking for no spare room at its top.
 */
#include "give_back.h"

#include <malloc.h>

namespace zelto::checks {

void give_back_memory() {
  ::malloc_trim(0);
}

}  // namespace zelto::checks
