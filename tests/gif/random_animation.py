#!/usr/bin/env python3
# A small random animation made with Pillow: python3 random_animation.py SEED OUT.gif
# Frames of 8 colours drawn with rectangles over the frame before or a new background, any
# disposal method, several delays, and a transparent index in most files.
import sys, random
from PIL import Image
seed = int(sys.argv[1]); out = sys.argv[2]
r = random.Random(seed)
w, h = r.randint(6, 16), r.randint(6, 16)
n = r.randint(2, 5)
pal = []
for i in range(8): pal += [r.randint(0,255), r.randint(0,255), r.randint(0,255)]
frames = []
base = Image.new('P', (w, h), 0); base.putpalette(pal)
for k in range(n):
    im = base.copy() if r.random() < 0.5 else Image.new('P', (w, h), r.randint(0,7))
    im.putpalette(pal)
    px = im.load()
    for _ in range(r.randint(1, 4)):
        x0, y0 = r.randint(0, w-1), r.randint(0, h-1)
        x1, y1 = r.randint(x0, w-1), r.randint(y0, h-1)
        c = r.randint(0, 7)
        for y in range(y0, y1+1):
            for x in range(x0, x1+1): px[x, y] = c
    frames.append(im)
    base = im
disposal = [r.randint(0, 3) for _ in range(n)]
duration = [r.choice([20, 30, 50, 100]) for _ in range(n)]
kw = dict(save_all=True, append_images=frames[1:], disposal=disposal, duration=duration, loop=0, optimize=False)
if r.random() < 0.6: kw['transparency'] = r.randint(0, 7)
frames[0].save(out, **kw)
