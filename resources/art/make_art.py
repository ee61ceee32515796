#!/usr/bin/env python3
"""Draws the program's icons and bitmaps from simple shapes.

One style throughout: a deep teal for the brand, warm amber for the accent,
white paper with a folded corner. Shapes are drawn four times oversized and
averaged down, so edges come out smooth at 16 and 32 pixels.

Run from anywhere: writes its files beside itself. Needs nothing beyond the
Python standard library.
"""
import math
import os
import struct

OUT = os.path.dirname(os.path.abspath(__file__))
SS = 4  # oversampling

TEAL = (0x1F, 0x6F, 0x8B)
TEAL_DARK = (0x15, 0x4E, 0x63)
AMBER = (0xF2, 0xA1, 0x2C)
AMBER_DARK = (0xC9, 0x7A, 0x12)
PAPER = (0xFF, 0xFF, 0xFF)
PAPER_EDGE = (0x8A, 0x9B, 0xA5)
INK = (0x3A, 0x41, 0x87)
RED = (0xC8, 0x3A, 0x2E)
GREEN = (0x3C, 0x9A, 0x4A)
PANEL = (0xEC, 0xE9, 0xD8)


class Canvas:
    def __init__(self, w, h, background=None):
        self.w, self.h = w, h
        self.W, self.H = w * SS, h * SS
        bg = (background + (255,)) if background else (0, 0, 0, 0)
        self.px = [list(bg) for _ in range(self.W * self.H)]

    def _blend(self, i, color, a=255):
        d = self.px[i]
        sa = a / 255.0
        da = d[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa == 0:
            return
        for k in range(3):
            d[k] = (color[k] * sa + d[k] * da * (1 - sa)) / oa
        d[3] = oa * 255

    def fill(self, inside, color, box, a=255):
        """Fills every oversampled pixel whose centre `inside` accepts."""
        x0, y0, x1, y1 = box
        for sy in range(max(0, int(y0 * SS)), min(self.H, int(math.ceil(y1 * SS)))):
            y = (sy + 0.5) / SS
            for sx in range(max(0, int(x0 * SS)), min(self.W, int(math.ceil(x1 * SS)))):
                x = (sx + 0.5) / SS
                if inside(x, y):
                    self._blend(sy * self.W + sx, color, a)

    def rect(self, x0, y0, x1, y1, color, r=0, a=255):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            if r <= 0:
                return True
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, color, (x0, y0, x1, y1), a)

    def circle(self, cx, cy, r, color, a=255):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color,
                  (cx - r, cy - r, cx + r, cy + r), a)

    def ring(self, cx, cy, r, width, color):
        ri = r - width
        self.fill(lambda x, y: ri * ri <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
                  color, (cx - r, cy - r, cx + r, cy + r))

    def poly(self, pts, color, a=255):
        def inside(x, y):
            c = False
            n = len(pts)
            for i in range(n):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % n]
                if (ya > y) != (yb > y):
                    if x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                        c = not c
            return c
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.fill(inside, color, (min(xs), min(ys), max(xs), max(ys)), a)

    def line(self, xa, ya, xb, yb, width, color):
        dx, dy = xb - xa, yb - ya
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.poly([(xa + nx, ya + ny), (xb + nx, yb + ny), (xb - nx, yb - ny),
                   (xa - nx, ya - ny)], color)
        self.circle(xa, ya, width / 2, color)
        self.circle(xb, yb, width / 2, color)

    def pixels(self):
        """Averaged down to the real size: rows of (r, g, b, a)."""
        out = []
        n = SS * SS
        for y in range(self.h):
            row = []
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    base = (y * SS + sy) * self.W + x * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                alpha = acc[3] / n
                if acc[3] > 0:
                    rgb = [round(acc[k] / acc[3]) for k in range(3)]
                else:
                    rgb = [0, 0, 0]
                row.append((rgb[0], rgb[1], rgb[2], round(alpha)))
            out.append(row)
        return out


