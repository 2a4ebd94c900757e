#!/usr/bin/env python3
"""Hostile Zelto files written by Python's own tarfile module, one a case.

usage: hostile_files.py OUT_DIR ABSOLUTE_TARGET

Each file carries a valid manifest naming the crawl "R" and the property
"shop.test", a sound crawl database for R, and one hostile member. Writes
cases.json: [{"file", "why", "expect"}], "expect" a piece of the sentence
the installer must give (in its notes or as its error).
"""
import io
import json
import os
import sqlite3
import subprocess
import sys
import tarfile
import tempfile

out_dir, absolute = sys.argv[1], sys.argv[2]
os.makedirs(out_dir, exist_ok=True)


def crawl_db(extra_sql=""):
    with tempfile.TemporaryDirectory() as d:
        p = os.path.join(d, "crawl.sqlite")
        db = sqlite3.connect(p)
        db.executescript(
            "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
            "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
            "INSERT INTO settings VALUES('start', 'https://shop.test/');"
            "INSERT INTO settings VALUES('started_at', '1700000000');" + extra_sql)
        db.commit()
        db.close()
        with open(p, "rb") as f:
            return f.read()


def manifest(**change):
    m = {"format": "zelto-share", "version": 1, "kind": "property", "made_at": "2026-12-19T10:00:00+00:00",
         "made_with": "Zelto 1", "bodies": True, "data": True,
         "crawls": [{"run": "R", "host": "shop.test", "start": "https://shop.test/",
                     "started_at": 1700000000, "bytes": 1000}],
         "left_out": [], "properties": [{"host": "shop.test", "settings": {}, "competitors": [],
                                         "competitors2": [], "data": ["data/market/shop.test.json"]}],
         "portfolio": None}
    m.update(change)
    return json.dumps(m).encode()


def add(t, name, data):
    i = tarfile.TarInfo(name)
    i.size = len(data)
    t.addfile(i, io.BytesIO(data))


def write(name, members, m=None, db=None, compress=False, tail=None):
    buf = io.BytesIO()
    t = tarfile.open(fileobj=buf, mode="w", format=tarfile.PAX_FORMAT)
    add(t, "zelto-share.json", m or manifest())
    add(t, "runs/R/crawl.sqlite", db if db is not None else crawl_db())
    add(t, "data/market/shop.test.json", b"{}")
    for member in members:
        if isinstance(member, tarfile.TarInfo):
            t.addfile(member)
        elif isinstance(member[0], tarfile.TarInfo):
            t.addfile(member[0], io.BytesIO(member[1]))
        else:
            add(t, *member)
    if tail is None:
        t.close()
        raw = buf.getvalue()
    else:
        raw = buf.getvalue() + tail  # the archive cut short after a header
    path = os.path.join(out_dir, name)
    with open(path, "wb") as f:
        f.write(raw)
    if compress:
        subprocess.run(["zstd", "-q", "-f", "--rm", path, "-o", path + ".zst"], check=True)
        os.replace(path + ".zst", path)
    return name


def special(name, kind, link=""):
    i = tarfile.TarInfo(name)
    i.type = kind
    i.linkname = link
    return i


def sparse(name, declared, reach):
    """A GNU sparse member (pax, format 1.0) that declares `declared` bytes
    while its map puts 4 KiB at `reach`: read out, it gives more than its
    header's size."""
    block = f"1\n{reach}\n4096\n".encode().ljust(512, b"\0") + b"A" * 4096
    i = tarfile.TarInfo(name)
    i.size = len(block)
    i.pax_headers = {"GNU.sparse.major": "1", "GNU.sparse.minor": "0",
                     "GNU.sparse.name": name, "GNU.sparse.realsize": str(declared)}
    return i, block


cases = []


def case(why, expect, *args, **kw):
    cases.append({"file": write(*args, **kw), "why": why, "expect": expect})


