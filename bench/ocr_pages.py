#!/usr/bin/python3
"""Renders A4 300 dpi text pages for the text recognition benchmark.

ocr_pages.py FOLDER PAGES SEED
Writes FOLDER/page-NN.png (8-bit grey, as a scanner's grey mode gives),
FOLDER/page-NN.txt (the words drawn, in reading order) and
FOLDER/turned.png (page 1's text upside down) for orientation detection.
"""
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

WORDS = """the of and to in is was for that with as on by at from his her
which this be are were had have not but they been their one all would there
what so out if about who them into more time only some could other than then
now very after first also made over years new these may two where most such
through between many before should under while state each those people three
during without against house place second little water north south number
letter paper answer report window market garden river station morning
evening country village harbour council railway library printer scanner
document archive invoice receipt contract payment account customer office
summer winter autumn spring yellow orange purple silver bright quiet simple
careful honest modern ancient famous public private local general special
""".split()


def main():
    folder, pages, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    font = ImageFont.truetype(
        "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 46)
    width, height = 2480, 3508
    for n in range(1, pages + 1):
        page = Image.new("L", (width, height), 255)
        draw = ImageDraw.Draw(page)
        drawn = []
        y = 240
        while y < height - 300:
            x, line = 240, []
            while True:
                word = rng.choice(WORDS)
                if rng.random() < 0.08:
                    word = word.capitalize()
                w = font.getlength(word)
                if x + w > width - 240:
                    break
                line.append((x, word))
                x += w + font.getlength(" ")
            for x, word in line:
                draw.text((x, y), word, font=font, fill=20)
                drawn.append(word)
            y += 72
            if rng.random() < 0.12:
                y += 72  # a paragraph break
        # A scanner's slight blur.
        page = page.filter(ImageFilter.GaussianBlur(0.6))
        name = os.path.join(folder, "page-%02d" % n)
        page.save(name + ".png", dpi=(300, 300))
        with open(name + ".txt", "w") as f:
            f.write(" ".join(drawn) + "\n")
        if n == 1:
            page.rotate(180).save(os.path.join(folder, "turned.png"),
                                  dpi=(300, 300))


main()
