// The product feed reader (XML or delimited) and the news readers (an RSS
// or Atom feed, the status dashboard's incident list) over any bytes: each
// reads what it can or says why not in a sentence.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/sqlite.h"
#include "input_file.h"
#include "sources/feed/feed.h"
#include "sources/news/news.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  static zelto::sql::Db db(zelto::fuzzing::input_file(nullptr, 0, "feed.db"));
  db.execute("DROP TABLE IF EXISTS source_rows");
  db.execute("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT)");
  try {
    zelto::feed::read_products(db, bytes);
  } catch (const zelto::Error&) {
  }
  try {
    zelto::news::feed_items(bytes);
  } catch (const zelto::Error&) {
  }
  try {
    zelto::news::incidents(bytes, "https://status.example.test/incidents.json");
  } catch (const zelto::Error&) {
  }
  return 0;
}
