"""Lays out a runs folder for the MCP client test: two stored crawls of
shop.test, the later one with findings, tickets, templates and alert files."""
import json
import os
import sqlite3
import sys

BASE = """
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, state TEXT,
                  reason TEXT, tries INT DEFAULT 0);
CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms INT,
                       redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT,
                       canonical TEXT, robots TEXT, h1 TEXT, fetched_at REAL);
CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);
CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);
CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs TEXT,
                        pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL,
                        grp TEXT, state TEXT);
CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, urls INT,
                     state TEXT, first_seen REAL, last_seen REAL);
CREATE TABLE templates(name TEXT PRIMARY KEY, skeleton_hash TEXT, pages INT, example TEXT);
CREATE TABLE url_templates(url TEXT PRIMARY KEY, template TEXT, skeleton_hash TEXT);
"""


def crawl(runs, name, started):
    folder = os.path.join(runs, name)
    os.makedirs(folder)
    db = sqlite3.connect(os.path.join(folder, "crawl.sqlite"))
    db.executescript(BASE)
    db.executemany("INSERT INTO settings VALUES(?,?)",
                   [("start", "https://shop.test/"), ("mode", "full"), ("started_at", started)])
    return folder, db


def main(runs):
    os.makedirs(runs, exist_ok=True)
    folder, db = crawl(runs, "shop.test-1", "1700000000")
    pages = ["https://shop.test/", "https://shop.test/tea/", "https://shop.test/cart"]
    for i, url in enumerate(pages):
        db.execute("INSERT INTO urls(url,kind,depth,state) VALUES(?,?,?,?)", (url, "html", i, "done"))
        db.execute("INSERT INTO responses(url,status,content_type,size,title) VALUES(?,?,?,?,?)",
                   (url, 200, "text/html", 1000 + i, "Page " + str(i)))
    db.execute("INSERT INTO links VALUES(?,?,?,?)", (pages[0], pages[1], "Tea", ""))
    db.execute("INSERT INTO findings VALUES(?,?,?,?)", ("IN-002", pages[1], "no description", "fail"))
    db.execute("INSERT INTO findings VALUES(?,?,?,?)", ("IN-002", pages[2], "no description", "fail"))
    db.execute("INSERT INTO checks_run(check_id,title,acceptance,source,findings) VALUES(?,?,?,?,?)",
               ("IN-002", "Meta description present", "Every page has one.", "Google", 2))
    db.execute("INSERT INTO tickets VALUES(?,?,?,?,?,?,?,?)",
               ("T-1", "IN-002", "product", "fail", 2, "open", 1, 2))
    db.execute("INSERT INTO templates VALUES(?,?,?,?)", ("product", "abc", 2, pages[1]))
    db.execute("INSERT INTO url_templates VALUES(?,?,?)", (pages[1], "product", "abc"))
    db.commit()
    db.close()
    with open(os.path.join(folder, "ledger.json"), "w") as f:
        json.dump({"html_200": 3, "completeness_score": 1.0}, f)
    os.makedirs(os.path.join(folder, "tickets"))
    with open(os.path.join(folder, "tickets", "tickets.json"), "w") as f:
        json.dump([{"key": "T-1", "summary": "Meta description missing on 2 product pages",
                    "description": "Add a description."}], f)
    os.makedirs(os.path.join(folder, "alerts"))
    with open(os.path.join(folder, "alerts", "events.json"), "w") as f:
        json.dump([{"crawl_id": "shop.test-1", "rule": "title", "url": pages[1], "before": "Tea",
                    "after": "Teas", "evidence": "the title changed", "severity": "review",
                    "ts": 1}], f)
    with open(os.path.join(folder, "alerts", "summary.json"), "w") as f:
        json.dump({"watched": 1, "events": 1, "coverage": {"changed": 1},
                   "not_comparable_reasons": {}}, f)
    _, db = crawl(runs, "shop.test-2", "1700100000")
    db.commit()
    db.close()


if __name__ == "__main__":
    main(sys.argv[1])
