#!/usr/bin/env python3
"""Draws the program's sprites as PNG strips, and the plain test set the ui
tests load (same names, frame counts and sizes; flat quarters per frame, so a
golden image does not change when a picture is redrawn).

    python3 assets/make_assets.py          # writes assets/*.png and tests/ui/assets/*.png

Standard library only; the labels are drawn from the outlines of the DejaVu
faces the program itself uses (Debian's fonts-dejavu-core). The names, frame
counts and sizes must match the table in src/ui/assets.cpp, which checks them
when the program starts.
"""
import math
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True  # no cache folder beside the pictures
from font_outlines import Font, coverage, text_polygons, text_width  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TEST_DIR = os.path.join(HERE, '..', 'tests', 'ui', 'assets')

# name: (frames, width, height); the same table as src/ui/assets.cpp.
SPRITES = {
    'button_box_sprite': (9, 256, 256),
    'button_frame_sprite': (1, 24, 24),
    'icon_sprite': (46, 22, 22),
    'checkbox_sprite': (4, 17, 17),
    'slider_sprite': (4, 20, 20),
    'missing_image_sprite': (1, 64, 64),
    'placeholder_thumbnail_sprite': (1, 256, 192),
    'add_image_sprite': (1, 256, 192),
    'status_marker_sprite': (1, 12, 12),
    'colour_field_sprite': (1, 229, 189),
    'donation_banner_sprite': (1, 132, 45),
    'community_banner_sprite': (1, 132, 45),
    'selection_glow_sprite': (1, 180, 140),
    'function_marker_sprite': (13, 16, 16),
    'block_corner_sprite': (3, 16, 16),
    'program_picture_sprite': (1, 128, 128),
}
# Sprites added after the first set: their test pictures come last, so those
# of the others keep their colours, and the goldens drawn with them.
ADDED_LATER = ['program_picture_sprite']
FONT_DIR = '/usr/share/fonts/truetype/dejavu'


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


