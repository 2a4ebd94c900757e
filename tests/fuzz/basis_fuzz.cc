// The reader of the record of the pages each finding stands on
// (findings_basis, folders/check_library/basis.h) over any bytes in a
// check's row: a crawl store may come from another computer. The bytes
// either unpack into groups, whose numbers only grow and which pack and
// unpack again to themselves, and read back as addresses through a real
// crawl database, or are refused as damaged with the reader's sentence;
// nothing else is thrown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.h"
#include "folders/check_library/basis.h"
#include "input_file.h"

namespace {

using zelto::library::PackedGroup;

// A crawl of a few addresses, its record in the number form, made once.
zelto::sql::Db& crawl() {
  static zelto::sql::Db& db = *[] {
    auto* made = new zelto::sql::Db(zelto::fuzzing::input_file(nullptr, 0, "crawl.sqlite"));
    made->script("CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT)");
    for (const char* a : {"https://shop.test/", "https://shop.test/a", "https://shop.test/b"})
      made->execute("INSERT INTO urls VALUES(?, 'fetched')", {a});
    made->commit();
    zelto::library::ready_basis(*made);
    made->commit();
    return made;
  }();
  return db;
}

bool damage(const zelto::sql::DbError& e) {
  return e.code() == SQLITE_CORRUPT &&
         std::string_view(e.what()).find("findings_basis") != std::string_view::npos &&
         std::string_view(e.what()).find("run the crawl's checks again") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<PackedGroup> groups;
  try {
    groups = zelto::library::unpack_groups(bytes);
  } catch (const zelto::sql::DbError& e) {
    if (!damage(e)) __builtin_trap();
    return 0;
  }
  std::int64_t grp = 0;
  for (const PackedGroup& g : groups) {
    if (g.grp < grp) __builtin_trap();
    grp = g.grp;
    for (std::size_t i = 1; i < g.numbers.size(); ++i)
      if (g.numbers[i] < g.numbers[i - 1]) __builtin_trap();
  }
  if (zelto::library::unpack_groups(zelto::library::pack_groups(groups)) != groups)
    __builtin_trap();

  zelto::sql::Db& db = crawl();
  db.execute("INSERT OR REPLACE INTO findings_basis VALUES('DU-001', ?)",
             {zelto::sql::Blob{bytes}});
  db.commit();
  std::size_t pages = 0;
  zelto::library::each_basis_group(
      db, [&](const std::string&, std::int64_t, std::vector<std::string>& g) {
        if (g.empty()) __builtin_trap();
        pages += g.size();
      });
  std::size_t given = 0;
  for (const PackedGroup& g : groups) given += g.numbers.size() + g.others.size();
  if (pages > given) __builtin_trap();
  return 0;
}
