// Hands the memory the allocator holds free back to the system. The page
// pass leaves the heap full of holes where each page's texts and trees
// were; without this the site stage's writes are laid out in fresh pages
// beside them and the process grows while what it uses shrinks.
#pragma once

namespace zelto::checks {

void give_back_memory();

}  // namespace zelto::checks
