#!/usr/bin/python3
"""Draws the social-network client's pictures into resources/SNSdkResources.bundle/ as @2x PNG files.

Our own simple pictures:
  ic_sn_logo_nb           80 x 20 points, white: the title of the login and validation pages
  ic_deletephoto          24 x 24, a white cross on a dark round badge: removes a photo from a post
  ic_deleteattach         24 x 24, a gray cross on a light round badge: removes a link from a post
  img_newpostattachlink   120 x 90, a chain link on a light card: a link attached to a post

A one-time tool: needs pycairo (apt-get install python3-cairo); the build does not run it.
Run from anywhere: /usr/bin/python3 scripts/make-sn-images.py
"""

import math
import os

import cairo

SCALE = 2
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "SNSdkResources.bundle")
FONT = "DejaVu Sans"


def canvas(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * SCALE, height * SCALE)
    ctx = cairo.Context(surface)
    ctx.scale(SCALE, SCALE)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    return surface, ctx


def save(surface, name):
    surface.write_to_png(os.path.join(OUT, name + "@2x.png"))


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def logo():
    surface, ctx = canvas(80, 20)
    ctx.set_source_rgba(1, 1, 1, 1)
    rounded_rect(ctx, 1, 1, 18, 18, 4)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(11)
    ctx.move_to(4, 14.5)
    ctx.show_text("sn")
    ctx.set_font_size(12)
    # The word fills the rest of the width.
    extents = ctx.text_extents("network")
    ctx.set_font_size(12 * min(1.0, 55 / extents.x_advance))
    ctx.move_to(23, 14.5)
    ctx.show_text("network")
    save(surface, "ic_sn_logo_nb")


def cross_badge(name, badge, cross):
    surface, ctx = canvas(24, 24)
    ctx.arc(12, 12, 10, 0, 2 * math.pi)
    ctx.set_source_rgba(*badge)
    ctx.fill()
    ctx.set_source_rgba(*cross)
    ctx.set_line_width(2.2)
    for (x0, y0, x1, y1) in ((8, 8, 16, 16), (16, 8, 8, 16)):
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.stroke()
    save(surface, name)


def link_card():
    surface, ctx = canvas(120, 90)
    rounded_rect(ctx, 1, 1, 118, 88, 8)
    ctx.set_source_rgba(0.93, 0.94, 0.96, 1)
    ctx.fill()
    ctx.set_source_rgba(0.33, 0.52, 0.74, 1)
    ctx.set_line_width(4)
    for (cx, cy) in ((50, 32), (70, 32)):
        rounded_rect(ctx, cx - 14, cy - 8, 28, 16, 8)
        ctx.stroke()
    save(surface, "img_newpostattachlink")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    logo()
    cross_badge("ic_deletephoto", (0.15, 0.15, 0.15, 0.85), (1, 1, 1, 1))
    cross_badge("ic_deleteattach", (0.85, 0.86, 0.88, 1), (0.4, 0.4, 0.42, 1))
    link_card()
