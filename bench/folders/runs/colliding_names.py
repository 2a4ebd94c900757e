"""Names built to share one value of libstdc++'s std::hash of a string.

The same construction as tests/kit/colliding_names.h: that hash
(MurmurHash64A with the fixed seed 0xc70f6907) takes the text 8 bytes at
a time, h = (h ^ mix(block)) * M, and each step can be run backwards, so
for a 16-byte piece one finds others leaving the same state; k
stages of m such pieces give m^k names of one length and one hash value.
"""
import random
import string

MASK = (1 << 64) - 1
MUL = 0xc6a4a7935bd1e995
SEED = 0xc70f6907
INV = pow(MUL, -1, 1 << 64)
ALPHABET = (string.ascii_letters + string.digits).encode()
PLAIN = set(ALPHABET)


def shift_mix(v):
    return v ^ (v >> 47)


def mix(block):
    return (shift_mix((block * MUL) & MASK) * MUL) & MASK


def unmix(mixed):
    return (shift_mix((mixed * INV) & MASK) * INV) & MASK


def step(state, block):
    return ((state ^ mix(int.from_bytes(block, "little"))) * MUL) & MASK


def std_hash(data):
    """libstdc++'s std::hash of a string of these bytes (64-bit)."""
    n = len(data)
    h = SEED ^ ((n * MUL) & MASK)
    aligned = n & ~7
    for at in range(0, aligned, 8):
        h = step(h, data[at:at + 8])
    if n & 7:
        h ^= int.from_bytes(data[aligned:], "little")
        h = (h * MUL) & MASK
    h = (shift_mix(h) * MUL) & MASK
    return shift_mix(h)


def equal_pieces(state, m, rng):
    """m different 16-byte pieces that each take state to one same state."""
    def block():
        return bytes(rng.choice(ALPHABET) for _ in range(8))
    pieces = [block() + block()]
    after = step(step(state, pieces[0][:8]), pieces[0][8:])
    target = (after * INV) & MASK
    while len(pieces) < m:
        b1 = block()
        b2 = unmix(target ^ step(state, b1)).to_bytes(8, "little")
        if all(c in PLAIN for c in b2) and b1 + b2 not in pieces:
            pieces.append(b1 + b2)
    return pieces


def stages_for(count):
    """(stages, pieces a stage): at most 64 pieces, as few stages as that allows."""
    stages = 1
    while 64 ** stages < count:
        stages += 1
    m = 2
    while m ** stages < count:
        m += 1
    return stages, m


def padded(prefix):
    return prefix + "x" * (-len(prefix) % 8)


def colliding(prefix, count, suffix="", seed=1):
    prefix = padded(prefix).encode()
    stages, m = stages_for(count)
    length = len(prefix) + 16 * stages + len(suffix)
    state = SEED ^ ((length * MUL) & MASK)
    for at in range(0, len(prefix), 8):
        state = step(state, prefix[at:at + 8])
    rng = random.Random(seed)
    pieces = []
    for _ in range(stages):
        pieces.append(equal_pieces(state, m, rng))
        first = pieces[-1][0]
        state = step(step(state, first[:8]), first[8:])
    out = []
    for i in range(count):
        picks = []
        for _ in range(stages):
            picks.append(i % m)
            i //= m
        name = prefix + b"".join(pieces[k][p] for k, p in enumerate(reversed(picks)))
        out.append(name.decode() + suffix)
    assert std_hash(out[0].encode()) == std_hash(out[-1].encode())
    return out


def ordinary(prefix, count, suffix=""):
    prefix = padded(prefix)
    width = 16 * stages_for(count)[0]
    return [prefix + str(i).rjust(width, "n") + suffix for i in range(count)]