class Frame:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def rounded(self, x0, y0, x1, y1, radius, colour_at):
        """Fills a rounded rectangle; colour_at(x, y) gives the colour."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                cx = min(max(x, x0 + radius), x1 - radius)
                cy = min(max(y, y0 + radius), y1 - radius)
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + 0.5:
                    self.set(x, y, colour_at(x, y))

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dy in range(width):
                for dx in range(width):
                    self.set(int(x) + dx, int(y) + dy, c)


def strip(frames):
    w, h = frames[0].w, frames[0].h
    rows = []
    for y in range(h):
        row = []
        for f in frames:
            row += f.px[y]
        rows.append(row)
    return w * len(frames), h, rows


def blend(f, x, y, colour, amount):
    """Lays colour over the pixel with the given opacity (0..1)."""
    if amount <= 0 or not (0 <= x < f.w and 0 <= y < f.h):
        return
    amount = min(amount, 1.0) * colour[3] / 255
    r, g, b, a = f.px[y][x]
    out_a = amount + a / 255 * (1 - amount)
    if out_a <= 0:
        return
    mix = [(colour[i] * amount + (r, g, b)[i] * a / 255 * (1 - amount)) / out_a for i in range(3)]
    f.px[y][x] = (clamp(mix[0]), clamp(mix[1]), clamp(mix[2]), clamp(out_a * 255))


def fill_polygons(f, polygons, colour):
    cover = coverage(polygons, f.w, f.h)
    for y in range(f.h):
        for x in range(f.w):
            blend(f, x, y, colour, cover[y][x])


def label(f, font, text, size, x, baseline, colour, max_width):
    """Text in the face at the size, made smaller until it fits max_width."""
    while size > 6 and text_width(font, text, size) > max_width:
        size -= 0.5
    polygons, _ = text_polygons(font, text, size, x, baseline)
    fill_polygons(f, polygons, colour)


WHITE = (255, 255, 255, 255)
GREY = (200, 200, 200, 255)
DARK = (40, 40, 44, 255)

# 3 x 5 digits for the icons without a picture of their own.
DIGITS = ['111101101101111', '010110010010111', '111001111100111', '111001111001111', '101101111001001',
          '111100111001111', '111100111101111', '111001001001001', '111101111101111', '111101111001111']


def digits(f, n, x, y, c):
    for i, ch in enumerate(str(n)):
        bits = DIGITS[int(ch)]
        for k, b in enumerate(bits):
            if b == '1':
                f.set(x + i * 4 + k % 3, y + k // 3, c)


def button_box():
    frames = []
    for b in range(2, 9):  # frames 0..6: the decorative frames of borders 2..8
        f = Frame(256, 256)
        e = 26 + 6 * (b - 1)
        f.rounded(2, 2, 253, 253, 20, lambda x, y: (230, 230, 235, 255))
        f.rounded(e // 2, e // 2, 255 - e // 2, 255 - e // 2, 14, lambda x, y: (0, 0, 0, 0))
        frames.append(f)
    body = Frame(256, 256)  # frame 7: the body, shaded top to bottom
    body.rounded(0, 0, 255, 255, 24, lambda x, y: (clamp(255 - y * 0.25), clamp(255 - y * 0.25), clamp(255 - y * 0.2), 255))
    frames.append(body)
    # frame 8: the inset mask. Drawn subtractively over the picture, its
    # white takes away what lies outside the rounded body: white in the
    # corners, clear where the picture shows.
    mask = Frame(256, 256, WHITE)
    mask.rounded(0, 0, 255, 255, 24, lambda x, y: (0, 0, 0, 0))
    frames.append(mask)
    return frames


def button_frame():
    f = Frame(24, 24)
    f.rounded(0, 0, 23, 23, 5, lambda x, y: (70, 74, 82, 255))
    f.rounded(1, 1, 22, 22, 4, lambda x, y: (clamp(120 - y * 2), clamp(124 - y * 2), clamp(134 - y * 2), 255))
    return [f]


def polygon(f, points, c):
    """Fills the polygon (pixel centres inside it)."""
    n = len(points)
    for y in range(f.h):
        for x in range(f.w):
            px, py = x + 0.5, y + 0.5
            inside = False
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                    inside = not inside
            if inside:
                f.set(x, y, c)


def ring(f, cx, cy, outer, inner, c, start=0, end=360):
    """A band between two radii, from start to end degrees (0 at the right, counter-clockwise on screen)."""
    for y in range(f.h):
        for x in range(f.w):
            dx, dy = x + 0.5 - cx, cy - (y + 0.5)
            if inner * inner <= dx * dx + dy * dy <= outer * outer:
                a = math.degrees(math.atan2(dy, dx)) % 360
                if (start <= a <= end) if start <= end else (a >= start or a <= end):
                    f.set(x, y, c)


def arrow(f, direction, c):
    """A thick arrow pointing up, down, left or right."""
    up = [(11, 3), (18, 10), (14, 10), (14, 18), (8, 18), (8, 10), (4, 10)]
    turn = {'up': lambda x, y: (x, y), 'down': lambda x, y: (x, 22 - y),
            'left': lambda x, y: (y, x), 'right': lambda x, y: (22 - y, x)}[direction]
    polygon(f, [turn(x, y) for x, y in up], c)


def sheet(f, x0, y0, x1, y1, c, fill):
    f.rect(x0, y0, x1, y1, c)
    f.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


def padlock(f, c):
    f.rounded(4, 10, 17, 19, 1, lambda x, y: c)
    ring(f, 11, 9, 5, 3, c, 0, 180)
    f.rect(6, 9, 7, 10, c)
    f.rect(14, 9, 15, 10, c)
    f.rect(10, 13, 11, 16, (40, 40, 44, 255))


def eye(f, c, struck):
    for x in range(2, 20):
        half = 6.5 * math.sqrt(max(0.0, 1 - ((x + 0.5 - 11) / 9) ** 2))
        for y in range(3, 19):
            d = abs(y + 0.5 - 11)
            if half - 1.6 <= d <= half:
                f.set(x, y, c)
    f.disc(11, 11, 3.5, c)
    if struck:
        f.line(2, 18, 18, 2, (0, 0, 0, 0), 4)
        f.line(3, 18, 18, 3, c, 2)


def gear(f, c):
    for k in range(8):
        a = math.radians(k * 45)
        cx, cy = 11 + 7 * math.cos(a), 11 + 7 * math.sin(a)
        f.disc(cx, cy, 2.2, c)
    f.disc(11, 11, 7, c)
    f.disc(11, 11, 2.8, (0, 0, 0, 0))


def icon(n):
    """Frame n of the icon strip: white line drawings, so that a tint colours
    them; the few with a colour of their own keep it under the white tint."""
    f = Frame(22, 22)
    c = (230, 230, 230, 255)
    dark = (40, 40, 44, 255)
    clear = (0, 0, 0, 0)
    if n == 0:  # choose a file: an open folder
        polygon(f, [(2, 5), (8, 5), (10, 7), (18, 7), (18, 17), (2, 17)], (200, 170, 90, 255))
        polygon(f, [(5, 10), (21, 10), (18, 17), (2, 17)], (240, 205, 110, 255))
    elif n in (1, 2):  # undo, redo: a hooked arrow
        ring(f, 12, 12, 6.5, 4, c, 270, 135) if n == 1 else ring(f, 10, 12, 6.5, 4, c, 45, 270)
        if n == 1:
            polygon(f, [(1, 6), (9, 1), (9, 11)], c)
        else:
            polygon(f, [(21, 6), (13, 1), (13, 11)], c)
    elif n == 3:  # close
        f.line(5, 5, 16, 16, c, 2)
        f.line(16, 5, 5, 16, c, 2)
    elif n == 4:  # info
        f.disc(11, 11, 9.5, (90, 150, 230, 255))
        f.rect(10, 5, 11, 6, WHITE)
        f.rect(10, 9, 11, 16, WHITE)
    elif n == 5:  # drag handle: two columns of dots
        for y in (5, 10, 15):
            f.rect(7, y, 8, y + 1, c)
            f.rect(13, y, 14, y + 1, c)
    elif n == 6:
        arrow(f, 'up', c)
    elif n == 7:
        arrow(f, 'down', c)
    elif n == 9:  # add
        f.rect(10, 4, 11, 17, c)
        f.rect(4, 10, 17, 11, c)
    elif n in (10, 11):  # show, hide (an eye, struck through)
        eye(f, c, n == 11)
    elif n == 12:  # copy: two sheets
        sheet(f, 3, 3, 13, 15, c, clear)
        sheet(f, 8, 7, 18, 19, c, dark)
    elif n == 13:  # paste: a clipboard
        sheet(f, 4, 4, 17, 19, c, dark)
        f.rect(8, 2, 13, 6, c)
        for y in (10, 13, 16):
            f.rect(7, y, 14, y, c)
    elif n == 14:  # remove, stop: a struck circle
        ring(f, 11, 11, 9, 7, c)
        f.rect(6, 10, 15, 11, c)
    elif n == 15:  # broadcast software: a video camera
        f.rounded(2, 7, 14, 16, 1, lambda x, y: c)
        polygon(f, [(15, 11), (20, 7), (20, 17), (15, 13)], c)
        f.disc(6, 5, 2, c)
        f.disc(11, 5, 2, c)
    elif n == 16:  # play
        polygon(f, [(6, 4), (18, 11), (6, 18)], c)
    elif n == 17:  # stop
        f.rect(5, 5, 16, 16, c)
    elif n == 18:  # grip: three short ridges
        for y in (8, 11, 14):
            f.rect(6, y, 15, y, c)
    elif n == 19:  # bracket piece: opens a group, mirrored it closes one
        f.rect(8, 6, 9, 21, c)
        f.rect(8, 6, 17, 7, c)
    elif n == 20:  # pick from a list: a chevron down
        polygon(f, [(5, 8), (17, 8), (11, 15)], c)
    elif n in (21, 22):  # left, right (22 also marks a sub-menu)
        polygon(f, [(14, 4), (14, 18), (6, 11)] if n == 21 else [(8, 4), (8, 18), (16, 11)], c)
    elif n == 23:  # new, more: a plus on a tile
        f.rounded(2, 2, 19, 19, 4, lambda x, y: c)
        f.rect(10, 5, 11, 16, dark)
        f.rect(5, 10, 16, 11, dark)
    elif n == 24:  # delete: a bin
        f.rect(4, 4, 17, 5, c)
        f.rect(9, 2, 12, 3, c)
        polygon(f, [(5, 7), (17, 7), (16, 20), (6, 20)], c)
        for x in (8, 11, 13):
            f.rect(x, 9, x, 17, dark)
    elif n in (25, 26):  # export (out of the tray), import (into it)
        f.rect(3, 13, 4, 19, c)
        f.rect(17, 13, 18, 19, c)
        f.rect(3, 18, 18, 19, c)
        if n == 25:
            polygon(f, [(11, 1), (17, 7), (13, 7), (13, 15), (9, 15), (9, 7), (5, 7)], c)
        else:
            polygon(f, [(11, 16), (17, 10), (13, 10), (13, 2), (9, 2), (9, 10), (5, 10)], c)
    elif n == 27:  # edit: a pencil
        polygon(f, [(15, 2), (20, 7), (8, 19), (3, 19), (3, 14)], c)
        f.line(13, 4, 18, 9, dark, 1)
        f.line(4, 16, 6, 18, dark, 1)
    elif n == 28:  # chat: a speech bubble
        f.rounded(2, 3, 19, 15, 3, lambda x, y: c)
        polygon(f, [(5, 14), (11, 14), (5, 20)], c)
        for x in (6, 10, 14):
            f.rect(x, 8, x + 1, 9, dark)
    elif n == 29:  # settings: a gear
        gear(f, c)
    elif n in (30, 31):  # switched on, switched off
        on = n == 30
        f.rounded(1, 6, 20, 15, 4, lambda x, y: (70, 170, 90, 255) if on else (110, 110, 116, 255))
        f.disc(15.5 if on else 6.5, 10.5, 4, WHITE)
    elif n == 32:  # changed: a small star of a dot
        f.disc(11, 11, 5, (240, 190, 60, 255))
    elif n == 34:  # variables: braces
        for side in (-1, 1):
            x = 11 + side * 6
            f.rect(x, 5, x, 9, c)
            f.rect(x, 13, x, 17, c)
            f.set(x + side, 11, c)
            f.set(x + side, 10, c)
            f.set(x + side, 12, c)
            f.set(x - side, 4, c)
            f.set(x - side, 18, c)
        f.disc(11, 11, 1.6, c)
    elif n == 35:  # companion app: a phone
        f.rounded(6, 1, 15, 20, 2, lambda x, y: c)
        f.rect(8, 4, 13, 15, dark)
        f.rect(10, 17, 11, 18, dark)
    elif n == 36:  # bridge and extensions: a bridge
        f.rect(1, 8, 20, 9, c)
        ring(f, 11, 20, 9, 7, c, 0, 180)
        for x in (2, 19):
            f.rect(x, 8, x + 1, 20, c)
    elif n == 37:  # locked
        padlock(f, c)
    elif n == 38:  # lock with a password: a key
        ring(f, 6.5, 11, 5, 2.2, c)
        f.rect(11, 10, 20, 12, c)
        f.rect(15, 13, 16, 15, c)
        f.rect(18, 13, 19, 16, c)
    elif n == 39:  # video site: a screen with a play mark
        f.rounded(1, 3, 20, 16, 2, lambda x, y: c)
        polygon(f, [(8, 6), (15, 9.5), (8, 13)], dark)
        f.rect(7, 18, 14, 19, c)
    elif n == 40:  # moderator: a shield
        polygon(f, [(4, 3), (18, 3), (18, 10), (11, 20), (4, 10)], (90, 200, 110, 255))
        polygon(f, [(11, 5), (16, 5), (16, 10), (11, 17)], (60, 150, 80, 255))
    elif n == 41:  # member: a star
        pts = []
        for k in range(10):
            r = 9.5 if k % 2 == 0 else 4
            a = math.radians(90 + k * 36)
            pts.append((11 + r * math.cos(a), 11.5 - r * math.sin(a)))
        polygon(f, pts, (240, 190, 60, 255))
    elif n == 42:  # duplicate: a tile over a tile, with a plus
        sheet(f, 2, 2, 13, 13, c, clear)
        f.rect(7, 7, 19, 19, c)
        f.rect(12, 9, 13, 17, dark)
        f.rect(9, 12, 16, 13, dark)
    elif n == 43:  # backups: a disk
        polygon(f, [(2, 2), (16, 2), (19, 5), (19, 19), (2, 19)], c)
        f.rect(6, 3, 14, 7, dark)
        f.rect(11, 4, 13, 6, c)
        f.rect(5, 11, 16, 17, dark)
    elif n == 44:  # about: a question mark
        f.disc(11, 11, 9.5, (90, 150, 230, 255))
        ring(f, 11, 8, 4.5, 2.5, WHITE, 300, 200)
        f.rect(10, 11, 11, 13, WHITE)
        f.rect(10, 15, 11, 16, WHITE)
    elif n == 45:  # differs from the release: an arrow down on an orange disc
        f.disc(11, 11, 9.5, (230, 140, 40, 255))
        polygon(f, [(11, 17), (16, 11), (13, 11), (13, 5), (9, 5), (9, 11), (6, 11)], WHITE)
    else:  # 8 and 33 stand for nothing yet
        f.rounded(2, 2, 19, 19, 4, lambda x, y: (90, 96, 110, 255))
        digits(f, n, 4 if n >= 10 else 10, 8, c)
    return f


def checkbox():
    """0 empty, 1 ticked; 2 and 3 the same greyed out."""
    frames = []
    for grey in (False, True):
        for ticked in (False, True):
            f = Frame(17, 17)
            f.rect(0, 0, 16, 16, (30, 30, 34, 255))
            f.rect(1, 1, 15, 15, (150, 150, 150, 255) if grey else (235, 235, 235, 255))
            if ticked:
                tick = (90, 90, 90, 255) if grey else (40, 150, 60, 255)
                f.line(3, 8, 7, 12, tick, 2)
                f.line(7, 12, 13, 4, tick, 2)
            frames.append(f)
    return frames


def slider():
    start, end, track, knob = Frame(20, 20), Frame(20, 20), Frame(20, 20), Frame(20, 20)
    start.rect(0, 0, 1, 7, GREY)
    end.rect(0, 0, 1, 7, GREY)
    track.rect(0, 2, 19, 5, (110, 110, 118, 255))
    knob.disc(4.5, 17.5, 4.5, WHITE)
    return [start, end, track, knob]


def single(w, h, paint):
    f = Frame(w, h)
    paint(f)
    return [f]


def missing_image(f):
    f.rect(0, 0, 63, 63, (120, 120, 120, 255))
    f.line(8, 8, 55, 55, (220, 40, 40, 255), 3)
    f.line(55, 8, 8, 55, (220, 40, 40, 255), 3)


def placeholder(f):
    for y in range(f.h):
        for x in range(f.w):
            f.set(x, y, (clamp(50 + y * 0.2), clamp(52 + y * 0.2), clamp(60 + y * 0.2), 255))


def add_image(f):
    placeholder(f)
    f.rect(122, 66, 133, 125, (220, 220, 220, 255))
    f.rect(98, 90, 157, 101, (220, 220, 220, 255))


def colour_field(f):
    """The field's hue runs over columns 1..175 and its saturation from 255
    down over rows 1..187, at full value; the value bar, columns 194..227,
    runs from white down to black over the same rows. Dark frames round both."""
    edge = (20, 20, 20, 255)
    f.rect(0, 0, 176, 188, edge)
    f.rect(193, 0, 228, 188, edge)
    for row in range(187):
        s = 1 - row / 186
        for col in range(175):
            h = col / 175 * 6
            i, frac = int(h), h - int(h)
            p, q, t = 1 - s, 1 - s * frac, 1 - s * (1 - frac)
            r, g, b = [(1, t, p), (q, 1, p), (p, 1, t), (p, q, 1), (t, p, 1), (1, p, q)][i % 6]
            f.set(col + 1, row + 1, (clamp(r * 255), clamp(g * 255), clamp(b * 255), 255))
        v = clamp(255 * (1 - row / 186))
        f.rect(194, row + 1, 227, row + 1, (v, v, v, 255))


def shade(colour, factor):
    return tuple(clamp(v * factor) for v in colour[:3]) + (255,)


def speech_bubble(f, cx, cy, c):
    f.rounded(cx - 9, cy - 8, cx + 9, cy + 4, 4, lambda x, y: c)
    polygon(f, [(cx - 5, cy + 3), (cx + 1, cy + 3), (cx - 6, cy + 10)], c)
    for dx in (-5, 0, 5):
        f.disc(cx + dx + 0.5, cy - 1.5, 1.6, (0, 0, 0, 0))


def heart(f, cx, cy, c):
    f.disc(cx - 4, cy - 3, 5, c)
    f.disc(cx + 5, cy - 3, 5, c)
    polygon(f, [(cx - 9, cy - 1.5), (cx + 10, cy - 1.5), (cx + 0.5, cy + 10)], c)


def banner(colour, icon_of, title, line):
    """A link banner: a badge with its picture, a title and a line below it,
    on a rounded plate shaded from light at the top to dark at the bottom."""
    def paint(f):
        bold = Font(os.path.join(FONT_DIR, 'DejaVuSans-Bold.ttf'))
        book = Font(os.path.join(FONT_DIR, 'DejaVuSans.ttf'))
        f.rounded(0, 0, f.w - 1, f.h - 1, 7, lambda x, y: shade(colour, 0.55))
        f.rounded(1, 1, f.w - 2, f.h - 2, 6, lambda x, y: shade(colour, 1.15 - 0.35 * y / f.h))
        f.rect(7, 1, f.w - 8, 1, shade(colour, 1.45))
        f.disc(21, f.h / 2, 14, shade(colour, 0.7))
        badge = Frame(f.w, f.h)
        icon_of(badge, 21, int(f.h / 2), WHITE)
        for y in range(f.h):
            for x in range(f.w):
                if badge.px[y][x][3]:
                    f.px[y][x] = badge.px[y][x]
        label(f, bold, title, 13, 41, 20, WHITE, f.w - 46)
        label(f, book, line, 10.5, 41, 35, (255, 255, 255, 215), f.w - 46)
    return paint


def program_picture(f):
    """The program as About shows it: a deck of nine lit buttons."""
    keys = [(142, 68, 173), (52, 120, 220), (26, 170, 160),
            (60, 170, 80), (240, 190, 50), (235, 120, 40),
            (220, 60, 70), (225, 90, 160), (100, 100, 230)]
    f.rounded(0, 0, 127, 127, 22, lambda x, y: (18, 16, 24, 255))
    f.rounded(2, 2, 125, 125, 20, lambda x, y: (clamp(58 - y * 0.2), clamp(52 - y * 0.2), clamp(72 - y * 0.25), 255))
    for i, key in enumerate(keys):
        x0, y0 = 11 + (i % 3) * 37, 11 + (i // 3) * 37
        f.rounded(x0, y0 + 2, x0 + 31, y0 + 33, 7, lambda x, y: (16, 14, 22, 255))
        f.rounded(x0, y0, x0 + 31, y0 + 31, 7,
                  lambda x, y, k=key, t=y0: tuple(clamp(v * (1.2 - 0.4 * (y - t) / 31)) for v in k) + (255,))
        f.rect(x0 + 6, y0 + 1, x0 + 25, y0 + 1, tuple(clamp(v * 1.6) for v in key) + (255,))
    # The middle button starts something.
    polygon(f, [(55, 54), (72, 64), (55, 74)], WHITE)


def glow(f):
    """10 pixels of glow round a 160 x 120 picture; the sprite's origin is the
    picture's corner (10, 10)."""
    for y in range(f.h):
        for x in range(f.w):
            dx = max(10 - x, x - (f.w - 11), 0)
            dy = max(10 - y, y - (f.h - 11), 0)
            d = math.hypot(dx, dy)
            if 0 < d <= 10 or (dx == 0 and dy == 0 and min(x - 10, y - 10, f.w - 11 - x, f.h - 11 - y) < 2):
                f.set(x, y, (255, 255, 255, clamp(255 * (1 - d / 10))))


