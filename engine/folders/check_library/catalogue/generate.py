#!/usr/bin/env python3
"""Writes the check library files from the catalogue in engine/folders/check_library/catalogue/.

    generate.py --catalogue engine/folders/check_library/catalogue --app <engine>/app --ui <ui folder>

Writes, byte for byte the same on every run:
    <app>/checks/library.json       entries, aliases and the category order
    <app>/checks/retired.json       the retired check ids
    <app>/checks/library_addr.json  check id -> path of its page on the web site
    <app>/checks.json               the shipped definitions list: one row per check and
                                    per alias (the alias's row is its check's), D12 built in
    <ui>/library-map.js             ZELTO_LIBRARY_SITE, ZELTO_LIBRARY, ZELTO_LIBRARY_ALIASES
    <ui>/needs-map.js               ZELTO_NEEDS

Before writing anything it checks the catalogue: every id once, every alias
pointing at a check, the counts per group, per need and per category equal
to the ones in catalogue.json, titles written as titles (no stand-in, no
checklist phrase glued on), a reference beside every rule, and no longer id
whose title would win the definitions lookup of a shorter one.
With --check it only checks.
"""

import argparse
import collections
import json
import os
import re
import sys

ID_FORM = re.compile(r"^(?:[A-Z]{2}-\d{3}[BC]?|D12)$")
PATH_FORM = re.compile(r"^/checks/[a-z0-9-]+/[a-z0-9-]+$")
LIBRARY_MEMBERS = ("title", "category", "group", "needs", "across_pages", "means", "fix", "rule", "severity",
                   "guess")
# The marks a check carries as true or not at all: "guess" (an AI reader's
# judgement), "across_pages" (it judges a page by the other pages the crawl
# holds: a duplicate, a template's or family's norm, the links into a page,
# a share or ranking of the site's pages, the answer of a page it names).
MARKS = ("guess", "across_pages")
# A title that only names the check's family and id ("Security Check SE-001").
STAND_IN = re.compile(r"\bCheck [A-Z]{2}-\d{3}[BC]?$")
REF_FORM = re.compile(r"^https://[^\s]+$")


class CatalogueError(Exception):
    pass


def read_json(path):
    try:
        with open(path, encoding="utf-8") as fh:
            return json.load(fh, object_pairs_hook=collections.OrderedDict)
    except (OSError, ValueError) as err:
        raise CatalogueError(f"The catalogue file {path} cannot be read ({err}); fix the file and build again.")


def load(catalogue):
    meta = read_json(os.path.join(catalogue, "catalogue.json"))
    aliases = read_json(os.path.join(catalogue, "aliases.json"))["aliases"]
    retired = read_json(os.path.join(catalogue, "retired.json"))["ids"]
    folder = os.path.join(catalogue, "families")
    checks = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        family = read_json(os.path.join(folder, name))
        for entry in family["checks"]:
            cid = entry.get("id", "")
            if cid in checks:
                raise CatalogueError(f"The check id {cid} is listed twice (again in {name}); keep one entry.")
            checks[cid] = (name, entry)
    return meta, aliases, retired, checks


def validate(meta, aliases, retired, checks):
    faults = []
    categories = meta["categories"]
    for cid, (name, e) in checks.items():
        where = f"{cid} in {name}"
        if not ID_FORM.match(cid):
            faults.append(f"{where}: the id is not of the form AB-123, AB-123B or D12.")
        family = "D12" if cid == "D12" else cid[:2]
        if name != family + ".json":
            faults.append(f"{where}: the entry belongs in {family}.json.")
        for member in ("title", "group", "needs", "category", "path"):
            if not e.get(member):
                faults.append(f"{where}: the member \"{member}\" is missing or empty.")
        if e.get("category") and e["category"] not in categories:
            faults.append(f"{where}: the category \"{e['category']}\" is not in the category list.")
        if e.get("path") and not PATH_FORM.match(e["path"]):
            faults.append(f"{where}: the path \"{e['path']}\" is not /checks/<category>/<slug>.")
        for mark in MARKS:
            if mark in e and e[mark] is not True:
                faults.append(f"{where}: the mark \"{mark}\" is true or left out, never {json.dumps(e[mark])}.")
        faults += title_faults(where, e)
        faults += reference_faults(where, e)
    faults += stolen_rows(checks)
    for alias, target in aliases.items():
        if alias in checks:
            faults.append(f"The alias {alias} is also listed as a check; an alias stands for another check only.")
        if target not in checks:
            faults.append(f"The alias {alias} points at {target}, which is not a check of the catalogue.")
    for cid in retired:
        if cid not in checks and cid not in aliases:
            faults.append(f"The retired id {cid} is neither a check nor an alias of the catalogue.")
    paths = collections.Counter(e.get("path") for _, e in checks.values())
    for path, n in paths.items():
        if n > 1:
            faults.append(f"The path {path} is used by {n} checks; each check needs its own page.")
    faults += compare_counts(meta["expected"], aliases, checks)
    if faults:
        raise CatalogueError("The check catalogue is not consistent:\n  " + "\n  ".join(faults))


def title_faults(where, e):
    title, phrase = e.get("title", ""), e.get("expect", "").lower()
    faults = []
    if STAND_IN.search(title):
        faults.append(f"{where}: the title \"{title}\" is a stand-in; give the check its own title.")
    low = title.lower()
    if phrase and (low.endswith(phrase + ")") or low.endswith(": " + phrase)):
        faults.append(f"{where}: the title ends with its checklist phrase \"{e['expect']}\"; write the title alone.")
    return faults


