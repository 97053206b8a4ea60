#!/usr/bin/env python3
"""Draws the scan dialog's bitmaps, icon and cursors as small pictograms.

Writes BMP, ICO and CUR files (standard library only) into the folder given
(default: datasource/resources/pictures). The files are committed; run this
again after changing a drawing.
"""
import os
import struct
import sys

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
FACE = (212, 208, 200)
BLUE = (40, 80, 200)
DARK_BLUE = (20, 40, 120)
RED = (210, 40, 40)
GREEN = (40, 160, 60)
YELLOW = (250, 210, 40)
SKY = (150, 200, 250)
ORANGE = (240, 140, 40)
KEY = (255, 0, 255)  # transparent in icons


class Canvas:
    def __init__(self, w, h, fill=WHITE):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled, inclusive corners."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for ox in range(width):
                for oy in range(width):
                    self.set(x0 + ox, y0 + oy, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r // 2:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c, width=1):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d2 = (x - cx) ** 2 + (y - cy) ** 2
                if (r - width + 0.5) ** 2 <= d2 <= (r + 0.5) ** 2:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            n = len(pts)
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 <= y < y1) or (y1 <= y < y0):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1])) + 1):
                    self.set(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT[ch]
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == '#':
                        self.rect(x + gx * scale, y + gy * scale, x + gx * scale + scale - 1,
                                  y + gy * scale + scale - 1, c)
            x += (len(glyph[0]) + 1) * scale


# 5 x 7 glyphs for digits and the few letters the pictures need.
FONT = {
    '0': [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    '1': ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    '2': [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    '3': ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    '4': ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    '5': ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    '6': ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    '7': ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    '8': [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    '9': [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    'i': ["#", " ", "#", "#", "#", "#", "#"],
    'n': ["    ", "    ", "### ", "#  #", "#  #", "#  #", "#  #"],
    'c': ["    ", "    ", " ###", "#   ", "#   ", "#   ", " ###"],
    'm': ["     ", "     ", "#### ", "# # #", "# # #", "# # #", "# # #"],
    'p': ["    ", "    ", "### ", "#  #", "### ", "#   ", "#   "],
    'x': ["     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"],
    't': [" #  ", " #  ", "####", " #  ", " #  ", " #  ", "  ##"],
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'a': ["    ", "    ", " ###", "#  #", "#  #", "#  #", " ###"],
    'u': ["    ", "    ", "#  #", "#  #", "#  #", "#  #", " ###"],
    'o': ["    ", "    ", " ## ", "#  #", "#  #", "#  #", " ## "],
    '?': [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "],
}


def write_bmp(path, canvas):
    """24-bit bottom-up BMP."""
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for (r, g, b) in canvas.px[y]:
            line += bytes((b, g, r))
        line += b'\0' * (row - len(line))
        data += line
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(data), 0, 0, 54))
        f.write(header)
        f.write(data)


def and_mask(canvas, transparent):
    """1-bit mask rows, bottom-up, padded to 4 bytes: 1 where transparent."""
    row = ((canvas.w + 31) // 32) * 4
    out = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        bits = bytearray(row)
        for x in range(canvas.w):
            if canvas.px[y][x] == transparent:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return out


def icon_image(canvas, transparent):
    """32-bit colour with an AND mask, as an icon directory stores it."""
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        for (r, g, b) in canvas.px[y]:
            alpha = 0 if (r, g, b) == transparent else 255
            data += bytes((b, g, r, alpha)) if alpha else bytes(4)
    mask = and_mask(canvas, transparent)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h * 2, 1, 32, 0, len(data) + len(mask), 0, 0, 0, 0)
    return header + data + mask


def mono_cursor_image(canvas, transparent):
    """1-bit XOR and AND planes: black and white pixels, others transparent."""
    row = ((canvas.w + 31) // 32) * 4
    xor = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        bits = bytearray(row)
        for x in range(canvas.w):
            if canvas.px[y][x] == WHITE:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += bits
    mask = and_mask(canvas, transparent)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    header = struct.pack('<IiiHHIIiiII', 40, canvas.w, canvas.h * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    return header + palette + xor + mask


def write_directory(path, kind, entries):
    """kind 1 icon, 2 cursor; entries: (canvas, image bytes, x, y)."""
    out = bytearray(struct.pack('<HHH', 0, kind, len(entries)))
    offset = 6 + 16 * len(entries)
    blobs = bytearray()
    for canvas, image, a, b in entries:
        out += struct.pack('<BBBBHHII', canvas.w % 256, canvas.h % 256, 0, 0, a, b, len(image), offset + len(blobs))
        blobs += image
    with open(path, 'wb') as f:
        f.write(out + blobs)


def write_cursor(path, canvas, hot, transparent=GREY):
    write_directory(path, 2, [(canvas, mono_cursor_image(canvas, transparent), hot[0], hot[1])])


def write_icon(path, canvases, transparent):
    write_directory(path, 1, [(c, icon_image(c, transparent), 1, 32) for c in canvases])


# ---- the pictures ---------------------------------------------------------

def button_face(size=24):
    return Canvas(size, size, FACE)


def arrow(c, x, y, colour=BLACK, outline=WHITE):
    """A standard pointer, tip at (x, y)."""
    shape = [(0, 0), (0, 15), (4, 11), (7, 17), (9, 16), (6, 10), (11, 10)]
    pts = [(x + a, y + b) for a, b in shape]
    c.polygon(pts, outline)
    inner = [(0, 2), (0, 13), (4, 9), (7, 15), (8, 15), (5, 9), (9, 9)]
    c.polygon([(x + a, y + b) for a, b in inner], colour)


def magnifier(c, ox, oy, sign, colour):
    c.disc(ox + 9, oy + 9, 7, WHITE)
    c.ring(ox + 9, oy + 9, 7, colour, 2)
    c.line(ox + 14, oy + 14, ox + 19, oy + 19, colour, 3)
    c.line(ox + 6, oy + 9, ox + 12, oy + 9, colour)
    c.line(ox + 6, oy + 10, ox + 12, oy + 10, colour)
    if sign == '+':
        c.line(ox + 9, oy + 6, ox + 9, oy + 12, colour)
        c.line(ox + 10, oy + 6, ox + 10, oy + 12, colour)


def pushed(c):
    """Sunken look of a selected tool button."""
    c.line(0, 0, c.w - 1, 0, GREY)
    c.line(0, 0, 0, c.h - 1, GREY)
    c.line(0, c.h - 1, c.w - 1, c.h - 1, WHITE)
    c.line(c.w - 1, 0, c.w - 1, c.h - 1, WHITE)


def raised(c):
    c.line(0, 0, c.w - 1, 0, WHITE)
    c.line(0, 0, 0, c.h - 1, WHITE)
    c.line(0, c.h - 1, c.w - 1, c.h - 1, GREY)
    c.line(c.w - 1, 0, c.w - 1, c.h - 1, GREY)


def tool_buttons():
    out = {}
    for num, sign, state in ((200, '+', 'up'), (206, '+', 'down'), (203, '+', 'off'),
                             (201, '-', 'up'), (207, '-', 'down'), (202, '-', 'off')):
        c = button_face()
        magnifier(c, 2, 2, sign, GREY if state == 'off' else BLACK)
        (pushed if state == 'down' else raised)(c)
        out[num] = c
    for num, state in ((204, 'up'), (205, 'down')):
        c = button_face()
        arrow(c, 7, 3)
        (pushed if state == 'down' else raised)(c)
        out[num] = c
    return out


def about_button():
    c = Canvas(24, 24, FACE)
    c.disc(11, 11, 9, BLUE)
    c.rect(10, 5, 12, 7, WHITE)
    c.rect(10, 9, 12, 17, WHITE)
    c.rect(8, 9, 10, 10, WHITE)
    c.rect(8, 16, 14, 17, WHITE)
    raised(c)
    return c


def scanner(c, ox, oy, w, h, colour=LIGHT):
    """A flatbed seen from the front, lid slightly open."""
    c.rect(ox, oy + h // 3, ox + w - 1, oy + h - 1, colour)
    c.frame(ox, oy + h // 3, ox + w - 1, oy + h - 1, BLACK)
    c.polygon([(ox, oy + h // 3), (ox + 3, oy), (ox + w - 4, oy), (ox + w - 1, oy + h // 3)], GREY)
    c.line(ox, oy + h // 3, ox + 3, oy, BLACK)
    c.line(ox + 3, oy, ox + w - 4, oy, BLACK)
    c.line(ox + w - 4, oy, ox + w - 1, oy + h // 3, BLACK)


def paper_sources():
    glass = Canvas(48, 48)
    scanner(glass, 2, 18, 44, 26)
    glass.rect(8, 27, 39, 29, SKY)
    glass.line(8, 30, 39, 30, BLUE)
    feeder = Canvas(48, 48)
    scanner(feeder, 2, 22, 44, 22)
    feeder.polygon([(12, 4), (34, 4), (38, 26), (16, 26)], WHITE)
    feeder.line(12, 4, 34, 4, BLACK)
    feeder.line(34, 4, 38, 26, BLACK)
    feeder.line(12, 4, 16, 26, BLACK)
    for y in (9, 13, 17):
        feeder.line(17, y, 31, y, GREY)
    feeder.polygon([(40, 8), (46, 14), (40, 20)], GREEN)
    return {228: glass, 230: feeder}


def landscape(c, mode):
    """The same small scene in colour, grey, line art or dithered black."""
    def colour(rgb):
        r, g, b = rgb
        grey = (r * 30 + g * 59 + b * 11) // 100
        if mode in ('rgb', 'rgb48'):
            return rgb
        if mode == 'gray':
            return (grey, grey, grey)
        return BLACK if grey < 128 else WHITE
    c.rect(4, 4, 43, 43, colour(SKY))
    c.disc(33, 13, 5, colour(YELLOW))
    c.polygon([(4, 36), (17, 16), (30, 36)], colour(GREEN))
    c.polygon([(20, 36), (32, 22), (43, 36)], colour((30, 110, 50)))
    c.rect(4, 36, 43, 43, colour(ORANGE))
    if mode == 'dither':
        for y in range(4, 44):
            for x in range(4, 44):
                if (x + y) % 2 == 0 and c.px[y][x] == WHITE and y > 14:
                    c.set(x, y, BLACK)
    c.frame(3, 3, 44, 44, BLACK)
    if mode == 'rgb48':
        c.rect(28, 37, 43, 43, WHITE)
        c.text(30, 37, '48', RED)


def image_types():
    out = {}
    for num, mode in ((144, 'rgb'), (239, 'rgb48'), (146, 'gray'), (147, 'dither'), (148, 'lineart')):
        c = Canvas(48, 48)
        landscape(c, mode)
        out[num] = c
    return out


def letter_a(c, blur):
    """A large letter with edges of the given softness: -1 soft, 0..2 sharper."""
    c.polygon([(8, 42), (21, 6), (27, 6), (40, 42), (33, 42), (30, 33), (18, 33), (15, 42)], BLACK)
    c.polygon([(20, 27), (28, 27), (24, 15)], WHITE)
    if blur < 0:
        soft = Canvas(c.w, c.h)
        for y in range(c.h):
            for x in range(c.w):
                acc = 0
                n = 0
                for dy in (-2, -1, 0, 1, 2):
                    for dx in (-2, -1, 0, 1, 2):
                        if 0 <= x + dx < c.w and 0 <= y + dy < c.h:
                            acc += c.px[y + dy][x + dx][0]
                            n += 1
                v = acc // n
                soft.px[y][x] = (v, v, v)
        c.px = soft.px
    for _ in range(blur):
        # a light halo outside every edge makes the edge look crisper
        edge = []
        for y in range(1, c.h - 1):
            for x in range(1, c.w - 1):
                if c.px[y][x] == WHITE and any(c.px[y + dy][x + dx] == BLACK for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                    edge.append((x, y))
        for x, y in edge:
            c.px[y][x] = (180, 180, 255)


def sharpness():
    out = {}
    for num, blur in ((175, 0), (163, 1), (164, 2), (165, -1)):
        c = Canvas(48, 48)
        letter_a(c, blur)
        out[num] = c
    return out


def page_with_arrow(c, turn):
    """A portrait page with an upward arrow, turned by quarter turns clockwise."""
    base = Canvas(48, 48)
    base.rect(12, 4, 35, 43, WHITE)
    base.frame(12, 4, 35, 43, BLACK)
    base.polygon([(23, 9), (31, 19), (26, 19), (26, 36), (21, 36), (21, 19), (16, 19)], BLUE)
    for _ in range(turn % 4):
        turned = Canvas(48, 48)
        for y in range(48):
            for x in range(48):
                turned.px[x][47 - y] = base.px[y][x]
        base = turned
    c.px = base.px


def rotations():
    out = {}
    for num, turn in ((166, 0), (167, 1), (168, 3), (169, 2)):
        c = Canvas(48, 48)
        page_with_arrow(c, turn)
        out[num] = c
    return out


def mirror_flip():
    out = {}
    for num, mirror, flip in ((170, True, False), (171, False, True), (172, True, True)):
        c = Canvas(48, 48)
        page_with_arrow(c, 0)
        # a letter-like arrow that shows the side: a flag to the right
        c.rect(26, 9, 31, 13, RED)
        if mirror:
            c.px = [list(reversed(row)) for row in c.px]
        if flip:
            c.px = list(reversed(c.px))
        out[num] = c
    return out


def negatives():
    plain = Canvas(48, 48)
    landscape(plain, 'rgb')
    neg = Canvas(48, 48)
    neg.px = [[(255 - r, 255 - g, 255 - b) for (r, g, b) in row] for row in plain.px]
    for y in range(3, 45):
        for x in range(3, 45):
            if x in (3, 44) or y in (3, 44):
                neg.px[y][x] = BLACK
    return {173: neg, 174: plain}


def exposure():
    import math
    out = {}
    for num, on in ((222, False), (223, True)):
        c = Canvas(48, 48)
        for a in range(8):
            dx, dy = math.cos(a * math.pi / 4), math.sin(a * math.pi / 4)
            c.line(int(24 + 12 * dx), int(20 + 12 * dy), int(24 + 18 * dx), int(20 + 18 * dy),
                   ORANGE if on else GREY, 2)
        c.disc(24, 20, 9, YELLOW if on else LIGHT)
        c.ring(24, 20, 9, BLACK)
        c.text(14, 39, 'Auto', BLACK if on else GREY)
        out[num] = c
    return out


def favourites():
    import math
    out = {}
    for num, present in ((158, True), (159, False)):
        c = Canvas(48, 48)
        pts = []
        for i in range(10):
            r = 19 if i % 2 == 0 else 8
            a = -math.pi / 2 + i * math.pi / 5
            pts.append((int(round(24 + r * math.cos(a))), int(round(25 + r * math.sin(a)))))
        c.polygon(pts, YELLOW if present else WHITE)
        for i in range(10):
            x0, y0 = pts[i]
            x1, y1 = pts[(i + 1) % 10]
            c.line(x0, y0, x1, y1, BLACK if present else GREY)
        out[num] = c
    return out


def ruler_units():
    out = {}
    for num, text in ((181, 'in'), (182, 'cm'), (183, 'mm'), (184, 'px'), (185, 'pt'), (186, 'pc')):
        width = sum(len(FONT[ch][0]) + 1 for ch in text) - 1
        c = Canvas(width, 7)
        c.text(0, 0, text, BLACK)
        out[num] = c
    return out


def ruler_digits():
    out = {}
    for d in range(10):
        c = Canvas(5, 7)
        c.text(0, 0, str(d), BLACK)
        out[212 + d] = c
    return out


def big_icon(size):
    c = Canvas(size, size, KEY)
    s = size / 32.0
    scanner(c, int(1 * s), int(8 * s), int(30 * s), int(20 * s))
    c.rect(int(6 * s), int(20 * s), int(25 * s), int(21 * s), SKY)
    c.rect(int(18 * s), int(23 * s), int(27 * s), int(25 * s), GREEN)
    return c


def cursors():
    out = {}
    select = Canvas(32, 32, GREY)
    arrow(select, 0, 0, BLACK, WHITE)
    out[250] = (select, (0, 0))
    hand = Canvas(32, 32, GREY)
    # a pointing hand for buttons and tabs
    hand.polygon([(5, 0), (9, 0), (9, 8), (20, 9), (20, 20), (17, 24), (8, 24), (2, 14), (5, 12)], WHITE)
    for seg in ((5, 0, 9, 0), (5, 0, 5, 12), (9, 0, 9, 8), (9, 8, 20, 9), (20, 9, 20, 20), (20, 20, 17, 24),
                (17, 24, 8, 24), (8, 24, 2, 14), (2, 14, 5, 12), (13, 9, 13, 13), (17, 9, 17, 13)):
        hand.line(*seg, BLACK)
    out[199] = (hand, (7, 0))
    for num, sign in ((211, '+'), (210, '-')):
        c = Canvas(32, 32, GREY)
        c.disc(9, 9, 8, WHITE)
        c.ring(9, 9, 8, BLACK, 2)
        c.line(15, 15, 22, 22, BLACK, 3)
        c.line(5, 9, 13, 9, BLACK)
        if sign == '+':
            c.line(9, 5, 9, 13, BLACK)
        out[num] = (c, (9, 9))
    return out


def level_editor_pictures():
    """The Image Quality page: the threshold scale (bitmap 242) and the cursor
    over a level handle (cursor 200)."""
    scale = Canvas(128, 8)
    for x in range(128):
        v = x * 255 // 127
        scale.rect(x, 0, x, 7, (v, v, v))
    scale.frame(0, 0, 127, 7, GREY)
    handle = Canvas(32, 32, GREY)
    # a four-way arrow: the handle moves along its strip
    for seg in ((2, 10, 18, 10), (10, 2, 10, 18)):
        handle.line(*seg, BLACK, 2)
    for tip in (((0, 10), (5, 5), (5, 16)), ((21, 10), (16, 5), (16, 16)),
                ((10, 0), (5, 5), (16, 5)), ((10, 21), (5, 16), (16, 16))):
        handle.polygon(list(tip), BLACK)
    return {242: scale}, {200: (handle, (10, 10))}


# The About box's picture: the scanner with a page on its glass under the
# light bar, on a sky gradient.
def about_picture():
    c = Canvas(96, 96, WHITE)
    for y in range(96):
        shade = 250 - y * 70 // 95
        c.rect(0, y, 95, y, (shade * 150 // 250, shade * 200 // 250, 250))
    scanner(c, 8, 40, 80, 44)
    c.polygon([(16, 58), (80, 58), (74, 70), (22, 70)], WHITE)
    c.frame(22, 56, 74, 57, BLACK)
    c.rect(24, 62, 72, 64, YELLOW)
    c.line(24, 65, 72, 65, ORANGE)
    for x in range(28, 70, 8):
        c.line(x, 60, x + 4, 60, GREY)
    c.frame(0, 0, 95, 95, BLUE)
    return c


def aux_dialog_pictures():
    return {110: about_picture()}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'datasource', 'resources', 'pictures')
    os.makedirs(folder, exist_ok=True)
    bitmaps = {}
    for group in (tool_buttons(), {233: about_button()}, paper_sources(), image_types(), sharpness(),
                  rotations(), mirror_flip(), negatives(), exposure(), favourites(), ruler_units(),
                  ruler_digits()):
        bitmaps.update(group)
    bitmaps.update(aux_dialog_pictures())
    for num, canvas in sorted(bitmaps.items()):
        write_bmp(os.path.join(folder, 'bitmap%d.bmp' % num), canvas)
    write_icon(os.path.join(folder, 'icon235.ico'), [big_icon(32), big_icon(16)], KEY)
    for num, (canvas, hot) in cursors().items():
        write_cursor(os.path.join(folder, 'cursor%d.cur' % num), canvas, hot)
    level_bitmaps, level_cursors = level_editor_pictures()
    for num, canvas in level_bitmaps.items():
        write_bmp(os.path.join(folder, 'bitmap%d.bmp' % num), canvas)
    for num, (canvas, hot) in level_cursors.items():
        write_cursor(os.path.join(folder, 'cursor%d.cur' % num), canvas, hot)


if __name__ == '__main__':
    main()
