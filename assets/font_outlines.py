"""The outlines of a TrueType font and an anti-aliased filler for them: the
labels of the program's pictures are drawn from the faces the program uses.
Standard library only; reads simple and composite glyphs, the Unicode
character map and the advance widths (no kerning, no hinting)."""
import struct

class Font:
    """The outlines of a TrueType font: enough to draw a label."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        d = self.data
        count = struct.unpack_from('>H', d, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from('>4sIII', d, 12 + 16 * i)
            self.tables[tag.decode('latin-1')] = offset
        head = self.tables['head']
        self.units = struct.unpack_from('>H', d, head + 18)[0]
        self.long_loca = struct.unpack_from('>h', d, head + 50)[0] == 1
        hhea = self.tables['hhea']
        self.ascent, self.descent = struct.unpack_from('>hh', d, hhea + 4)
        self.metrics_count = struct.unpack_from('>H', d, hhea + 34)[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        d, base = self.data, self.tables['cmap']
        count = struct.unpack_from('>H', d, base + 2)[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack_from('>HHI', d, base + 4 + 8 * i)
            sub = base + offset
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack_from('>H', d, sub)[0] == 4:
                segments = struct.unpack_from('>H', d, sub + 6)[0] // 2
                ends = sub + 14
                starts = ends + 2 * segments + 2
                deltas = starts + 2 * segments
                ranges = deltas + 2 * segments
                table = {}
                for s in range(segments):
                    end = struct.unpack_from('>H', d, ends + 2 * s)[0]
                    start = struct.unpack_from('>H', d, starts + 2 * s)[0]
                    delta = struct.unpack_from('>h', d, deltas + 2 * s)[0]
                    rng = struct.unpack_from('>H', d, ranges + 2 * s)[0]
                    for c in range(start, min(end, 0xFFFE) + 1):
                        if rng == 0:
                            g = (c + delta) & 0xFFFF
                        else:
                            at = ranges + 2 * s + rng + 2 * (c - start)
                            g = struct.unpack_from('>H', d, at)[0]
                            if g:
                                g = (g + delta) & 0xFFFF
                        table[c] = g
                return table
        raise ValueError('no Unicode character map')

    def advance(self, glyph):
        d, hmtx = self.data, self.tables['hmtx']
        return struct.unpack_from('>H', d, hmtx + 4 * min(glyph, self.metrics_count - 1))[0]

    def _glyph_range(self, glyph):
        d, loca = self.data, self.tables['loca']
        if self.long_loca:
            a, b = struct.unpack_from('>II', d, loca + 4 * glyph)
        else:
            a, b = (2 * v for v in struct.unpack_from('>HH', d, loca + 2 * glyph))
        return self.tables['glyf'] + a, b - a

    def contours(self, glyph):
        """Closed outlines in font units, y up: lists of (x, y, on_curve)."""
        d = self.data
        at, size = self._glyph_range(glyph)
        if size == 0:
            return []
        n = struct.unpack_from('>h', d, at)[0]
        if n < 0:
            return self._composite(at + 10)
        ends = struct.unpack_from('>%dH' % n, d, at + 10)
        points = ends[-1] + 1 if n else 0
        p = at + 10 + 2 * n
        p += 2 + struct.unpack_from('>H', d, p)[0]
        flags = []
        while len(flags) < points:
            f = d[p]; p += 1
            flags.append(f)
            if f & 8:
                flags.extend([f] * d[p]); p += 1
        def coords(short, same):
            nonlocal p
            out, v = [], 0
            for f in flags:
                if f & short:
                    dv = d[p]; p += 1
                    v += dv if f & same else -dv
                elif not f & same:
                    v += struct.unpack_from('>h', d, p)[0]; p += 2
                out.append(v)
            return out
        xs = coords(2, 16)
        ys = coords(4, 32)
        result, first = [], 0
        for end in ends:
            result.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(first, end + 1)])
            first = end + 1
        return result

    def _composite(self, p):
        d = self.data
        result = []
        while True:
            flags, glyph = struct.unpack_from('>HH', d, p); p += 4
            if flags & 1:
                dx, dy = struct.unpack_from('>hh', d, p); p += 4
            else:
                dx, dy = struct.unpack_from('>bb', d, p); p += 2
            a, b, c, e = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                a = e = struct.unpack_from('>h', d, p)[0] / 16384; p += 2
            elif flags & 0x40:
                a, e = (v / 16384 for v in struct.unpack_from('>hh', d, p)); p += 4
            elif flags & 0x80:
                a, b, c, e = (v / 16384 for v in struct.unpack_from('>hhhh', d, p)); p += 8
            for contour in self.contours(glyph):
                result.append([(a * x + c * y + dx, b * x + e * y + dy, on) for x, y, on in contour])
            if not flags & 0x20:
                return result


def outline_polygons(contour, steps=6):
    """A contour of on- and off-curve points as a closed polyline."""
    pts = list(contour)
    if not pts:
        return []
    # Start on an on-curve point; two off-curve points imply one between them.
    if not pts[0][2]:
        if pts[-1][2]:
            pts = [pts[-1]] + pts[:-1]
        else:
            mid = ((pts[0][0] + pts[-1][0]) / 2, (pts[0][1] + pts[-1][1]) / 2, True)
            pts = [mid] + pts
    out = [(pts[0][0], pts[0][1])]
    n = len(pts)
    i = 1
    current = pts[0]
    while i <= n:
        p = pts[i % n]
        if p[2]:
            out.append((p[0], p[1]))
            current = p
            i += 1
            continue
        nxt = pts[(i + 1) % n]
        end = nxt if nxt[2] else ((p[0] + nxt[0]) / 2, (p[1] + nxt[1]) / 2, True)
        for k in range(1, steps + 1):
            t = k / steps
            x = (1 - t) ** 2 * current[0] + 2 * (1 - t) * t * p[0] + t * t * end[0]
            y = (1 - t) ** 2 * current[1] + 2 * (1 - t) * t * p[1] + t * t * end[1]
            out.append((x, y))
        current = end
        i += 2 if nxt[2] else 1
    return out


def coverage(polygons, width, height, rows_per_pixel=5):
    """Anti-aliased coverage (0..1) of filled polygons in pixel space (y down),
    by the non-zero rule: exact across each sample row, sampled down."""
    cover = [[0.0] * width for _ in range(height)]
    edges = []
    for poly in polygons:
        for i in range(len(poly)):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
            if y0 != y1:
                edges.append((x0, y0, x1, y1))
    share = 1.0 / rows_per_pixel
    for row in range(height):
        line = cover[row]
        for k in range(rows_per_pixel):
            y = row + (k + 0.5) * share
            crossings = []
            for x0, y0, x1, y1 in edges:
                if (y0 <= y < y1) or (y1 <= y < y0):
                    crossings.append((x0 + (y - y0) * (x1 - x0) / (y1 - y0), 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            for j in range(len(crossings) - 1):
                winding += crossings[j][1]
                if winding == 0:
                    continue
                a, b = max(0.0, crossings[j][0]), min(float(width), crossings[j + 1][0])
                if b <= a:
                    continue
                ia, ib = int(a), int(b)
                if ia == ib:
                    line[ia] += (b - a) * share
                    continue
                line[ia] += (ia + 1 - a) * share
                for x in range(ia + 1, min(ib, width)):
                    line[x] += share
                if ib < width:
                    line[ib] += (b - ib) * share
    return cover


def text_polygons(font, text, size, x, baseline):
    """The outlines of text in pixel space, its left at x, on the baseline."""
    scale = size / font.units
    polygons = []
    pen = x
    for ch in text:
        glyph = font.cmap.get(ord(ch), 0)
        for contour in font.contours(glyph):
            polygons.append([(pen + px * scale, baseline - py * scale) for px, py in outline_polygons(contour)])
        pen += font.advance(glyph) * scale
    return polygons, pen - x


def text_width(font, text, size):
    return sum(font.advance(font.cmap.get(ord(ch), 0)) for ch in text) * size / font.units
