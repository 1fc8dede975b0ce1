#!/usr/bin/env python3
"""Writes the 9 x 9 x 9 x 9 CMYK-to-sRGB grid of CmykToRgbTable as C++ source.

Grid coordinate i stands for ink 32 x i (8 for full ink). The grid is a
halftone mix of the ink primaries in linear light: every ink covers a part of
the paper that grows with its amount (with dot gain), and the colour is the
coverage-weighted mix of the sixteen overprints of paper, C, M, Y and K. The
model is fitted through nine measured colours (paper, the four inks, three-ink
and four-ink overprints, half black, half of the three colour inks), and more
ink never raises luminance anywhere on the grid.

Two things are then set so that interpolation between nodes gives known
colours exactly. Node (4,4,4,4) is the colour of half of every ink. And ink
255 lies between the full node and the node one step below it; where the
model puts that lower node of full cyan, magenta or black outside the band
that makes ink 255 come out as wanted, that ink's coverage at that step is
moved to the band's nearest edge, for every node of that step alike so that
overprints stay smooth.

Usage: make_cmyk_to_rgb_grid.py > codec/cmyk_to_rgb_grid.inc
"""

import itertools
import sys

CYAN, MAGENTA, YELLOW, BLACK = range(4)
INKS = range(4)
GRID = 9

# Measured colours: grid node (c, m, y, k) -> sRGB bytes.
PAPER = (255, 255, 255)
FULL_INK = [(0, 174, 239), (237, 0, 140), (255, 241, 0), (34, 30, 31)]
FULL_CMY = (54, 53, 57)
FULL_CMYK = (0, 0, 0)
HALF_BLACK = (147, 149, 152)
HALF_CMY = (142, 128, 124)

# Set by hand, see above.
HALF_CMYK = (82, 74, 71)
# Ink 255 interpolates between the full node and the node below it as
# full + floor((below - full) / 32), per channel: the wanted results.
INK_255 = {CYAN: (0, 174, 239), MAGENTA: (237, 2, 140), BLACK: (35, 31, 32)}


def to_linear(byte):
    v = byte / 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def to_byte(linear):
    linear = min(max(linear, 0.0), 1.0)
    v = linear * 12.92 if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return int(v * 255.0 + 0.5)


def luminance(rgb_linear):
    r, g, b = rgb_linear
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def linear(rgb):
    return tuple(to_linear(v) for v in rgb)


def overprints():
    """Linear colour of every set of full inks, keyed by a 4-bit ink mask."""
    single = [linear(rgb) for rgb in FULL_INK]
    cmy = linear(FULL_CMY)
    result = {0: linear(PAPER)}
    for mask in range(1, 16):
        inks = [i for i in INKS if mask >> i & 1]
        colour_inks = [i for i in inks if i != BLACK]
        if len(colour_inks) == 3:
            colour = cmy
        elif len(colour_inks) == 2:
            # Two inks absorb as their product, but a real print never gets
            # darker than its surface reflection, which the three-ink colour
            # shows; the overprint is then kept no lighter than either ink.
            a, b = (single[i] for i in colour_inks)
            colour = tuple(max(a[ch] * b[ch], cmy[ch]) for ch in range(3))
            limit = min(luminance(a), luminance(b))
            if luminance(colour) > limit:
                colour = tuple(v * limit / luminance(colour) for v in colour)
        elif len(colour_inks) == 1:
            colour = single[colour_inks[0]]
        else:
            colour = (1.0, 1.0, 1.0)
        if BLACK in inks:
            colour = tuple(v * k for v, k in zip(colour, single[BLACK]))
        result[mask] = colour
    result[15] = linear(FULL_CMYK)
    return result


OVERPRINTS = overprints()


def mix(coverage, channel):
    """Coverage-weighted mix of the overprints for one channel."""
    total = 0.0
    for mask, colour in OVERPRINTS.items():
        weight = 1.0
        for i in INKS:
            weight *= coverage[i] if mask >> i & 1 else 1.0 - coverage[i]
        total += weight * colour[channel]
    return total


def gain_for_half(half_coverage):
    """Dot gain g of coverage(t) = t (1 + g) / (1 + g t) with coverage(1/2) given."""
    return (2.0 * half_coverage - 1.0) / (1.0 - half_coverage)


def solve(function, target, low=0.0, high=1.0):
    """The x in [low, high] where the decreasing function meets target."""
    for _ in range(200):
        middle = (low + high) / 2
        if function(middle) > target:
            low = middle
        else:
            high = middle
    return (low + high) / 2


