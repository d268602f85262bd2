#!/usr/bin/python3
"""Writes Targa files with Pillow into the folder given: every mode Pillow writes (L, LA, P, RGB,
RGBA), raw and run-length encoded, bottom-left and top-left origin, named
pil_<mode>_<raw|rle>_<bottom|top>.tga. The picture mixes runs and literal stretches, with an odd
width so that rows are not padded to 4 bytes in the file."""
import sys
from PIL import Image

folder = sys.argv[1]
width, height = 37, 23
rgba = Image.new("RGBA", (width, height))
for y in range(height):
    for x in range(width):
        if y % 3 == 0 or x < 9:  # runs: equal neighbours
            rgba.putpixel((x, y), (40 * (x // 9), 200 - y, 90, 255 - 5 * y))
        else:  # literals
            rgba.putpixel((x, y), ((x * 37 + y) % 256, (y * 53) % 256, (x * y) % 256, (x * 7) % 256))
images = {
    "L": rgba.convert("L"),
    "LA": rgba.convert("LA"),
    "P": rgba.convert("RGB").quantize(colors=200),
    "RGB": rgba.convert("RGB"),
    "RGBA": rgba,
}
for mode, image in images.items():
    for rle in (False, True):
        for orientation, name in ((-1, "bottom"), (1, "top")):
            path = "%s/pil_%s_%s_%s.tga" % (folder, mode, "rle" if rle else "raw", name)
            image.save(path, rle=rle, orientation=orientation)
rgba.save("%s/source.png" % folder)