def function_markers():
    frames = []
    for i in range(13):
        f = Frame(16, 16)
        hue = i / 13 * 6
        k, frac = int(hue), hue - int(hue)
        r, g, b = [(1, frac, 0), (1 - frac, 1, 0), (0, 1, frac), (0, 1 - frac, 1), (frac, 0, 1), (1, 0, 1 - frac)][k % 6]
        f.disc(8, 8, 7, (clamp(r * 200 + 40), clamp(g * 200 + 40), clamp(b * 200 + 40), 255))
        frames.append(f)
    return frames


def block_corners():
    shadow, bottom, top = Frame(16, 16), Frame(16, 16), Frame(16, 16)
    shadow.rect(0, 0, 15, 3, (90, 90, 90, 255))
    # Joins the left bar (from x + 1) to the bottom bar (14 high, from x + 16),
    # its outer corner rounded.
    bottom.rounded(0, -8, 23, 13, 4, lambda x, y: WHITE)
    top.rect(0, 0, 15, 2, (235, 235, 235, 255))
    return [shadow, bottom, top]


def program_set():
    return {
        'button_box_sprite': button_box(),
        'button_frame_sprite': button_frame(),
        'icon_sprite': [icon(n) for n in range(46)],
        'checkbox_sprite': checkbox(),
        'slider_sprite': slider(),
        'missing_image_sprite': single(64, 64, missing_image),
        'placeholder_thumbnail_sprite': single(256, 192, placeholder),
        'add_image_sprite': single(256, 192, add_image),
        'status_marker_sprite': single(12, 12, lambda f: f.disc(6, 6, 6, WHITE)),
        'colour_field_sprite': single(229, 189, colour_field),
        'donation_banner_sprite': single(132, 45, banner((232, 120, 40), heart, 'Donate', 'Support DRUVO')),
        'community_banner_sprite': single(132, 45, banner((88, 101, 242), speech_bubble, 'Community',
                                                          'Join the chat')),
        'selection_glow_sprite': single(180, 140, glow),
        'function_marker_sprite': function_markers(),
        'block_corner_sprite': block_corners(),
        'program_picture_sprite': single(128, 128, program_picture),
    }


