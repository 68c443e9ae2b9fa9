#!/usr/bin/python3
"""Builds the three board fonts into a folder of the build tree, from the fonts Debian installs
and the ZCOOL KuaiLe pieces of its npm package, under the family names the board asks for:

  board-kai.ttf    "LXGW WenKai GB Lite"  LXGW WenKai Regular, renamed
  board-song.otf   "Noto Serif SC"        the SC face of Noto Serif CJK Regular, cut to GB 2312
                                          plus Latin (pinyin) and punctuation, renamed
  board-round.ttf  "ZCOOL KuaiLe"         the package's WOFF2 pieces merged back into one font

Usage: make_board_fonts.py OUT_DIR KUAILE_FILES_DIR CACHE_DIR

The fonts take a minute and a half to make; CACHE_DIR keeps the last ones made, under a key of
this script and its inputs, so that another build folder copies them instead.
"""
import glob
import hashlib
import os
import shutil
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_classes

WENKAI = "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Regular.ttf"
NOTO_SERIF = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"


def rename(font, family):
    """Gives the font one family name, style Regular, on every platform it names itself."""
    name = font["name"]
    postscript = family.replace(" ", "") + "-Regular"
    values = {1: family, 2: "Regular", 3: postscript, 4: family, 6: postscript,
              16: family, 17: "Regular"}
    name.names = [n for n in name.names if n.nameID not in values and n.nameID not in (21, 22)]
    for name_id, text in values.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family


def kai(out):
    font = TTFont(WENKAI)
    rename(font, "LXGW WenKai GB Lite")
    font.save(out)


def gb2312():
    chars = set()
    for lead in range(0xA1, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                chars.update(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return {ord(c) for c in chars}


def song(out):
    collection = TTCollection(NOTO_SERIF)
    face = next(f for f in collection.fonts if f["name"].getDebugName(1) == "Noto Serif CJK SC")
    keep = gb2312()
    keep |= set(range(0x20, 0x250))     # ASCII, Latin-1 and Latin Extended: pinyin's letters
    keep |= set(range(0x2000, 0x2070))  # general punctuation
    keep |= set(range(0x3000, 0x3040))  # CJK symbols and punctuation
    keep |= set(range(0xFF00, 0xFFF0))  # full-width forms
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=keep)
    subsetter.subset(face)
    rename(face, "Noto Serif SC")
    face.save(out)


def round_font(out, pieces):
    """The pieces are cut from one font and keep its glyph names: the union of their glyphs and
    character maps is that font again (layout tables are those of the first piece)."""
    files = sorted(glob.glob(os.path.join(pieces, "zcool-kuaile-*-400-normal.woff2")))
    if not files:
        sys.exit(f"no ZCOOL KuaiLe pieces in {pieces}")
    base = TTFont(files[0])
    order = list(base.getGlyphOrder())
    glyf, hmtx = base["glyf"], base["hmtx"]
    cmap = dict(base.getBestCmap())
    for path in files[1:]:
        piece = TTFont(path)
        for name in piece.getGlyphOrder():
            if name in glyf.glyphs:
                continue
            glyph = piece["glyf"][name]
            if glyph.isComposite():
                glyph.expand(piece["glyf"])
            glyf.glyphs[name] = glyph
            hmtx.metrics[name] = piece["hmtx"][name]
            order.append(name)
        for code, name in piece.getBestCmap().items():
            cmap.setdefault(code, name)
    # Composites refer to components by name; every component came along with its piece.
    base.setGlyphOrder(order)
    glyf.glyphOrder = order
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = []
    for platform, encoding, fmt in ((3, 1, 4), (3, 10, 12), (0, 3, 4)):
        sub = cmap_classes[fmt](fmt)
        sub.platformID, sub.platEncID, sub.language = platform, encoding, 0
        sub.cmap = {c: n for c, n in cmap.items() if fmt == 12 or c <= 0xFFFF}
        table.tables.append(sub)
    base["cmap"] = table
    base["maxp"].numGlyphs = len(order)
    base.flavor = None
    rename(base, "ZCOOL KuaiLe")
    base.save(out)


OUTPUTS = ("board-kai.ttf", "board-song.otf", "board-round.ttf")


def cache_key(pieces):
    digest = hashlib.sha256()
    with open(__file__, "rb") as script:
        digest.update(script.read())
    for path in [WENKAI, NOTO_SERIF] + sorted(glob.glob(os.path.join(pieces, "*.woff2"))):
        info = os.stat(path)
        digest.update(f"{path}:{info.st_size}:{info.st_mtime_ns}".encode())
    return digest.hexdigest()[:16]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, pieces, cache = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    if not glob.glob(os.path.join(pieces, "*.woff2")):
        sys.exit(f"no ZCOOL KuaiLe pieces in {pieces}: run scripts/install-deps")
    cached = os.path.join(cache, cache_key(pieces))
    if all(os.path.isfile(os.path.join(cached, name)) for name in OUTPUTS):
        for name in OUTPUTS:
            shutil.copyfile(os.path.join(cached, name), os.path.join(out, name + ".part"))
            os.replace(os.path.join(out, name + ".part"), os.path.join(out, name))
        return
    # Each file is written beside its final name and moved there, so that an interrupted build
    # never leaves a half-written font.
    makers = {"board-kai.ttf": kai, "board-song.otf": song,
              "board-round.ttf": lambda path: round_font(path, pieces)}
    for name in OUTPUTS:
        target = os.path.join(out, name)
        makers[name](target + ".part")
        os.replace(target + ".part", target)
    shutil.rmtree(cache, ignore_errors=True)
    os.makedirs(cache + "/.part", exist_ok=True)
    for name in OUTPUTS:
        shutil.copyfile(os.path.join(out, name), os.path.join(cache, ".part", name))
    os.replace(os.path.join(cache, ".part"), cached)


if __name__ == "__main__":
    main()
