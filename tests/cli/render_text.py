#!/usr/bin/python3
"""Renders known words into an image file for the text recognition tests.

render_text.py OUT FORMAT DPI TURN EXIF [LINES [COLUMNS]]
  FORMAT png, jpg, gif, bmp, tif-g4 or tif-lzw
  TURN   degrees counter-clockwise the stored pixels are turned from upright
  EXIF   a JPEG's EXIF orientation (0 for none)
  LINES  how many lines of text (2 unless given; up to 10)
  COLUMNS  1, or 2 for the lines split into two columns side by side
Writes OUT and OUT.words: "SIZE W H" of the upright page in pixels, then per word "TEXT LEFT TOP RIGHT BOTTOM", fractions
of the upright page, top-left origin.
"""
import sys

from PIL import Image, ImageDraw, ImageFont

LINES = ["The quick brown fox jumps", "over seven lazy dogs today",
         "Pack my box with five dozen", "liquor jugs and some bread",
         "Sphinx of black quartz judge", "my vow to write plain words",
         "How vexingly quick daft zebras", "jump across the frozen river",
         "Amazingly few discotheques", "provide jukeboxes at night"]


def main():
    out, fmt, dpi, turn, exif = sys.argv[1:6]
    dpi, turn, exif = int(dpi), int(turn), int(exif)
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 2
    columns = int(sys.argv[7]) if len(sys.argv) > 7 else 1
    rows = (count + columns - 1) // columns
    scale = dpi / 150
    font = ImageFont.truetype(
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", int(36 * scale))
    width = int((1000 + 660 * (columns - 1)) * scale)
    height = int((120 + 90 * rows) * scale)
    page = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(page)
    words = []
    for n, line in enumerate(LINES[:count]):
        y = int((60 + 90 * (n % rows)) * scale)
        x = int((50 + 660 * (n // rows)) * scale)
        for word in line.split():
            box = draw.textbbox((x, y), word, font=font)
            draw.text((x, y), word, font=font, fill=0)
            words.append((word, box[0] / width, box[1] / height,
                          box[2] / width, box[3] / height))
            x = box[2] + int(font.getlength(" "))
    stored = page.rotate(turn, expand=True) if turn else page
    kind = {"png": ("PNG", "L"), "jpg": ("JPEG", "RGB"), "gif": ("GIF", "P"),
            "bmp": ("BMP", "RGB"), "tif-g4": ("TIFF", "1"),
            "tif-lzw": ("TIFF", "RGB")}[fmt]
    image = stored.convert(kind[1])
    options = {"dpi": (dpi, dpi)}
    if fmt == "jpg":
        options["quality"] = 90
        if exif:
            tags = Image.Exif()
            tags[0x0112] = exif
            options["exif"] = tags.tobytes()
    if fmt == "tif-g4":
        options["compression"] = "group4"
    if fmt == "tif-lzw":
        options["compression"] = "tiff_lzw"
    if fmt == "gif":
        del options["dpi"]
    image.save(out, kind[0], **options)
    with open(out + ".words", "w") as f:
        f.write("SIZE %d %d\n" % (width, height))
        for w in words:
            f.write("%s %.5f %.5f %.5f %.5f\n" % w)


main()
