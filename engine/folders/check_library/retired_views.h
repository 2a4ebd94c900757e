// Hides retired checks from one open crawl database connection: temporary
// views named findings, checks_run and tickets over the stored tables, each
// without the rows of retired check ids. Nothing is written to the file, so
// a read-only connection is enough.
#pragma once

#include "core/sqlite.h"
#include "library.h"

namespace zelto::library {

// Lays the views when a retired id is found in checks_run or tickets (the
// findings table is not searched) and returns the same connection. With no
// retired ids no statement runs. Database errors reach the caller.
sql::Db& hide_retired(sql::Db& db, const Library& lib = shared());

}  // namespace zelto::library
