# Advance widths and line spacing read straight from the Liberation Sans files (no Qt).
import math
import struct
FONTS = {False: '/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf',
         True: '/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf'}
class Font:
    def __init__(self, path):
        d = open(path, 'rb').read()
        n = struct.unpack('>H', d[4:6])[0]
        self.t = {}
        for i in range(n):
            tag, _, off, ln = struct.unpack('>4sIII', d[12+16*i:28+16*i])
            self.t[tag.decode()] = (off, ln)
        self.d = d
        o = self.t['head'][0]; self.upm = struct.unpack('>H', d[o+18:o+20])[0]
        o = self.t['hhea'][0]
        self.asc, self.desc, self.gap = struct.unpack('>hhh', d[o+4:o+10])
        self.nhm = struct.unpack('>H', d[o+34:o+36])[0]
        o = self.t['hmtx'][0]
        self.adv = [struct.unpack('>H', d[o+4*i:o+4*i+2])[0] for i in range(self.nhm)]
        self.cmap = self._cmap()
    def _cmap(self):
        d = self.d; o = self.t['cmap'][0]
        n = struct.unpack('>H', d[o+2:o+4])[0]
        for i in range(n):
            pid, eid, off = struct.unpack('>HHI', d[o+4+8*i:o+12+8*i])
            s = o + off
            if struct.unpack('>H', d[s:s+2])[0] == 4 and pid == 3:
                segx2 = struct.unpack('>H', d[s+6:s+8])[0]; seg = segx2 // 2
                ends = struct.unpack('>%dH' % seg, d[s+14:s+14+segx2])
                starts = struct.unpack('>%dH' % seg, d[s+16+segx2:s+16+2*segx2])
                deltas = struct.unpack('>%dh' % seg, d[s+16+2*segx2:s+16+3*segx2])
                roff_pos = s+16+3*segx2
                roffs = struct.unpack('>%dH' % seg, d[roff_pos:roff_pos+segx2])
                m = {}
                for k in range(seg):
                    for c in range(starts[k], ends[k]+1):
                        if c == 0xFFFF: continue
                        if roffs[k] == 0: g = (c + deltas[k]) & 0xFFFF
                        else:
                            p = roff_pos + 2*k + roffs[k] + 2*(c - starts[k])
                            g = struct.unpack('>H', d[p:p+2])[0]
                            if g: g = (g + deltas[k]) & 0xFFFF
                        m[c] = g
                return m
    def advance(self, ch):
        g = self.cmap.get(ord(ch), 0)
        return self.adv[min(g, self.nhm-1)]
_f = {b: Font(p) for b, p in FONTS.items()}
UNITS = 1440.0
def px(size): return round(size * UNITS / 72.0)
def width(text, size, bold=False):
    f = _f[bold]
    # glyph advances cut to 1/64 pixel, as the font engine hands them out
    return sum(math.floor(f.advance(c) * px(size) / f.upm * 64) / 64 for c in text) / UNITS
def height(size, bold=False):
    f = _f[bold]
    # ascent, descent and leading each in 1/64 pixel, halves up, as the font engine gives them
    q = lambda u: math.floor(u * px(size) / f.upm * 64 + 0.5) / 64
    return (q(f.asc) + q(-f.desc) + q(f.gap)) / UNITS
if __name__ == '__main__':
    print(height(12), height(9.75), 7.7 - width("Taxation Year 1999", 12, True))
