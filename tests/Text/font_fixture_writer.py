# Writes the font engine's fixtures: DejaVu Sans and DejaVu Sans Bold renamed to a family no device
# has installed, so that asking them for a style finds no installed face and the style is synthesised.
# Usage: font_fixture_writer.py <output folder>
import os
import sys

from fontTools.ttLib import TTFont

FAMILY = "Orvex Fixture Sans"
SOURCES = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Book", "regular.ttf"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "Bold", "bold.ttf"),
]

out = sys.argv[1]
for source, style, name in SOURCES:
    font = TTFont(source)
    table = font["name"]
    for record in list(table.names):
        if record.nameID in (1, 16):
            table.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            table.setName(FAMILY + " " + style, 4, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            table.setName((FAMILY + "-" + style).replace(" ", ""), 6, record.platformID, record.platEncID,
                          record.langID)
    font.save(os.path.join(out, name))
