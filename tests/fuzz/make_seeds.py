#!/usr/bin/env python3
"""Writes the large seeds of the fuzz harnesses into OUT/<harness>/.

The committed corpora hold small seeds; these reach the paths only large
inputs reach (a JSON array log over the line cap, a compact line of
megabytes, long headers, many entries) and are made each run, never
committed. Every harness gets a folder, empty when it has no large seed.

    make_seeds.py OUT
"""
import gzip
import io
import json
import os
import sys
import tarfile
import zipfile


def harnesses():
    """Every harness harness_list.cmake names, in its order."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness_list.cmake")) as f:
        text = f.read()
    start = text.index("set(ZELTO_FUZZ_HARNESSES") + len("set(ZELTO_FUZZ_HARNESSES")
    return text[start:text.index(")", start)].split()


HARNESSES = harnesses()
MB = 1 << 20


def log_lines(count):
    return "".join(
        f'10.0.{i % 250}.{i % 199} - - [02/Jan/2024:03:{i % 60:02d}:05 +0000] '
        f'"GET /page/{i} HTTP/1.1" 200 {i % 5000} "-" "Mozilla/5.0 (compatible; Googlebot/2.1)"\n'
        for i in range(count))


def json_array_log(size):
    items, total, i = [], 2, 0
    while total < size:
        item = json.dumps({"ClientIP": f"10.0.{i % 250}.1", "ClientRequestURI": f"/p/{i}",
                           "EdgeResponseStatus": 200, "ClientRequestUserAgent": "bingbot",
                           "EdgeStartTimestamp": 1704153600 + i}, separators=(",", ":"))
        items.append(item)
        total += len(item) + 1
        i += 1
    return "[" + ",".join(items) + "]"


def zip_of(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members.items():
            z.writestr(name, data)
    return out.getvalue()


def csv_table(rows):
    head = "Address,Status Code,Title 1,Indexability,Clicks\n"
    return head + "".join(f'https://example.com/p/{i},200,"Page, {i}",Indexable,{i % 97}\n'
                          for i in range(rows))


def sparse_xlsx():
    return zip_of({
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
        "xl/workbook.xml": '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
        "xl/worksheets/sheet1.xml": '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:XFD1048576"/><sheetData>'
        + "".join(f'<row r="{r * 997}"><c r="C{r * 997}" t="inlineStr"><is><t>v{r}</t></is></c></row>' for r in range(1, 1000))
        + "</sheetData></worksheet>",
    })


def share_tar():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.PAX_FORMAT) as t:
        manifest = json.dumps({"zelto": 1, "crawls": [{"run": "a", "host": "example.com",
                                                        "files": {"crawl.db": 10}}]}).encode()
        for name, data in (("manifest.json", manifest), ("a/crawl.db", b"x" * 4000),
                           ("a/" + "n" * 300, b"y")):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return out.getvalue()


def seeds():
    lines = log_lines(20000)
    yield "logs", "combined.log", lines.encode()
    yield "logs", "compact-array.json", json_array_log(3 * MB).encode()
    yield "logs", "combined.log.gz", gzip.compress(lines.encode())
    yield "logs", "logs.zip", zip_of({"a.log": lines, "b.log.gz": gzip.compress(lines.encode())})
    table = csv_table(40000)
    yield "import_rows", "internal_all.csv", table.encode()
    yield "import_rows", "sparse.xlsx", sparse_xlsx()
    yield "report_csv", "pages.csv", table.encode()
    yield "report_tables", "pages.csv.gz", gzip.compress(table.encode())
    yield "report_tables", "reports.zip", zip_of({f"r{i}.csv": table[:20000] for i in range(40)})
    yield "report_xlsx", "sparse.xlsx", sparse_xlsx()
    yield "share_file", "crawl.zelto", share_tar()
    nested = {"a": [{"b": i, "c": f"text {i}", "d": [i * 0.5, None, True]} for i in range(40000)]}
    yield "json", "large.json", json.dumps(nested).encode()
    yield "json", "deep.json", b"[" * 100000 + b"]" * 100000
    yield "link_header", "many.txt", ", ".join(
        f'<https://a.test/{i}/>; rel=alternate; hreflang=x-{i}' for i in range(30000)).encode()
    graph = {"@context": "https://schema.org", "@graph": [
        {"@type": "Product", "name": f"P{i}", "offers": {"@type": "Offer", "price": str(i)}}
        for i in range(15000)]}
    yield "structured_data", "graph.json", json.dumps(graph).encode()
    yield "feeds", "products.xml", ('<?xml version="1.0"?><rss xmlns:g="http://base.google.com/ns/1.0"><channel>'
                                    + "".join(f"<item><g:id>{i}</g:id><title>P {i}</title><link>https://a.test/p/{i}</link></item>" for i in range(20000))
                                    + "</channel></rss>").encode()
    yield "feeds", "products.tsv", ("id\ttitle\tlink\n" + "".join(
        f"{i}\tP {i}\thttps://a.test/p/{i}\n" for i in range(40000))).encode()
    yield "bot_lists", "prefixes.json", json.dumps({"creationTime": "2024-01-02T00:00:00", "prefixes": [
        {"ipv4Prefix": f"66.{i % 250}.{i % 200}.0/24"} for i in range(40000)]}).encode()
    yield "clarity", "metrics.json", json.dumps([{"metricName": "Traffic", "information": [
        {"totalSessionCount": str(i), "Url": f"https://a.test/p/{i}", "Device": "PC"}
        for i in range(20000)]}]).encode()
    yield "robots", "robots.txt", ("User-agent: *\n" + "".join(
        f"Disallow: /private/{i}/*.php$\nAllow: /private/{i}/open\n" for i in range(30000))).encode()
    yield "sitemap", "sitemap.xml", ('<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">'
                                     + "".join(f"<url><loc>https://a.test/p/{i}</loc><lastmod>2024-01-02</lastmod></url>" for i in range(30000))
                                     + "</urlset>").encode()
    yield "extract", "page.html", ("<html><head><title>t</title></head><body>" + "".join(
        f'<p>Text {i} <a href="/p/{i}">link {i}</a></p>' for i in range(40000)) + "</body></html>").encode()
    yield "css", "deep.css", (b"{" * 100000 + b"a{background:url(/deep.png)}" + b"}" * 100000
                              + b"@media print{" * 50000 + b"p{x:url(x.png)}")
    yield "normalize", "long.txt", ("https://a.test/" + "a/" * 400000).encode()
    yield "microdata", "items.html", ("<html><body>" + "".join(
        f'<div itemscope itemtype="https://schema.org/T{i}"><span itemprop="p{i}">v</span>'
        f'<div typeof="R{i}" property="q"></div></div>' for i in range(20000)) + "</body></html>").encode()
    yield "r2_listing", "page.xml", ("<ListBucketResult>" + "".join(
        f"<Contents><Key>logs/{i}.gz</Key><Size>{i}</Size></Contents>" for i in range(20000))
        + "<NextContinuationToken>t</NextContinuationToken></ListBucketResult>").encode()
    yield "entities_answers", "many.json", b"\0" + json.dumps({"entities": [
        {"name": f"E{i}", "type": "OTHER", "salience": (i % 1000) / 1000,
         "metadata": {"mid": f"/m/{i}"}, "mentions": [{"text": {"content": f"e{i}"}}]}
        for i in range(12000)]}).encode()
    yield "icons", "large.png", b"\0\0\0\x89PNG\r\n\x1a\n" + b"\0" * (300 * 1024)
    yield "icons", "links.html", b"\1<head>" + "".join(
        f'<link rel="icon" sizes="{i}x{i}" href="/i/{i}.png">' for i in range(40000)).encode()
    yield "update_record", "parts.json", b"1.0\0" + json.dumps({"version": "1." * 300000 + "1"}).encode()


def main():
    if len(sys.argv) != 2:
        sys.exit("Name the folder to write the seeds into: make_seeds.py OUT")
    out = sys.argv[1]
    for h in HARNESSES:
        os.makedirs(os.path.join(out, h), exist_ok=True)
    for harness, name, data in seeds():
        with open(os.path.join(out, harness, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
