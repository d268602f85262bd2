#!/usr/bin/python3
"""Writes into the folder given the TIFF variants that other programs write and that a reader
meets in the wild, each made by ImageMagick, tiffcp, tiffset or by hand where no tool writes it:
alpha of every kind and depth in both layouts, signed, floating-point and odd-width samples,
orientations, BigTIFF, LZMA, Zstandard and WebP strips, CMYK JPEG, fax strips without byte counts,
tiles listed under the strip tags. Names: <class>_<variant>.tif. The reference of each is
ImageMagick's picture flattened over white (`convert FILE -auto-orient -background white -flatten`),
except where the test says otherwise."""
import os
import random
import struct
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
W, H = 45, 29
rng = random.Random(23)


def path(name):
    return os.path.join(out, name)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def picture():
    """Gradients, noise and flat areas; alpha from transparent to opaque with fully transparent
    and fully opaque blocks."""
    image = Image.new("RGBA", (W, H))
    pixels = image.load()
    for y in range(H):
        for x in range(W):
            colour = (x * 255 // (W - 1), y * 8, rng.randrange(256)) if y < 18 else ((200, 40, 90) if x < 20 else (10, 220, 30))
            alpha = min(255, x * 6) if y < 20 else (0 if x < 10 else 255)
            pixels[x, y] = colour + (alpha,)
    return image


picture().save(path("source_rgba.png"))
picture().convert("RGB").save(path("source_rgb.png"))
rgba, rgb = path("source_rgba.png"), path("source_rgb.png")


def convert(source, name, *options):
    run("convert", source, *options, path(name))


def tiffcp(source, name, *options):
    run("tiffcp", *options, path(source), path(name))


# ---- Alpha: associated and unassociated, 4 to 16 bits, contiguous and separate planes ----------
for kind in ("associated", "unassociated"):
    for depth in (8, 16):
        convert(rgba, "alpha_rgba%d_%s.tif" % (depth, kind), "-define", "tiff:alpha=" + kind, "-depth", str(depth))
        convert(rgba, "alpha_rgba%d_%s_planar.tif" % (depth, kind), "-define", "tiff:alpha=" + kind, "-depth", str(depth),
                "-interlace", "plane")
    convert(rgba, "alpha_grey8_%s.tif" % kind, "-colorspace", "Gray", "-define", "tiff:alpha=" + kind)
convert(rgba, "alpha_rgba4_unassociated.tif", "-depth", "4")
convert(rgba, "alpha_grey16_unassociated.tif", "-colorspace", "Gray", "-depth", "16")
convert(rgba, "alpha_grey16_unassociated_planar_lzw.tif", "-colorspace", "Gray", "-depth", "16", "-interlace", "plane",
        "-compress", "LZW")
convert(rgba, "alpha_cmyk8_unassociated.tif", "-colorspace", "CMYK")
tiffcp("alpha_rgba8_unassociated.tif", "alpha_rgba8_unassociated_zip_predictor.tif", "-c", "zip:2")
tiffcp("alpha_rgba8_associated.tif", "alpha_rgba8_associated_tiled.tif", "-t", "-w", "16", "-l", "16")
# An extra sample of unspecified meaning is not alpha (Pillow reads it so; the test's reference).
tiffcp("alpha_rgba8_unassociated.tif", "unspecified_rgbx8.tif")
run("tiffset", "-s", "338", "1", "0", path("unspecified_rgbx8.tif"))

# ---- Sample formats: floating point, signed, odd integer widths -------------------------------
for depth in (16, 32, 64):
    convert(rgb, "float%d_rgb.tif" % depth, "-define", "quantum:format=floating-point", "-depth", str(depth))
    convert(rgb, "float%d_grey.tif" % depth, "-colorspace", "Gray", "-define", "quantum:format=floating-point",
            "-depth", str(depth))
    tiffcp("float%d_rgb.tif" % depth, "float%d_rgb_lzw_predictor3.tif" % depth, "-c", "lzw:3")
    tiffcp("float%d_grey.tif" % depth, "float%d_grey_zip_predictor3.tif" % depth, "-c", "zip:3")
    convert(rgb, "float%d_rgb_planar.tif" % depth, "-define", "quantum:format=floating-point", "-depth", str(depth),
            "-interlace", "plane")
    tiffcp("float%d_rgb_planar.tif" % depth, "float%d_rgb_planar_zip_predictor3.tif" % depth, "-c", "zip:3")
tiffcp("float32_rgb.tif", "float32_rgb_big_lzw_predictor3.tif", "-B", "-c", "lzw:3")
convert(rgba, "float32_rgba_unassociated.tif", "-define", "quantum:format=floating-point", "-depth", "32")
# ImageMagick offsets signed samples by half their range (the most negative value is black) for
# 16-bit grey only; it reads signed 8- and 32-bit grey and signed RGB as unsigned. The reader
# offsets them all alike: those are tested by hand.
convert(rgb, "signed16_grey.tif", "-colorspace", "Gray", "-define", "quantum:format=signed", "-depth", "16")
convert(rgb, "signed16_grey_big.tif", "-colorspace", "Gray", "-define", "quantum:format=signed", "-depth", "16", "-endian", "MSB")
# (ImageMagick does not read back its own 24-bit integers: none here.)
for depth in (3, 5, 6, 10, 12, 32):
    convert(rgb, "depth%d_grey.tif" % depth, "-colorspace", "Gray", "-depth", str(depth))
for depth in (10, 12):
    convert(rgb, "depth%d_rgb.tif" % depth, "-depth", str(depth))
    convert(rgb, "depth%d_rgb_planar.tif" % depth, "-depth", str(depth), "-interlace", "plane")
convert(rgb, "depth12_grey_big.tif", "-colorspace", "Gray", "-depth", "12", "-endian", "MSB")


def float24(name, big):
    """24-bit floating point (1 sign, 7 exponent bits biased by 63, 16 mantissa bits), which no
    tool here writes: grey levels from -0.25 to 1.25 across, clamped by readers to 0..1."""
    order = ">" if big else "<"
    data = bytearray()
    for y in range(H):
        for x in range(W):
            value = -0.25 + 1.5 * x / (W - 1) + (y - H / 2) / 400
            negative, value = value < 0, abs(value)
            if value == 0:
                bits = 0
            else:
                exponent = 0
                while value >= 2:
                    value, exponent = value / 2, exponent + 1
                while value < 1:
                    value, exponent = value * 2, exponent - 1
                bits = ((exponent + 63) << 16) | int(round((value - 1) * 65536)) & 0xFFFF
            bits |= negative << 23
            data += bits.to_bytes(3, "big" if big else "little")
    entries = [(256, 3, W), (257, 3, H), (258, 3, 24), (259, 3, 1), (262, 3, 1), (273, 4, 8), (277, 3, 1),
               (278, 3, H), (279, 4, len(data)), (339, 3, 3)]
    ifd = struct.pack(order + "H", len(entries))
    for tag, kind, value in entries:
        ifd += struct.pack(order + "HHI", tag, kind, 1) + (struct.pack(order + "HH", value, 0) if kind == 3 else struct.pack(order + "I", value))
    with open(path(name), "wb") as f:
        f.write((b"MM" if big else b"II") + struct.pack(order + "HI", 42, 8 + len(data)) + data + ifd + b"\0" * 4)


float24("float24_grey.tif", False)
float24("float24_grey_big.tif", True)

# ---- Orientation 2 to 8, on 24-bit, 8-bit palette, 4-bit grey and 1-bit pages ----------------------
convert(rgb, "orient_base_palette.tif", "-colors", "40", "-type", "Palette")
convert(rgb, "orient_base_grey4.tif", "-colorspace", "Gray", "-depth", "4")
Image.open(rgb).convert("1").save(path("orient_base_bilevel.tif"))
for orientation in range(2, 9):
    for layout in ("rgb", "palette", "grey4", "bilevel"):
        source = "pil_rgb.tif" if layout == "rgb" else "orient_base_%s.tif" % layout
        if layout == "rgb" and not os.path.exists(path(source)):
            Image.open(rgb).save(path(source))
        name = "orient%d_%s.tif" % (orientation, layout)
        tiffcp(source, name)
        run("tiffset", "-s", "274", str(orientation), path(name))
    tiffcp("alpha_rgba8_unassociated.tif", "orient%d_rgba.tif" % orientation)
    run("tiffset", "-s", "274", str(orientation), path("orient%d_rgba.tif" % orientation))
os.remove(path("pil_rgb.tif"))
for base in ("palette", "grey4", "bilevel"):
    os.remove(path("orient_base_%s.tif" % base))

# ---- BigTIFF ---------------------------------------------------------------------------------------
convert(rgb, "big_base_rgb.tif")
convert(rgb, "big_base_grey.tif", "-colorspace", "Gray")
convert(rgb, "big_base_palette.tif", "-colors", "40", "-type", "Palette")
for layout in ("rgb", "grey", "palette"):
    tiffcp("big_base_%s.tif" % layout, "bigtiff_%s.tif" % layout, "-8")
    tiffcp("big_base_%s.tif" % layout, "bigtiff_%s_be_lzw_strips3.tif" % layout, "-8", "-B", "-c", "lzw", "-r", "3")
    tiffcp("big_base_%s.tif" % layout, "bigtiff_%s_tiled_zip.tif" % layout, "-8", "-t", "-w", "16", "-l", "16", "-c", "zip")
    os.remove(path("big_base_%s.tif" % layout))
tiffcp("alpha_rgba16_associated_planar.tif", "bigtiff_rgba16_associated_planar.tif", "-8")

# ---- LZMA, Zstandard, WebP -------------------------------------------------------------------------
convert(rgb, "codec_base_rgb.tif")
convert(rgb, "codec_base_grey16.tif", "-colorspace", "Gray", "-depth", "16")
for codec in ("lzma", "zstd"):
    tiffcp("codec_base_rgb.tif", "codec_rgb_%s.tif" % codec, "-c", codec)
    tiffcp("codec_base_rgb.tif", "codec_rgb_%s_predictor_strips5.tif" % codec, "-c", codec + ":2", "-r", "5")
    tiffcp("codec_base_grey16.tif", "codec_grey16_%s_tiled.tif" % codec, "-c", codec, "-t", "-w", "16", "-l", "16")
    tiffcp("alpha_rgba8_unassociated.tif", "codec_rgba_%s_planar.tif" % codec, "-c", codec, "-p", "separate")
    tiffcp("float32_grey.tif", "codec_float32_%s_predictor3.tif" % codec, "-c", codec + ":3")
tiffcp("codec_base_rgb.tif", "codec_rgb_webp_lossless.tif", "-c", "webp:p100")
tiffcp("codec_base_rgb.tif", "codec_rgb_webp_lossy.tif", "-c", "webp:p90", "-r", "8")
tiffcp("alpha_rgba8_unassociated.tif", "codec_rgba_webp_lossless_tiled.tif", "-c", "webp:p100", "-t", "-w", "16", "-l", "16")
os.remove(path("codec_base_rgb.tif"))
os.remove(path("codec_base_grey16.tif"))

# ---- CMYK JPEG -------------------------------------------------------------------------------------
convert(rgb, "jpeg_cmyk.tif", "-colorspace", "CMYK", "-compress", "JPEG", "-quality", "95")
convert(rgb, "cmyk_base.tif", "-colorspace", "CMYK")
tiffcp("cmyk_base.tif", "jpeg_cmyk_tiffcp_strips8.tif", "-c", "jpeg:95", "-r", "8")
os.remove(path("cmyk_base.tif"))


def patch_ifd(name, change):
    """Rewrites the entries of a little-endian file's first IFD: change(tag, type, count, value)
    returns the entry's new (tag, type, count, value), or None to drop it."""
    data = bytearray(open(path(name), "rb").read())
    assert data[:2] == b"II"
    at = struct.unpack("<I", data[4:8])[0]
    count = struct.unpack("<H", data[at:at + 2])[0]
    entries = [struct.unpack("<HHII", data[at + 2 + 12 * i:at + 14 + 12 * i]) for i in range(count)]
    kept = [e for e in (change(*entry) for entry in entries) if e is not None]
    following = data[at + 2 + 12 * count:at + 6 + 12 * count]
    block = struct.pack("<H", len(kept)) + b"".join(struct.pack("<HHII", *e) for e in kept) + following
    data[at:at + len(block)] = block
    open(path(name), "wb").write(data)


# ---- Fax strips whose byte count is 0 or missing (read to the end of the data, as libtiff does) ---
page = Image.open(rgb).convert("L").resize((200, 60)).point(lambda v: 255 if v > 100 else 0).convert("1")
page.save(path("fax_base.tif"))
for codec in ("g4", "g3:1d", "g3:2d", "g3:1d:fill", "g3:2d:fill"):
    stem = "fax_" + codec.replace(":", "_")
    tiffcp("fax_base.tif", stem + "_count0.tif", "-c", codec)
    patch_ifd(stem + "_count0.tif", lambda tag, kind, count, value: (tag, kind, count, 0 if tag == 279 else value))
    tiffcp("fax_base.tif", stem + "_nocount.tif", "-c", codec)
    run("tiffset", "-u", "279", path(stem + "_nocount.tif"))
os.remove(path("fax_base.tif"))

# ---- Tiles listed under StripOffsets and StripByteCounts, as some old writers stored them -----
tiffcp("alpha_rgba8_unassociated.tif", "tiles_under_strip_tags.tif", "-t", "-w", "16", "-l", "16", "-c", "lzw")
patch_ifd("tiles_under_strip_tags.tif", lambda tag, kind, count, value: ({324: 273, 325: 279}.get(tag, tag), kind, count, value))
os.remove(rgba)
os.remove(rgb)
