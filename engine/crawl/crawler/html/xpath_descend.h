// A rewrite of XPath expressions that selects the same nodes in one walk.
//
// libxml2 reads "//name" as "descendant-or-self::node()/child::name": for
// every node of the tree it collects the node's children and merges them
// into the answer. Without a predicate it turns that into one walk of the
// descendants itself; with one it cannot, since a predicate that counts
// positions ("//li[1]") picks among each node's children, not among all
// the descendants. A predicate that only tests the node in hand (an
// attribute, a comparison, a path below it, a text function) selects the
// same nodes either way, so "//name[test]" is asked as
// "/descendant::name[test]".
#pragma once

#include <string>
#include <string_view>

namespace zelto::crawl {

// expr with every "//name[...]" step whose predicates cannot depend on a
// position written as "/descendant::name[...]"; any other step, and text
// inside quotes, is left as it was.
std::string descend_directly(std::string_view expr);

}  // namespace zelto::crawl
