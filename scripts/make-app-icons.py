#!/usr/bin/python3
"""Draws the application's icons for the desktop into resources/desktop/: the push-up figure of the
exercise list (resources/images/pushups@2x.png, also the bundle's AppIcon.png at 102 x 102 pixels), drawn
again from its strokes at each size rather than scaled from a picture:
  trevanolix.svg        the scalable icon (share/icons/hicolor/scalable/apps)
  trevanolix-N.png      N x N pixels for N in 48, 128, 256 (share/icons/hicolor/NxN/apps)

A one-time tool: needs pycairo (apt-get install python3-cairo); the build does not run it.
Run from anywhere: /usr/bin/python3 scripts/make-app-icons.py
"""

import os

import cairo

from image_kit import pushups_figure

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "desktop")
# The figure's square, in points.
POINTS = 51
SIZES = (48, 128, 256)


def brush(ctx, scale):
    ctx.scale(scale, scale)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)


def png(pixels):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, pixels, pixels)
    ctx = cairo.Context(surface)
    brush(ctx, pixels / POINTS)
    pushups_figure(ctx)
    surface.write_to_png(os.path.join(OUT, "trevanolix-%d.png" % pixels))


def svg():
    surface = cairo.SVGSurface(os.path.join(OUT, "trevanolix.svg"), POINTS, POINTS)
    surface.set_document_unit(cairo.SVGUnit.PX)
    ctx = cairo.Context(surface)
    brush(ctx, 1)
    pushups_figure(ctx)
    surface.finish()


def main():
    os.makedirs(OUT, exist_ok=True)
    for pixels in SIZES:
        png(pixels)
    svg()


if __name__ == "__main__":
    main()
