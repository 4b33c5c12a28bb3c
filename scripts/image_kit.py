"""What the picture scripts share: a canvas at the bundle's scale of 2, white strokes with round ends,
and saving into resources/images/ as <name>@2x.png."""

import os

import cairo

SCALE = 2
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")
WHITE = (1, 1, 1, 1)


def canvas(points):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, points * SCALE, points * SCALE)
    ctx = cairo.Context(surface)
    ctx.scale(SCALE, SCALE)
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    return surface, ctx


def save(surface, name):
    surface.write_to_png(os.path.join(OUT, name + "@2x.png"))


def polyline(ctx, points, width):
    ctx.set_line_width(width)
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.stroke()
