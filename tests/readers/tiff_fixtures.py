#!/usr/bin/python3
"""Writes TIFF files into the folder given, made by Pillow (libtiff inside) and by libtiff's
tiffcp: every sample layout the reader takes, each compression, byte order, strip and tile
arrangement. Names say how a file was made: <maker>_<layout>_<compression>[_<variation>].tif.
The picture mixes smooth gradients, noise and flat runs, with an odd width so that rows are not
padded in the file."""
import os
import random
import struct
import zlib
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
W, H = 45, 29
rng = random.Random(14)


def picture():
    image = Image.new("RGB", (W, H))
    pixels = image.load()
    for y in range(H):
        for x in range(W):
            if y < 8:
                pixels[x, y] = (x * 255 // (W - 1), y * 30, 255 - x * 5)
            elif y < 16:
                pixels[x, y] = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
            else:
                pixels[x, y] = (200, 40, 90) if x < 20 else (10, 220, 30)
    return image


rgb = picture()
grey = rgb.convert("L")
alpha = Image.linear_gradient("L").resize((W, H))
rgba = rgb.copy()
rgba.putalpha(alpha)
images = {
    "bilevel": rgb.convert("1"),
    "grey": grey,
    "grey16": grey.point(lambda v: v * 257, "I").convert("I;16"),
    "palette": rgb.convert("P", palette=Image.ADAPTIVE, colors=200),
    "palette16": rgb.convert("P", palette=Image.ADAPTIVE, colors=16),
    "rgb": rgb,
    "rgba": rgba,
    "cmyk": rgb.convert("CMYK"),
}


def save(image, name, **options):
    image.save(os.path.join(out, name), **options)


for layout, image in images.items():
    for compression in ("raw", "packbits", "tiff_lzw", "tiff_adobe_deflate"):
        save(image, "pil_%s_%s.tif" % (layout, compression), compression=compression)
save(images["bilevel"], "pil_bilevel_group3.tif", compression="group3")
save(images["bilevel"], "pil_bilevel_group4.tif", compression="group4")
save(images["bilevel"], "pil_bilevel_ccitt.tif", compression="tiff_ccitt")
# A wide page of random runs, so that every make-up code and most terminating codes occur.
wide = Image.new("1", (2600, 14), 1)
for y in range(14):
    x, colour = 0, 1
    while x < 2600:
        run = rng.choice([rng.randrange(1, 64), rng.randrange(64, 2600)]) if y % 3 else rng.randrange(1, 2600)
        for i in range(x, min(2600, x + run)):
            wide.putpixel((i, y), colour)
        x, colour = x + run, 1 - colour
for compression in ("group3", "group4", "tiff_ccitt"):
    save(wide, "pil_wide_%s.tif" % compression, compression=compression)
save(rgb, "pil_rgb_jpeg.tif", compression="jpeg", quality=90)
save(grey, "pil_grey_jpeg.tif", compression="jpeg", quality=90)
save(rgb.convert("YCbCr"), "pil_ycbcr_raw.tif", compression="raw")


def tiffcp(source, name, *options):
    subprocess.run(["tiffcp", *options, os.path.join(out, source), os.path.join(out, name)], check=True)


for layout in ("grey", "grey16", "rgb", "rgba", "palette", "bilevel"):
    source = "pil_%s_raw.tif" % layout
    predictor = ":2" if layout != "bilevel" else ""
    tiffcp(source, "cp_%s_lzw_predictor.tif" % layout, "-c", "lzw" + predictor)
    tiffcp(source, "cp_%s_zip_predictor.tif" % layout, "-c", "zip" + predictor)
    tiffcp(source, "cp_%s_big.tif" % layout, "-B")
    tiffcp(source, "cp_%s_big_lzw_predictor.tif" % layout, "-B", "-c", "lzw" + predictor)
    tiffcp(source, "cp_%s_strips5.tif" % layout, "-r", "5")
    tiffcp(source, "cp_%s_tiled.tif" % layout, "-t", "-w", "16", "-l", "16")
    tiffcp(source, "cp_%s_tiled_zip.tif" % layout, "-t", "-w", "16", "-l", "16", "-c", "zip")
    tiffcp(source, "cp_%s_tiled_packbits.tif" % layout, "-t", "-w", "32", "-l", "16", "-c", "packbits")
for layout in ("rgb", "rgba", "cmyk"):
    tiffcp("pil_%s_raw.tif" % layout, "cp_%s_planar.tif" % layout, "-p", "separate")
    tiffcp("pil_%s_raw.tif" % layout, "cp_%s_planar_lzw.tif" % layout, "-p", "separate", "-c", "lzw:2", "-r", "7")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g3_1d.tif", "-c", "g3:1d")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g3_2d.tif", "-c", "g3:2d")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g3_2d_fill.tif", "-c", "g3:2d:fill")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g4.tif", "-c", "g4")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g3_lsb.tif", "-c", "g3:1d", "-f", "lsb2msb")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g4_lsb.tif", "-c", "g4", "-f", "lsb2msb")
