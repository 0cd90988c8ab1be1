#!/usr/bin/python3
"""Draws the Halvane icon at every size and packs res/halvane.ico.

Two rounded windows: a mid-blue one with a darker title band behind, at the
upper left, and a white one with a thick dark-blue frame in front, at the lower
right, whose interior shows the window behind as a paler blue.

Each size has its own layout in whole pixels, so that straight edges fall on
pixel boundaries and stay crisp; only the rounded corners are smoothed, by
drawing at SUPERSAMPLE times the size and averaging down.

Needs Pillow (Debian: python3-pil). Usage: make_icons.py [--sheet FILE]
"""
import os
import struct
import sys

from PIL import Image, ImageChops, ImageDraw

SUPERSAMPLE = 16

MID_BLUE = (38, 120, 222)
TITLE_BLUE = (22, 72, 158)
FRAME_BLUE = (20, 54, 124)
WHITE = (255, 255, 255)
PALE_BLUE = (166, 200, 244)

# Per size, in output pixels: back window box (left, top, right, bottom, the
# right and bottom edges exclusive), its title band height and corner radius;
# front window box, its frame width at the sides and bottom, at the top, and
# its outer corner radius.
LAYOUTS = {
    16: dict(back=(0, 1, 11, 11), band=3, back_radius=1.5,
             front=(5, 5, 16, 15), frame=2, frame_top=2, front_radius=1.5),
    24: dict(back=(1, 2, 16, 16), band=4, back_radius=2.5,
             front=(8, 8, 23, 22), frame=2, frame_top=3, front_radius=2.5),
    32: dict(back=(1, 3, 21, 21), band=5, back_radius=3.0,
             front=(10, 11, 31, 29), frame=3, frame_top=4, front_radius=3.0),
}


def scaled_layout(size):
    """Layout for the larger sizes, from proportions of the 256 design."""
    def px(value):
        return round(value * size / 256)
    return dict(back=(px(8), px(22), px(168), px(166)), band=px(38),
                back_radius=size * 24 / 256,
                front=(px(86), px(92), px(248), px(234)), frame=px(20),
                frame_top=px(26), front_radius=size * 28 / 256)


def box_mask(size, box, radius):
    """Coverage mask of a rounded box, drawn at the supersampled scale."""
    mask = Image.new("L", (size * SUPERSAMPLE, size * SUPERSAMPLE), 0)
    left, top, right, bottom = (v * SUPERSAMPLE for v in box)
    ImageDraw.Draw(mask).rounded_rectangle(
        (left, top, right - 1, bottom - 1), radius=radius * SUPERSAMPLE,
        fill=255)
    return mask


def inset(box, sides, top):
    left, upper, right, bottom = box
    return (left + sides, upper + top, right - sides, bottom - sides)


def paint(canvas, colour, mask):
    canvas.paste(colour + (255,), (0, 0), mask)


def draw_icon(size):
    layout = LAYOUTS.get(size) or scaled_layout(size)
    big = size * SUPERSAMPLE
    canvas = Image.new("RGBA", (big, big), (0, 0, 0, 0))

    back = box_mask(size, layout["back"], layout["back_radius"])
    left, top, right, _ = layout["back"]
    band = ImageChops.multiply(
        back, box_mask(size, (left, top, right, top + layout["band"]), 0))
    paint(canvas, MID_BLUE, back)
    paint(canvas, TITLE_BLUE, band)

    # A sliver of rounding inside would only blur the corner pixels.
    inner_radius = layout["front_radius"] - layout["frame"]
    inner_radius = inner_radius if inner_radius >= 1 else 0
    interior = box_mask(size, inset(layout["front"], layout["frame"],
                                    layout["frame_top"]), inner_radius)
    paint(canvas, FRAME_BLUE,
          box_mask(size, layout["front"], layout["front_radius"]))
    paint(canvas, WHITE, interior)
    paint(canvas, PALE_BLUE, ImageChops.multiply(interior, back))

    # Averaging premultiplied colour keeps the edge pixels from darkening.
    return canvas.convert("RGBa").reduce(SUPERSAMPLE).convert("RGBA")


def png_bytes(image, path):
    image.save(path, "PNG", optimize=True)
    with open(path, "rb") as file:
        return file.read()


def pack_ico(pngs, path):
    """An icon file whose images are all stored as 32-bit PNG."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = b""
    for size, data in pngs:
        side = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
    with open(path, "wb") as file:
        file.write(header + entries + b"".join(data for _, data in pngs))


def write_sheet(images, path):
    """Each size enlarged without smoothing and at its own size, on a light
    and on a dark ground."""
    cell, gap = 192, 12
    width = len(images) * (cell + gap) + gap + 256 - cell
    row_height = cell + 256 + 3 * gap
    sheet = Image.new("RGB", (width, 2 * row_height))
    for row, ground in enumerate(((236, 236, 236), (32, 32, 36))):
        top = row * row_height
        sheet.paste(ground, (0, top, width, top + row_height))
        for column, image in enumerate(images):
            x = gap + column * (cell + gap)
            zoom = max(cell // image.width, 1)
            big = image.resize((image.width * zoom, image.height * zoom),
                               Image.NEAREST) if zoom > 1 else image
            if big.width > cell:
                big = image.resize((cell, cell), Image.LANCZOS)
            sheet.paste(big, (x, top + gap), big)
            sheet.paste(image, (x, top + cell + 2 * gap), image)
    sheet.save(path)


def main():
    if len(sys.argv) not in (1, 3) or sys.argv[1:2] not in ([], ["--sheet"]):
        sys.exit("usage: make_icons.py [--sheet FILE]")
    sheet = sys.argv[2] if len(sys.argv) == 3 else None
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    res = os.path.join(root, "res")
    icons = os.path.join(res, "icons")
    os.makedirs(icons, exist_ok=True)
    sizes = (16, 24, 32, 48, 64, 128, 256)
    images = [draw_icon(size) for size in sizes]
    pngs = [(size, png_bytes(image, os.path.join(icons, f"halvane_{size}.png")))
            for size, image in zip(sizes, images)]
    pack_ico(pngs, os.path.join(res, "halvane.ico"))
    if sheet:
        write_sheet(images, sheet)


if __name__ == "__main__":
    main()
