#!/usr/bin/env python3
"""Gamma ramps computed apart from the utility, for its tests.

Each argument is one "gamma,brightness,contrast" triple; each is first
rounded to a 32-bit float, as the utility stores its factors. One line of 256
entries per triple is printed. An entry is
    T(255 * x^(1/g') + 0.005) + T((k - 1) * 150 * x) + T((b - 1) * 150)
with x = i / 255, g' = g up to 1 and 2g - 1 (as a 32-bit float) above it, T
truncating toward zero, clamped to 0..255 and never below entry 0.
"""
import math
import struct
import sys


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def entry(i, g, b, k):
    x = i * (1.0 / 255.0)
    effective = g if g <= 1.0 else f32(2.0 * g - 1.0)
    curve = 0.0 if x == 0.0 else math.pow(x, 1.0 / effective)
    return int(255.0 * curve + 0.005) + int((k - 1.0) * 150.0 * x) + int((b - 1.0) * 150.0)


def ramp(g, b, k):
    out = []
    for i in range(256):
        v = min(255, max(0, entry(i, g, b, k)))
        if out:
            v = max(v, out[0])
        out.append(v)
    return out


def main(args):
    for triple in args:
        g, b, k = (f32(float(p)) for p in triple.split(","))
        print(" ".join(str(v) for v in ramp(g, b, k)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
