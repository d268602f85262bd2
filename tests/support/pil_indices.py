#!/usr/bin/python3
"""Decodes the first frame of palette images with Pillow, without converting them: for each pair
of arguments (image, output) writes 'W H N\\n', the N palette entries as red, green, blue bytes,
then one palette index a pixel, top row first."""
import sys
from PIL import Image

for source, target in zip(sys.argv[1::2], sys.argv[2::2]):
    image = Image.open(source)
    if image.mode != "P":
        sys.exit("%s: mode %s, not a palette image" % (source, image.mode))
    palette = bytes(image.getpalette())
    with open(target, "wb") as out:
        out.write(b"%d %d %d\n" % (image.width, image.height, len(palette) // 3))
        out.write(palette)
        out.write(image.tobytes())
