#!/usr/bin/env python3
"""Writes ui/pets/pets-art.js: the pets' drawings (one SVG each) and their pixel
sprites (four 52 x 57 frames in a strip, light and dark), drawn here from
simple shapes. Run it after changing a drawing: python3 ui/dev/pets_art.py
"""
import base64
import json
import os
import struct
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "pets", "pets-art.js")

EYES = ('<g class="pa-eyes"><circle cx="82" cy="{y}" r="9" fill="#fff"/><circle cx="118" cy="{y}" r="9" fill="#fff"/>'
        '<circle cx="84" cy="{y}" r="4.5" fill="#17113F"/><circle cx="120" cy="{y}" r="4.5" fill="#17113F"/></g>')

SVG = {
    "zeviruv": (
        '<defs><radialGradient id="$b" cx=".4" cy=".35"><stop offset="0" stop-color="var(--pw1)"/><stop offset="1" stop-color="var(--pw2)"/></radialGradient></defs>'
        '<g class="pa-bob"><g stroke="var(--pw3)" stroke-width="7" stroke-linecap="round" fill="none">'
        '<path d="M62 120 30 100 14 128"/><path d="M60 140 24 150 16 178"/><path d="M140 140 176 150 184 178"/>'
        '<g class="pa-g"><path d="M138 120 170 100 186 128"/></g></g>'
        '<g class="pa-tuft"><path d="M100 52 q-6-22 8-30" stroke="var(--pw3)" stroke-width="6" fill="none" stroke-linecap="round"/></g>'
        '<ellipse cx="100" cy="125" rx="52" ry="58" fill="url(#$b)"/>' + EYES.format(y=112) +
        '<path d="M86 146 q14 10 28 0" stroke="#17113F" stroke-width="5" fill="none" stroke-linecap="round"/></g>'),
    "head": (
        '<g class="pa-bob"><g class="pa-g"><rect x="60" y="20" width="80" height="16" rx="4" fill="var(--pw3)"/>'
        '<rect x="74" y="-8" width="52" height="30" rx="6" fill="var(--pw3)"/></g>'
        '<rect x="44" y="38" width="112" height="120" rx="26" fill="#6C5CE7"/>'
        '<text x="62" y="112" font-family="monospace" font-size="44" fill="#fff">{ }</text>'
        '<circle cx="132" cy="84" r="16" fill="none" stroke="#FFD27A" stroke-width="5"/><text x="121" y="92" font-family="monospace" font-size="24" fill="#FFD27A">@</text>'
        '<g class="pa-chain"><path d="M148 90 q10 40 -6 70" stroke="#FFD27A" stroke-width="3" fill="none"/></g>'
        '<g class="pa-star"><path d="M40 40 l5 10 11 2 -8 8 2 11 -10-5 -10 5 2-11 -8-8 11-2z" fill="#FFD27A"/></g>'
        '<g class="pa-eyes"><rect x="70" y="62" width="16" height="8" rx="4" fill="#fff"/></g></g>'),
    "canon": (
        '<g class="pa-bob"><g class="pa-g"><path d="M56 48 h88 l-10-30 h-68z" fill="var(--pw3)"/></g>'
        '<circle cx="100" cy="112" r="60" fill="var(--accent, #5B4BDB)"/>' + EYES.format(y=104) +
        '<g class="pa-chain"><path d="M60 110 q40 40 80 0" stroke="#FFD27A" stroke-width="4" fill="none"/></g>'
        '<g class="pa-glint"><circle cx="72" cy="80" r="6" fill="#fff" opacity=".8"/></g>'
        '<path d="M150 150 l30 20" stroke="var(--pw3)" stroke-width="8" stroke-linecap="round"/></g>'),
    "polly": (
        '<g class="pa-bob"><ellipse cx="100" cy="120" rx="50" ry="62" fill="#2FB67C"/>'
        '<g class="pa-g"><path d="M54 110 q-30 20 -10 60 q20-10 24-40z" fill="#1E8F5F"/></g>'
        '<path d="M96 100 l22 8 -22 10z" fill="#FFB020"/>' + EYES.format(y=88) +
        '<path d="M70 40 q30-30 60 0" stroke="#E8506E" stroke-width="8" fill="none"/></g>'),
    "hopper": (
        '<g class="pa-bob"><g class="pa-g"><ellipse cx="78" cy="40" rx="12" ry="34" fill="var(--accent, #5B4BDB)"/></g>'
        '<ellipse cx="122" cy="40" rx="12" ry="34" fill="var(--accent, #5B4BDB)"/>'
        '<ellipse cx="100" cy="128" rx="56" ry="52" fill="var(--accent, #5B4BDB)"/>' + EYES.format(y=116) +
        '<text x="70" y="170" font-family="monospace" font-size="22" fill="#fff">301</text></g>'),
    "shelly": (
        '<g class="pa-bob"><path d="M30 170 q70 20 150 0 v-10 h-150z" fill="#F4B860"/>'
        '<circle cx="120" cy="120" r="46" fill="#C77D3A"/><path d="M120 120 m-26 0 a26 26 0 1 1 26 26" stroke="#8A4F1F" stroke-width="6" fill="none"/>'
        '<g class="pa-g"><path d="M50 160 l-6-60 M66 160 l2-62" stroke="#F4B860" stroke-width="6"/></g>'
        '<g class="pa-eyes"><circle cx="44" cy="96" r="8" fill="#fff"/><circle cx="68" cy="96" r="8" fill="#fff"/>'
        '<circle cx="45" cy="97" r="4" fill="#17113F"/><circle cx="69" cy="97" r="4" fill="#17113F"/></g></g>'),
    "bo": (
        '<g class="pa-bob"><rect x="48" y="60" width="104" height="120" rx="20" fill="var(--accent, #5B4BDB)"/>'
        '<g class="pa-g"><rect x="58" y="30" width="84" height="50" rx="22" fill="var(--pw3)"/>' + EYES.format(y=56) + '</g>'
        '<rect x="70" y="100" width="60" height="30" rx="6" fill="#fff"/><text x="76" y="122" font-family="monospace" font-size="18" fill="#17113F">ALLOW</text></g>'),
    "zap": (
        '<defs><radialGradient id="$g"><stop offset="0" stop-color="#FFF3A0"/><stop offset="1" stop-color="#FFD27A" stop-opacity="0"/></radialGradient></defs>'
        '<g class="pa-glow"><circle cx="100" cy="150" r="60" fill="url(#$g)"/></g>'
        '<g class="pa-bob"><g class="pa-g"><ellipse cx="66" cy="80" rx="30" ry="16" fill="#CFE8FF" opacity=".8"/>'
        '<ellipse cx="134" cy="80" rx="30" ry="16" fill="#CFE8FF" opacity=".8"/></g>'
        '<ellipse cx="100" cy="110" rx="30" ry="40" fill="#3B3355"/><ellipse cx="100" cy="150" rx="24" ry="22" fill="#FFE066"/>'
        + EYES.format(y=96) + '</g>'),
}

