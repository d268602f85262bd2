#!/usr/bin/python3
"""Writes a bilevel fax-sized page of text-like lines (words of ink blocks with letter gaps) as an
uncompressed TIFF, the input of the Group 3 and Group 4 benchmarks.  usage: text_page.py OUT.tif"""
import random
import sys

from PIL import Image, ImageDraw

rng = random.Random(5)
page = Image.new("1", (1728, 2200), 1)
draw = ImageDraw.Draw(page)
for top in range(150, 2050, 36):
    x = 150
    while x < 1550:
        for _ in range(rng.randrange(2, 9)):
            w = rng.randrange(6, 14)
            draw.rectangle([x, top + rng.randrange(0, 6), x + w, top + 22], fill=0)
            x += w + 3
        x += 14
page.save(sys.argv[1], compression="raw")
