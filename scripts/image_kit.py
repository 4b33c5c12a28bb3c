"""What the picture scripts share: a canvas at the bundle's scale of 2, white strokes with round ends,
saving into resources/images/ as <name>@2x.png, and the stick figures' parts (the push-up figure is
also the application's icon)."""

import math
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


# Limbs of the stick figures, in points.
LIMB = 3.2


def head(ctx, x, y, r=4.2):
    ctx.arc(x, y, r, 0, 2 * math.pi)
    ctx.fill()


def floor(ctx, y, x0=4, x1=47):
    polyline(ctx, [(x0, y), (x1, y)], 1.2)


def pushups_figure(ctx):
    """The push-up figure on a square of 51 points."""
    floor(ctx, 42)
    head(ctx, 40, 21)
    polyline(ctx, [(35.5, 24.5), (9, 37.5)], LIMB)           # body, a straight plank
    polyline(ctx, [(9, 37.5), (6, 41)], LIMB)                # feet on the floor
    polyline(ctx, [(32, 26.5), (33, 33.5), (32, 41)], LIMB)  # arm, slightly bent
