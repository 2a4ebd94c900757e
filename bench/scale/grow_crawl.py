#!/usr/bin/env python3
"""A stored crawl made several times larger, for the window's benchmark.

    bench/scale/grow_crawl.py FROM_RUN TO_RUN TIMES

Copies the run folder FROM_RUN (a finished crawl of a generated site) to
TO_RUN with each HTML page, its URL record, page group and findings written
TIMES times over: copy k of a page lives under "<origin>/c<k>/" (copy 0 is
the page itself), so a crawl of 100,000 pages grown 10 times holds
1,000,000 pages and the site's other files once, as a crawl of the larger
site does; each copy loads the files its page loads (the stored
resources, which the window counts for each file). The checks, tickets
and templates are the crawl's own. The links are left out (the copies
have none), so the grown crawl's link counts are zero and its folder a
quarter of a crawled one's size; the window's rows hold the same members
either way. Crawling a site of a
million pages takes half an hour and ten gigabytes; growing one takes a
minute or two.
"""
import os
import shutil
import sqlite3
import sys

# Tables whose rows are the pages': each copied TIMES times, its URL columns
# moved under the copy's folder.
PER_PAGE = {
    "responses": ("url", "redirect_to", "canonical"),
    "urls": ("url", "discovered_from"),
    "findings": ("url",),
    "url_templates": ("url",),
    "page_templates": ("url",),
    "resources": ("page",),
}
# The column naming the page of a row, where it is not "url".
PAGE_COLUMN = {"resources": "page"}
# Tables whose rows keep their rowids in copy 0: the record of the pages a
# finding stands on (findings_basis) names pages by their urls rowid.
KEEP_ROWID = {"urls"}
# Tables left empty in the grown crawl (the pages' links and headers,
# which the window's crawl data does not list).
LEFT_EMPTY = {"links", "headers", "external", "link_score"}
# Files of the run folder that are not copied (the bodies and the logs).
NOT_COPIED = {"crawl.sqlite", "crawl.sqlite-journal", "bodies.zst", "bodies.index", "crawl.log",
              "crawl.log.1", "pages.csv"}


def origin_of(db):
    start = db.execute("SELECT url FROM src.responses ORDER BY fetched_at LIMIT 1").fetchone()[0]
    scheme, rest = start.split("://", 1)
    return f"{scheme}://{rest.split('/', 1)[0]}/"


def copy_files(src, dst):
    os.makedirs(dst)
    for name in os.listdir(src):
        if name in NOT_COPIED:
            continue
        path = os.path.join(src, name)
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(dst, name))
        else:
            shutil.copy2(path, os.path.join(dst, name))


def grow(src_dir, dst_dir, times):
    copy_files(src_dir, dst_dir)
    db = sqlite3.connect(os.path.join(dst_dir, "crawl.sqlite"))
    db.execute("ATTACH ? AS src", (f"file:{os.path.join(src_dir, 'crawl.sqlite')}?mode=ro",))
    origin = origin_of(db)
    schema = db.execute("SELECT type, name, tbl_name, sql FROM src.sqlite_master "
                        "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'").fetchall()
    for kind, name, table, sql in schema:
        if kind == "table":
            db.execute(sql)
    pages = ("(SELECT url FROM src.urls WHERE kind = 'html' AND url IN "
             "(SELECT url FROM src.responses WHERE content_type LIKE 'text/html%'))")
    for kind, name, table, sql in schema:
        if kind != "table" or name in LEFT_EMPTY:
            continue
        columns = [r[1] for r in db.execute(f"PRAGMA src.table_info({name})")]
        listed = ", ".join(columns)
        kept = ", ".join((["rowid"] if name in KEEP_ROWID else []) + columns)
        db.execute(f"INSERT INTO main.{name} ({kept}) SELECT {kept} FROM src.{name}")
        if name not in PER_PAGE:
            continue
        for k in range(1, times):
            moved = ", ".join(
                f"replace({c}, ?, ?)" if c in PER_PAGE[name] else c for c in columns)
            params = [v for c in columns if c in PER_PAGE[name] for v in (origin, f"{origin}c{k}/")]
            db.execute(
                f"INSERT INTO main.{name} ({listed}) SELECT {moved} FROM src.{name} "
                f"WHERE {PAGE_COLUMN.get(name, 'url')} IN {pages}", params)
        db.commit()
    for kind, name, table, sql in schema:
        if kind == "index":
            db.execute(sql)
    db.commit()
    db.execute("DETACH src")
    db.close()


def main():
    if len(sys.argv) != 4 or not sys.argv[3].isdigit() or int(sys.argv[3]) < 1:
        sys.exit(__doc__.strip().splitlines()[2].strip())
    src, dst, times = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if os.path.exists(dst):
        sys.exit(f"{dst} exists already; give a new folder.")
    grow(src, dst, times)


if __name__ == "__main__":
    main()
