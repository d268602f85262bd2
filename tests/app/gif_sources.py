#!/usr/bin/python3
"""Makes the GIF sources of the batch's GIF tests in the folder given: files written by
ImageMagick and gifsicle, with a global table, a transparent colour, interlaced rows, a second
frame, and a first frame with its own local table (with and without a global table beside it,
rebuilt by giflib's gifbuild from gifsicle's file)."""
import subprocess
import sys

folder = sys.argv[1]


def run(command):
    subprocess.run(command, shell=True, check=True, cwd=folder, stderr=subprocess.DEVNULL)


run("convert -size 40x30 gradient:red-blue -colors 64 im_global.gif")
run("convert -size 40x30 xc:none -fill '#3070c0' -draw 'circle 20,15 20,3' im_transparent.gif")
run("convert rose: -interlace GIF im_interlaced.gif")
run("convert -size 30x20 xc:orange xc:navy -loop 0 im_animated.gif")
run("gifsicle -i im_global.gif > gs_interlaced.gif")
run("gifsicle -t '#ff0000' im_global.gif > gs_transparent.gif")
run("gifsicle -i -t '#3070c0' im_transparent.gif > gs_interlaced_transparent.gif")
# Two frames whose 200 colours do not fit one table: gifsicle gives the second a local table.
run("convert -seed 1 -size 40x30 plasma:fractal -colors 200 p1.gif")
run("convert -seed 3 -size 40x30 plasma:green-yellow -colors 200 p2.gif")
run("gifsicle p2.gif p1.gif > gs_local.gif")
# gs_local.gif without its first frame: a first frame with a local table, beside the global one
# and alone.
dump = subprocess.run(["gifbuild", "-d", "gs_local.gif"], cwd=folder, check=True, capture_output=True, text=True).stdout
dump = dump[: dump.index("image # 1")] + dump[dump.index("image # 2") :]
start = dump.index("screen map")
local_only = dump[:start] + dump[dump.index("end\n", start) + 4 :]
for name, text in (("gs_first_local.gif", dump), ("gs_local_only.gif", local_only)):
    subprocess.run(["gifbuild"], input=text.encode(), cwd=folder, check=True, stdout=open(f"{folder}/{name}", "wb"))
for name in ("p1.gif", "p2.gif"):
    subprocess.run(["rm", name], cwd=folder, check=True)
