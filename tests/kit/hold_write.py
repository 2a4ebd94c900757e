"""Holds a write on a SQLite database until it is killed: opens DB with a
small page cache (so the changes reach the file before any commit), in the
rollback journal (a crawl the crawler could not take out of its write-ahead
log, a reader holding it then, is taken out here), runs the statements in a
transaction it never commits, then prints "holding" and waits. Killed with
SIGKILL, it leaves the database as a job killed inside a write does: with a
hot journal beside it. Usage: hold_write.py DB STATEMENTS"""
import sqlite3
import sys
import time


def main(path, statements):
    db = sqlite3.connect("file:" + path + "?mode=rw", uri=True, isolation_level=None)
    mode = db.execute("PRAGMA journal_mode=DELETE").fetchone()[0]
    if mode != "delete":
        sys.exit("The database " + path + " stays in its " + mode +
                 " journal mode, so no rollback journal can be left; end what still reads it.")
    db.execute("PRAGMA cache_size=8")
    db.execute("BEGIN")
    for statement in statements.split(";"):
        if statement.strip():
            db.execute(statement)
    print("holding", flush=True)
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
