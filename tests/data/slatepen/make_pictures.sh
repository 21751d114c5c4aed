#!/usr/bin/env bash
# Writes the picture fixtures of the annotation program's tests from source.ppm (13 x 7 pixels, twenty
# colours): BMP files written by ImageMagick in every header and pixel form it has (core header, 4- and
# 8-bit palettes, RLE8, 1 bit, 24 bits, the 124-byte header with 24 bits and with 32-bit bit fields), JPEG
# files written by cjpeg, and beside each the pixels as ImageMagick or djpeg decode it (<name>.ppm). Run from
# this folder.
set -euo pipefail
/usr/bin/python3 - <<'PY'
colours = [(255,0,0),(0,255,0),(0,0,255),(128,128,0),(0,0,128),(0,0,0),(128,0,0),(128,0,128),(0,128,128),
           (255,255,255),(0,128,0),(128,128,128),(255,255,0),(0,255,255),(255,0,255),(192,192,192),
           (64,32,16),(16,64,32),(32,16,64),(250,200,150)]
w, h = 13, 7
rows = []
for y in range(h):
    for x in range(w):
        rows.append(bytes(colours[(x // 2 + y * 3) % len(colours)]))
with open("source.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows))
PY
convert source.ppm -type TrueColor BMP2:core24.bmp
convert source.ppm -type Palette BMP2:core8.bmp
convert source.ppm -type TrueColor BMP3:info24.bmp
convert source.ppm -type Palette -compress None BMP3:info8.bmp
convert source.ppm -colors 12 -type Palette BMP3:info4.bmp
convert source.ppm -type Palette -compress RLE BMP3:rle8.bmp
convert source.ppm -monochrome BMP3:mono1.bmp
convert source.ppm -type TrueColor BMP:v5.bmp
convert source.ppm -type TrueColorAlpha BMP:v5alpha32.bmp
for f in core24 core8 info24 info8 info4 rle8 mono1 v5 v5alpha32; do convert $f.bmp -depth 8 -alpha off PPM:$f.ppm; done
cjpeg -quality 90 source.ppm > baseline.jpg
cjpeg -quality 90 -progressive source.ppm > progressive.jpg
cjpeg -quality 90 -grayscale source.ppm > grey.jpg
for f in baseline progressive grey; do djpeg -pnm $f.jpg > $f.ppm; done
