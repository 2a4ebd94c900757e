// The XPath queries of the page extraction, run through the document
// adapter, select the same nodes as libxml2's own command-line tool
// ("xmllint --html --xpath") on the fixture pages. Both sides print each
// selected node the way xmllint does, one per line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/document.h"
#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/html.h"
#include "pages.h"

// Runs each extraction query twice over the same fixture page, once in process through the
// document adapter and once in a spawned xmllint, and compares the two texts. One helper captures
// the child's standard output through a pipe; the other serializes the adapter's nodes with
// libxml2, ending each with a newline to match the tool's layout. A second test needs no child
// process and checks only the order of one query's result.
extern char** environ;

namespace zelto::crawl {
namespace {

using testing::page_path;
using testing::read_page;

// Standard output of a program run with argv (no shell).
std::string run(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call; the list must end in a null
  // pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before the read loop, or read would never report end of file.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("could not start " + argv[0]);
  }
  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, n);
  close(out[0]);
  int status = 0;
  // Reaped only after the pipe is drained: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  return output;
}

std::string dump(const std::vector<Node>& nodes) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlOutputBufferPtr out = xmlOutputBufferCreateBuffer(buffer, nullptr);
  for (const Node& node : nodes) {
    xmlNodeDumpOutput(out, nullptr, node.raw(), 0, 0, nullptr);
    xmlOutputBufferWrite(out, 1, "\n");
  }
  // Closing flushes pending output into buffer and frees out, so it must precede reading the
  // content; buffer itself is freed separately.
  xmlOutputBufferClose(out);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<std::size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

TEST(ExtractQueries, SelectWhatXmllintSelects) {
  if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  for (const char* page : {"head.html", "positions.html", "long_anchor.html", "queries.html"}) {
    Doc doc = parse_html(read_page(page), "utf-8");
    for (const auto& [name, query] : extract_queries()) {
      std::string ours = dump(doc.root().xpath(query));
      std::string theirs =
          run({"xmllint", "--html", "--xpath", std::string(query), page_path(page)});
      EXPECT_EQ(ours, theirs) << page << ": " << name;
    }
  }
}

TEST(ExtractQueries, UnionsComeBackInDocumentOrder) {
  Doc doc = parse_html(read_page("queries.html"), "utf-8");
  std::string order;
  // Index 8 picks the ninth query, so reordering the list changes what is tested here.
  for (const Node& n : doc.root().xpath(std::string(extract_queries().at(8).second))) {
    order += n.parent().get("id") + " ";
  }
  EXPECT_EQ(order, "r1 r2 r3 r4 r5 r6 r7 r8 ");
}

}  // namespace
}  // namespace zelto::crawl
