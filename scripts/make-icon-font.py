#!/usr/bin/python3
"""Makes resources/fonts/IconFont.ttf: the icon font of the icon buttons.

Family "IconFont", one simple geometric glyph at each private-use code point of the glyph table
(U+F000 to U+F14D without the gaps the table leaves out, 301 glyphs), in the table's order. The shapes
are our own: a set of base figures (discs, rings, squares, triangles, bars, arrows ...) turned and
scaled by the glyph's place, so that neighbouring icons look different.

A one-time tool: needs fontforge's Python module (apt-get install fontforge python3-fontforge);
the build does not run it. Run from anywhere: /usr/bin/python3 scripts/make-icon-font.py
"""

import math
import os
import sys

import fontforge

EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 1000
CENTRE = (500.0, 330.0)   # the middle of the icon box, a little above the baseline as text icons sit
RADIUS = 400.0

# Code points the glyph table leaves out.
GAPS = {0xF00F, 0xF01F, 0xF020, 0xF03F, 0xF04F, 0xF05F, 0xF06F, 0xF07F, 0xF08F, 0xF09F, 0xF0AF,
        0xF0CF, 0xF0DF, 0xF0EF, 0xF0FF, 0xF10F, 0xF113, 0xF11F, 0xF12F, 0xF13F}
GAPS |= set(range(0xF0B3, 0xF0BF + 1))


def table_code_points():
    points = [cp for cp in range(0xF000, 0xF14E) if cp not in GAPS]
    assert len(points) == 301, len(points)
    return points


# --- Figures: each answers a list of closed polygons in a unit box (-1 ... 1), y up. ---------------

def circle(r=1.0, cx=0.0, cy=0.0, steps=48):
    return [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def regular(n, r=1.0, phase=math.pi / 2):
    return [(r * math.cos(phase + 2 * math.pi * k / n), r * math.sin(phase + 2 * math.pi * k / n))
            for k in range(n)]


def star(points=5, outer=1.0, inner=0.45):
    out = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.pi / 2 + math.pi * k / points
        out.append((r * math.cos(a), r * math.sin(a)))
    return out


def figure(kind):
    """Polygons of one base figure. Holes are listed after the outline that holds them."""
    if kind == 0:    # disc
        return [circle()]
    if kind == 1:    # ring
        return [circle(), circle(0.62)]
    if kind == 2:    # square
        return [rect(-0.85, -0.85, 0.85, 0.85)]
    if kind == 3:    # square frame
        return [rect(-0.9, -0.9, 0.9, 0.9), rect(-0.55, -0.55, 0.55, 0.55)]
    if kind == 4:    # triangle
        return [regular(3)]
    if kind == 5:    # diamond
        return [regular(4)]
    if kind == 6:    # plus
        return [rect(-0.22, -0.95, 0.22, 0.95), rect(-0.95, -0.22, 0.95, 0.22)]
    if kind == 7:    # star
        return [star()]
    if kind == 8:    # hexagon
        return [regular(6)]
    if kind == 9:    # three bars (a list)
        return [rect(-0.9, y - 0.16, 0.9, y + 0.16) for y in (-0.6, 0.0, 0.6)]
    if kind == 10:   # arrow
        return [[(-0.9, -0.22), (0.1, -0.22), (0.1, -0.6), (0.95, 0.0), (0.1, 0.6), (0.1, 0.22), (-0.9, 0.22)]]
    if kind == 11:   # chevron
        return [[(-0.6, -0.95), (-0.2, -0.95), (0.7, 0.0), (-0.2, 0.95), (-0.6, 0.95), (0.3, 0.0)]]
    if kind == 12:   # disc with a dot hole
        return [circle(), circle(0.3)]
    if kind == 13:   # four dots (a grid)
        return [circle(0.36, x, y, 32) for x in (-0.5, 0.5) for y in (-0.5, 0.5)]
    if kind == 14:   # half disc
        return [[(math.cos(math.pi * k / 24), math.sin(math.pi * k / 24)) for k in range(25)]]
    if kind == 15:   # bars of rising height (a chart)
        return [rect(-0.9 + 0.64 * k, -0.9, -0.5 + 0.64 * k, -0.9 + 0.6 * (k + 1)) for k in range(3)]
    raise ValueError(kind)


KINDS = 16


def transform(poly, angle, scale):
    c, s = math.cos(angle), math.sin(angle)
    return [(CENTRE[0] + RADIUS * scale * (x * c - y * s), CENTRE[1] + RADIUS * scale * (x * s + y * c))
            for x, y in poly]


def draw(glyph, polys):
    pen = glyph.glyphPen()
    for poly in polys:
        pen.moveTo((round(poly[0][0]), round(poly[0][1])))
        for x, y in poly[1:]:
            pen.lineTo((round(x), round(y)))
        pen.closePath()
    pen = None
    glyph.removeOverlap()   # joins overlapping outlines (plus); rings keep their holes
    glyph.correctDirection()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = os.path.join(root, "resources", "fonts", "IconFont.ttf")

    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent = ASCENT
    font.descent = DESCENT
    font.familyname = "IconFont"
    font.fontname = "IconFont"
    font.fullname = "IconFont"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = "Icon shapes made for this application; free to use, change and ship."

    notdef = font.createChar(-1, ".notdef")
    notdef.width = ADVANCE
    space = font.createChar(0x20, "space")
    space.width = ADVANCE // 3

    for index, cp in enumerate(table_code_points()):
        kind = index % KINDS
        turn = (index // KINDS) % 4
        shrink = 1.0 if (index // (KINDS * 4)) % 2 == 0 else 0.75
        glyph = font.createChar(cp, "uni%04X" % cp)
        polys = figure(kind)
        # Holes must be drawn the other way round before overlap removal; correctDirection fixes the
        # final directions by nesting.
        drawn = [transform(p, turn * math.pi / 2, shrink) for p in polys]
        if kind in (1, 3, 12):
            drawn[1] = list(reversed(drawn[1]))
        draw(glyph, drawn)
        glyph.width = ADVANCE

    font.generate(target, flags=("opentype",))
    print("wrote", target, file=sys.stderr)


if __name__ == "__main__":
    main()
