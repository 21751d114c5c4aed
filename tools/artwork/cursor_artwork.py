#!/usr/bin/env python3
"""Writes resources/cursors.rsc: the model view's cursors, 32 x 32 pixels each, black strokes with a white
edge so that they show on dark and light backgrounds, all our own.

  801 eraser tool            802 translation tool          805 rotation about the view's Z axis
  806 label box, text tool   807 bond tools                808 selection tool with Shift (add)
  809 rotation about the view's Y axis (drag left-right)   900 rotation about the view's X axis (drag up-down)
  901 trackball              902 rotation about a bond     903 rotation about the selected atom pair
  904 zoom tool

Run from the repository root: tools/artwork/cursor_artwork.py > resources/cursors.rsc
"""
import math

SIZE = 32


class Picture:
    def __init__(self):
        self.ink = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.ink.add((x, y))

    def disk(self, cx, cy, r):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y)

    def line(self, x0, y0, x1, y1, width=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            if width <= 1.0:
                self.dot(round(x), round(y))
            else:
                self.disk(x, y, width / 2)

    def arc(self, cx, cy, r, a0, a1, width=1.0):
        """Degrees, counter-clockwise on screen (y down), from a0 to a1."""
        steps = max(8, int(abs(a1 - a0) / 3))
        points = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                   cy - r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.line(x0, y0, x1, y1, width)

    def head(self, tx, ty, dx, dy, length=5, half=4):
        """A filled arrow head with its tip at (tx, ty) pointing along (dx, dy)."""
        n = math.hypot(dx, dy)
        dx, dy = dx / n, dy / n
        bx, by = tx - dx * length, ty - dy * length
        corners = [(tx, ty), (bx - dy * half, by + dx * half), (bx + dy * half, by - dx * half)]
        self.polygon(corners)

    def polygon(self, corners):
        for y in range(SIZE):
            for x in range(SIZE):
                if inside(corners, x, y):
                    self.dot(x, y)

    def rows(self):
        edge = set()
        for (x, y) in self.ink:
            for ex in (-1, 0, 1):
                for ey in (-1, 0, 1):
                    p = (x + ex, y + ey)
                    if p not in self.ink and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                        edge.add(p)
        out = []
        for y in range(SIZE):
            out.append("".join("X" if (x, y) in self.ink else "o" if (x, y) in edge else "." for x in range(SIZE)))
        return out


def inside(corners, x, y):
    """Whether the pixel centre lies in the convex polygon (either winding), edges included."""
    sign = 0
    for (x0, y0), (x1, y1) in zip(corners, corners[1:] + corners[:1]):
        cross = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)
        if abs(cross) < 1e-9:
            continue
        s = 1 if cross > 0 else -1
        if sign == 0:
            sign = s
        elif s != sign:
            return False
    return True


def double_arrow(p, horizontal, c=16, half=11):
    for k in (0, 1):                                     # a stem two pixels wide
        if horizontal:
            p.line(c - half + 4, c + k, c + half - 4, c + k, 1)
        else:
            p.line(c + k, c - half + 4, c + k, c + half - 4, 1)
    if horizontal:
        p.head(c - half, c + 0.5, -1, 0)
        p.head(c + half + 1, c + 0.5, 1, 0)
    else:
        p.head(c + 0.5, c - half, 0, -1)
        p.head(c + 0.5, c + half + 1, 0, 1)


def eraser():
    p = Picture()
    p.polygon([(4, 24), (16, 12), (27, 12), (15, 24)])   # the block, tilted
    p.line(4, 27, 18, 27, 1)                             # what it leaves behind
    return p, (4, 24)


def translate():
    p = Picture()
    double_arrow(p, True)
    double_arrow(p, False)
    return p, (16, 16)


def rotate_z():
    p = Picture()
    p.arc(16, 16, 10, 110, 390, 2)                       # counter-clockwise, the head at its end
    end = math.radians(400)
    p.head(16 + 10 * math.cos(end), 16 - 10 * math.sin(end), -math.sin(end), -math.cos(end), 6, 4)
    p.disk(16, 16, 1.5)
    return p, (16, 16)


def text_beam():
    p = Picture()
    p.line(16, 7, 16, 25, 1)
    p.line(12, 6, 15, 6, 1)
    p.line(17, 6, 20, 6, 1)
    p.line(12, 26, 15, 26, 1)
    p.line(17, 26, 20, 26, 1)
    return p, (16, 16)