tiffcp("pil_bilevel_raw.tif", "cp_bilevel_g4_strips.tif", "-c", "g4", "-r", "4")
tiffcp("pil_wide_group4.tif", "cp_wide_g3_2d.tif", "-c", "g3:2d")
tiffcp("pil_wide_group4.tif", "cp_wide_g3_1d_lsb.tif", "-c", "g3:1d", "-f", "lsb2msb")
tiffcp("pil_rgb_raw.tif", "cp_rgb_jpeg_rgb.tif", "-c", "jpeg:r:90")
tiffcp("pil_rgb_raw.tif", "cp_rgb_jpeg_ycbcr.tif", "-c", "jpeg:90")
tiffcp("pil_rgb_raw.tif", "cp_rgb_jpeg_strips.tif", "-c", "jpeg:90", "-r", "16")
tiffcp("pil_rgb_raw.tif", "cp_rgb_jpeg_tiled.tif", "-c", "jpeg:r:90", "-t", "-w", "16", "-l", "16")
tiffcp("pil_grey_raw.tif", "cp_grey_jpeg.tif", "-c", "jpeg:90")
# Separate planes of RGB JPEG: one single-component JPEG stream per plane.
tiffcp("pil_rgb_raw.tif", "cp_rgb_planar_jpeg.tif", "-p", "separate", "-c", "jpeg:r:90")


def convert(name, *options):
    subprocess.run(["convert", os.path.join(out, "pil_rgb_raw.tif"), *options, os.path.join(out, name)], check=True)


convert("im_grey4.tif", "-colorspace", "Gray", "-depth", "4")
convert("im_grey2.tif", "-colorspace", "Gray", "-depth", "2")
convert("im_grey8_miniswhite.tif", "-colorspace", "Gray", "-define", "quantum:polarity=min-is-white")
convert("im_palette4.tif", "-colors", "12", "-type", "Palette", "-depth", "4")
convert("im_palette2.tif", "-colors", "4", "-type", "Palette", "-depth", "2")
convert("im_lab.tif", "-colorspace", "Lab")
convert("im_rgb16_big.tif", "-depth", "16", "-endian", "MSB")
convert("im_rgb_lzw.tif", "-compress", "LZW")
convert("im_rgb_zip.tif", "-compress", "Zip")
convert("im_rgb_jpeg.tif", "-compress", "JPEG", "-quality", "92")
subprocess.run(["convert", os.path.join(out, "pil_rgba_raw.tif"), "-define", "tiff:alpha=associated",
                os.path.join(out, "im_rgba_associated.tif")], check=True)
subprocess.run(["convert", os.path.join(out, "pil_rgba_raw.tif"), "-define", "tiff:alpha=unassociated",
                os.path.join(out, "im_rgba_unassociated.tif")], check=True)



def packbits(data):
    """PackBits: runs of 3 to 128 equal bytes as repeats, the rest as literals of up to 128."""
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes((257 - run, data[i]))
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128 and not (i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]):
            i += 1
        out += bytes((i - start - 1,)) + data[start:i]
    return bytes(out)


def lzw(data):
    """TIFF LZW, most significant bit first, the width growing one code early; small inputs only
    (the table never fills, so no clear code is needed after the first)."""
    bits, count, out = 0, 0, bytearray()
    read_next, width, first = 258, 9, True

    def emit(code):
        nonlocal bits, count, read_next, width, first
        bits, count = (bits << width) | code, count + width
        while count >= 8:
            out.append((bits >> (count - 8)) & 0xFF)
            count -= 8
        # The reader adds an entry for every code but the first, then widens one code early.
        if not first and code != 257:
            read_next += 1
            if read_next + 1 >= (1 << width) and width < 12:
                width += 1
        first = False

    table, string = {bytes([i]): i for i in range(256)}, b""
    emit(256)
    first = True
    for byte in data:
        longer = string + bytes([byte])
        if longer in table:
            string = longer
            continue
        emit(table[string])
        table[longer] = 258 + len(table) - 256
        assert len(table) < 4000
        string = bytes([byte])
    if string:
        emit(table[string])
    emit(257)
    if count:
        out.append((bits << (8 - count)) & 0xFF)
    return bytes(out)


