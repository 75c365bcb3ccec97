#!/usr/bin/env python3
"""Draws the sample game's pictures, sounds and movie into a folder laid out
like its sources (graph/, archive/sample.arc/, bgm/, voice/, movie/), for
kesto-build --media.

Pictures are 32-bit TGA (rows bottom-up, BGRA); sounds are 16-bit mono WAV.
They are computed in Python itself; the movie is made by ffmpeg. Her
picture is drawn as a PNG with a soft transparent edge and turned into a
32-bit BMP by the ffmpeg command that the README gives an author.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import wave
import zlib

# Colours the sample game's test looks for (0xAARRGGBB).
SKY_TOP = 0xFF2850A0
SKY_BOTTOM = 0xFFA8D0F0
DUSK_TOP = 0xFF402050
DUSK_BOTTOM = 0xFFF0A060
HILL = 0xFF3C8C3C
DRESS = 0xFFC83C50
SKIN = 0xFFF0D0B8
HAIR = 0xFF503020
COAT = 0xFF3050C8
NIGHT_TOP = 0xFF081028
NIGHT_BOTTOM = 0xFF203060
CHOICE = 0xFF303060
CHOICE_HOVER = 0xFF6060C0
JUMP = 0xFFE0B040
MENU = 0xFF2040A0
MENU_ITEM = 0xFF5070B0
FRAME_FILL = 0xC0182848
FRAME_EDGE = 0xFFA0B8E0
MARK = 0xFFFFD040
PLATE = 0xFF284878
HISTORY_NAME = 0xFFFFD080
PANEL = 0xFF101830
SLOT = 0xFF283C64
SLOT_EDGE = 0xFF6080C0
BUTTON = 0xFF3A5A9A
WHITE = 0xFFFFFFFF
# The looks under the pointer, and a control that cannot be used.
CHOICE_BUTTON_HOVER = 0xFF5A8AD8
MENU_ITEM_HOVER = 0xFF80A8E8
JUMP_HOVER = 0xFFFFF0A0
TITLE_BUTTON = 0xFF203C70
TITLE_BUTTON_HOVER = 0xFF4070C0
DISABLED = 0xFF404048
DISABLED_TEXT = 0xFF8C8C94
CHOSEN = 0xFFFFD040
DIALOG = 0xFF182440
SCROLL_BAR = 0xFF304060
SCROLL_THUMB = 0xFFC0D0F0


def mix(a, b, num, den):
    out = 0xFF000000
    for shift in (0, 8, 16):
        ca, cb = (a >> shift) & 0xFF, (b >> shift) & 0xFF
        out |= (ca + int((cb - ca) * num / den)) << shift
    return out


def write_tga(path, width, height, pixel):
    solid = getattr(pixel, "solid", None)
    if solid is not None:
        rows = [struct.pack("<I", solid) * width] * height
    else:
        rows = []
    for y in range(height - 1 if solid is None else -1, -1, -1):
        row = bytearray()
        for x in range(width):
            c = pixel(x, y)
            row += struct.pack("<I", c)  # B, G, R, A in that order
        rows.append(bytes(row))
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def sky(top, bottom, w, h):
    def pixel(x, y):
        dx = x - w // 3
        if y > h - 40 + dx * dx // 400:
            return HILL
        return mix(top, bottom, y, h - 1)
    return pixel


def figure(body, w, h):
    cx = w // 2

    def pixel(x, y):
        c = 0
        hx, hy = x - cx, y - 40
        if hx * hx + hy * hy <= 30 * 30:
            c = SKIN
        if 20 <= y < 45 and abs(hx) <= 32 and y < 40 - hx * hx // 64:
            c = HAIR
        half = 18 + (y - 70) * 40 // 160
        if 70 <= y < 230 and abs(hx) <= half:
            c = body
        if 230 <= y < 300 and (abs(hx - 14) <= 6 or abs(hx + 14) <= 6):
            c = SKIN
        return c
    return pixel


def plain(colour):
    def pixel(x, y):
        return colour
    pixel.solid = colour
    return pixel


def framed(fill, edge, w, h, width):
    def pixel(x, y):
        if x < width or y < width or x >= w - width or y >= h - width:
            return edge
        return fill
    return pixel


def hollow(edge, w, h, width):
    """A frame with nothing inside: the mark around a chosen button."""
    return framed(0, edge, w, h, width)


class LabelMasks:
    """The coverage (0-255 a pixel, rows top-down) of texts, each centred in
    a w x h box, drawn by ffmpeg's text filter with the system's sans face.
    Every label is drawn in one run of ffmpeg, each box on a canvas of its
    own rows (starting a font costs about a second a run)."""
    GAP = 8

    def __init__(self, ffmpeg):
        self.ffmpeg = ffmpeg
        self.wanted = []
        self.masks = {}

    def want(self, text, w, h, size):
        key = (text, w, h, size)
        if key not in self.wanted:
            self.wanted.append(key)
        return key

    def render(self):
        if not self.wanted:
            return
        width = max(w for _, w, _, _ in self.wanted)
        filters, tops, top = [], [], 0
        for text, w, h, size in self.wanted:
            escaped = text.replace("\\", "\\\\").replace("'", "\\'").replace(":", "\\:")
            filters.append("drawtext=font=Sans:expansion=none:text='%s':fontsize=%d:fontcolor=white"
                           ":x=(%d-text_w)/2:y=%d+(%d-text_h)/2" % (escaped, size, w, top, h))
            tops.append(top)
            top += h + self.GAP
        args = [self.ffmpeg, "-v", "error", "-f", "lavfi", "-i", "color=c=black:s=%dx%d" % (width, top),
                "-vf", ",".join(filters), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"]
        out = subprocess.run(args, check=True, stdout=subprocess.PIPE).stdout
        if len(out) != width * top:
            raise SystemExit("make_media.py: ffmpeg drew no labels")
        for key, y in zip(self.wanted, tops):
            _, w, h, _ = key
            self.masks[key] = b"".join(out[(y + row) * width:(y + row) * width + w] for row in range(h))

    def get(self, key):
        return self.masks[key]


def labelled(base, mask, colour, w):
    """A picture with a label laid over it in colour, the label's coverage
    mixed over the picture (and adding to its alpha where the picture is
    clear)."""
    def pixel(x, y):
        under = base(x, y)
        a = mask[y * w + x]
        if a == 0:
            return under
        ua = under >> 24
        out = ((ua + (255 - ua) * a // 255) << 24)
        for shift in (0, 8, 16):
            cu, cl = (under >> shift) & 0xFF, (colour >> shift) & 0xFF
            if ua == 0:
                cu = cl
            out |= (cu + (cl - cu) * a // 255) << shift
        return out
    return pixel


def click_mark(w, h):
    """A small triangle that points down: the game waits for a click."""
    def pixel(x, y):
        half = (h - y) * w // (2 * h)
        return MARK if abs(x - w // 2) <= half else 0
    return pixel


def write_epa(path, width, height, pixel):
    """A plain 32-bit EPA: the blue, green, red and alpha planes one after
    another, stored as literal runs of at most 15 bytes."""
    planes = bytearray()
    for shift in (0, 8, 16, 24):
        for y in range(height):
            for x in range(width):
                planes.append((pixel(x, y) >> shift) & 0xFF)
    packed = bytearray()
    for at in range(0, len(planes), 15):
        run = planes[at:at + 15]
        packed.append(len(run))
        packed += run
    header = b"EP" + bytes([1, 1, 2, 0, 0, 0]) + struct.pack("<II", width, height)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + bytes(packed))


def flake(size):
    r = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - r, y + 0.5 - r) / r
        alpha = max(0, min(255, int(255 * (1.0 - d) * 1.6)))
        return (alpha << 24) | 0xFFFFFF
    return pixel


def soft_figure(body, w, h, soft):
    """Her figure as figure() draws it, in straight (not premultiplied)
    colour, with an alpha that falls to 0 over `soft` pixels at the sides
    of her dress: the edge a painter's brush leaves."""
    hard = figure(body, w, h)
    cx = w // 2

    def pixel(x, y):
        c = hard(x, y)
        if c != body:
            return c
        half = 18 + (y - 70) * 40 // 160
        inside = half - abs(x - cx)
        if inside >= soft:
            return c
        alpha = 255 * (inside + 1) // (soft + 1)
        return (alpha << 24) | (c & 0xFFFFFF)
    return pixel