def reference_faults(where, e):
    rule, ref = e.get("rule", ""), e.get("ref", "")
    if rule and not ref:
        return [f"{where}: the rule has no reference; add the documentation page it follows as \"ref\"."]
    if ref and not rule:
        return [f"{where}: the reference has no rule; write the rule it supports as \"rule\"."]
    if ref and not REF_FORM.match(ref):
        return [f"{where}: the reference \"{ref}\" is not an https address."]
    return []


def stolen_rows(checks):
    """The definitions lookup takes a longer id's row (IN-029B for IN-029) when
    the check's own title lacks its phrase and the longer one's title holds it."""
    faults = []
    for cid, (name, e) in checks.items():
        phrase = e.get("expect", "").lower()
        if not phrase or phrase in e.get("title", "").lower():
            continue
        for other, (_, o) in checks.items():
            if other != cid and other.startswith(cid) and phrase in o.get("title", "").lower():
                faults.append(f"{cid} in {name}: the title of {other} holds the phrase \"{e['expect']}\" "
                              f"and would give {cid} its definition; reword one of the two titles.")
    return faults


def compare_counts(expected, aliases, checks):
    faults = []
    if len(checks) != expected["ids"]:
        faults.append(f"The catalogue holds {len(checks)} checks where {expected['ids']} are expected.")
    if len(aliases) != expected["aliases"]:
        faults.append(f"The catalogue holds {len(aliases)} aliases where {expected['aliases']} are expected.")
    groups = collections.Counter(e.get("group") for _, e in checks.values())
    needs = collections.Counter((e.get("group"), e.get("needs")) for _, e in checks.values())
    for group, want in expected["groups"].items():
        if groups[group] != want["checks"]:
            faults.append(f"The group {group} holds {groups[group]} checks where {want['checks']} are expected.")
        for need, n in want["needs"].items():
            if needs[(group, need)] != n:
                faults.append(f"The group {group} holds {needs[(group, need)]} checks needing {need} where {n} are expected.")
    for group in groups:
        if group not in expected["groups"]:
            faults.append(f"The group {group} is not a known check group.")
    for (group, need), n in needs.items():
        if group in expected["groups"] and need not in expected["groups"][group]["needs"]:
            faults.append(f"The group {group} holds {n} checks needing {need}, which it should not.")
    categories = collections.Counter(e.get("category") for _, e in checks.values())
    for category, n in expected["categories"].items():
        if categories[category] != n:
            faults.append(f"The category {category} holds {categories[category]} checks where {n} are expected.")
    return faults


def library_entry(e):
    out = collections.OrderedDict()
    for member in LIBRARY_MEMBERS:
        if e.get(member):
            out[member] = e[member]
    return out


def definition(cid, e):
    return collections.OrderedDict(
        [("id", cid), ("title", e["title"]), ("accept", e.get("rule", "")), ("refA", e.get("ref", "")),
         ("severity", e.get("severity", ""))])


def json_text(value):
    return json.dumps(value, indent=1, ensure_ascii=False) + "\n"


def js_text(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def outputs(meta, aliases, retired, checks):
    ids = sorted(checks)
    library = collections.OrderedDict()
    library["checks"] = collections.OrderedDict((cid, library_entry(checks[cid][1])) for cid in ids)
    library["aliases"] = collections.OrderedDict(sorted(aliases.items()))
    library["categories"] = list(meta["categories"])
    definitions = collections.OrderedDict((cid, definition(cid, checks[cid][1])) for cid in ids)
    for alias, target in sorted(aliases.items()):
        definitions[alias] = definition(alias, checks[target][1])
    for cid, built_in in meta.get("definitions", {}).items():
        definitions[cid] = built_in
    addr = collections.OrderedDict((cid, checks[cid][1]["path"]) for cid in ids)
    lib_map = collections.OrderedDict((cid, [checks[cid][1]["title"], checks[cid][1]["path"]]) for cid in ids)
    needs_map = collections.OrderedDict(
        (cid, [checks[cid][1]["group"], checks[cid][1]["needs"], checks[cid][1]["category"]]) for cid in ids)
    banner = "// Generated from engine/folders/check_library/catalogue by its generate.py; edit the catalogue, not this file.\n"
    return {
        ("app", "checks/library.json"): json_text(library),
        ("app", "checks/retired.json"): json_text({"ids": sorted(set(retired))}),
        ("app", "checks/library_addr.json"): json_text(addr),
        ("app", "checks.json"): json_text({"checks": definitions}),
        ("ui", "library-map.js"): banner
        + "window.ZELTO_LIBRARY_SITE = " + js_text(meta["site"]) + ";\n"
        + "window.ZELTO_LIBRARY = " + js_text(lib_map) + ";\n"
        + "window.ZELTO_LIBRARY_ALIASES = " + js_text(library["aliases"]) + ";\n",
        ("ui", "needs-map.js"): banner + "window.ZELTO_NEEDS = " + js_text(needs_map) + ";\n",
    }


def write_if_changed(path, text):
    data = text.encode("utf-8")
    try:
        with open(path, "rb") as fh:
            if fh.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "wb") as fh:
        fh.write(data)
    os.replace(tmp, path)


def main(argv):
    parser = argparse.ArgumentParser(description="Write the check library files from the catalogue.")
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--app")
    parser.add_argument("--ui")
    parser.add_argument("--check", action="store_true", help="only check the catalogue")
    args = parser.parse_args(argv)
    try:
        meta, aliases, retired, checks = load(args.catalogue)
        validate(meta, aliases, retired, checks)
    except CatalogueError as err:
        print(err, file=sys.stderr)
        return 1
    if args.check:
        return 0
    folders = {"app": args.app, "ui": args.ui}
    for (where, name), text in outputs(meta, aliases, retired, checks).items():
        if folders[where]:
            write_if_changed(os.path.join(folders[where], name), text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
