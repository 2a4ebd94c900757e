# The share of text two pages have in common, as the near-duplicate check
# states it: CRC-32 of every 5-word shingle of each text (lower-cased
# words), Jaccard similarity of the two sets, formatted with no decimals.
import sys
import zlib


def shingles(text):
    w = [x.lower() for x in text.split()]
    return {zlib.crc32(" ".join(w[i:i + 5]).encode("utf-8")) for i in range(len(w) - 4)}


a, b = (open(p, encoding="utf-8").read() for p in sys.argv[1:3])
sa, sb = shingles(a), shingles(b)
print("%.0f" % (100 * len(sa & sb) / len(sa | sb)))
