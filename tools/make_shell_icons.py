#!/usr/bin/env python3
"""Draws the main window's and About box's icons and logos as PNG files.

Plain geometric pictograms of our own (standard library only): each shape is
a signed-distance function, sampled 4 x 4 per pixel for smooth edges.
Run once; the PNGs are committed under app/workspace/icons.
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # samples per pixel edge


def png(path, width, height, rows):
    raw = b''.join(b'\x00' + bytes(row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


# Shapes in a 48-unit square; each returns a signed distance (< 0 inside).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def segment(ax, ay, bx, by, w):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - w / 2
    return d


def polyline(points, w):
    segs = [segment(*points[i], *points[i + 1], w) for i in range(len(points) - 1)]
    return lambda x, y: min(s(x, y) for s in segs)


def polygon(points):
    def d(x, y):
        inside = False
        best = 1e9
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            best = min(best, segment(ax, ay, bx, by, 0)(x, y))
        return -best if inside else best
    return d


def arc(cx, cy, r, a0, a1, w):
    """Stroke of the circle's arc from angle a0 to a1 (degrees, counter-clockwise, y up)."""
    def d(x, y):
        ang = math.degrees(math.atan2(-(y - cy), x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        within = lo <= ang <= hi if lo <= hi else (ang >= lo or ang <= hi)
        if within:
            return abs(math.hypot(x - cx, y - cy) - r) - w / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy - r * math.sin(math.radians(a))) for a in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - w / 2
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def render(path, layers, size=48, background=None, height=None):
    """layers: list of (shape, (r, g, b)) painted in order; 48 units span the width."""
    scale = 48.0 / size
    rows = []
    for py in range(height or size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            if background:
                r, g, b, a = background[0] / 255, background[1] / 255, background[2] / 255, 1.0
            for shape, colour in layers:
                cover = 0
                for sy in range(SS):
                    for sx in range(SS):
                        x = (px + (sx + 0.5) / SS) * scale
                        y = (py + (sy + 0.5) / SS) * scale
                        if shape(x, y) <= 0:
                            cover += 1
                c = cover / (SS * SS)
                if c:
                    cr, cg, cb = (v / 255 for v in colour)
                    na = c + a * (1 - c)
                    r = (cr * c + r * a * (1 - c)) / na
                    g = (cg * c + g * a * (1 - c)) / na
                    b = (cb * c + b * a * (1 - c)) / na
                    a = na
            row += [round(r * 255), round(g * 255), round(b * 255), round(a * 255)]
        rows.append(row)
    png(path, size, height or size, rows)


BLUE = (42, 130, 218)
DARK = (105, 115, 125)
GREEN = (60, 160, 90)
RED = (200, 60, 60)
CYAN = (0, 170, 200)
GRAY = (170, 170, 170)
WHITE = (255, 255, 255)


def floppy():
    body = polygon([(6, 6), (36, 6), (42, 12), (42, 42), (6, 42)])
    return [(body, BLUE), (box(13, 6, 33, 17), WHITE), (box(26, 8, 30, 15), BLUE), (box(12, 25, 36, 42), WHITE)]


def page(x0=10, y0=5, x1=36, y1=43):
    return minus(polygon([(x0, y0), (x1 - 8, y0), (x1, y0 + 8), (x1, y1), (x0, y1)]),
                 polygon([(x1 - 8, y0), (x1 - 8, y0 + 8), (x1, y0 + 8)]))


def m_letter(x0, y0, x1, y1, w):
    """A lower-case m: stem and two arches."""
    mid = (x0 + x1) / 2
    r = (mid - x0) / 2
    top = y0 + r
    return union(segment(x0, top, x0, y1, w), arc(x0 + r, top, r, 0, 180, w), segment(mid, top, mid, y1, w),
                 arc(mid + r, top, r, 0, 180, w), segment(x1, top, x1, y1, w))


def tag(offset=0.0):
    o = offset
    body = polygon([(6 + o, 8 + o), (24 + o, 8 + o), (42 + o, 26 + o), (26 + o, 42 + o), (6 + o, 24 + o)])
    return minus(body, circle(14 + o, 16 + o, 3.5))


def undo_arrow(mirror=False):
    def mx(x):
        return 48 - x if mirror else x
    curve = arc(24, 28, 13, 0, 180, 5) if not mirror else arc(24, 28, 13, 0, 180, 5)
    head = polygon([(mx(4), 28), (mx(18), 28), (mx(11), 38)])
    return [(union(curve, head), BLUE)]


def question():
    return union(arc(24, 18, 7, -60, 180, 4.5), segment(27.5, 24, 24, 29, 4.5), circle(24, 36, 2.8))


ICONS = {
    'Save-48.png': floppy(),
    'Save as-48.png': floppy() + [(segment(30, 40, 44, 26, 5), DARK), (polygon([(27, 44), (28, 37), (33, 42)]), DARK)],
    'Export-48.png': [(box(6, 14, 34, 42, 3), BLUE), (box(10, 18, 30, 38), WHITE),
                      (union(segment(20, 28, 40, 8, 5), polygon([(30, 6), (44, 4), (42, 18)])), GREEN)],
    'Create New-48.png': [(page(), BLUE), (union(segment(34, 26, 34, 44, 5), segment(25, 35, 43, 35, 5)), GREEN)],
    'Shutdown-48.png': [(union(arc(24, 26, 15, 120, 420, 5), segment(24, 5, 24, 24, 5)), RED)],
    'About-48.png': [(minus(circle(24, 24, 19), union(box(21.5, 20, 26.5, 35), circle(24, 14, 3))), BLUE)],
    'Undo-48.png': [(union(arc(26, 30, 13, 0, 180, 5), polygon([(5, 26), (21, 26), (13, 37)]), segment(39, 30, 39, 36, 5)), BLUE)],
    'Redo-48.png': [(union(arc(22, 30, 13, 0, 180, 5), polygon([(43, 26), (27, 26), (35, 37)]), segment(9, 30, 9, 36, 5)), BLUE)],
    'Help-48.png': [(minus(circle(24, 24, 20), question()), BLUE)],
    'Test Tube-48.png': [(union(segment(30, 8, 14, 34, 10), circle(14, 34, 5)), (150, 190, 230)),
                         (union(segment(22, 21, 14, 34, 8), circle(14, 34, 4)), GREEN),
                         (segment(25, 5, 36, 12, 4), DARK)],
    'Table-48.png': [(box(5, 8, 43, 40, 2), DARK), (box(8, 17, 40, 37), WHITE), (box(5, 8, 43, 15, 2), BLUE),
                     (union(segment(18.5, 15, 18.5, 38, 2), segment(29.5, 15, 29.5, 38, 2),
                            segment(6, 23.5, 42, 23.5, 2), segment(6, 30.5, 42, 30.5, 2)), DARK)],
    'Trash-48.png': [(polygon([(11, 14), (37, 14), (34, 43), (14, 43)]), DARK), (box(8, 9, 40, 13, 1.5), DARK),
                     (box(19, 5, 29, 9, 1.5), DARK),
                     (union(segment(18, 19, 19, 38, 2.5), segment(24, 19, 24, 38, 2.5), segment(30, 19, 29, 38, 2.5)), WHITE)],
    'icons8-price-tag-48.png': [(tag(), BLUE)],
    'icons8-tags-48.png': [(tag(-3), (130, 180, 230)), (tag(3), BLUE)],
    'Edit Column-48.png': [(union(box(6, 6, 16, 42, 1.5), box(19, 6, 29, 42, 1.5)), DARK),
                           (union(segment(28, 40, 42, 16, 5)), BLUE), (polygon([(25, 45), (26, 37), (31, 41)]), BLUE)],
}


def offset_height(width):
    return round(width * 23.2 / 48)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'app', 'workspace', 'icons')
    os.makedirs(out, exist_ok=True)
    for name, layers in ICONS.items():
        render(os.path.join(out, name), layers)
    # The maker's logo: a white m on a rounded blue square, a cyan m for the
    # tab corner, and the welcome page's grey m.
    logo = [(box(2, 2, 46, 46, 9), BLUE), (m_letter(11, 15, 37, 36, 4.5), WHITE)]
    # The About box shows this one at about 2:1.
    wide = [(box(1, 1, 47, 22.2, 5), BLUE), (m_letter(16, 5.5, 32, 18, 2.6), WHITE)]
    render(os.path.join(out, 'halvard_m.png'), wide, size=240, height=offset_height(240))
    render(os.path.join(out, 'gray_m.png'), [(m_letter(8, 12, 40, 38, 3.5), GRAY)], size=256)
    render(os.path.join(out, 'initial-m-cyan.png'), [(m_letter(10, 14, 38, 36, 5), CYAN)], size=48)
    small = os.path.join(out, 'halvard_m_32.png')
    render(small, logo, size=32)
    # The window icon: an ICO holding that PNG as its one image.
    with open(small, 'rb') as f:
        data = f.read()
    os.remove(small)
    with open(os.path.join(out, 'halvard_m.ico'), 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1))
        f.write(struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(data), 6 + 16))
        f.write(data)


if __name__ == '__main__':
    main()
