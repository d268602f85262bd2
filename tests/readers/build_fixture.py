#!/usr/bin/python3
"""Builds small files of the formats that no program here writes (Dr. Halo cut and its palette,
Alias/Wavefront RLA, Autodesk cel/pic) from the formats' published layouts, and writes beside each
the pixels it holds as a binary PPM, or a PAM with alpha, that Pillow reads as the expected image.
Also patches the rotation attribute of a Photo-CD pack. Pixels follow a seeded pattern, so every
run builds the same bytes.

    build_fixture.py cut OUT.cut [--width W] [--height H] [--palette OUT.pal] [--max-index N]
                                 [--palette-max N]
    build_fixture.py rla OUT.rla [--width W] [--height H] [--mattes N] [--top-down]
                                 [--gamma TEXT] [--bits N] [--colour-channels N] [--space NAME]
    build_fixture.py autodesk OUT.cel [--width W] [--height H]
    build_fixture.py pcd-rotation PACK.pcd CODE

The expected image goes to OUT + ".expected.ppm" (or ".expected.pam" with alpha)."""
import argparse
import math
import random
import struct


def write_ppm(path, width, height, rgb_rows):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        for row in rgb_rows:
            out.write(bytes(v for pixel in row for v in pixel))


def write_pam(path, width, height, rgba_rows):
    with open(path, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height))
        for row in rgba_rows:
            out.write(bytes(v for pixel in row for v in pixel))


def pattern_rows(width, height, channels, seed):
    """Rows of runs and noise, so that run-length coders use both kinds of packet."""
    rng = random.Random(seed)
    rows = []
    for y in range(height):
        row = []
        x = 0
        while x < width:
            length = min(width - x, rng.choice([1, 2, 3, 5, 9, 40, 130]))
            if rng.random() < 0.5:
                value = tuple(rng.randrange(256) for _ in range(channels))
                row.extend([value] * length)
            else:
                row.extend(tuple(rng.randrange(256) for _ in range(channels)) for _ in range(length))
            x += length
        rows.append(row)
    return rows


# ---- Dr. Halo cut ------------------------------------------------------------------------------

def cut_row(indices):
    """One row record: its byte count, then packets (high bit set: run of the next byte; clear:
    that many literal bytes), then the 0 terminator."""
    packets = bytearray()
    i = 0
    while i < len(indices):
        run = 1
        while i + run < len(indices) and run < 127 and indices[i + run] == indices[i]:
            run += 1
        if run >= 3:
            packets += bytes([0x80 | run, indices[i]])
            i += run
            continue
        start = i
        while i < len(indices) and i - start < 127:
            if i + 2 < len(indices) and indices[i] == indices[i + 1] == indices[i + 2]:
                break
            i += 1
        packets += bytes([i - start]) + bytes(indices[start:i])
    packets += b"\x00"
    return struct.pack("<H", len(packets)) + packets