def write_ico(path, images):
    """images: list of pixel rows (from Canvas.pixels), one per size."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        h, w = len(rows), len(rows[0])
        mask_stride = ((w + 31) // 32) * 4
        header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
        color = bytearray()
        mask = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                color += bytes((b, g, r, a))
            bits = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bits
        blob = header + color + mask
        entries.append(struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32,
                                   len(blob), offset))
        offset += len(blob)
        blobs.append(blob)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, len(images)))
        for e in entries:
            f.write(e)
        for b in blobs:
            f.write(b)


def write_bmp(path, rows, background):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            k = a / 255.0
            line += bytes(round(c * k + bg * (1 - k))
                          for c, bg in ((b, background[2]), (g, background[1]),
                                        (r, background[0])))
        line += bytes(stride - len(line))
        data += line
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 54 + len(data), 0, 0, 54))
        f.write(struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data),
                            2835, 2835, 0, 0))
        f.write(data)


# Every picture is drawn on a 32-unit grid and scaled to its size.
def page(c, s, x0=7, y0=3, x1=25, y1=29):
    fold = 6
    c.poly([(x0 * s, y0 * s), ((x1 - fold) * s, y0 * s), (x1 * s, (y0 + fold) * s),
            (x1 * s, y1 * s), (x0 * s, y1 * s)], PAPER_EDGE)
    e = max(1.0, 1.2 * s)
    c.poly([(x0 * s + e, y0 * s + e), ((x1 - fold) * s - e * 0.4, y0 * s + e),
            (x1 * s - e, (y0 + fold) * s + e * 0.4), (x1 * s - e, y1 * s - e),
            (x0 * s + e, y1 * s - e)], PAPER)
    c.poly([((x1 - fold) * s, y0 * s), ((x1 - fold) * s, (y0 + fold) * s),
            (x1 * s, (y0 + fold) * s)], (0xD6, 0xDE, 0xE3))


def text_lines(c, s, x0, x1, ys, color=TEAL):
    for y in ys:
        c.rect(x0 * s, y * s, x1 * s, (y + 2) * s, color, r=1 * s)


def draw_app(c, s):
    c.rect(1 * s, 1 * s, 31 * s, 31 * s, TEAL, r=6 * s)
    page(c, s, 8, 4, 24, 28)
    text_lines(c, s, 11, 20, (13, 17, 21), (0xB9, 0xCC, 0xD4))
    # The quill: an amber stroke across the page.
    c.line(9 * s, 26 * s, 27 * s, 6 * s, 3.2 * s, AMBER)
    c.line(9 * s, 26 * s, 13 * s, 21.5 * s, 1.4 * s, AMBER_DARK)


def draw_quit(c, s):
    c.rect(5 * s, 3 * s, 19 * s, 29 * s, TEAL, r=2 * s)
    c.rect(8 * s, 6 * s, 16 * s, 26 * s, (0xD6, 0xE6, 0xEC), r=1 * s)
    c.line(14 * s, 16 * s, 27 * s, 16 * s, 3.5 * s, RED)
    c.poly([(30 * s, 16 * s), (23 * s, 9 * s), (23 * s, 23 * s)], RED)


def draw_build(c, s):
    page(c, s)
    for y in (10, 16, 22):
        c.line(10 * s, (y + 1) * s, 12 * s, (y + 3) * s, 1.8 * s, GREEN)
        c.line(12 * s, (y + 3) * s, 15 * s, (y - 1) * s, 1.8 * s, GREEN)
        c.rect(17 * s, y * s, 22 * s, (y + 2) * s, TEAL, r=1 * s)


def gear(c, cx, cy, r, s, color, hole):
    teeth = []
    for k in range(16):
        ang = k * math.pi / 8
        rr = r if k % 2 == 0 else r * 0.72
        teeth.append((cx + rr * math.cos(ang), cy + rr * math.sin(ang)))
    c.poly(teeth, color)
    c.circle(cx, cy, r * 0.62, color)
    c.circle(cx, cy, r * 0.3, hole)


def draw_setting(c, s):
    page(c, s, 4, 3, 22, 29)
    text_lines(c, s, 7, 15, (11, 15, 19))
    gear(c, 21 * s, 21 * s, 10 * s, s, AMBER, PAPER)


def draw_contents(c, s):
    c.rect(4 * s, 4 * s, 28 * s, 28 * s, TEAL, r=3 * s)
    c.rect(7 * s, 7 * s, 25 * s, 25 * s, PAPER, r=1.5 * s)
    c.line(16 * s, 7 * s, 16 * s, 25 * s, 1.5 * s, TEAL_DARK)
    text_lines(c, s, 9, 14, (11, 15, 19), (0x9F, 0xB8, 0xC3))
    text_lines(c, s, 18, 23, (11, 15, 19), (0x9F, 0xB8, 0xC3))


def draw_home(c, s):
    c.poly([(16 * s, 3 * s), (30 * s, 16 * s), (2 * s, 16 * s)], AMBER)
    c.rect(6 * s, 14 * s, 26 * s, 29 * s, TEAL, r=1 * s)
    c.rect(13 * s, 19 * s, 19 * s, 29 * s, PAPER, r=1 * s)


def draw_paper(c, s):
    page(c, s, 8, 6, 24, 28)
    c.line(3 * s, 6 * s, 3 * s, 28 * s, 1.6 * s, AMBER)
    c.line(8 * s, 2 * s, 24 * s, 2 * s, 1.6 * s, AMBER)


def draw_docinfo(c, s):
    page(c, s)
    c.circle(16 * s, 17 * s, 6.5 * s, TEAL)
    c.rect(15 * s, 16 * s, 17 * s, 21 * s, PAPER)
    c.circle(16 * s, 13.5 * s, 1.2 * s, PAPER)


def draw_security(c, s):
    c.ring(16 * s, 13 * s, 8 * s, 3 * s, TEAL_DARK)
    c.rect(5 * s, 13 * s, 27 * s, 30 * s, AMBER, r=2.5 * s)
    c.circle(16 * s, 20 * s, 2.6 * s, TEAL_DARK)
    c.rect(15 * s, 21 * s, 17 * s, 26 * s, TEAL_DARK)


def draw_viewer(c, s):
    c.rect(2 * s, 4 * s, 30 * s, 24 * s, TEAL, r=2 * s)
    c.rect(4.5 * s, 6.5 * s, 27.5 * s, 21.5 * s, PAPER)
    c.rect(12 * s, 24 * s, 20 * s, 27 * s, TEAL_DARK)
    c.rect(8 * s, 27 * s, 24 * s, 29.5 * s, TEAL_DARK, r=1 * s)
    page(c, s * 0.5, 14 + 16, 14, 30 + 16, 36)


def draw_text_recognition(c, s):
    # A page of text under a reading glass.
    page(c, s, 4, 3, 22, 29)
    text_lines(c, s, 7, 17, (10, 14, 18, 22))
    c.ring(20 * s, 18 * s, 7.5 * s, 2.6 * s, AMBER)
    c.circle(20 * s, 18 * s, 4.9 * s, (0xD6, 0xE6, 0xEC), a=150)
    c.line(25 * s, 23.5 * s, 29.5 * s, 28.5 * s, 3.4 * s, AMBER_DARK)


def draw_multipage(c, s):
    page(c, s, 12, 2, 28, 24)
    page(c, s, 8, 5, 24, 27)
    page(c, s, 4, 8, 20, 30)


def icon(name, draw, sizes=(16, 32)):
    images = []
    for size in sizes:
        c = Canvas(size, size)
        draw(c, size / 32.0)
        images.append(c.pixels())
    write_ico(os.path.join(OUT, name + '.ico'), images)


def bitmap(name, draw, size=24):
    c = Canvas(size, size)
    draw(c, size / 32.0)
    write_bmp(os.path.join(OUT, name + '.bmp'), c.pixels(), PANEL)


# A blocky 5x7 alphabet for the splash's word mark.
GLYPHS = {
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'I': ['11111', '00100', '00100', '00100', '00100', '00100', '11111'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'B': ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
}


def word(c, text, x, y, cell, color):
    for ch in text:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    c.rect(x + col * cell, y + row * cell, x + (col + 1) * cell,
                           y + (row + 1) * cell, color)
        x += 6 * cell


def splash():
    w, h = 452, 239
    c = Canvas(w, h, TEAL)
    # Soft bands across the background.
    for k in range(6):
        c.poly([(0, 150 + k * 18), (w, 60 + k * 18), (w, 70 + k * 18),
                (0, 160 + k * 18)], TEAL_DARK, a=60)
    # A sheet with the quill, the program's picture, on the left.
    c.rect(34, 34, 136, 176, (0x10, 0x3E, 0x50), r=6, a=120)
    c.poly([(40, 28), (112, 28), (132, 48), (132, 170), (40, 170)], PAPER)
    c.poly([(112, 28), (112, 48), (132, 48)], (0xD6, 0xDE, 0xE3))
    for y in (64, 82, 100, 118):
        c.rect(56, y, 116, y + 7, (0xB9, 0xCC, 0xD4), r=3)
    c.line(50, 162, 150, 40, 12, AMBER)
    c.line(50, 162, 72, 136, 5, AMBER_DARK)
    word(c, 'QUILLBAY', 168, 64, 5, PAPER)
    c.rect(168, 112, 432, 116, AMBER, r=2)
    # The plain area the version text is written into.
    c.rect(310, 135, w, h, (0xEE, 0xEE, 0xEE))
    write_bmp(os.path.join(OUT, 'splash.bmp'), c.pixels(), TEAL)


def wizard():
    """The installer's welcome and finish pages' picture, at the 164 x 314
    pixels those pages show."""
    w, h = 164, 314
    c = Canvas(w, h, TEAL)
    for k in range(8):
        c.poly([(0, 200 + k * 16), (w, 140 + k * 16), (w, 149 + k * 16),
                (0, 209 + k * 16)], TEAL_DARK, a=60)
    # The sheet and quill of the splash, upright.
    c.rect(30, 44, 132, 186, (0x10, 0x3E, 0x50), r=6, a=120)
    c.poly([(36, 38), (108, 38), (128, 58), (128, 180), (36, 180)], PAPER)
    c.poly([(108, 38), (108, 58), (128, 58)], (0xD6, 0xDE, 0xE3))
    for y in (74, 92, 110, 128):
        c.rect(52, y, 112, y + 7, (0xB9, 0xCC, 0xD4), r=3)
    c.line(46, 172, 146, 50, 12, AMBER)
    c.line(46, 172, 68, 146, 5, AMBER_DARK)
    word(c, 'QUILLBAY', 10, 222, 3, PAPER)
    c.rect(10, 250, 154, 253, AMBER, r=1.5)
    write_bmp(os.path.join(OUT, 'wizard.bmp'), c.pixels(), TEAL)


def main():
    icon('app', draw_app)
    icon('quit', draw_quit)
    icon('project_build', draw_build)
    icon('project_setting', draw_setting)
    icon('contents', draw_contents)
    icon('home_page', draw_home)
    icon('setup_paper', draw_paper)
    icon('setup_docinfo', draw_docinfo)
    icon('setup_security', draw_security)
    icon('setup_viewer', draw_viewer)
    icon('setup_text', draw_text_recognition)
    bitmap('header_paper', draw_paper)
    bitmap('header_docinfo', draw_docinfo)
    bitmap('header_multipage', draw_multipage)
    bitmap('header_security', draw_security)
    bitmap('header_text', draw_text_recognition)
    splash()
    wizard()


if __name__ == '__main__':
    main()