def write_png(path, width, height, pixel):
    """An 8-bit RGBA PNG, as a paint program saves a picture with
    transparency."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            c = pixel(x, y)
            raw += bytes(((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def png_to_bmp(ffmpeg, png, bmp):
    """The README's recipe for a picture with transparency: ffmpeg keeps the
    alpha channel in a 32-bit BMP, whose rows are stored bottom-up."""
    os.makedirs(os.path.dirname(bmp), exist_ok=True)
    subprocess.run([ffmpeg, "-v", "error", "-y", "-i", png, "-pix_fmt", "bgra", bmp], check=True)


def write_look_anm(path):
    """The look of a button or menu item under the pointer, shared by every
    control whose definition names it: stream 2 (the pointer comes) copies
    the picture NAME_hover.tga over the control's own, the others (appear,
    normal, leave) copy NAME.tga back, and a press keeps the hover look.
    NAME is the control's definition name (%DEF%)."""
    def copy(slot):
        return [6, slot, 0, 0, 4096, 4096, 0, 0, 0]
    streams = [copy(0), copy(0), copy(1), copy(0), copy(1), [0]]
    records = [(0, "%DEF%.tga"), (1, "%DEF%_hover.tga")]
    at = 8 + 4 * len(streams) + 32 * len(records)
    offsets = []
    for words in streams:
        offsets.append(at)
        at += 4 * len(words)
    data = b"ANM2" + struct.pack("<I", len(records)) + struct.pack("<%dI" % len(offsets), *offsets)
    for slot, name in records:
        data += bytes([slot]) + name.encode("ascii").ljust(31, b"\0")
    for words in streams:
        data += struct.pack("<%di" % len(words), *words)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_wav(path, seconds, notes, rate=22050):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames = bytearray()
    n = int(seconds * rate)
    for i in range(n):
        freq = notes[i * len(notes) // n]
        fade = min(1.0, (n - i) / (rate * 0.05))
        frames += struct.pack("<h", int(6000 * fade * math.sin(2 * math.pi * freq * i / rate)))
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))


