#!/usr/bin/env python3
"""The engine's page facts of a demo crawl against lxml.

Serves the demo site on 127.0.0.1 with zelto-serve, crawls it with the
engine host in a temporary data folder, asks "pagefacts get RUN", then reads
every stored HTML page (the engine's "page" answer) with lxml and compares
the hreflang pairs and schema type names of each page. Exit 0 when they
agree, 1 on a difference, 77 when python3-lxml is missing.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from urllib.parse import urljoin

try:
    from lxml import html as lxml_html
except ImportError:
    print("python3-lxml is not installed; scripts/setup installs it.", file=sys.stderr)
    sys.exit(77)

LD_JSON = "application/ld+json"
TYPE_CUT = re.compile(r"[/#:]")


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def serve(build, site, folder):
    port_file = os.path.join(folder, "port")
    child = subprocess.Popen(
        [os.path.join(build, "tools", "zelto-serve"), "--root", site, "--host", "127.0.0.1",
         "--port-file", port_file],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        if os.path.exists(port_file) and open(port_file).read().strip():
            return child, open(port_file).read().strip()
        time.sleep(0.025)
    child.kill()
    fail("zelto-serve did not say which port it serves the demo site on.")


def engine(build, env, *words):
    done = subprocess.run([os.path.join(build, "engine", "app", "bridge"), *words], env=env,
                          capture_output=True, text=True, timeout=150)
    if done.returncode != 0:
        fail(f"The engine failed \"{' '.join(words)}\": {done.stderr.strip().splitlines()[-1:]}")
    return done.stdout


def type_name(value):
    return TYPE_CUT.split(value)[-1]


def json_ld_types(value, out):
    for item in value if isinstance(value, list) else [value]:
        if not isinstance(item, dict):
            continue
        types = item.get("@type", [])
        for t in types if isinstance(types, list) else [types]:
            if isinstance(t, str) and t and type_name(t) not in out:
                out.append(type_name(t))
        if "@graph" in item:
            json_ld_types(item["@graph"], out)


def lxml_facts(url, source):
    doc = lxml_html.document_fromstring(source.encode("utf-8"))
    bases = doc.xpath("//base/@href")
    base = urljoin(url, bases[0].strip()) if bases else url
    pairs = []
    for link in doc.xpath("//link[@hreflang and @href]"):
        if "alternate" in (link.get("rel") or "").lower().split():
            pairs.append([link.get("hreflang").strip(), urljoin(base, link.get("href").strip())])
    types = []
    for script in doc.xpath("//script[@type]"):
        if script.get("type").strip().lower() != LD_JSON:
            continue
        text = (script.text or "").strip()
        text = text[4:] if text.startswith("<!--") else text
        text = text[:-3] if text.endswith("-->") else text
        try:
            json_ld_types(json.loads(text), types)
        except ValueError:
            pass
    for el in doc.xpath("//*[@itemscope and @itemtype and not(@itemprop)]"):
        for t in el.get("itemtype").split():
            if type_name(t) not in types:
                types.append(type_name(t))
    for el in doc.xpath("//*[@typeof and not(ancestor::*[@typeof])]"):
        for t in el.get("typeof").split():
            if type_name(t) not in types:
                types.append(type_name(t))
    return pairs, types


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="zelto-pagefacts-") as folder:
        env = dict(os.environ, ZELTO_DATA=os.path.join(folder, "data"),
                   ZELTO_RUNS=os.path.join(folder, "runs"), HOME=folder,
                   ZELTO_BACKOFF_PERCENT="1")  # a failing demo page is asked again at once
        os.makedirs(env["ZELTO_DATA"])
        os.makedirs(env["ZELTO_RUNS"])
        child, port = serve(args.build, args.site, folder)
        try:
            out = engine(args.build, env, "crawl", f"http://127.0.0.1:{port}/", "--rps=50",
                         "--max=0")
        finally:
            child.terminate()
            child.wait()
        result = [l for l in out.splitlines() if l.startswith("RESULT ")]
        if not result:
            fail("The demo crawl printed no RESULT line.")
        run = json.loads(result[0][7:])["run"]
        facts = json.loads(engine(args.build, env, "pagefacts", "get", run))
        data = json.loads(engine(args.build, env, "crawl-data", run))
        pages = [p["url"] for p in data["pages"]
                 if p.get("status") == 200 and "html" in str(p.get("content_type") or "")]
        want_hreflang, want_schema = {}, {}
        for url in pages:
            source = json.loads(engine(args.build, env, "page", run, url)).get("source")
            if not source:
                continue
            pairs, types = lxml_facts(url, source)
            if pairs:
                want_hreflang[url] = pairs
            if types:
                want_schema[url] = types
        problems = []
        for name, want, got in (("hreflang", want_hreflang, facts["hreflang"]),
                                ("schema", want_schema, facts["schema"])):
            for url in sorted(set(want) | set(got)):
                if want.get(url) != got.get(url):
                    problems.append(f"{name} of {url}: lxml {want.get(url)}, engine {got.get(url)}")
        languages = [u for u in want_hreflang if re.search(r"/(de|fr|es|it)/$", u)]
        products = [u for u, t in want_schema.items() if "Product" in t]
        if len(languages) < 2:
            problems.append(f"the demo's language pages carry no hreflang: {languages}")
        if len(products) < 2:
            problems.append(f"the demo's product pages carry no Product type: {products}")
        if problems:
            fail("\n".join(problems))
        print(f"{len(want_hreflang)} pages with hreflang, {len(want_schema)} with schema types agree")


if __name__ == "__main__":
    main()