def fit_gains():
    """Per channel, the dot gain of black and the shared one of C, M and Y."""
    gains = []
    for ch in range(3):
        black_half = solve(lambda a: mix((0, 0, 0, a), ch), to_linear(HALF_BLACK[ch]))
        colour_half = solve(lambda a: mix((a, a, a, 0), ch), to_linear(HALF_CMY[ch]))
        gains.append((gain_for_half(colour_half), gain_for_half(black_half)))
    return gains


GAINS = fit_gains()


def model_coverage(ink, t, channel):
    colour_gain, black_gain = GAINS[channel]
    g = black_gain if ink == BLACK else colour_gain
    return t * (1 + g) / (1 + g * t)


def into_band(value, full, wanted):
    """Nearest value v with full + floor((v - full) / 32) == wanted."""
    low = full + (wanted - full) * 32
    return min(max(value, low), min(low + 31, 255))


def band_coverages():
    """Coverage of ink 7/8 per (ink, channel) where the model's lies outside its band.

    Setting the coverage rather than the node alone keeps every node of that
    ink amount consistent with it, so overprints stay smooth."""
    fixed = {}
    for ink, wanted in INK_255.items():
        primary = linear(FULL_INK[ink])
        for ch in range(3):
            model = to_byte(1.0 - model_coverage(ink, 7 / 8, ch) * (1.0 - primary[ch]))
            banded = into_band(model, FULL_INK[ink][ch], wanted[ch])
            if banded != model:
                fixed[(ink, ch)] = (1.0 - to_linear(banded)) / (1.0 - primary[ch])
    return fixed


BAND_COVERAGES = band_coverages()


def coverage(ink, t, channel):
    if t == 7 / 8 and (ink, channel) in BAND_COVERAGES:
        return BAND_COVERAGES[(ink, channel)]
    return model_coverage(ink, t, channel)


def model_node(node):
    return tuple(
        to_byte(mix([coverage(i, node[i] / 8.0, ch) for i in INKS], ch)) for ch in range(3))


def build_grid():
    grid = {node: model_node(node) for node in itertools.product(range(GRID), repeat=4)}
    grid[(4, 4, 4, 4)] = HALF_CMYK
    return grid


def check(grid):
    measured = {
        (0, 0, 0, 0): PAPER, (8, 0, 0, 0): FULL_INK[CYAN], (0, 8, 0, 0): FULL_INK[MAGENTA],
        (0, 0, 8, 0): FULL_INK[YELLOW], (0, 0, 0, 8): FULL_INK[BLACK], (8, 8, 8, 0): FULL_CMY,
        (8, 8, 8, 8): FULL_CMYK, (4, 4, 4, 0): HALF_CMY, (0, 0, 0, 4): HALF_BLACK,
    }
    for node, rgb in measured.items():
        assert grid[node] == rgb, (node, grid[node], rgb)
    for ink, wanted in INK_255.items():
        below = tuple(7 if i == ink else 0 for i in INKS)
        full = FULL_INK[ink]
        assert all(f + (b - f) // 32 == w for b, f, w in zip(grid[below], full, wanted)), ink
    # The mix is monotone when every overprint is at most as light as the
    # overprint of fewer inks; the stored nodes may then differ by rounding.
    for mask, colour in OVERPRINTS.items():
        for i in INKS:
            if not mask >> i & 1:
                assert luminance(OVERPRINTS[mask | 1 << i]) <= luminance(colour) + 1e-12
    rounding = 1.0 / 255
    for node in grid:
        for i in INKS:
            if node[i] == 8:
                continue
            more = list(node)
            more[i] += 1
            rise = luminance(linear(grid[tuple(more)])) - luminance(linear(grid[node]))
            assert rise <= rounding, (node, i)


def main():
    grid = build_grid()
    check(grid)
    out = sys.stdout
    out.write("// Generated by codec/make_cmyk_to_rgb_grid.py; do not edit.\n")
    out.write("// R, G, B of node (c, m, y, k) at ((c * 9 + m) * 9 + y) * 9 + k.\n")
    for c, m, y in itertools.product(range(GRID), repeat=3):
        row = (grid[(c, m, y, k)] for k in range(GRID))
        out.write(" ".join("%d,%d,%d," % rgb for rgb in row) + "\n")


if __name__ == "__main__":
    main()
