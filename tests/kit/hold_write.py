"""Holds a write on a SQLite database until it is killed: opens DB with a
small page cache (so the changes reach the file before any commit), runs
the statements in a transaction it never commits, then prints "holding" and
waits. Killed with SIGKILL, it leaves the database as a job killed inside a
write does. With "rollback", the database is taken into the rollback journal
first, so the kill leaves a hot journal beside it even where its writer
left it in its write-ahead log (a reader holding it as the crawler ended).
Usage: hold_write.py DB STATEMENTS [rollback]"""
import sqlite3
import sys
import time


def main(path, statements, rollback):
    db = sqlite3.connect("file:" + path + "?mode=rw", uri=True, isolation_level=None)
    if rollback:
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
    main(sys.argv[1], sys.argv[2], sys.argv[3:] == ["rollback"])