COLOURS = {
    "zeviruv": (0x5A4CC2, 0xFFFFFF), "head": (0x6C5CE7, 0x9C90FF), "canon": (0x5B4BDB, 0x9C90FF),
    "polly": (0x2FB67C, 0x5FD38D), "hopper": (0x0A6CFF, 0x4C9BFF), "shelly": (0xC77D3A, 0xF4B860),
    "bo": (0x5C5C66, 0xA4A4AE), "zap": (0xE0B020, 0xFFE066),
}
W, H, FRAMES = 52, 57, 4


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def sprite(colour, dark):
    body = [(colour >> 16) & 255, (colour >> 8) & 255, colour & 255, 255]
    eye = [255, 255, 255, 255]
    pupil = [23, 17, 63, 255] if not dark else [11, 11, 18, 255]
    pixels = [[[0, 0, 0, 0] for _ in range(W * FRAMES)] for _ in range(H)]
    for f in range(FRAMES):
        lift = 2 if f == 1 else 0
        blink = f == 2
        for y in range(H):
            for x in range(W):
                cx, cy = x - W / 2, y - 34 + lift
                if (cx / 20) ** 2 + (cy / 20) ** 2 <= 1:
                    pixels[y][f * W + x] = body
                for ex in (-8, 8):
                    if blink:
                        if abs(cx - ex) <= 3 and abs(cy + 4) < 1:
                            pixels[y][f * W + x] = pupil
                    elif (cx - ex) ** 2 + (cy + 4) ** 2 <= 12:
                        pixels[y][f * W + x] = eye if (cx - ex - 1) ** 2 + (cy + 4) ** 2 > 3 else pupil
                if f == 3 and 10 <= y - 6 <= 12 and abs(cx) <= 4:
                    pixels[y][f * W + x] = body
    rows = [[v for px in row for v in px] for row in pixels]
    return "data:image/png;base64," + base64.b64encode(png(W * FRAMES, H, rows)).decode()


def nodes(markup):
    """The drawing's markup as element trees [tag, {attribute: value}, [children]],
    for the page to build as SVG elements (it never parses markup)."""
    root = ET.fromstring('<svg xmlns="http://www.w3.org/2000/svg">' + markup + "</svg>")

    def tree(node):
        tag = node.tag.split("}")[-1]
        kids = [tree(child) for child in node]
        if node.text and node.text.strip():
            kids.insert(0, node.text.strip())
        return [tag, dict(node.attrib), kids]

    return [tree(child) for child in root]


def main():
    pixel = {}
    for pet, (light, dark) in COLOURS.items():
        pixel[pet + "-light"] = sprite(light, False)
        pixel[pet + "-dark"] = sprite(dark, True)
    text = ("// pets-art.js: the pets' drawings, written by ui/dev/pets_art.py (do not edit by hand).\n"
            "// svg: the elements of one drawing per pet in a 200 x 220 box from (0, -20), as\n"
            "// [tag, attributes, children]; every \"$\" in a value becomes a prefix unique to the\n"
            "// copy. pixel: a strip of four 52 x 57 frames per pet and theme.\n"
            "window.ZeltoPetsArt = " + json.dumps(
                {"svg": {pet: nodes(markup) for pet, markup in SVG.items()}, "pixel": pixel},
                separators=(",", ":"), ensure_ascii=False) + ";\n")
    with open(OUT, "w", encoding="utf-8") as fh:
        fh.write(text)


if __name__ == "__main__":
    main()
