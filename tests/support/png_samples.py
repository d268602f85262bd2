#!/usr/bin/python3
"""png_samples.py OUT_DIR FILE...: writes OUT_DIR/<name of FILE>.raw for each file, holding the
samples Pillow decodes from it, for the PNG reader's tests:

  line 1: width height channels bits colour_type bit_depth gamma key...
  then the samples, top row first: bytes (bits 8) or big-endian words (bits 16).

channels: 1 grey, 2 grey and alpha, 3 red green blue, 4 with alpha (palettes are expanded to
colours, with their tRNS alpha when they have one). gamma is the gAMA value times 100000, 0 without one. key is the tRNS colour of a grey
(one value) or colour (three values) image as the file stores it, or -1.

Pillow keeps 16 bits only for grey; for 16-bit colour and grey with alpha it delivers the high
bytes. Those files take their 16-bit samples from netpbm's pngtopam instead, after checking that
the high bytes are the ones Pillow decoded."""
import os
import subprocess
import sys
import warnings

from PIL import Image

warnings.simplefilter("ignore")  # Pillow's advice on palette transparency


def write_samples(path, out_path):
    data = open(path, "rb").read()
    colour_type, depth = data[25], data[24]
    image = Image.open(path)
    image.load()
    gamma = round(image.info["gamma"] * 100000) if "gamma" in image.info else 0
    key = image.info.get("transparency") if colour_type in (0, 2) else None
    key = [-1] if key is None else ([key] if isinstance(key, int) else list(key))

    if depth == 16 and colour_type in (2, 4, 6):
        channels = {2: 3, 4: 2, 6: 4}[colour_type]
        pam = subprocess.run(["pngtopam", "-alphapam", path], check=True, capture_output=True).stdout
        end = pam.index(b"ENDHDR\n") + 7
        tuples = pam[end:]
        width, height = image.size
        depth_pam = channels + (1 if colour_type == 2 else 0)  # pngtopam adds an opaque alpha to RGB
        samples = bytearray()
        for i in range(width * height):
            samples += tuples[i * depth_pam * 2:(i * depth_pam + channels) * 2]
        pillow = image.convert({2: "RGB", 4: "LA", 6: "RGBA"}[colour_type]).tobytes()
        if bytes(samples[0::2]) != pillow:
            sys.exit("pngtopam and Pillow disagree on " + path)
        bits = 16
    elif image.mode == "I":
        channels, bits = 1, 16
        samples = bytearray()
        for v in image.getdata():
            samples += bytes((v >> 8, v & 255))
    else:
        mode = {"1": "L", "L": "L", "LA": "LA", "P": "RGB", "RGB": "RGB", "RGBA": "RGBA"}[image.mode]
        if image.mode == "P" and "transparency" in image.info:
            mode = "RGBA"
        channels, bits = {"L": 1, "LA": 2, "RGB": 3, "RGBA": 4}[mode], 8
        samples = image.convert(mode).tobytes()

    with open(out_path, "wb") as out:
        header = [image.size[0], image.size[1], channels, bits, colour_type, depth, gamma] + key
        out.write((" ".join(str(v) for v in header) + "\n").encode())
        out.write(bytes(samples))


out_dir = sys.argv[1]
for path in sys.argv[2:]:
    write_samples(path, os.path.join(out_dir, os.path.basename(path) + ".raw"))