def pencil():
    p = Picture()
    p.line(9, 23, 24, 8, 5)                              # the shaft
    p.polygon([(3, 29), (6, 21), (11, 26)])              # the point
    return p, (3, 29)


def select_add():
    p = Picture()
    p.polygon([(1, 1), (1, 18), (12, 12)])               # the arrow
    p.line(4, 12, 9, 22, 2)                              # its stem
    p.line(17, 23, 29, 23, 2)                            # the plus
    p.line(23, 17, 23, 29, 2)
    return p, (1, 1)


def rotate_about_y():
    p = Picture()
    p.line(16, 3, 16, 29, 1)                             # the axis, upright
    p.arc(16, 12, 11, 200, 340, 2)                       # the turn, left to right around it
    p.head(16 + 11 * math.cos(math.radians(340)) + 1, 12 - 11 * math.sin(math.radians(340)), 1, -0.35)
    p.head(16 + 11 * math.cos(math.radians(200)) - 1, 12 - 11 * math.sin(math.radians(200)), -1, -0.35)
    return p, (16, 16)


def rotate_about_x():
    p = Picture()
    p.line(3, 16, 29, 16, 1)                             # the axis, across
    p.arc(12, 16, 11, -70, 70, 2)                        # the turn, up and down around it
    p.head(12 + 11 * math.cos(math.radians(70)), 16 - 11 * math.sin(math.radians(70)) - 1, -0.35, -1)
    p.head(12 + 11 * math.cos(math.radians(-70)), 16 - 11 * math.sin(math.radians(-70)) + 1, -0.35, 1)
    return p, (16, 16)


def trackball():
    p = Picture()
    p.arc(16, 16, 8, 0, 360, 1)                          # the ball
    for y in range(SIZE):                                # its equator, seen at a slant
        for x in range(SIZE):
            d = ((x - 16) / 8) ** 2 + ((y - 16) / 3) ** 2
            if 0.8 <= d <= 1.2 and y >= 16:
                p.dot(x, y)
    p.head(16.5, 1, 0, -1, 4, 3)                         # it turns every way
    p.head(16.5, 31, 0, 1, 4, 3)
    p.head(1, 16.5, -1, 0, 4, 3)
    p.head(31, 16.5, 1, 0, 4, 3)
    return p, (16, 16)


def rotate_about_bond():
    p = Picture()
    double_arrow(p, False, 16, 12)
    p.disk(7, 16, 3)                                     # the two atoms and their bond
    p.disk(25, 16, 3)
    p.line(7, 16, 25, 16, 2)
    return p, (16, 16)


def rotate_about_pair():
    p = Picture()
    double_arrow(p, False, 16, 12)
    p.disk(6, 16, 3)                                     # two selected atoms, the axis dotted between them
    p.disk(26, 16, 3)
    for x in range(10, 24, 3):
        p.line(x, 16, x + 1, 16, 1)
    return p, (16, 16)


def magnifier():
    p = Picture()
    p.arc(12, 12, 8, 0, 360, 2)                          # the lens
    p.line(18, 18, 28, 28, 4)                            # the handle
    p.line(9, 12, 15, 12, 1)                             # a plus in the lens
    p.line(12, 9, 12, 15, 1)
    return p, (12, 12)


CURSORS = [
    (801, "the eraser tool", eraser),
    (802, "the translation tool", translate),
    (805, "rotation about the view's Z axis", rotate_z),
    (806, "typing a label", text_beam),
    (807, "the bond tools", pencil),
    (808, "adding to the selection", select_add),
    (809, "rotation about the view's Y axis", rotate_about_y),
    (900, "rotation about the view's X axis", rotate_about_x),
    (901, "the trackball", trackball),
    (902, "rotation about a bond", rotate_about_bond),
    (903, "rotation about the selected atom pair", rotate_about_pair),
    (904, "the zoom tool", magnifier),
]


def main():
    print("# The model view's cursors. Generated by tools/artwork/cursor_artwork.py; edit that, not this.")
    for cid, meaning, draw in CURSORS:
        picture, (hx, hy) = draw()
        print()
        print(f"# {meaning}")
        print(f"[cursor {cid} {hx} {hy}]")
        for row in picture.rows():
            print(row)


if __name__ == "__main__":
    main()
