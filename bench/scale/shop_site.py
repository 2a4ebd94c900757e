#!/usr/bin/env python3
"""A generated shop for the hub benchmark, served by zelto-serve.

    bench/scale/shop_site.py OUT_DIR [--pages N] [--hub-delay SECONDS]

Writes a static shop of N HTML pages (default 1980) into OUT_DIR: a home
page, category pages that list their products, product pages, a paginated
blog and its posts, a gallery and its pictures, plus robots.txt, a sitemap
of every page and the pictures' images. Every product links to its
category; the products of one hub, /category/bowls/, are linked from it
alone. One product in 25 repeats the title and description of the one
before it, and a few discontinued products and old posts are listed in the
sitemap and linked from no page. With --hub-delay the hub answers after
that many seconds (zelto-serve's `_server.json`), so a crawl with a shorter
fetch timeout never reads it. The same arguments always give the same site.
Prints the pages written, the hub's path and the number of its products.
"""
import argparse
import json
import os
import struct
import sys
import zlib

HUB = "bowls"
CATEGORIES = [HUB, "plates", "mugs", "cups", "jugs", "trays", "vases", "teapots", "planters",
              "lamps", "tiles", "candles"]
# The hub's share of the products, the blog's posts per listing page and the
# pictures per gallery page.
HUB_SHARE = 1 / 3
PER_LISTING = 20
PICTURES = 4
# One product in this many repeats the title and description of the one before.
DUPLICATE_ONE_IN = 25
# Pages only the sitemap lists: discontinued products and old posts.
DISCONTINUED = 15
OLD_POSTS = 5
STATIC = [("/about/", "About the pottery"), ("/contact/", "Contact the pottery"),
          ("/shipping/", "Shipping and returns")]
WORDS = ["glazed", "stoneware", "speckled", "matte", "hand thrown", "wide", "deep", "small",
         "tall", "rustic", "white", "blue", "ash", "sand", "moss", "slate", "ochre", "smoke"]


def png(rgb):
    """A 16x16 image of one colour."""
    raw = b"".join(b"\0" + bytes(rgb) * 16 for _ in range(16))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def words_of(n, k):
    return " ".join(WORDS[(n * 7 + i * 5) % len(WORDS)] for i in range(k))


def page(title, description, h1, body):
    head = f"<title>{title}</title>"
    if description:
        head += f"<meta name='description' content='{description}'>"
    return (f"<!doctype html><html lang='en'><head><meta charset='utf-8'>{head}"
            "<meta name='viewport' content='width=device-width, initial-scale=1'></head><body>"
            "<nav><a href='/'>Home</a> <a href='/blog/'>Journal</a> "
            f"<a href='/gallery/'>Gallery</a> <a href='/about/'>About</a></nav>"
            f"<h1>{h1}</h1>{body}</body></html>\n")


def paragraph(n):
    return (f"<p>Our {words_of(n, 3)} pieces are thrown by hand in the studio, fired twice and "
            f"glazed in small batches, so no two are quite alike. Item {n} ships within two days "
            "in recycled packing from the workshop.</p>")