def test_set():
    """Each frame in four flat quarters: its own colour, the top-left quarter
    lighter, the bottom-right one half transparent."""
    made = {}
    order = sorted(name for name in SPRITES if name not in ADDED_LATER) + ADDED_LATER
    for s, name in enumerate(order):
        count, w, h = SPRITES[name]
        frames = []
        for i in range(count):
            base = ((s * 67 + i * 29) % 200 + 40, (s * 131 + i * 53) % 200 + 40, (s * 29 + i * 97) % 200 + 40)
            f = Frame(w, h, base + (255,))
            f.rect(0, 0, w // 2 - 1, h // 2 - 1, tuple(min(255, v + 50) for v in base) + (255,))
            f.rect(w // 2, h // 2, w - 1, h - 1, base + (128,))
            frames.append(f)
        made[name] = frames
    return made


def write_set(folder, sprites):
    os.makedirs(folder, exist_ok=True)
    for name, frames in sprites.items():
        count, w, h = SPRITES[name]
        assert len(frames) == count and frames[0].w == w and frames[0].h == h, name
        width, height, rows = strip(frames)
        write_png(os.path.join(folder, name + '.png'), width, height, rows)


def main():
    write_set(HERE, program_set())
    write_set(os.path.normpath(TEST_DIR), test_set())
    return 0


if __name__ == '__main__':
    sys.exit(main())