outside = "could reach outside the folder"
case("a name climbing out", outside, "up.zelto", [("../x", b"escaped")], compress=True)
case("an absolute name", outside, "abs.zelto", [(absolute, b"escaped")])
case("a drive prefix", outside, "drive.zelto", [("C:x", b"escaped")])
case("a backslash", outside, "backslash.zelto", [("runs\\x", b"escaped")])
case("a symbolic link", "is a link", "symlink.zelto",
     [special("runs/R/link", tarfile.SYMTYPE, "/etc/passwd")])
case("a hard link", "is a link", "hardlink.zelto",
     [special("runs/R/hard", tarfile.LNKTYPE, "runs/R/crawl.sqlite")])
case("a FIFO", "not a plain file", "fifo.zelto", [special("runs/R/fifo", tarfile.FIFOTYPE)])
case("a data member the manifest does not list", "does not list it", "unlisted.zelto",
     [("data/market/shop.test/evil.json", b"{}")])
huge = tarfile.TarInfo("runs/R/huge.bin")
huge.size = 10 * 1000 ** 3
case("a member claiming 10 GB", "holds more than the Zelto file declares for it", "huge.zelto", [],
     tail=huge.tobuf(tarfile.PAX_FORMAT) + b"x" * 4096)
case("a member of 100 MiB where the manifest declares 1,000 bytes",
     "holds more than the Zelto file declares for it", "beyond.zelto",
     [("runs/R/zeros.bin", bytes(100 << 20))], compress=True)
case("a sparse member of 10 bytes whose map reaches past 8 MB",
     "holds more than the Zelto file declares for it", "sparse.zelto",
     [sparse("runs/R/sparse.bin", 10, 8_000_000)], compress=True)
case("a name part of 300 bytes", "longer than 255 bytes", "long.zelto",
     [("runs/R/" + "n" * 300, b"x")])
case("a database with a trigger", "holds a trigger", "trigger.zelto", [],
     db=crawl_db("CREATE TRIGGER t AFTER INSERT ON urls BEGIN DELETE FROM settings; END;"))
# A manifest naming crawls the members do not hold, and members outside
# runs/ and data/: each said in a note.
crawl_s = {"run": "S", "host": "shop.test", "start": "https://shop.test/",
           "started_at": 1700000001, "bytes": 1000}
case("a manifest naming only a crawl the file does not hold",
     "The crawl S named in the Zelto file was not installed: the file holds none of its files.",
     "absent.zelto", [], m=manifest(crawls=[crawl_s]))
case("a manifest naming two crawls, one of them absent",
     "The crawl S named in the Zelto file was not installed: the file holds none of its files.",
     "one-absent.zelto", [],
     m=manifest(crawls=[json.loads(manifest())["crawls"][0], crawl_s]))
case("a member outside runs/ and data/", "a Zelto file keeps its files under runs/ and data/",
     "elsewhere.zelto", [("elsewhere/x.txt", b"x")])
# A file cut short inside a last member that is not installed (of a crawl
# the manifest does not name, or outside runs/ and data/): the file is
# damaged, though nothing read so far says so.
for why, name, member in (("a crawl the manifest does not name", "cut-unnamed.zelto", "runs/X/big.bin"),
                          ("a member outside runs/ and data/", "cut-elsewhere.zelto", "elsewhere/big.bin")):
    cut = tarfile.TarInfo(member)
    cut.size = 100000
    case("cut short inside " + why, "", name, [], tail=cut.tobuf(tarfile.PAX_FORMAT) + b"x" * 4096,
         compress=True)
# The four manifest messages.
case("not a Zelto file", "This is not a Zelto file.", "format.zelto", [], m=manifest(format="tar"))
case("a newer version", "This file was made by a newer Zelto: update Zelto to install it.",
     "newer.zelto", [], m=manifest(version=2))
case("a run name that is a path", "This Zelto file names a crawl Zelto cannot use.", "badrun.zelto", [],
     m=manifest(crawls=[{"run": "../R"}]))
case("a host that is no host", "This Zelto file names a property Zelto cannot use.", "badhost.zelto", [],
     m=manifest(properties=[{"host": "Shop.Test"}]))

with open(os.path.join(out_dir, "cases.json"), "w") as f:
    json.dump(cases, f)
