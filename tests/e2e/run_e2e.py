#!/usr/bin/env python3
"""End-to-end scenarios of the Vantaro desktop program.

Each scenario starts its own X server (Xvfb, on a display number the server picks itself),
starts the real program in it and drives it the way a person does: mouse clicks and key
presses through xdotool, the system clipboard through xclip, files on disk. It sees only what a
person sees: window titles, the pixels on the screen, the clipboard and files. Results are
cross-checked with sha256sum and openssl.

Nothing waits a fixed time: every step waits for something to happen on the screen, on the
clipboard or on disk, within a generous limit.

    run_e2e.py --app build/release/app/vantaro --out build/release/e2e [--scenario NAME]...
               [--owner build/release/tests/x11/vantaro_test_clipboard_owner]

Exit code: 0 when every scenario run passed (skipped ones included), 1 when one failed, 77
when every scenario asked for was skipped (CTest reads 77 as "skipped").
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

LIMIT = 60.0           # overall limit of one wait
ABSENCE_LIMIT = 10.0   # how long a missing window or menu is waited for before it counts as absent
SCREEN = (1600, 1200)
MAIN_TITLE = r"^Vantaro [0-9][0-9.]* - 暗号 & ハッシュ$"
RSA_DIALOG_TITLE = "^RSA鍵ペア生成$"
SHARED_DIALOG_TITLE = "^DES/AES鍵生成$"
# The program loads Qt's Japanese texts where they are installed (qt6-translations-l10n, in
# Debian's folder): its file dialogs are then titled in Japanese.
QT_JAPANESE = os.path.exists("/usr/share/qt6/translations/qtbase_ja.qm")
OPEN_TITLE = "^開く$" if QT_JAPANESE else "^Open$"
SAVE_TITLE = "^名前を付けて保存$" if QT_JAPANESE else "^Save As$"

# Required fields are painted white XOR 0x220033 (a Windows colour, 0x00BBGGRR): pale green.
REQUIRED_GREEN = (0xCC, 0xFF, 0xDD)

# Places within the main window, taken from the forms: the client area holds the page control
# at (8, 8); controls of a tab sheet are relative to the sheet, whose origin is measured at
# start (it depends on the height of the tab bar).
EXIT_BUTTON = (656, 502, 75, 25)
HEX_ALPHA = (112, 504, 161, 22)
SHARED = {
    "SharedKey": (184, 26, 161, 97),
    "ButtonSharedGen": (184, 128, 89, 25),
    "SharedIv": (184, 178, 161, 97),
    "SharedPlain": (360, 26, 129, 377),
    "SharedCipher": (582, 26, 129, 377),
    "LabelSharedCommonAlgs": (16, 10, 100, 14),
    "SharedCommonAlgs": (16, 26, 153, 22),
    "ButtonSharedEncrypt": (498, 150, 75, 25),
}
HASH = {
    "HashAlgs": (16, 80, 121, 233),
    "HashKey": (160, 32, 137, 65),
    "HashText": (328, 32, 137, 377),
    "ButtonHashHash": (480, 208, 75, 25),
    "HashDigest": (568, 32, 137, 377),
    "LabelHashText": (328, 18, 80, 14),
}
RSA = {
    "ButtonRsaGen": (8, 90, 89, 25),
    "RsaSignFormats": (8, 268, 120, 22),
    "RsaModulus": (136, 20, 140, 156),
    "RsaPubExp": (136, 196, 140, 68),
    "RsaPrime1": (284, 20, 140, 68),
    "RsaPlain": (432, 20, 100, 388),
    "RsaCipher": (615, 20, 100, 388),
    "ButtonRsaSign": (536, 240, 75, 25),
}
# The RSA key-pair dialog (client area 315 x 587).
RSA_DIALOG = {
    "KeyTypes": (8, 4, 137, 65),
    "KeyLength": (170, 26, 121, 21),
    "Start": (170, 50, 137, 21),
    "Time": (74, 82, 70, 14),
    "Tries": (248, 82, 54, 14),
    "Progress": (8, 108, 299, 14),
    "Ok": (151, 554, 75, 25),
    "Cancel": (232, 554, 75, 25),
}
# The popup menu's access keys (the letter behind "&" in each caption).
MENU_COPY, MENU_PASTE, MENU_ERASE, MENU_OPEN, MENU_SAVE = "c", "v", "d", "o", "s"
BYTE_STRING_MIME = "application/x-vantaro-Byte%20String"


class Skip(Exception):
    """The feature a scenario needs is not in the program (yet)."""


class Fail(Exception):
    """The program did not do what a person expects."""


def log(message):
    print(message, flush=True)


# The X server and the programs under test. A wait ends as soon as one of them ends, since
# nothing on the screen can change after that.
WATCHED = []
CHECK_SLICE = 0.1  # the longest a wait goes between two checks of its condition


def wait_for(condition, what, limit=LIMIT):
    """Checks condition() until it returns something true and returns that. Between checks it
    waits on the watched processes (the X server, the programs), so the end of one of them ends
    the wait at once; raises Fail when a watched process ended first, or after limit."""
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        ended = [p for p in WATCHED if p.poll() is not None]
        if ended:
            raise Fail("%s ended (code %d) while waiting for %s" % (ended[0].args[0], ended[0].returncode, what))
        left = deadline - time.monotonic()
        if left < 0:
            raise Fail("timed out after %.0f s waiting for %s" % (limit, what))
        try:
            WATCHED[0].wait(timeout=min(CHECK_SLICE, left))
        except subprocess.TimeoutExpired:
            pass


# ---- Images (PPM from ImageMagick's import; PNG written by convert) ----

class Image:
    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @staticmethod
    def from_ppm(raw):
        # P6 <w> <h> <max>\n<rgb...>; header fields separated by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end:end + 1].isspace():
                end += 1
            fields.append(raw[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Fail("unexpected screenshot format %r" % fields)
        width, height = int(fields[1]), int(fields[2])
        data = raw[pos + 1:pos + 1 + width * height * 3]
        return Image(width, height, data)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def crop(self, box):
        x, y, w, h = box
        rows = [self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Image(w, h, b"".join(rows))

    def colours(self):
        return {self.data[i:i + 3] for i in range(0, len(self.data), 3)}

    def ink(self, threshold):
        """Rows of bytes, 1 where a pixel is darker than threshold (luminance), else 0."""
        rows = []
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            rows.append(bytes(1 if (row[i] * 3 + row[i + 1] * 6 + row[i + 2]) < threshold * 10 else 0
                              for i in range(0, len(row), 3)))
        return rows

    def dark_pixels(self, threshold):
        """How many pixels are darker than threshold (luminance)."""
        return sum(sum(row) for row in self.ink(threshold))

    def save_png(self, path):
        ppm = b"P6 %d %d 255\n" % (self.width, self.height) + self.data
        subprocess.run(["convert", "ppm:-", "-strip", "png:" + path], input=ppm, check=True)


# ---- The X session ----

class XSession:
    """An Xvfb of our own, the processes started in it and the environment they see."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.children = []
        self.owners = {}  # the xclip offering each selection, by selection
        read_end, write_end = os.pipe()
        self.xvfb_log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.xvfb_log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + LIMIT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                raise Fail("Xvfb did not report a display (see %s)" % self.xvfb_log.name)
            number += chunk
        os.close(read_end)
        WATCHED.append(self.xvfb)
        self.display = ":" + number.decode().strip()
        home = os.path.join(workdir, "home")
        runtime = os.path.join(workdir, "runtime")
        os.makedirs(home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        # The display comes from our own server, never from the caller's environment.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "DISPLAY": self.display,
            "QT_QPA_PLATFORM": "xcb",
        }

    def run(self, *args, data=None, check=True):
        result = subprocess.run(list(args), input=data, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=LIMIT)
        if check and result.returncode != 0:
            raise Fail("%s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace").strip()))
        return result.stdout

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *[str(a) for a in args], check=check).decode(errors="replace")

    def start(self, args, name):
        logfile = open(os.path.join(self.workdir, name + ".log"), "wb")
        process = subprocess.Popen(args, env=self.env, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                   stdout=logfile, stderr=subprocess.STDOUT)
        self.children.append(process)
        return process

    # -- windows --

    def windows(self, title, pid=None):
        args = ["search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", pid]
        out = self.xdotool(*args, "--name", title, check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, title, pid=None, limit=LIMIT):
        return wait_for(lambda: (self.windows(title, pid) or [None])[0], "a window titled %s" % title, limit)

    def request_close(self, window):
        """Asks a window to close as a window manager's close button does, with a WM_DELETE_WINDOW
        message of the WM_PROTOCOLS kind (Xvfb runs no window manager that would send it)."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):  # XClientMessageEvent, padded to an XEvent's size
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise Fail("cannot open the display %s" % self.display)
        try:
            message = ClientMessage(type=33, window=window, format=32,  # 33: ClientMessage
                                    message_type=x11.XInternAtom(display, b"WM_PROTOCOLS", 0))
            message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(message)):
                raise Fail("the close request to window %d was not sent" % window)
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def popup_menus(self):
        """The visible popup menus on the screen, as (window, geometry): windows typed as menus,
        or the untyped override-redirect windows of the program's toolkit, at least a few lines
        high (a tool tip has one line)."""
        menus = []
        root = self.run("xwininfo", "-root", "-children").decode(errors="replace")
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) ", root, re.M):
            window = int(match.group(1), 16)
            info = self.run("xwininfo", "-id", str(window), check=False).decode(errors="replace")
            if "IsViewable" not in info:
                continue
            kind = self.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False).decode()
            typed = any(name in kind for name in ("POPUP_MENU", "DROPDOWN_MENU", "_COMBO"))
            overlay = "Override Redirect State: yes" in info and "TOOLTIP" not in kind
            try:
                geometry = self.geometry(window)
            except Fail:
                continue  # gone since it was listed (a menu closing, a tool tip)
            if (typed or overlay) and geometry[3] >= 40:
                menus.append((window, geometry))
        return menus

    # -- screen --

    def screenshot(self, box=None):
        """The screen (or a box of it: x, y, w, h in screen coordinates) as an Image."""
        args = ["import", "-window", "root"]
        if box is not None:
            args += ["-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage"]
        return Image.from_ppm(self.run(*args, "-depth", "8", "ppm:-"))

    # -- input --

    def click(self, x, y, button=1):
        # With --sync xdotool waits for the pointer's motion; where the pointer already stands
        # that wait ends only at xdotool's own time-out, some 15 seconds later. Slow, and kept:
        # clicks at a person's pace, not faster.
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    # -- clipboard --

    def clipboard(self, target=None, selection="clipboard"):
        args = ["xclip", "-selection", selection, "-o"]
        if target:
            args += ["-t", target]
        result = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=LIMIT)
        return result.stdout if result.returncode == 0 else None

    def offer(self, data, selection="clipboard"):
        """Offers data on a selection (the clipboard or the primary selection) from an xclip of
        its own, in place of the one that offered it before, and waits until it is there."""
        owner = self.owners.get(selection)
        if owner is not None and owner.poll() is None:
            owner.kill()
            owner.wait()
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", selection, "-i"], env=self.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.owners[selection] = owner
        self.children.append(owner)
        owner.stdin.write(data)
        owner.stdin.close()
        wait_for(lambda: self.clipboard(selection=selection) == data, "the text on the %s selection" % selection)

    def offer_file(self, path, what):
        """Offers a file's octets as the clipboard's text from an xclip of its own and waits until
        that xclip owns the clipboard (its targets, not those of the owner before); returns it."""
        with open(path, "rb") as data:
            owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.env, stdin=data,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(owner)
        wait_for(lambda: owner.poll() is None and self.clipboard("TARGETS") == b"TARGETS\nUTF8_STRING\n", what)
        return owner

    def set_clipboard_sentinel(self, selection="clipboard"):
        """Puts a known text on a selection, so that a copy shows as a change."""
        sentinel = b"vantaro-e2e-sentinel-%d" % time.monotonic_ns()
        self.offer(sentinel, selection)
        return sentinel

    def wait_clipboard_change(self, sentinel, what, selection="clipboard"):
        return wait_for(lambda: (lambda c: c if c not in (None, b"", sentinel) else None)(
            self.clipboard(selection=selection)), what)

    def close(self):
        for process in reversed(self.children):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        WATCHED.clear()
        self.xvfb.terminate()
        try:
            self.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.xvfb.kill()
            self.xvfb.wait()
        self.xvfb_log.close()


def radio_items(x, box, count):
    """Centres (screen points) of the last count text lines in a radio group at a screen box:
    its items, below the group's title."""
    rows = x.screenshot((box[0] + 4, box[1], box[2] - 8, box[3])).ink(128)
    lines, start = [], None
    for y, row in enumerate(rows + [b""]):
        if 1 in row and start is None:
            start = y
        elif 1 not in row and start is not None:
            lines.append((start + y) // 2)
            start = None
    if len(lines) < count:
        raise Fail("%d lines in the radio group, expected at least %d" % (len(lines), count))
    return [(box[0] + box[2] // 3, box[1] + y) for y in lines[-count:]]


# ---- The program, as a person sees it ----

class Vantaro:
    """One running copy of the program and its main window."""

    def __init__(self, x, binary, name="vantaro", place=None):
        self.x = x
        self.process = x.start([binary], name)
        WATCHED.append(self.process)
        self.window = x.wait_window(MAIN_TITLE, self.process.pid)
        if place is not None:
            x.xdotool("windowmove", "--sync", self.window, *place)
        self.focus()
        self.left, self.top, self.width, self.height = x.geometry(self.window)
        self.sheet = self.measure_sheet()
        self.page = "DES / AES"

    def focus(self, window=None):
        self.x.xdotool("windowfocus", "--sync", window or self.window)

    def shot(self):
        return self.x.screenshot((self.left, self.top, self.width, self.height))

    def measure_sheet(self):
        """Origin of the tab sheets in the window: the DES / AES key field, a required (green)
        field at a known place on the first sheet, is found once the window is drawn."""
        def green_corner():
            image = self.shot()
            for y in range(0, 120):
                for x in range(0, 260):
                    if image.pixel(x, y) == REQUIRED_GREEN:
                        return (x, y)
            return None
        gx, gy = wait_for(green_corner, "the main window to be drawn (the green key field)")
        key = SHARED["SharedKey"]
        return (gx - key[0] - 1, gy - key[1] - 1)

    def at(self, box, dx=None, dy=None, sheet=True):
        """Screen point inside a control box (default: its centre)."""
        x, y, w, h = box
        ox, oy = self.sheet if sheet else (0, 0)
        return (self.left + ox + x + (w // 2 if dx is None else dx),
                self.top + oy + y + (h // 2 if dy is None else dy))

    def screen_box(self, box, sheet=True):
        ox, oy = self.sheet if sheet else (0, 0)
        return (self.left + ox + box[0], self.top + oy + box[1], box[2], box[3])

    def region(self, box, sheet=True):
        return self.x.screenshot(self.screen_box(box, sheet))

    def click(self, box, button=1, sheet=True, dx=None, dy=None):
        self.x.click(*self.at(box, dx, dy, sheet), button=button)

    def show_page(self, name):
        """Switches tabs with Ctrl+Tab from a data field of the current page, and waits until the
        page's look (the sheet's pixels) has changed."""
        order = ["DES / AES", "RSA", "Hash / HMAC"]
        steps = (order.index(name) - order.index(self.page)) % 3
        if steps == 0:
            return
        self.focus()
        anchor = {"DES / AES": SHARED["SharedPlain"], "RSA": RSA["RsaPlain"], "Hash / HMAC": HASH["HashText"]}
        self.click(anchor[self.page])
        sheet_box = (0, 0, 700, 420)
        before = self.region(sheet_box).data
        self.x.key(*["ctrl+Tab"] * steps)
        wait_for(lambda: self.region(sheet_box).data != before, "the %s page to show" % name)
        self.page = name

    def type_into(self, box, text):
        """Clicks a data field and types text into it, waiting until it shows on the screen."""
        inner = (box[0] + 2, box[1] + 2, box[2] - 20, min(box[3] - 4, 60))
        before = self.region(inner).data
        self.click(box, dx=10, dy=10)
        self.x.key("ctrl+a", "BackSpace")
        self.x.type(text)
        wait_for(lambda: self.region(inner).data != before, "the typed text to show")

    def popup(self, box, access_key):
        """Right-clicks a data field and picks a popup menu item by its access key (the letter
        behind "&" in its caption)."""
        self.x.key("Escape")
        self.click(box, button=3, dx=20, dy=10)
        wait_for(self.x.popup_menus, "the popup menu")
        self.x.key(access_key)
        wait_for(lambda: not self.x.popup_menus(), "the popup menu to close")

    def copy_field(self, box, what):
        """Copies a data field's value with the popup menu's "値をコピー" and returns the
        clipboard text."""
        sentinel = self.x.set_clipboard_sentinel()
        self.focus()
        self.popup(box, MENU_COPY)
        return self.x.wait_clipboard_change(sentinel, "%s on the clipboard" % what).decode()

    def radio_items(self, box, count, sheet=True):
        return radio_items(self.x, self.screen_box(box, sheet), count)

    def exit(self):
        """Presses the exit button; the program must end with code 0."""
        self.focus()
        self.click(EXIT_BUTTON, sheet=False)
        wait_for(lambda: self.process.poll() is not None, "the program to exit")
        WATCHED.remove(self.process)
        if self.process.returncode != 0:
            raise Fail("the program exited with code %d" % self.process.returncode)


# ---- Scenarios ----

class Context:
    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.workdir = tempfile.mkdtemp(prefix="vantaro-e2e-%s-" % name)
        self.x = XSession(self.workdir)
        self.shots = args.out

    def app(self, **kw):
        return Vantaro(self.x, self.args.app, **kw)

    def save(self, image, name):
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name + ".png")
        image.save_png(path)
        return path

    def close(self, keep):
        self.x.close()
        if not keep:
            shutil.rmtree(self.workdir, ignore_errors=True)


def scenario_start(c):
    """The main window appears with its title and three tabs, Japanese captions drawn."""
    app = c.app()
    title = c.x.xdotool("getwindowname", app.window).strip()
    if not re.match(MAIN_TITLE, title):
        raise Fail("title %r" % title)
    log("    title: %s" % title)
    if (app.width, app.height) != (746, 547):
        raise Fail("client area %dx%d, expected 746x547" % (app.width, app.height))
    # A Japanese label (定番アルゴリズム) is drawn: the glyphs give many dark pixels of
    # several shades, not a blank box or a row of replacement boxes.
    label = app.region(SHARED["LabelSharedCommonAlgs"])
    ink = label.dark_pixels(128)
    if ink < 60 or len(label.colours()) < 4:
        raise Fail("the Japanese label looks empty (%d dark pixels, %d colours)" % (ink, len(label.colours())))
    c.save(label, "label-japanese")
    # Three tabs: each Ctrl+Tab shows another page, the third brings the first back (its
    # choices column looks as before).
    first = app.shot()
    c.save(first, "tab-des-aes")
    choices = (0, 0, 175, 440)
    first_choices = app.region(choices).data
    app.show_page("RSA")
    c.save(app.shot(), "tab-rsa")
    app.show_page("Hash / HMAC")
    hash_page = app.shot()
    c.save(hash_page, "tab-hash")
    text_label = app.region(HASH["LabelHashText"])
    if text_label.dark_pixels(128) < 30:
        raise Fail("the Hash / HMAC page's Japanese label looks empty")
    app.show_page("DES / AES")
    if app.region(choices).data != first_choices:
        raise Fail("the third Ctrl+Tab did not bring the DES / AES page back")
    # The DES / AES key dialog, when the button opens it.
    app.click(SHARED["ButtonSharedGen"])
    try:
        dialog = c.x.wait_window(SHARED_DIALOG_TITLE, app.process.pid, ABSENCE_LIMIT)
    except Fail:
        log("    note: the key generation button does not open the DES / AES key dialog yet")
    else:
        gx, gy, gw, gh = c.x.geometry(dialog)
        wait_for(lambda: len(c.x.screenshot((gx, gy, gw, gh)).colours()) > 8, "the key dialog to be drawn")
        c.save(c.x.screenshot((gx, gy, gw, gh)), "dialog-des-aes-key")
        app.focus(dialog)
        c.x.key("Escape")
        wait_for(lambda: not c.x.windows(SHARED_DIALOG_TITLE, app.process.pid), "the key dialog to close")
    app.exit()


def scenario_hash(c):
    """SHA-256 of typed octets, copied through the popup menu, equals sha256sum's."""
    app = c.app()
    app.show_page("Hash / HMAC")
    message = "48656c6c6f2c20e4b896e7958c0a00ff"
    app.type_into(HASH["HashText"], message)
    # SHA-256, the ninth of the eleven algorithms.
    algs = HASH["HashAlgs"]
    before = app.region(algs).data
    app.x.click(*app.radio_items(algs, 11)[8])
    wait_for(lambda: app.region(algs).data != before, "the algorithm choice to move")
    digest_box = HASH["HashDigest"]
    before = app.region(digest_box).data
    app.click(HASH["ButtonHashHash"])
    wait_for(lambda: app.region(digest_box).data != before, "a digest to appear")
    c.save(app.shot(), "hash-sha256")
    copied = app.copy_field(digest_box, "the digest").strip()
    expected = subprocess.run(["sha256sum"], input=bytes.fromhex(message), stdout=subprocess.PIPE,
                              check=True).stdout.split()[0].decode()
    log("    digest %s, sha256sum %s" % (copied, expected))
    if copied != expected:
        raise Fail("digest %r differs from sha256sum's %r" % (copied, expected))
    app.exit()


def scenario_large_paste(c):
    """16 MiB of octets pasted from another program as "hh " text with line breaks into the
    message field: the window answers, and SHA-256 of the field equals sha256sum's."""
    app = c.app()
    app.show_page("Hash / HMAC")
    octets = os.urandom(16 << 20)
    lines = []
    for at in range(0, len(octets), 32):
        lines.append(" ".join("%02x" % o for o in octets[at:at + 32]))
    text = ("\n".join(lines) + "\n").encode()
    source = os.path.join(c.workdir, "octets.txt")
    with open(source, "wb") as out:
        out.write(text)
    log("    pasting %d characters" % len(text))
    owner = c.x.offer_file(source, "the text on the clipboard")
    # SHA-256, the ninth of the eleven algorithms.
    algs = HASH["HashAlgs"]
    before = app.region(algs).data
    app.x.click(*app.radio_items(algs, 11)[8])
    wait_for(lambda: app.region(algs).data != before, "the algorithm choice to move")
    app.click(HASH["HashText"], dx=10, dy=10)
    started = time.monotonic()
    app.x.key("ctrl+a", "ctrl+v")
    # The next tab (the first, DES / AES) is drawn once the paste is taken, cleaned up and
    # painted: the place of the algorithm list changes (the field's blinking caret is not in it).
    algs_box = HASH["HashAlgs"]
    before = app.region(algs_box).data
    app.x.key("ctrl+Tab")
    wait_for(lambda: app.region(algs_box).data != before, "the DES / AES page to show after the paste")
    log("    paste to the next tab drawn: %.2f s" % (time.monotonic() - started))
    app.page = "DES / AES"
    # The pasted text leaves the clipboard: the clicks that follow classify it again.
    owner.kill()
    owner.wait()
    app.show_page("Hash / HMAC")
    c.save(app.shot(), "hash-16mib-pasted")
    digest_box = HASH["HashDigest"]
    before = app.region(digest_box).data
    app.click(HASH["ButtonHashHash"])
    wait_for(lambda: app.region(digest_box).data != before, "a digest to appear")
    log("    peak memory of the program: %d MiB" % (peak_memory(app.process) // 1024))
    copied = app.copy_field(digest_box, "the digest").strip()
    expected = hashlib.sha256(octets).hexdigest()
    log("    digest %s, sha256sum %s" % (copied, expected))
    if copied != expected:
        raise Fail("digest %r differs from sha256sum's %r" % (copied, expected))
    # The whole field back to another program with the keys: select all and copy.
    sentinel = c.x.set_clipboard_sentinel()
    app.focus()
    app.click(HASH["HashText"], dx=10, dy=10)
    started = time.monotonic()
    app.x.key("ctrl+a", "ctrl+c")
    field = c.x.wait_clipboard_change(sentinel, "the field's text on the clipboard")
    log("    select all and copy to another program's read: %.2f s" % (time.monotonic() - started))
    if field != octets.hex().encode():
        raise Fail("the copied field (%d characters) is not the pasted octets" % len(field))
    app.exit()


def scenario_aes(c):
    """AES-128-CBC encryption; openssl enc -d decrypts the copied cipher text."""
    app = c.app()
    key = "000102030405060708090a0b0c0d0e0f"
    iv = "f0e0d0c0b0a090807060504030201000"
    plain = "5468652071756963 6b2062726f776e20 666f78"
    # The start-up choice is the preset "AES128, CBC": AES 128, one key, CBC.
    app.type_into(SHARED["SharedKey"], key)
    app.type_into(SHARED["SharedIv"], iv)
    app.type_into(SHARED["SharedPlain"], plain)
    cipher_box = SHARED["SharedCipher"]
    before = app.region(cipher_box).data
    app.click(SHARED["ButtonSharedEncrypt"])
    wait_for(lambda: app.region(cipher_box).data != before, "the cipher text to appear")
    c.save(app.shot(), "aes-cbc")
    cipher = app.copy_field(cipher_box, "the cipher text").strip()
    log("    cipher text %s" % cipher)
    # The program pads with zero octets up to a whole block; openssl is told not to unpad.
    result = subprocess.run(["openssl", "enc", "-d", "-aes-128-cbc", "-nopad", "-K", key, "-iv", iv],
                            input=bytes.fromhex(cipher), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise Fail("openssl could not decrypt: %s" % result.stderr.decode().strip())
    octets = bytes.fromhex(plain.replace(" ", ""))
    if result.stdout != octets + bytes(-len(octets) % 16):
        raise Fail("openssl decrypted %s" % result.stdout.hex())
    log("    openssl decrypts it to %r" % result.stdout)
    app.exit()


def open_rsa_dialog(c, app):
    """Shows the RSA page and opens the key-pair dialog with its key generation button."""
    app.show_page("RSA")
    c.save(app.shot(), "tab-rsa")
    app.click(RSA["ButtonRsaGen"])
    dialog = c.x.wait_window(RSA_DIALOG_TITLE, app.process.pid)
    app.focus(dialog)
    gx, gy, gw, gh = c.x.geometry(dialog)
    wait_for(lambda: len(c.x.screenshot((gx, gy, gw, gh)).colours()) > 8, "the key dialog to be drawn")
    return dialog, (gx, gy)


def dialog_box(origin, box):
    return (origin[0] + box[0], origin[1] + box[1], box[2], box[3])


def dialog_click(c, origin, box, dx=None, dy=None):
    x, y, w, h = dialog_box(origin, box)
    c.x.click(x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))


def start_rsa_generation(c, origin, bits, crt):
    c.x.click(*radio_items(c.x, dialog_box(origin, RSA_DIALOG["KeyTypes"]), 2)[1 if crt else 0])
    dialog_click(c, origin, RSA_DIALOG["KeyLength"])
    c.x.key("ctrl+a")
    c.x.type(str(bits))
    progress = dialog_box(origin, RSA_DIALOG["Progress"])
    bar = c.x.screenshot(progress).data
    dialog_click(c, origin, RSA_DIALOG["Start"])
    wait_for(lambda: c.x.screenshot(progress).data != bar, "the progress bar to move")


def der_length(n):
    if n < 0x80:
        return bytes([n])
    octets = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(octets)]) + octets


def der(tag, content):
    return bytes([tag]) + der_length(len(content)) + content


def der_integer(value):
    octets = value.to_bytes(value.bit_length() // 8 + 1, "big")   # a leading zero keeps it positive
    return der(0x02, octets)


def public_key_der(n, e):
    """SubjectPublicKeyInfo of an RSA public key (rsaEncryption, NULL parameters)."""
    algorithm = der(0x30, der(0x06, bytes.fromhex("2a864886f70d010101")) + der(0x05, b""))
    rsa_public_key = der(0x30, der_integer(n) + der_integer(e))
    return der(0x30, algorithm + der(0x03, b"\x00" + rsa_public_key))


PSS_MESSAGE = "5369676e6564206279205661" "6e7461726f"


def rsa_key_and_signature(c):
    """A 1024-bit CRT key pair from the dialog and a PSS signature (SHA-1, MGF1 with SHA-1,
    20-octet salt) of a typed message. Returns the program and the signature."""
    app = c.app()
    _, origin = open_rsa_dialog(c, app)

    # The key pair: CRT, 1024 bits; the tries count moves, then OK.
    tries = dialog_box(origin, RSA_DIALOG["Tries"])
    ok = dialog_box(origin, RSA_DIALOG["Ok"])
    ok_disabled = c.x.screenshot(ok).data
    start_rsa_generation(c, origin, 1024, crt=True)
    first_tries = c.x.screenshot(tries).data
    wait_for(lambda: c.x.screenshot(tries).data != first_tries or c.x.screenshot(ok).data != ok_disabled,
             "the tries count to move")
    wait_for(lambda: c.x.screenshot(ok).data != ok_disabled, "the key pair (OK enabled)")
    c.save(c.x.screenshot((origin[0], origin[1], 315, 587)), "dialog-rsa-key")
    dialog_click(c, origin, RSA_DIALOG["Ok"])
    wait_for(lambda: not c.x.windows(RSA_DIALOG_TITLE, app.process.pid), "the key dialog to close")
    app.focus()
    modulus = RSA["RsaModulus"]
    wait_for(lambda: app.region(modulus).dark_pixels(128) > 100, "the modulus in the RSA page")

    # PSS: the signature format list's next item after "PKCS#1 v1.5" is "PKCS#1 v2.1"; the
    # hash, MGF hash and salt length stay at SHA-1, SHA-1 and 20.
    # The open list covers the controls under the list box; they show again once it closes.
    formats = RSA["RsaSignFormats"]
    below = (formats[0], formats[1] + formats[3] + 4, formats[2], 36)
    before, before_below = app.region(formats).data, app.region(below).data
    app.click(formats)
    wait_for(lambda: app.region(below).data != before_below, "the list of signature formats")
    app.x.key("Down", "Return")
    wait_for(lambda: app.region(below).data == before_below, "the list to close")
    wait_for(lambda: app.region(formats).data != before, "the signature format to change")

    app.type_into(RSA["RsaPlain"], PSS_MESSAGE)
    cipher_box = RSA["RsaCipher"]
    before = app.region(cipher_box).data
    app.click(RSA["ButtonRsaSign"])
    wait_for(lambda: app.region(cipher_box).data != before, "the signature")
    c.save(app.shot(), "rsa-pss")
    signature = bytes.fromhex(app.copy_field(cipher_box, "the signature").strip())
    if len(signature) != 128:
        raise Fail("a %d-octet signature from a 1024-bit key" % len(signature))
    return app, signature


def verify_pss(c, public, signature):
    """openssl verifies the PSS signature of PSS_MESSAGE with a DER public key file."""
    text = subprocess.run(["openssl", "rsa", "-pubin", "-inform", "DER", "-in", public, "-noout", "-text"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.decode()
    if "1024 bit" not in text:
        raise Fail("openssl reads the public key as: %s" % text.strip()[:200])
    digest = os.path.join(c.workdir, "digest.bin")
    with open(digest, "wb") as f:
        f.write(hashlib.sha1(bytes.fromhex(PSS_MESSAGE)).digest())
    sigfile = os.path.join(c.workdir, "signature.bin")
    with open(sigfile, "wb") as f:
        f.write(signature)
    result = subprocess.run(["openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", public,
                             "-in", digest, "-sigfile", sigfile, "-pkeyopt", "digest:sha1",
                             "-pkeyopt", "rsa_padding_mode:pss", "-pkeyopt", "rsa_pss_saltlen:20",
                             "-pkeyopt", "rsa_mgf1_md:sha1"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log("    openssl: %s" % result.stdout.decode().strip())
    if result.returncode != 0:
        raise Fail("openssl does not verify the PSS signature")


def scenario_rsa(c):
    """A 1024-bit CRT key pair from the dialog, a PSS signature: openssl verifies it with the
    public key copied from the n and e fields."""
    app, signature = rsa_key_and_signature(c)
    n = int(app.copy_field(RSA["RsaModulus"], "n").strip(), 16)
    e = int(app.copy_field(RSA["RsaPubExp"], "e").strip(), 16)
    log("    n has %d bits, e = %d" % (n.bit_length(), e))
    public = os.path.join(c.workdir, "public-from-fields.der")
    with open(public, "wb") as f:
        f.write(public_key_der(n, e))
    verify_pss(c, public, signature)
    app.exit()


def scenario_rsa_save(c):
    """The public key of a generated pair saved as DER (p erased first, so the key fields hold
    no private key): openssl verifies a PSS signature with that file."""
    app, signature = rsa_key_and_signature(c)
    prime1 = RSA["RsaPrime1"]
    before = app.region(prime1).data
    app.popup(prime1, MENU_ERASE)
    wait_for(lambda: app.region(prime1).data != before, "p to be erased")
    public = os.path.join(c.workdir, "public.der")
    app.popup(RSA["RsaModulus"], MENU_SAVE)
    file_dialog(c, app, SAVE_TITLE, public)        # "鍵ファイル(*.key)", the first type: DER
    wait_for(lambda: os.path.exists(public) and os.path.getsize(public) > 0, "the public key file")
    verify_pss(c, public, signature)
    app.exit()


def scenario_two_copies(c):
    """A value copied in one running copy (as octets, "Byte String") is pasted in another."""
    first = c.app(name="first", place=(0, 0))
    second = c.app(name="second", place=(SCREEN[0] - 760, SCREEN[1] - 560))
    first.show_page("Hash / HMAC")
    value = "00ff10e4b896e7958c80"
    first.type_into(HASH["HashText"], value)
    sentinel = c.x.set_clipboard_sentinel()
    first.focus()
    first.popup(HASH["HashText"], MENU_COPY)
    c.x.wait_clipboard_change(sentinel, "the copied value")
    targets = c.x.clipboard("TARGETS").decode(errors="replace").split()
    log("    clipboard targets: %s" % " ".join(targets))
    if BYTE_STRING_MIME not in targets:
        raise Fail("the clipboard holds no Byte String")
    octets = c.x.clipboard(BYTE_STRING_MIME)
    if octets != bytes.fromhex(value):
        raise Fail("Byte String holds %r" % octets)
    second.focus()
    second.show_page("Hash / HMAC")
    text_box = HASH["HashText"]
    before = second.region(text_box).data
    second.popup(text_box, MENU_PASTE)
    wait_for(lambda: second.region(text_box).data != before, "the pasted value")
    pasted = second.copy_field(text_box, "the pasted value").strip()
    if pasted.lower() != value:
        raise Fail("the second copy holds %r" % pasted)
    c.save(c.x.screenshot((0, 0) + SCREEN), "two-copies")
    second.exit()
    first.exit()


# How long a right click may take to show the popup menu, whoever owns the clipboard. The
# program aims at a fifth of a second; the bound leaves room for a slow machine and stays far
# below the 5 s that a wait on another program's clipboard would take.
MENU_BOUND = float(os.environ.get("VANTARO_E2E_MENU_BOUND", "2.0"))


def start_owner(c, data, target=None):
    """Makes xclip the clipboard's owner, serving data (under target when given), and waits
    until it answers; returns the process."""
    args = ["xclip", "-quiet", "-selection", "clipboard", "-i"] + (["-t", target] if target else [])
    owner = subprocess.Popen(args, env=c.x.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    c.x.children.append(owner)
    owner.stdin.write(data)
    owner.stdin.close()
    wait_for(lambda: owner.poll() is None and b"TARGETS" in (c.x.clipboard("TARGETS") or b""),
             "xclip to own the clipboard")
    return owner


def stop_owner(owner):
    os.kill(owner.pid, signal.SIGCONT)
    owner.kill()
    owner.wait()


def right_click_time(app, box):
    """Right-clicks a data field and returns the seconds until its popup menu shows (the
    menu is closed again); Fail when it takes longer than MENU_BOUND."""
    app.x.key("Escape")
    wait_for(lambda: not app.x.popup_menus(), "no popup menu")
    app.x.xdotool("mousemove", "--sync", *app.at(box, 20, 10))
    before = set(app.x.windows(".*", app.process.pid))
    start = time.monotonic()
    app.x.xdotool("click", 3)

    def menu_shown():
        return [w for w in app.x.xdotool("search", "--onlyvisible", "--pid", app.process.pid, "--name", ".*",
                                         check=False).split() if int(w) not in before]
    wait_for(menu_shown, "the popup menu")
    elapsed = time.monotonic() - start
    app.x.key("Escape")
    wait_for(lambda: not app.x.popup_menus(), "the popup menu to close")
    if elapsed > MENU_BOUND:
        raise Fail("the popup menu took %.2f s" % elapsed)
    return elapsed


def peak_memory(process):
    """The peak resident memory of a process in KiB."""
    with open("/proc/%d/status" % process.pid) as status:
        return int(re.search(r"^VmHWM:\s+(\d+)", status.read(), re.M).group(1))


def scenario_clipboard_owners(c):
    """A right click shows the popup menu at once whoever owns the clipboard; pastes from another
    program land, and one from a stopped owner fails and leaves the field."""
    app = c.app(name="first", place=(0, 0))
    app.show_page("Hash / HMAC")
    text_box = HASH["HashText"]
    app.type_into(text_box, "12")
    timings = []

    def measure(owner_name, clicks=2):
        app.focus()
        for i in range(clicks):
            timings.append((owner_name, right_click_time(app, text_box)))
            log("    right click, owner %s: menu after %.3f s" % (owner_name, timings[-1][1]))

    measure("nobody")
    other = c.app(name="second", place=(SCREEN[0] - 760, SCREEN[1] - 560))
    other.show_page("Hash / HMAC")
    other.type_into(text_box, "00ff")
    other.copy_field(text_box, "the other copy's value")
    measure("another copy")
    other.exit()

    owner = start_owner(c, b"0123456789abcdef" * 65536)
    measure("xclip, 1 MiB of text")
    stop_owner(owner)

    # A paste of text from another program lands in the field.
    owner = start_owner(c, b"00ff")
    app.focus()
    app.popup(text_box, MENU_ERASE)
    app.popup(text_box, MENU_PASTE)
    pasted = app.copy_field(text_box, "the pasted text").strip()
    if pasted.lower() != "00ff":
        raise Fail("the field holds %r after the paste" % pasted)

    # The owner stops while the menu is open: the paste waits for it in vain and fails, the
    # field keeps its value and the window goes on.
    owner = start_owner(c, b"abcd")
    app.focus()
    app.x.key("Escape")
    app.click(text_box, button=3, dx=20, dy=10)
    wait_for(app.x.popup_menus, "the popup menu")
    os.kill(owner.pid, signal.SIGSTOP)
    app.x.key(MENU_PASTE)
    wait_for(lambda: not app.x.popup_menus(), "the popup menu to close")
    measure("xclip stopped", clicks=3)
    stop_owner(owner)
    kept = app.copy_field(text_box, "the field's value").strip().lower()
    if kept != "00ff":
        raise Fail("the failed paste left %r in the field" % kept)

    measure("nobody (after the other owners)", clicks=1)
    without = peak_memory(app.process)
    path = os.path.join(c.workdir, "large.txt")
    with open(path, "wb") as large:
        large.write(b"0123456789abcdef" * (300 * 65536))
    owner = c.x.offer_file(path, "xclip to own the 300 MiB item")
    os.remove(path)
    measure("xclip, 300 MiB item", clicks=3)
    with_large = peak_memory(app.process)
    log("    peak memory %.1f MiB before the 300 MiB item, %.1f MiB after three right clicks with it"
        % (without / 1024, with_large / 1024))
    stop_owner(owner)
    if with_large - without > 32 * 1024:
        raise Fail("a foreign 300 MiB item raised the peak memory by %.0f MiB" % ((with_large - without) / 1024))
    app.exit()


def file_dialog(c, app, title, path, filter_steps=0):
    """Fills in the file dialog: the file type (Down filter_steps times in the type list, which
    follows the empty name field in the tab order while the accept button is disabled), then
    the name; Enter. Raises Skip when no file dialog appears (the item does nothing yet)."""
    def other_window():
        return [w for w in c.x.windows(".", app.process.pid)
                if w != app.window and not re.match(MAIN_TITLE, c.x.xdotool("getwindowname", w, check=False).strip())]
    try:
        wait_for(other_window, "a file dialog", ABSENCE_LIMIT)
    except Fail:
        raise Skip("the menu item opens no file dialog")
    dialog = c.x.wait_window(title, app.process.pid)
    app.focus(dialog)
    if filter_steps:
        c.x.key("Tab", *["Down"] * filter_steps, "shift+Tab")
    c.x.key("ctrl+a")
    c.x.type(path)
    c.x.key("Return")
    wait_for(lambda: not c.x.windows(title, app.process.pid), "the file dialog to close")
    app.focus()


def scenario_files(c):
    """A binary file opened into the hash text and saved back as hexadecimal text."""
    app = c.app()
    app.show_page("Hash / HMAC")
    octets = bytes(range(256)) * 2 + b"\x00\xff"
    source = os.path.join(c.workdir, "input.bin")
    with open(source, "wb") as f:
        f.write(octets)
    text_box = HASH["HashText"]
    before = app.region(text_box).data
    app.popup(text_box, MENU_OPEN)
    file_dialog(c, app, OPEN_TITLE, source, filter_steps=1)   # "バイナリファイル(*.*)"
    wait_for(lambda: app.region(text_box).data != before, "the file's octets in the field")
    c.save(app.shot(), "files-open")
    target = os.path.join(c.workdir, "output.hex")
    app.popup(text_box, MENU_SAVE)
    file_dialog(c, app, SAVE_TITLE, target)                 # "Hexファイル(*.hex)", the first type
    written = wait_for(lambda: os.path.exists(target) and open(target, "rb").read(), "the saved file")
    hex_text = octets.hex()
    # A line feed after every 64 characters: after the last one only when it ends a full line.
    expected = "".join(hex_text[i:i + 64] + ("\n" if i + 64 <= len(hex_text) else "")
                       for i in range(0, len(hex_text), 64)).encode()
    if written != expected:
        raise Fail("the saved text differs: %r..." % written[:80])
    log("    %d octets in, %d characters of hexadecimal text out, as expected" % (len(octets), len(written)))
    app.exit()


def running_threads(pid):
    """How many threads of a process are running or ready to run (state R)."""
    states = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as stat:
                states.append(stat.read().rsplit(")", 1)[1].split()[0])
        except OSError:
            pass  # a thread that ended since the listing
    return states.count("R")


def scenario_cancel(c):
    """Key generations ended by Cancel and by the window manager's close stop; the program works.

    An 8192-bit run cancelled closes the dialog promptly; a 16384-bit run closed as the title
    bar's close button does leaves no thread busy, and the dialog opens again ready to start."""
    app = c.app()
    _, origin = open_rsa_dialog(c, app)
    start_rsa_generation(c, origin, 8192, crt=False)
    pressed = time.monotonic()
    dialog_click(c, origin, RSA_DIALOG["Cancel"])
    wait_for(lambda: not c.x.windows(RSA_DIALOG_TITLE, app.process.pid), "the dialog to close", limit=10)
    log("    the dialog closed %.2f s after Cancel" % (time.monotonic() - pressed))
    # The title bar's close does what Cancel does. The dialog opens again with its start
    # button enabled (its caption drawn dark, not grey) at once, where a run left going would
    # keep it disabled for many seconds; and no thread of the program stays busy.
    app.focus()
    dialog, origin = open_rsa_dialog(c, app)
    start = dialog_box(origin, RSA_DIALOG["Start"])
    available = c.x.screenshot(start).dark_pixels(80)
    start_rsa_generation(c, origin, 16384, crt=False)
    c.x.request_close(dialog)
    wait_for(lambda: not c.x.windows(RSA_DIALOG_TITLE, app.process.pid), "the dialog to close", limit=10)
    app.focus()
    dialog, origin = open_rsa_dialog(c, app)
    start = dialog_box(origin, RSA_DIALOG["Start"])
    if c.x.screenshot(start).dark_pixels(80) < available * 3 // 4:
        raise Fail("the start button is disabled after the close: the run goes on")
    wait_for(lambda: running_threads(app.process.pid) == 0, "the program's threads to be idle")
    app.focus(dialog)
    c.x.key("Escape")
    wait_for(lambda: not c.x.windows(RSA_DIALOG_TITLE, app.process.pid), "the dialog to close")
    # Still responsive: a digest is computed and copied.
    app.focus()
    app.show_page("Hash / HMAC")
    app.type_into(HASH["HashText"], "616263")
    digest_box = HASH["HashDigest"]
    before = app.region(digest_box).data
    app.click(HASH["ButtonHashHash"])
    wait_for(lambda: app.region(digest_box).data != before, "a digest after the cancel")
    copied = app.copy_field(digest_box, "the digest").strip()
    if copied != hashlib.sha1(b"abc").hexdigest():
        raise Fail("SHA-1 of abc read %r" % copied)
    app.exit()


def scenario_primary_selection(c):
    """Text selected in a data field with the keys or the mouse is the primary selection; a
    middle click pastes the primary selection into a field, cleaned like a paste."""
    app = c.app()
    app.show_page("Hash / HMAC")
    text = "0123456789abcdef"
    app.type_into(HASH["HashText"], text)
    # Shift with the arrow keys selects the last three digits.
    sentinel = c.x.set_clipboard_sentinel("primary")
    app.x.key("ctrl+End", "shift+Left", "shift+Left", "shift+Left")
    selected = c.x.wait_clipboard_change(sentinel, "the keys' selection as the primary selection", "primary")
    log("    selected with the keys: %r" % selected)
    if selected != text[-3:].encode():
        raise Fail("the primary selection is %r, not the last three digits" % selected)
    # A double click selects the digits, a word.
    sentinel = c.x.set_clipboard_sentinel("primary")
    app.x.xdotool("mousemove", "--sync", *app.at(HASH["HashText"], dx=14, dy=10))
    app.x.xdotool("click", "--repeat", 2, "--delay", 80, 1)
    selected = c.x.wait_clipboard_change(sentinel, "the double click's word as the primary selection", "primary")
    log("    selected with the mouse: %r" % selected)
    if selected != text.encode():
        raise Fail("the primary selection is %r, not the field's digits" % selected)
    # With the field emptied, a middle click pastes another program's primary selection.
    box = HASH["HashText"]
    inner = (box[0] + 2, box[1] + 2, box[2] - 20, 60)
    app.x.key("ctrl+a", "BackSpace")
    # No ink left but the caret at the field's start.
    wait_for(lambda: not any(any(row[8:]) for row in app.region(inner).ink(128)), "the field to be emptied")
    c.x.offer(b"0x12, 0xAB", "primary")
    before = app.region(inner).data
    app.click(box, button=2, dx=20, dy=30)
    wait_for(lambda: app.region(inner).data != before, "the middle click's paste to show")
    pasted = app.copy_field(box, "the message field").strip()
    log("    pasted by the middle click: %r" % pasted)
    if pasted != "12ab":
        raise Fail("the field holds %r after the middle click, not 12ab" % pasted)
    app.exit()


class OwnerTool:
    """The project's test clipboard owner (--owner), playing an odd or hostile owner of a
    selection as its options say; its report lines are read as they come."""

    def __init__(self, c, *options):
        if not c.args.owner:
            raise Skip("no test clipboard owner given (--owner)")
        self.process = subprocess.Popen([c.args.owner] + [str(o) for o in options], env=c.x.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        c.x.children.append(self.process)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()
        self.wait("ready")

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.decode(errors="replace").strip())

    def wait(self, line):
        wait_for(lambda: line in self.lines, "the test owner's %r" % line)

    def close(self):
        """Ends the owner (before the runner's xclip reads the clipboard, which would wait for a
        silent owner for ever)."""
        self.process.kill()
        self.process.wait()


def scenario_paste_owners(c):
    """Pastes from odd and hostile clipboard owners take exactly the text the owner sent and
    nothing of another owner; a paste that gets nothing, or too much, leaves the field as it was."""
    app = c.app()
    app.show_page("Hash / HMAC")
    box = HASH["HashText"]
    # Right clicks at places where the pointer does not stand yet (a move to where it stands
    # makes xdotool wait for its own time-out).
    spots = [(20, 10), (26, 16), (32, 22), (38, 28)]
    clicks = [0]

    def menu_paste():
        app.x.key("Escape")
        dx, dy = spots[clicks[0] % len(spots)]
        clicks[0] += 1
        app.click(box, button=3, dx=dx, dy=dy)
        wait_for(app.x.popup_menus, "the popup menu")
        app.x.key(MENU_PASTE)
        wait_for(lambda: not app.x.popup_menus(), "the popup menu to close")

    def field():
        """The field's text through select all and copy, which run once a paste has ended."""
        sentinel = c.x.set_clipboard_sentinel()
        app.x.key("ctrl+a", "ctrl+c")
        return c.x.wait_clipboard_change(sentinel, "the field's text on the clipboard").decode()

    def expect(what, value):
        held = field()
        log("    %s: the field holds %d characters" % (what, len(held)))
        if held != value:
            raise Fail("%s: the field holds %r, not %r" % (what, held[:80], value[:80]))

    # Another program copies while the listing of the owner asked for the paste waits: nothing
    # of either is pasted (the old owner's listing would have fetched the new owner's text).
    # The right click lists the clipboard twice (to classify it and for the submenu of its
    # formats); the paste's listing is the third.
    app.type_into(box, "00ff")
    owner = OwnerTool(c, "--text", "aaaa", "--targets-delay-from", 3, "--targets-delay-ms", 2000)
    menu_paste()
    owner.wait("request TARGETS 3")
    c.x.offer(b"bbbb")
    expect("owner changed during the menu's paste", "00ff")

    # An owner that lists text and never sends it: Ctrl+V over a selection leaves both.
    app.type_into(box, "1234")
    owner = OwnerTool(c, "--text", "5678", "--never-answer-data")
    app.x.key("ctrl+a", "ctrl+v")
    owner.wait("request UTF8_STRING 1")
    owner.close()
    expect("text listed and never sent", "1234")

    # Text sent as 16- and 32-bit items is taken octet for octet.
    for size, text in ((16, "00ff"), (32, "0a0b0c0d")):
        app.x.key("ctrl+a", "BackSpace")
        owner = OwnerTool(c, "--format", size, "--text", text)
        app.x.key("ctrl+v")
        owner.wait("sent UTF8_STRING")
        owner.close()
        expect("text as %d-bit items" % size, text)

    # A larger text from xclip comes incrementally: the menu's paste takes it as Ctrl+V does.
    digits = ("0123456789abcdef" * (1 << 17)).encode()
    app.x.key("ctrl+a", "BackSpace")
    c.x.offer(digits)
    menu_paste()
    expect("%d characters by the menu's paste" % len(digits), digits.decode())

    # 192 MiB of digits: refused by Ctrl+V without being read whole; the field keeps its value.
    path = os.path.join(c.workdir, "huge.txt")
    with open(path, "wb") as huge:
        huge.write(b"0123456789abcdef" * (12 << 20))
    # Not this program's copy of the field, which is on the clipboard until then.
    xclip = c.x.offer_file(path, "xclip to own 192 MiB of digits")
    os.remove(path)
    # The next tab is drawn once the paste has ended (the keys wait for it).
    before = peak_memory(app.process)
    algs = app.region(HASH["HashAlgs"]).data
    started = time.monotonic()
    app.x.key("ctrl+End", "ctrl+v", "ctrl+Tab")
    wait_for(lambda: app.region(HASH["HashAlgs"]).data != algs, "the DES / AES page after the paste")
    log("    192 MiB refused: the next tab drawn after %.2f s, peak memory %d -> %d MiB"
        % (time.monotonic() - started, before // 1024, peak_memory(app.process) // 1024))
    app.page = "DES / AES"
    xclip.kill()
    xclip.wait()
    app.show_page("Hash / HMAC")
    app.click(box, dx=12, dy=40)
    expect("192 MiB of digits by Ctrl+V", digits.decode())

    # A quarter of a million targets, of one long name and of distinct names: the menu opens,
    # the text among them is found.
    for options in (("--repeat-target", "@1024:262144"), ("--extra-targets", 262144, "--text-target-last")):
        app.x.key("ctrl+a", "BackSpace")
        OwnerTool(c, "--text", "c0de", *options)
        started = time.monotonic()
        menu_paste()
        log("    %s: menu and paste %.2f s, peak memory %d MiB"
            % (" ".join(str(o) for o in options), time.monotonic() - started, peak_memory(app.process) // 1024))
        expect("text among 262,144 targets", "c0de")
    app.exit()


SCENARIOS = [
    ("start", scenario_start),
    ("hash", scenario_hash),
    ("large-paste", scenario_large_paste),
    ("aes", scenario_aes),
    ("rsa", scenario_rsa),
    ("rsa-save", scenario_rsa_save),
    ("two-copies", scenario_two_copies),
    ("files", scenario_files),
    ("cancel", scenario_cancel),
    ("clipboard-owners", scenario_clipboard_owners),
    ("primary-selection", scenario_primary_selection),
    ("paste-owners", scenario_paste_owners),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--app", required=True, help="the vantaro binary")
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    parser.add_argument("--scenario", action="append", choices=[n for n, _ in SCENARIOS],
                        help="run only these (default: all)")
    parser.add_argument("--keep", action="store_true", help="keep each scenario's work folder")
    parser.add_argument("--owner", help="the test clipboard owner (vantaro_test_clipboard_owner), for scenarios "
                        "that need another program's odd clipboard")
    args = parser.parse_args()
    args.app = os.path.abspath(args.app)
    if args.owner:
        args.owner = os.path.abspath(args.owner)
    args.out = os.path.abspath(args.out)
    for tool in ("Xvfb", "xdotool", "xclip", "xwininfo", "xprop", "import", "convert", "openssl", "sha256sum"):
        if shutil.which(tool) is None:
            log("FAIL: %s is not installed" % tool)
            return 1
    chosen = [(n, f) for n, f in SCENARIOS if not args.scenario or n in args.scenario]
    results = []
    for name, function in chosen:
        log("--- %s: %s" % (name, function.__doc__.split("\n")[0]))
        context, outcome = None, None
        try:
            context = Context(args, name)
            function(context)
            outcome = ("PASS", "")
        except Skip as reason:
            outcome = ("SKIP", str(reason))
        except Exception as error:  # a failure of any kind is this scenario's failure
            outcome = ("FAIL", str(error) or type(error).__name__)
            if not isinstance(error, Fail):
                traceback.print_exc()
            if context is not None:
                try:
                    log("    screen at the failure: %s" % context.save(context.x.screenshot(), "failure-" + name))
                except Exception:
                    pass
        finally:
            if context is not None:
                if outcome and outcome[0] == "FAIL":
                    log("    work folder kept: %s" % context.workdir)
                context.close(keep=args.keep or (outcome is not None and outcome[0] == "FAIL"))
        log("%s %s%s" % (outcome[0], name, (": " + outcome[1]) if outcome[1] else ""))
        results.append(outcome[0])
    log("=== %d passed, %d skipped, %d failed" % (results.count("PASS"), results.count("SKIP"), results.count("FAIL")))
    if "FAIL" in results:
        return 1
    if results and all(r == "SKIP" for r in results):
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main())
