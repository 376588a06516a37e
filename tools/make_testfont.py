#!/usr/bin/python3
"""make_testfont.py SOURCE.ttf TARGET.ttf

Copies a font under the family name "AGA Juhyna Regular", the face the
program requires. The real face is not free to ship, so the tests use this
renamed copy (DejaVu Sans draws Arabic well).
"""
import os
import sys

from fontTools.ttLib import TTFont

FAMILY = "AGA Juhyna Regular"
SUBFAMILY = "Regular"
POSTSCRIPT = "AGAJuhynaRegular"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_testfont.py SOURCE.ttf TARGET.ttf")
    source, target = sys.argv[1], sys.argv[2]
    font = TTFont(source)
    names = font["name"]
    wanted = {1: FAMILY, 2: SUBFAMILY, 3: FAMILY + " test copy", 4: FAMILY,
              6: POSTSCRIPT, 16: FAMILY, 17: SUBFAMILY}
    for record in names.names:
        if record.nameID in wanted:
            record.string = wanted[record.nameID]
    for name_id in (1, 2, 4, 6):
        if names.getName(name_id, 3, 1, 0x409) is None:
            names.setName(wanted[name_id], name_id, 3, 1, 0x409)
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    partial = target + ".part"
    font.save(partial)
    os.replace(partial, target)


if __name__ == "__main__":
    main()