def ycbcr_units(name, h, v, rows_per_strip, compression=1, big=False, tile=None, video=False):
    """YCbCr in data units of h x v luma samples followed by Cb and Cr, written here because no
    peer tool writes subsampled YCbCr but through JPEG (tiffcp refuses to copy it): each unit's
    chroma is the mean over its pixels; units past the right and bottom edges repeat the last
    column and row. Compression 1 (none), 5 (LZW), 8 (Deflate, zlib) or 32773 (PackBits). In
    strips of rows_per_strip rows, or in tiles of tile = (width, length) pixels. With video, the
    codes span 16..235 (luma) and 16..240 (chroma), which ReferenceBlackWhite says."""
    full = rgb.convert("YCbCr").load()
    squeeze = lambda c: (16 + c[0] * 219 // 255, 128 + (c[1] - 128) * 112 // 127, 128 + (c[2] - 128) * 112 // 127)
    ycc = {(x, y): squeeze(full[x, y]) if video else full[x, y] for x in range(W) for y in range(H)}
    at = lambda x, y: ycc[min(x, W - 1), min(y, H - 1)]

    def units(left_edge, right_edge, top, bottom):
        data = bytearray()
        for band in range(top, bottom, v):
            for left in range(left_edge, right_edge, h):
                cells = [at(left + i, band + j) for j in range(v) for i in range(h)]
                inside = [ycc[x, y] for y in range(band, min(H, band + v)) for x in range(left, min(W, left + h))] or cells
                data += bytes(c[0] for c in cells)
                data += bytes((sum(c[1] for c in inside) // len(inside), sum(c[2] for c in inside) // len(inside)))
        return {1: bytes, 5: lzw, 8: zlib.compress, 32773: packbits}[compression](bytes(data))

    if tile:
        tw, tl = tile
        chunks = [units(x, x + tw, y, y + tl) for y in range(0, H, tl) for x in range(0, W, tw)]
        layout = [(322, 3, [tw]), (323, 3, [tl]), (324, 4, None), (325, 4, [len(c) for c in chunks])]
    else:
        chunks = [units(0, W, top, min(H, top + rows_per_strip)) for top in range(0, H, rows_per_strip)]
        layout = [(273, 4, None), (278, 3, [rows_per_strip]), (279, 4, [len(c) for c in chunks])]
    strips = chunks
    order = ">" if big else "<"
    pixels = b"".join(strips)
    offsets = [8 + sum(len(s) for s in strips[:i]) for i in range(len(strips))]
    layout = [(tag, kind, values or offsets) for tag, kind, values in layout]
    entries = sorted([(256, 3, [W]), (257, 3, [H]), (258, 3, [8, 8, 8]), (259, 3, [compression]), (262, 3, [6]),
                      (277, 3, [3]), (284, 3, [1]), (530, 3, [h, v])] + layout
                     + ([(532, 5, [16, 1, 235, 1, 128, 1, 240, 1, 128, 1, 240, 1])] if video else []))
    ifd_at = 8 + len(pixels) + len(pixels) % 2
    extra_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd, extra = struct.pack(order + "H", len(entries)), b""
    for tag, kind, values in entries:
        packed = struct.pack(order + "%d%s" % (len(values), "H" if kind == 3 else "I"), *values)
        count = len(values) // 2 if kind == 5 else len(values)  # rationals: numerator, denominator
        if len(packed) <= 4:
            ifd += struct.pack(order + "HHI", tag, kind, count)[:8] + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack(order + "HHII", tag, kind, count, extra_at + len(extra))
            extra += packed
    header = (b"MM" if big else b"II") + struct.pack(order + "HI", 42, ifd_at)
    with open(os.path.join(out, name), "wb") as f:
        f.write(header + pixels + b"\0" * (len(pixels) % 2) + ifd + b"\0" * 4 + extra)


# Subsampled YCbCr: every factor pair libtiff reads, odd width and height, one strip and strips
# of 8 rows, tiles, LZW, Deflate and PackBits, big-endian.
for h, v in ((2, 2), (2, 1), (4, 2), (4, 4), (4, 1)):
    ycbcr_units("hand_ycbcrsub%d%d_raw.tif" % (h, v), h, v, H)
    ycbcr_units("hand_ycbcrsub%d%d_strips8.tif" % (h, v), h, v, 8)
ycbcr_units("hand_ycbcrsub22_zip.tif", 2, 2, 8, compression=8)
ycbcr_units("hand_ycbcrsub42_packbits.tif", 4, 2, 8, compression=32773)
ycbcr_units("hand_ycbcrsub22_lzw.tif", 2, 2, 8, compression=5)
ycbcr_units("hand_ycbcrsub42_tiled.tif", 4, 2, 0, tile=(16, 16))
# Codes in the video range, with ReferenceBlackWhite 16 235 128 240 128 240: subsampled and not.
ycbcr_units("hand_ycbcrsub22_video.tif", 2, 2, 8, video=True)
ycbcr_units("hand_ycbcrsub11_video_lzw.tif", 1, 1, 8, compression=5, video=True)
ycbcr_units("hand_ycbcrsub22_tiled_zip.tif", 2, 2, 0, compression=8, tile=(32, 16))
ycbcr_units("hand_ycbcrsub21_big_zip.tif", 2, 1, 6, compression=8, big=True)