def build_cut(args):
    width, height = args.width, args.height
    colours = args.max_index + 1
    rows = [[v[0] % colours for v in row] for row in pattern_rows(width, height, 1, 11)]
    with open(args.out, "wb") as out:
        out.write(struct.pack("<HHH", width, height, 0))
        for row in rows:
            out.write(cut_row(row))
    rng = random.Random(12)
    top = args.palette_max
    palette = [(rng.randrange(top + 1), rng.randrange(top + 1), rng.randrange(top + 1)) for _ in range(colours)]
    if args.palette:
        write_pal(args.palette, palette, top)
        lookup = [tuple((v * 255 + top // 2) // top for v in entry) for entry in palette]
    else:
        lookup = [(i, i, i) for i in range(256)]
    write_ppm(args.out + ".expected.ppm", width, height, [[lookup[i] for i in row] for row in rows])


def write_pal(path, palette, top):
    """Dr. Halo palette: 512-byte sectors; a 40-byte header ("AH", version, size, file type,
    subtype, board, graphics mode, highest index, maximum red, green and blue, name), then 6-byte
    entries (red, green, blue as 16-bit words from 0 to the maxima) that never straddle a sector:
    an entry that would start past byte 506 of a sector starts the next one."""
    data = bytearray(b"AH")
    data += struct.pack("<HHBBHHHHHH", 0x100, 0, ord("P"), 0, 0, 0, len(palette) - 1, top, top, top)
    data += b"Dr. Halo".ljust(20, b"\x00")
    assert len(data) == 40
    for red, green, blue in palette:
        if len(data) % 512 > 506:
            data += b"\x00" * (512 - len(data) % 512)
        data += struct.pack("<HHH", red, green, blue)
    data += b"\x00" * (-len(data) % 512)
    with open(path, "wb") as out:
        out.write(data)


# ---- Alias/Wavefront RLA -----------------------------------------------------------------------

def rla_channel(values):
    """Run-length data of one channel: a signed count byte, >= 0 for a run of count + 1 copies of
    the next byte, < 0 for -count literal bytes."""
    packed = bytearray()
    i = 0
    while i < len(values):
        run = 1
        while i + run < len(values) and run < 128 and values[i + run] == values[i]:
            run += 1
        if run >= 2:
            packed += bytes([run - 1, values[i]])
            i += run
            continue
        start = i
        while i < len(values) and i - start < 128:
            if i + 1 < len(values) and values[i] == values[i + 1]:
                break
            i += 1
        packed += struct.pack("b", -(i - start)) + bytes(values[start:i])
    return packed


def rla_gamma(text):
    """The display gamma of the header's text, or None when it is no positive number."""
    try:
        value = float(text)
    except ValueError:
        return None
    return value if value > 0 else None


def build_rla(args):
    width, height = args.width, args.height
    colour = args.colour_channels
    mattes = args.mattes
    channels = colour + mattes
    maximum = (1 << args.bits) - 1
    sample_bytes = 2 if args.bits > 8 else 1
    rng = random.Random(21)
    # Rows of samples of the given depth, with runs so that both packet kinds occur.
    rows = [[tuple(v * maximum // 255 for v in pixel) for pixel in row]
            for row in pattern_rows(width, height, channels, 21)]
    if args.bits > 8:
        # Low bits that an 8-bit reading of the high byte alone would get wrong.
        spread = 1 << (args.bits - 8)
        rows = [[tuple(min(maximum, v + rng.randrange(spread)) for v in pixel) for pixel in row] for row in rows]
    header = bytearray(740)
    left, bottom = 3, 5
    if args.top_down:
        # bottom above top: the first stored row is the top row.
        window = (left, left + width - 1, bottom + height - 1, bottom)
    else:
        window = (left, left + width - 1, bottom, bottom + height - 1)
    struct.pack_into(">hhhh", header, 0, *window)        # window
    struct.pack_into(">hhhh", header, 8, *window)        # active window
    struct.pack_into(">hhhhh", header, 16, 0, 0, colour, mattes, 0)
    struct.pack_into(">h", header, 26, -2)                # revision 0xFFFE
    header[28:44] = args.gamma.encode().ljust(16, b"\x00")[:16]
    header[580:612] = args.space.encode().ljust(32, b"\x00")[:32]
    struct.pack_into(">hhhh", header, 658, args.bits, 0, args.bits if mattes else 0, 0)
    data = bytearray()
    offsets = []
    data_at = 740 + 4 * height
    for row in rows:   # stored order: the first row of the file is the bottom one unless top-down
        offsets.append(data_at + len(data))
        for c in range(channels):
            samples = [pixel[c] for pixel in row]
            # Samples of more than 8 bits: the most significant bytes of the row, then the least
            # significant ones, each slice coded on its own.
            packed = bytearray()
            for shift in ([8, 0] if sample_bytes == 2 else [0]):
                packed += rla_channel([(v >> shift) & 0xFF for v in samples])
            data += struct.pack(">H", len(packed)) + packed
    with open(args.out, "wb") as out:
        out.write(header)
        out.write(b"".join(struct.pack(">I", o) for o in offsets))
        out.write(data)
    shown = rows if args.top_down else rows[::-1]
    gamma = rla_gamma(args.gamma.split("\x00")[0])

    def eight(v):
        v = (v * 255 + maximum // 2) // maximum
        if gamma is not None and gamma != 1.0:
            v = int(math.floor(255 * (v / 255) ** (gamma / 2.2) + 0.5))
        return v

    def alpha(v):
        return (v * 255 + maximum // 2) // maximum

    pixels = []
    for row in shown:
        out_row = []
        for p in row:
            rgb = (p[0], p[0], p[0]) if colour == 1 else p[:3]
            out_row.append(tuple(eight(v) for v in rgb) + ((alpha(p[colour]),) if mattes else ()))
        pixels.append(out_row)
    if mattes:
        write_pam(args.out + ".expected.pam", width, height, pixels)
    else:
        write_ppm(args.out + ".expected.ppm", width, height, pixels)


# ---- Autodesk Animator cel/pic -----------------------------------------------------------------

def build_autodesk(args):
    width, height = args.width, args.height
    rows = [[v[0] for v in row] for row in pattern_rows(width, height, 1, 31)]
    rng = random.Random(32)
    palette = [(rng.randrange(64), rng.randrange(64), rng.randrange(64)) for _ in range(256)]
    palette[0] = (63, 63, 63)   # the brightest level shows the 6-bit scale: 63 becomes 252
    with open(args.out, "wb") as out:
        out.write(struct.pack("<HHHhhBBI16x", 0x9119, width, height, 7, -2, 8, 0, width * height))
        out.write(bytes(v for entry in palette for v in entry))
        for row in rows:
            out.write(bytes(row))
    write_ppm(args.out + ".expected.ppm", width, height,
              [[tuple(v << 2 for v in palette[i]) for i in row] for row in rows])


# ---- Photo-CD ----------------------------------------------------------------------------------

def patch_pcd_rotation(args):
    with open(args.pack, "r+b") as pack:
        pack.seek(0xE02)
        attribute = pack.read(1)[0]
        pack.seek(0xE02)
        pack.write(bytes([(attribute & ~3) | args.code]))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="kind", required=True)
    cut = sub.add_parser("cut")
    cut.add_argument("out")
    cut.add_argument("--width", type=int, default=37)
    cut.add_argument("--height", type=int, default=11)
    cut.add_argument("--palette")
    cut.add_argument("--max-index", type=int, default=255)
    cut.add_argument("--palette-max", type=int, default=255)
    rla = sub.add_parser("rla")
    rla.add_argument("out")
    rla.add_argument("--width", type=int, default=37)
    rla.add_argument("--height", type=int, default=11)
    rla.add_argument("--mattes", type=int, default=0)
    rla.add_argument("--top-down", action="store_true")
    rla.add_argument("--gamma", default="2.2")
    rla.add_argument("--bits", type=int, default=8)
    rla.add_argument("--colour-channels", type=int, default=3)
    rla.add_argument("--space", default="rgb")
    autodesk = sub.add_parser("autodesk")
    autodesk.add_argument("out")
    autodesk.add_argument("--width", type=int, default=37)
    autodesk.add_argument("--height", type=int, default=11)
    pcd = sub.add_parser("pcd-rotation")
    pcd.add_argument("pack")
    pcd.add_argument("code", type=int, choices=range(4))
    args = parser.parse_args()
    {"cut": build_cut, "rla": build_rla, "autodesk": build_autodesk, "pcd-rotation": patch_pcd_rotation}[args.kind](args)


if __name__ == "__main__":
    main()