def write_movie(path, ffmpeg, colours, seconds):
    """A silent MPEG-4 AVI of plain colours, each shown for seconds, at the
    screen's size, so that it fills the screen."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    args = [ffmpeg, "-v", "error", "-y"]
    for c in colours:
        args += ["-f", "lavfi", "-i", "color=c=0x%06X:s=1280x720:r=10:d=%g" % (c & 0xFFFFFF, seconds)]
    inputs = "".join("[%d]" % i for i in range(len(colours)))
    args += ["-filter_complex", "%sconcat=n=%d:v=1:a=0[v]" % (inputs, len(colours)), "-map", "[v]",
             "-c:v", "mpeg4", "-q:v", "2", path]
    subprocess.run(args, check=True)


def main(out, ffmpeg):
    graph = os.path.join(out, "graph")
    write_tga(os.path.join(graph, "sky.tga"), 320, 180, sky(SKY_TOP, SKY_BOTTOM, 320, 180))
    write_tga(os.path.join(graph, "dusk.tga"), 320, 180, sky(DUSK_TOP, DUSK_BOTTOM, 320, 180))
    write_tga(os.path.join(graph, "night.tga"), 320, 180, sky(NIGHT_TOP, NIGHT_BOTTOM, 320, 180))
    # Her picture goes the way an author's would: a PNG with transparency,
    # then the README's ffmpeg command. Her friend is drawn straight to TGA.
    arc = os.path.join(out, "archive", "sample.arc")
    png = os.path.join(out, "work", "girl.png")
    write_png(png, 120, 300, soft_figure(DRESS, 120, 300, 6))
    png_to_bmp(ffmpeg, png, os.path.join(arc, "girl.bmp"))
    shutil.rmtree(os.path.join(out, "work"))
    write_tga(os.path.join(arc, "friend.tga"), 120, 300, figure(COAT, 120, 300))
    # The snow's flake: the weather loads "snow.epa" by that name.
    write_epa(os.path.join(graph, "snow.epa"), 32, 32, flake(32))
    write_wav(os.path.join(out, "bgm", "theme.wav"), 2.0, [262, 330, 392, 523])
    write_wav(os.path.join(out, "voice", "hello.wav"), 0.4, [440, 660])
    # The answers of the choice, the right-click menu's background and the
    # screens' panel; the history's scroll bar and its thumb.
    for name, w, h, colour in (("choice", 480, 40, CHOICE), ("choice_hover", 480, 40, CHOICE_HOVER),
                               ("menu_bg", 200, 206, MENU), ("panel", 1280, 720, PANEL),
                               ("history_bar", 12, 600, SCROLL_BAR), ("history_thumb", 12, 48, SCROLL_THUMB)):
        write_tga(os.path.join(graph, name + ".tga"), w, h, plain(colour))
    # The message window's frame, its click mark that shows while the game
    # waits, and her name plate; her name as the history shows it.
    write_tga(os.path.join(graph, "frame.tga"), 1120, 130, framed(FRAME_FILL, FRAME_EDGE, 1120, 130, 3))
    write_tga(os.path.join(graph, "mark.tga"), 24, 20, click_mark(24, 20))

    # Labelled pictures are written once every label has been drawn.
    masks = LabelMasks(ffmpeg)
    jobs = []

    def label(name, w, h, base, text, size, colour=WHITE):
        key = masks.want(text, w, h, size)
        jobs.append(lambda: write_tga(os.path.join(graph, name + ".tga"), w, h,
                                      labelled(base, masks.get(key), colour, w)))

    # A control with a look under the pointer: NAME.tga and NAME_hover.tga,
    # the label drawn on both (look.anm swaps them).
    def control(name, w, h, base, hover, text, size):
        key = masks.want(text, w, h, size)
        jobs.append(lambda: write_tga(os.path.join(graph, name + ".tga"), w, h,
                                      labelled(base, masks.get(key), WHITE, w)))
        jobs.append(lambda: write_tga(os.path.join(graph, name + "_hover.tga"), w, h,
                                      labelled(hover, masks.get(key), WHITE, w)))
    write_look_anm(os.path.join(graph, "look.anm"))

    label("aki_plate", 160, 36, framed(PLATE, FRAME_EDGE, 160, 36, 2), "Aki", 24)
    label("aki_name", 100, 36, plain(0), "Aki", 28, HISTORY_NAME)
    # The title screen: its sky, the title and five buttons; Continue has a
    # look of its own while there is no save to continue from.
    write_tga(os.path.join(graph, "title_bg.tga"), 320, 180, sky(DUSK_TOP, SKY_BOTTOM, 320, 180))
    label("title_name", 900, 120, plain(0), "A Day on the Hill", 80)
    for name, text in (("t_new", "New game"), ("t_continue", "Continue"), ("t_load", "Load"),
                       ("t_settings", "Settings"), ("t_quit", "Quit")):
        control(name, 300, 50, framed(TITLE_BUTTON, FRAME_EDGE, 300, 50, 2),
                framed(TITLE_BUTTON_HOVER, WHITE, 300, 50, 2), text, 26)
    label("t_continue_off", 300, 50, framed(DISABLED, DISABLED_TEXT, 300, 50, 2), "Continue", 26, DISABLED_TEXT)
    # The quit question.
    write_tga(os.path.join(graph, "dialog.tga"), 600, 240, framed(DIALOG, FRAME_EDGE, 600, 240, 3))
    for name, text in (("q_yes", "Quit"), ("q_no", "Stay")):
        control(name, 150, 44, framed(BUTTON, SLOT_EDGE, 150, 44, 2),
                framed(CHOICE_BUTTON_HOVER, WHITE, 150, 44, 2), text, 20)
    # The history's jump-back button.
    control("jump", 100, 40, plain(JUMP), plain(JUMP_HOVER), "Go back", 18)
    # The right-click menu's items, and the buttons of the save, load and
    # settings screens; the mark of a setting's chosen value.
    for name, text in (("menu_save", "Save"), ("menu_load", "Load"), ("menu_settings", "Settings"),
                       ("menu_continue", "Continue")):
        control(name, 180, 38, plain(MENU_ITEM), plain(MENU_ITEM_HOVER), text, 22)
    for name in ("slot1", "slot2", "slot3"):
        for suffix, edge in (("", SLOT_EDGE), ("_hover", WHITE)):
            write_tga(os.path.join(graph, name + suffix + ".tga"), 1000, 170, framed(SLOT, edge, 1000, 170, 2))
    for name, text in (("back", "Back"), ("ts_slow", "Slow"), ("ts_normal", "Normal"), ("ts_fast", "Fast"),
                       ("ts_instant", "Instant"), ("bgm_off", "Off"), ("bgm_quiet", "25%"),
                       ("bgm_half", "50%"), ("bgm_full", "100%"), ("voice_off", "Off"),
                       ("voice_quiet", "25%"), ("voice_half", "50%"), ("voice_full", "100%"),
                       ("fs_window", "Window"), ("fs_full", "Full screen")):
        control(name, 150, 44, framed(BUTTON, SLOT_EDGE, 150, 44, 2),
                framed(CHOICE_BUTTON_HOVER, WHITE, 150, 44, 2), text, 20)
    write_tga(os.path.join(graph, "chosen.tga"), 160, 54, hollow(CHOSEN, 160, 54, 3))
    masks.render()
    for job in jobs:
        job()
    # Her memory of the day: the sky at noon, at dusk and at night.
    write_movie(os.path.join(out, "movie", "memory.avi"), ffmpeg, [SKY_BOTTOM, DUSK_BOTTOM, NIGHT_BOTTOM], 0.4)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_media.py OUT [FFMPEG]")
    tool = sys.argv[2] if len(sys.argv) == 3 else shutil.which("ffmpeg")
    if not tool:
        sys.exit("make_media.py: the movie needs ffmpeg, and there is none on the PATH")
    main(sys.argv[1], tool)
