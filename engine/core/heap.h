// The process's heap, whichever allocator serves it: the engine host runs on
// mimalloc, while tools and tests that do not link it run on glibc's.
#pragma once

namespace zelto {

// Hands the memory the allocator holds free back to the system. A pass over
// every page leaves the heap full of holes where each page's texts and trees
// were; without this the next stage's writes are laid out in fresh pages
// beside them and the process grows while what it uses shrinks.
void give_back_memory();

// The heap in KiB: under glibc's allocator what it has handed out and not
// had back, under mimalloc what it holds from the system.
long heap_in_use_kib();

}  // namespace zelto