class Shop:
    def __init__(self, pages):
        fixed = 1 + len(STATIC) + len(CATEGORIES) + 1 + DISCONTINUED + OLD_POSTS
        rest = pages - fixed
        if rest < 200:
            raise SystemExit(f"A shop needs at least {fixed + 200} pages; give --pages a larger "
                             "number.")
        # Of the rest: 72% products, 18% the blog (posts and listings), the
        # gallery's pages the remainder.
        self.products = int(rest * 0.72)
        blog = int(rest * 0.18)
        self.posts = blog * PER_LISTING // (PER_LISTING + 1)
        self.listings = blog - self.posts
        self.pictures = rest - self.products - blog
        self.files = {}

    def product_path(self, n):
        return f"/product/{n}/"

    def category_of(self, n):
        hub_products = int(self.products * HUB_SHARE)
        if n < hub_products:
            return HUB
        return CATEGORIES[1 + (n - hub_products) % (len(CATEGORIES) - 1)]

    def write(self, path, text):
        self.files[path] = text

    def products_pages(self):
        for n in range(self.products):
            cat = self.category_of(n)
            same = n if n % DUPLICATE_ONE_IN else n - 1
            title = f"{words_of(same, 2).title()} {cat[:-1].title()} No. {same} | The Pottery"
            description = f"A {words_of(same, 3)} {cat[:-1]} made by hand, number {same}."
            body = (f"<p><a href='/category/{cat}/'>All {cat}</a></p>{paragraph(n)}"
                    f"<p>Price: {20 + n % 60} EUR</p>")
            self.write(self.product_path(n), page(title, description, f"{cat.title()} no. {n}",
                                                  body))
        for n in range(DISCONTINUED):
            self.write(f"/product/old-{n}/",
                       page(f"Discontinued piece {n} | The Pottery", f"A piece we no longer make, "
                            f"number {n}.", f"Discontinued piece {n}", paragraph(9000 + n)))

    def category_pages(self):
        members = {c: [] for c in CATEGORIES}
        for n in range(self.products):
            members[self.category_of(n)].append(n)
        for cat, ns in members.items():
            links = "".join(f"<li><a href='{self.product_path(n)}'>{cat.title()} no. {n}</a></li>"
                            for n in ns)
            self.write(f"/category/{cat}/",
                       page(f"{cat.title()} | The Pottery", f"Every one of our {len(ns)} {cat}.",
                            cat.title(), f"<ul>{links}</ul>"))
        return len(members[HUB])

    def blog_pages(self):
        listed = [f"/blog/{n}/" for n in range(self.posts)]
        for n, path in enumerate(listed):
            # Posts link two products outside the hub's category.
            picks = [self.products - 1 - (n * 13) % (self.products * 2 // 3),
                     self.products - 1 - (n * 29) % (self.products * 2 // 3)]
            links = " ".join(f"<a href='{self.product_path(p)}'>a piece we made</a>"
                             for p in picks)
            self.write(path, page(f"Journal: {words_of(n, 3)} notes {n} | The Pottery",
                                  f"Notes from the studio, entry {n}.", f"Studio notes {n}",
                                  paragraph(n) + f"<p>{links}</p><p><a href='/blog/'>Journal</a>"
                                  "</p>"))
        for n in range(OLD_POSTS):
            self.write(f"/blog/archive-{n}/",
                       page(f"From the archive {n} | The Pottery", f"An old entry, number {n}.",
                            f"From the archive {n}", paragraph(7000 + n)))
        for k in range(self.listings):
            chunk = listed[k * PER_LISTING:(k + 1) * PER_LISTING]
            links = "".join(f"<li><a href='{p}'>{p}</a></li>" for p in chunk)
            nav = f"<a href='/blog/page/{k + 2}/'>Older</a>" if k + 1 < self.listings else ""
            path = "/blog/" if k == 0 else f"/blog/page/{k + 1}/"
            self.write(path, page(f"Journal, page {k + 1} | The Pottery",
                                  f"The studio's journal, page {k + 1}.", "Journal",
                                  f"<ul>{links}</ul>{nav}"))

    def gallery_pages(self):
        shown = self.pictures
        links = "".join(f"<a href='/gallery/{n}/'>Picture {n}</a> " for n in range(shown))
        self.write("/gallery/", page("Gallery | The Pottery", "Pictures from the studio.",
                                     "Gallery", f"<p>{links}</p>"))
        for n in range(shown):
            imgs = "".join(f"<img src='/img/{(n + i) % 8}.png' alt='Glaze test {n}-{i}' "
                           "width='16' height='16'>" for i in range(PICTURES))
            step = f"<a href='/gallery/{n + 1}/'>Next</a>" if n + 1 < shown else ""
            self.write(f"/gallery/{n}/", page(f"Gallery picture {n} | The Pottery",
                                              f"Glaze tests from the kiln, set {n}.",
                                              f"Picture {n}", imgs + step))

    def home_and_static(self):
        cats = "".join(f"<li><a href='/category/{c}/'>{c.title()}</a></li>" for c in CATEGORIES)
        self.write("/", page("The Pottery: hand made stoneware", "Bowls, plates and mugs thrown "
                             "by hand.", "The Pottery", f"<ul>{cats}</ul>{paragraph(0)}"))
        for path, title in STATIC:
            self.write(path, page(f"{title} | The Pottery", f"{title}.", title, paragraph(1)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--pages", type=int, default=1980)
    ap.add_argument("--hub-delay", type=float, default=0)
    a = ap.parse_args()
    shop = Shop(a.pages)
    shop.home_and_static()
    shop.products_pages()
    hub_products = shop.category_pages()
    shop.blog_pages()
    shop.gallery_pages()
    os.makedirs(a.out, exist_ok=True)
    for path, text in shop.files.items():
        folder = os.path.join(a.out, path.strip("/"))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(text)
    os.makedirs(os.path.join(a.out, "img"), exist_ok=True)
    for i in range(8):
        with open(os.path.join(a.out, "img", f"{i}.png"), "wb") as f:
            f.write(png((40 + 25 * i, 90, 200 - 20 * i)))
    with open(os.path.join(a.out, "robots.txt"), "w") as f:
        f.write("User-agent: *\nAllow: /\nSitemap: {{origin}}/sitemap.xml\n")
    urls = "".join(f"<url><loc>{{{{origin}}}}{p}</loc></url>" for p in sorted(shop.files))
    with open(os.path.join(a.out, "sitemap.xml"), "w") as f:
        f.write("<?xml version='1.0' encoding='UTF-8'?><urlset "
                f"xmlns='http://www.sitemaps.org/schemas/sitemap/0.9'>{urls}</urlset>\n")
    server = os.path.join(a.out, "_server.json")
    if a.hub_delay > 0:
        with open(server, "w") as f:
            json.dump({f"/category/{HUB}/": {"delay": a.hub_delay}}, f)
    elif os.path.exists(server):
        os.remove(server)
    print(json.dumps({"pages": len(shop.files), "hub": f"/category/{HUB}/",
                      "hub_products": hub_products}))


if __name__ == "__main__":
    sys.exit(main())
