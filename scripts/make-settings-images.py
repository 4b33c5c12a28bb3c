#!/usr/bin/python3
"""Draws the pictures of the settings, reminders and congratulations screens into resources/images/ as
@2x PNG files.

Our own simple pictograms, white on transparent (the power button shows its picture tinted in the
exercise colour):
  reminders, calendar, clear_statistics, trash, sn_text    30 x 30 points, the settings rows
  calendar_1, calendar_7                                  30 x 30, the congratulations rows
  power                                                   44 x 44, the congratulations screen's way back
  share_facebook, share_twitter, share_sn, share_mail     50 x 50, the congratulations screen's sharing

A one-time tool: needs pycairo (apt-get install python3-cairo); the build does not run it.
Run from anywhere: /usr/bin/python3 scripts/make-settings-images.py
"""

import math
import os

import cairo

from image_kit import OUT, canvas, polyline, save

FONT = "DejaVu Sans"


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def centred_text(ctx, text, cx, cy, size, bold=True):
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    extents = ctx.text_extents(text)
    ctx.move_to(cx - extents.width / 2 - extents.x_bearing, cy - extents.height / 2 - extents.y_bearing)
    ctx.show_text(text)


# --- Settings and congratulations rows, 30 x 30 ---------------------------------------------------

def calendar_frame(ctx):
    """A calendar sheet with two rings on its top bar; answers the middle of its writing area."""
    ctx.set_line_width(2)
    rounded_rect(ctx, 4, 6, 22, 20, 3)
    ctx.stroke()
    ctx.rectangle(4, 6, 22, 5)
    ctx.fill()
    polyline(ctx, [(10, 3.5), (10, 8)], 2.2)
    polyline(ctx, [(20, 3.5), (20, 8)], 2.2)
    return 15, 18.5


def calendar():
    surface, ctx = canvas(30)
    calendar_frame(ctx)
    # a grid of days
    for row in range(2):
        for col in range(3):
            ctx.rectangle(8.5 + col * 5, 14 + row * 5, 3, 3)
    ctx.fill()
    save(surface, "calendar")


def calendar_number(number):
    surface, ctx = canvas(30)
    cx, cy = calendar_frame(ctx)
    centred_text(ctx, number, cx, cy, 11)
    save(surface, "calendar_" + number)


def reminders():
    surface, ctx = canvas(30)
    # a bell
    ctx.set_line_width(2)
    ctx.move_to(6, 22)
    ctx.curve_to(9, 19, 8, 15, 9, 11)
    ctx.curve_to(10, 6.5, 20, 6.5, 21, 11)
    ctx.curve_to(22, 15, 21, 19, 24, 22)
    ctx.close_path()
    ctx.stroke()
    ctx.arc(15, 24.5, 2.6, 0, math.pi)
    ctx.fill()
    ctx.arc(15, 5.5, 1.6, 0, 2 * math.pi)
    ctx.fill()
    save(surface, "reminders")


def clear_statistics():
    surface, ctx = canvas(30)
    polyline(ctx, [(4, 4), (4, 26), (26, 26)], 2)
    for x, h in ((8, 8), (13, 14), (18, 10)):
        ctx.rectangle(x, 24 - h, 3.2, h)
    ctx.fill()
    # crossed out
    polyline(ctx, [(20, 4), (27, 11)], 2.2)
    polyline(ctx, [(27, 4), (20, 11)], 2.2)
    save(surface, "clear_statistics")


def trash():
    surface, ctx = canvas(30)
    polyline(ctx, [(5, 8), (25, 8)], 2)
    polyline(ctx, [(11.5, 8), (12, 4.5), (18, 4.5), (18.5, 8)], 2)
    ctx.set_line_width(2)
    ctx.move_to(7.5, 8)
    ctx.line_to(9, 26)
    ctx.line_to(21, 26)
    ctx.line_to(22.5, 8)
    ctx.stroke()
    for x in (12, 15, 18):
        polyline(ctx, [(x, 12), (x, 22)], 1.6)
    save(surface, "trash")


def sn_text():
    surface, ctx = canvas(30)
    ctx.set_line_width(1.8)
    rounded_rect(ctx, 2, 6, 26, 18, 4)
    ctx.stroke()
    centred_text(ctx, "sn", 15, 14.5, 12)
    save(surface, "sn_text")


# --- Congratulations buttons ------------------------------------------------------------------------

def power():
    surface, ctx = canvas(44)
    ctx.set_line_width(3.4)
    ctx.arc(22, 23.5, 13, math.radians(-60), math.radians(240))
    ctx.stroke()
    polyline(ctx, [(22, 6), (22, 21)], 3.4)
    save(surface, "power")


def share_frame(ctx):
    ctx.set_line_width(2)
    rounded_rect(ctx, 3, 3, 44, 44, 10)
    ctx.stroke()


def share_letter(name, letter, size):
    surface, ctx = canvas(50)
    share_frame(ctx)
    centred_text(ctx, letter, 25, 25, size)
    save(surface, name)


def share_mail():
    surface, ctx = canvas(50)
    share_frame(ctx)
    ctx.set_line_width(2)
    rounded_rect(ctx, 12, 16, 26, 18, 2)
    ctx.stroke()
    polyline(ctx, [(13, 17.5), (25, 27), (37, 17.5)], 2)
    save(surface, "share_mail")


def main():
    os.makedirs(OUT, exist_ok=True)
    reminders()
    calendar()
    calendar_number("1")
    calendar_number("7")
    clear_statistics()
    trash()
    sn_text()
    power()
    share_letter("share_facebook", "f", 24)
    share_letter("share_twitter", "t", 24)
    share_letter("share_sn", "sn", 18)
    share_mail()


if __name__ == "__main__":
    main()
