"""Reads a Markdown export of the demo crawl as a reader of Markdown would.

usage: check_demo_export.py OUT ORIGIN

Every page's front matter must load with PyYAML and name the address the
index lists; cmark-gfm with the table extension must render the headings,
paragraphs, list items and table cells named below; no page may hold a
word of the site menu, the footer or the text hidden from screen readers.
Prints "ok", or one line per fault.
"""
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse

import yaml

OUT, ORIGIN = sys.argv[1], sys.argv[2]

# (page path, element kind, text the rendered page must hold in such an element)
RENDERED = [
    ("/shipping/", "h1", "Shipping information"),
    ("/shipping/", "h2", "Rates within the United States"),
    ("/shipping/", "cell", "Priority (1–2 days)"),
    ("/shipping/", "cell", "$12.00"),
    ("/shipping/", "p", "We pack orders every weekday morning and hand them to the carrier by two "
                        "in the afternoon. Orders placed after noon on Friday leave on Monday."),
    ("/blog/matcha-whisking/", "h1", "Step by step"),
    ("/blog/matcha-whisking/", "li", "Sift two scoops (about 2 g) into a warm bowl through a "
                                     "small strainer."),
    ("/blog/matcha-whisking/", "p", "14 May 2026 · Sam Okafor"),
]

# Page path -> the file name it must get.
NAMES = {
    "/": "index.md",
    "/blog/": "blog.md",
    "/blog/page/2/": "blog/page/2.md",
    "/shop/teaware/Gift_Sets/": "shop/teaware/Gift_Sets.md",
    "/shop/teaware/wrapping-paper/?box=small&paper=harbor":
        "shop/teaware/wrapping-paper-box-small-paper-harbor.md",
}

# Words of the page chrome: the site menu's last link, the footer's closing
# words, the icon ligature hidden from screen readers.
MARKERS = [re.escape("[Cart](" + ORIGIN + "/cart/)"), r"Tuesday to Sunday", r"\bschedule\b"]


class Elements(html.parser.HTMLParser):
    KINDS = {"h1": "h1", "h2": "h2", "h3": "h3", "h4": "h4", "h5": "h5", "h6": "h6",
             "p": "p", "li": "li", "td": "cell", "th": "cell"}

    def __init__(self):
        super().__init__()
        self.found, self.open = [], []

    def handle_starttag(self, tag, attrs):
        if tag in self.KINDS:
            self.open.append([self.KINDS[tag], ""])

    def handle_endtag(self, tag):
        if tag in self.KINDS and self.open:
            kind, text = self.open.pop()
            self.found.append((kind, " ".join(text.split())))

    def handle_data(self, data):
        for entry in self.open:
            entry[1] += data


faults = []
index = open(os.path.join(OUT, "_index.md"), encoding="utf-8").read()
listed = {}
for line in index.split("\n")[4:]:
    m = re.match(r"- \[.*\]\((.*)\) \u2014 (.*)$", line)
    if m:
        listed[m.group(2)] = urllib.parse.unquote(m.group(1))
if len({n.lower() for n in listed.values()}) != len(listed):
    faults.append("two pages share a file name")

rendered = {}
for url, name in listed.items():
    path = url[len(ORIGIN):] if url.startswith(ORIGIN + "/") else url
    text = open(os.path.join(OUT, name), encoding="utf-8").read()
    if not text.startswith("---\n") or "\n---\n" not in text:
        faults.append(f"{name}: no front matter")
        continue
    head, body = text[4:].split("\n---\n", 1)
    facts = yaml.safe_load(head)
    if facts.get("url") != url or facts.get("status") != 200:
        faults.append(f"{name}: front matter {facts!r}")
    for marker in MARKERS:
        if re.search(marker, body):
            faults.append(f"{name}: holds the chrome marker {marker}")
    out = subprocess.run(["cmark-gfm", "-e", "table"], input=body.encode(), capture_output=True,
                         check=True).stdout.decode()
    parser = Elements()
    parser.feed(out)
    rendered[path] = parser.found
    if path in NAMES and NAMES[path] != name:
        faults.append(f"{path} was named {name}, not {NAMES[path]}")

for path in NAMES:
    if path not in rendered:
        faults.append(f"{path} was not exported")
for path, kind, want in RENDERED:
    if (kind, want) not in rendered.get(path, []):
        faults.append(f"{path}: no {kind} {want!r} in {rendered.get(path)!r}")

print("\n".join(faults) if faults else "ok")
