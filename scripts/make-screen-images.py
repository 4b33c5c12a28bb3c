#!/usr/bin/python3
"""Draws the pictures of the training screens into resources/images/ as @2x PNG files.

Our own simple pictograms, white on transparent (the buttons that need a coloured look show them as
templates tinted in the exercise colour):
  pushups, situps, dips, squats, pullups   51 x 51 points, the exercise pictures of the exercise list
  minus, plus                             44 x 44, the workout screen's count buttons
  check                                   24 x 24, the workout screen's OK button
  restart, sound_on, sound_off, help      32 x 32, the workout screen's panel
  checkbox, checkbox_checked              22 x 22, the weekly schedule of the first tips page

A one-time tool: needs pycairo (apt-get install python3-cairo); the build does not run it.
Run from anywhere: /usr/bin/python3 scripts/make-screen-images.py
"""

import math
import os

import cairo

from image_kit import LIMB, OUT, canvas, floor, head, polyline, pushups_figure, save


# --- Exercise pictures: stick figures, limbs 3 points wide (image_kit.LIMB) ------------------------

def pushups():
    surface, ctx = canvas(51)
    pushups_figure(ctx)
    save(surface, "pushups")


def situps():
    surface, ctx = canvas(51)
    floor(ctx, 42)
    head(ctx, 22, 13)
    polyline(ctx, [(20.5, 17.5), (14, 38)], LIMB)                # torso, leaning back
    polyline(ctx, [(14, 38), (29, 27), (37, 40.5)], LIMB)        # thigh up, shin down to the floor
    polyline(ctx, [(19.5, 21), (30, 24.5)], LIMB)                # arm reaching for the knee
    save(surface, "situps")


def dips():
    surface, ctx = canvas(51)
    floor(ctx, 46)
    polyline(ctx, [(9, 26), (42, 26)], 2)                        # the bars
    polyline(ctx, [(12, 26), (12, 46)], 2)
    polyline(ctx, [(39, 26), (39, 46)], 2)
    head(ctx, 25.5, 7.5)
    polyline(ctx, [(25.5, 12), (25.5, 29)], LIMB)                # torso
    polyline(ctx, [(25.5, 14.5), (18, 17), (16, 26)], LIMB)      # arms on the bars
    polyline(ctx, [(25.5, 14.5), (33, 17), (35, 26)], LIMB)
    polyline(ctx, [(25.5, 29), (27, 37), (20, 41)], LIMB)        # legs bent behind
    save(surface, "dips")


def squats():
    surface, ctx = canvas(51)
    floor(ctx, 44)
    head(ctx, 20, 9)
    polyline(ctx, [(20.5, 13.5), (17, 28)], LIMB)                # torso, leaning forward
    polyline(ctx, [(17, 28), (31, 29), (29, 43)], LIMB)          # thigh level, shin down
    polyline(ctx, [(19.5, 17), (37, 18.5)], LIMB)                # arms straight ahead
    save(surface, "squats")


def pullups():
    surface, ctx = canvas(51)
    polyline(ctx, [(6, 6), (45, 6)], 2.2)                         # the bar
    head(ctx, 25.5, 12.5)
    polyline(ctx, [(25.5, 17), (25.5, 32)], LIMB)                # torso
    polyline(ctx, [(25.5, 19), (17, 16), (16, 6)], LIMB)         # arms up to the bar
    polyline(ctx, [(25.5, 19), (34, 16), (35, 6)], LIMB)
    polyline(ctx, [(25.5, 32), (22.5, 46)], LIMB)                # legs hanging
    polyline(ctx, [(25.5, 32), (28.5, 46)], LIMB)
    save(surface, "pullups")


# --- Buttons ------------------------------------------------------------------------------------

def ring_with_bars(name, vertical):
    surface, ctx = canvas(44)
    ctx.set_line_width(2)
    ctx.arc(22, 22, 19, 0, 2 * math.pi)
    ctx.stroke()
    polyline(ctx, [(13, 22), (31, 22)], 3)
    if vertical:
        polyline(ctx, [(22, 13), (22, 31)], 3)
    save(surface, name)


def check():
    surface, ctx = canvas(24)
    polyline(ctx, [(4, 12.5), (10, 18.5), (20, 6)], 3)
    save(surface, "check")


def restart():
    surface, ctx = canvas(32)
    ctx.set_line_width(2.6)
    ctx.arc(16, 16, 10, math.radians(-60), math.radians(240))
    ctx.stroke()
    # the arrow head at the start of the arc
    x, y = 16 + 10 * math.cos(math.radians(-60)), 16 + 10 * math.sin(math.radians(-60))
    ctx.move_to(x + 4.5, y - 3.5)
    ctx.line_to(x + 1.5, y + 5)
    ctx.line_to(x - 5, y - 1)
    ctx.close_path()
    ctx.fill()
    save(surface, "restart")


def speaker(ctx):
    ctx.move_to(5, 12)
    ctx.line_to(10, 12)
    ctx.line_to(17, 6)
    ctx.line_to(17, 26)
    ctx.line_to(10, 20)
    ctx.line_to(5, 20)
    ctx.close_path()
    ctx.fill()


def sound_on():
    surface, ctx = canvas(32)
    speaker(ctx)
    ctx.set_line_width(2)
    for r in (5, 9):
        ctx.arc(18, 16, r, math.radians(-45), math.radians(45))
        ctx.stroke()
    save(surface, "sound_on")


def sound_off():
    surface, ctx = canvas(32)
    speaker(ctx)
    polyline(ctx, [(21, 12), (28, 20)], 2.2)
    polyline(ctx, [(28, 12), (21, 20)], 2.2)
    save(surface, "sound_off")


def help_icon():
    surface, ctx = canvas(32)
    ctx.set_line_width(2)
    ctx.arc(16, 16, 12, 0, 2 * math.pi)
    ctx.stroke()
    ctx.set_line_width(2.6)
    ctx.arc(16, 12.5, 4, math.radians(180), math.radians(60))
    ctx.line_to(16, 19)
    ctx.stroke()
    head(ctx, 16, 23.3, 1.7)
    save(surface, "help")


def checkbox(checked):
    surface, ctx = canvas(22)
    ctx.set_line_width(1.6)
    ctx.arc(11, 11, 9, 0, 2 * math.pi)
    if checked:
        ctx.fill()
        ctx.set_operator(cairo.OPERATOR_CLEAR)
        polyline(ctx, [(6.5, 11.5), (9.5, 14.5), (15.5, 7.5)], 2.2)
    else:
        ctx.stroke()
    save(surface, "checkbox_checked" if checked else "checkbox")


def main():
    os.makedirs(OUT, exist_ok=True)
    pushups()
    situps()
    dips()
    squats()
    pullups()
    ring_with_bars("minus", False)
    ring_with_bars("plus", True)
    check()
    restart()
    sound_on()
    sound_off()
    help_icon()
    checkbox(False)
    checkbox(True)


if __name__ == "__main__":
    main()
