"""The words the spelling bench measures, the site it writes and the table it reads back.

  words.py site FOLDER      writes index.html and one page per word into FOLDER
  words.py read FINDINGS    prints, from a findings CSV, which words ON-033 listed
"""
import csv
import html
import os
import sys

# Common misspellings of English, by the slip each is.
MISSPELT = {
    "a letter extra, left out, swapped or doubled": [
        "recieve", "seperate", "definately", "occured", "untill", "begining", "wierd",
        "acheive", "beleive", "existance", "goverment", "independant", "neccessary",
        "occurence", "tommorow", "truely", "accomodate", "adress", "arguement", "commited",
        "enviroment", "freind", "knowlege", "succesful", "recomend"],
    "a slip at the first letter": ["wxample", "oerhaps", "vustomer", "rveryone", "ebtween"],
    "three or four letters": ["teh", "wich", "taht", "jsut", "adn"],
    "s for z or z for s": ["buzy", "exercize", "surprize", "comprize", "advize"],
    "two slips, a first letter left out, an ending on a y or after a t": [
        "diffrent", "publically", "mportant", "copys", "heighth"],
    "two slips of the ear in a long word": [
        "definatly", "occurance", "maintainance", "restaraunt", "imediatly", "aparantly",
        "acomodation", "embarasment", "seperatly", "basicly"],
}
# Correct words of technical writing the dictionaries lack.
TECHNICAL = [
    "kubectl", "nginx", "webpack", "localhost", "namespace", "frontend", "middleware", "runtime",
    "linter", "transpile", "polyfill", "minify", "hostname", "dropdown", "toolchain", "monorepo",
    "serverless", "refactor", "enum", "mutex", "mixin", "enqueue", "checksum", "codebase",
    "failover", "deserialize", "stateful", "idempotent", "tokenizer", "upsert", "webhook",
    "sharding", "dotfiles", "changelog", "jquery", "iframe", "ollama", "vlan", "emacs", "gzip"]
# Words the rules were not shaped on, read to see how the figures above
# carry over: misspellings of each kind, and technical words.
HELD_OUT_MISSPELT = [
    "namager", "lnowledge", "snswer", "xonnection", "qccount", "hte", "waht", "thne", "wiht",
    "abotu", "buisness", "realy", "rythm", "concious", "tounge", "crasy", "finaly", "wether",
    "alwasy", "problme"]
HELD_OUT_TECHNICAL = [
    "kubelet", "dockerfile", "nodejs", "devops", "async", "stdout", "stderr", "regex", "hashmap",
    "bytecode", "cpython", "pypi", "rustup", "rustc", "grpc", "protobuf", "postgres", "mysql",
    "sqlite", "redis", "memcached", "traefik", "certbot", "sudoers", "systemctl", "journalctl",
    "crontab", "chown", "symlink", "inode", "fsync", "mmap", "malloc", "realloc", "ioctl", "sysfs",
    "tmpfs", "cgroups", "seccomp", "selinux"]
# Misspellings that open a sentence, written with its capital.
OPENERS = {"recieve": "{} your parcel within two days of the order.",
           "wierd": "{} weather keeps the couriers late this week.",
           "definately": "{} bring a coat when you come to collect it."}

PROSE = ("Our shop packs every parcel by hand, and the team reads each order twice before it "
         "leaves the building. Loose-leaf tea keeps best in a dark, dry and airtight tin, away "
         "from spices and coffee. ")


def pages():
    """(slug, kind, word, where, sentence) for every page of the site."""
    out = []
    for kind, words in MISSPELT.items():
        for w in words:
            out.append((f"mid-{w}", kind, w, "inside", f"Please note that the {w} is set once."))
    for w, sentence in OPENERS.items():
        out.append((f"open-{w}", "opening a sentence", w, "opening",
                    sentence.format(w.capitalize())))
    for w in TECHNICAL:
        out.append((f"tech-{w}", "technical", w, "inside", f"Please note that the {w} is set once."))
    for w in HELD_OUT_MISSPELT:
        out.append((f"held-{w}", "held out: misspelt", w, "inside",
                    f"Please note that the {w} is set once."))
    for w in HELD_OUT_TECHNICAL:
        out.append((f"heldtech-{w}", "held out: technical", w, "inside",
                    f"Please note that the {w} is set once."))
    return out


def write_site(folder):
    os.makedirs(folder, exist_ok=True)
    links = []
    for slug, _, _, _, sentence in pages():
        body = f"<p>{html.escape(PROSE)}{html.escape(sentence)} {html.escape(PROSE)}</p>"
        with open(os.path.join(folder, slug + ".html"), "w") as f:
            f.write(f"<!DOCTYPE html><html lang=en><head><title>{slug}</title>"
                    f"<meta name=description content=\"{slug}\"></head><body><main>{body}"
                    "<p><a href=index.html>Home</a></p></main></body></html>")
        links.append(f"<li><a href={slug}.html>{slug}</a></li>")
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write("<!DOCTYPE html><html lang=en><head><title>Words</title></head><body><main>"
                f"<p>{html.escape(PROSE)}</p><ul>{''.join(links)}</ul></main></body></html>")


def read(findings):
    listed = {}
    for row in csv.DictReader(open(findings)):
        if row["check_id"] == "ON-033":
            slug = row["url"].rstrip("/").rsplit("/", 1)[-1].removesuffix(".html")
            listed[slug] = row.get("evidence", "")
    totals = {}
    for slug, kind, word, where, _ in pages():
        hit = slug in listed and word.lower() in listed[slug].lower()
        print(f"{kind}\t{word}\t{where}\t{'listed' if hit else '-'}")
        found, of = totals.get(kind, (0, 0))
        totals[kind] = (found + hit, of + 1)
    print()
    for kind, (found, of) in totals.items():
        verb = "questioned" if "technical" in kind else "found"
        print(f"{kind}: {found} of {of} {verb}")
    misspelt = sum(f for k, (f, _) in totals.items() if k in MISSPELT)
    print(f"misspellings found: {misspelt} of {sum(len(w) for w in MISSPELT.values())}; "
          f"technical words questioned: {totals['technical'][0]} of {len(TECHNICAL)}")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("site", "read"):
        sys.exit(__doc__)
    write_site(sys.argv[2]) if sys.argv[1] == "site" else read(sys.argv[2])
