#!/usr/bin/env python3
"""A player's road through the real game in a real window: a virtual X display, the game binary, synthetic mouse
clicks and key presses (XTest), screenshots kept in the output folder.

From the main menu: a demolition match on the first arena (drive, pause, back to the garage), a one-lap race on the
first circuit (drive, pause, back), free drive on the first map (drive, the free-drive menu, back), and Quit through
the quit dialog. Each step checks what the log says was loaded and what the screen shows (the menu's buttons in
their colours, a view that moves while the car drives, the pause overlay darkening the picture), and the game has to
leave with status 0.

    play_through.py --game PATH --out DIR        (exit 0: passed, 1: failed, 77: no X server or XTest here)

The screen positions are those of the 1280 x 720 layout of the menus (the reference size of the screens).
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

W, H = 1280, 720
SKIP = 77


class Failure(Exception):
    pass


# ---- X display: screenshots and synthetic input ----------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Display:
    Z_PIXMAP = 2

    def __init__(self, name):
        x11, xtst = ctypes.util.find_library("X11"), ctypes.util.find_library("Xtst")
        if not x11 or not xtst:
            raise FileNotFoundError("libX11 or libXtst is not installed")
        self.x = ctypes.CDLL(x11)
        self.t = ctypes.CDLL(xtst)
        x, t = self.x, self.t
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.d = x.XOpenDisplay(name.encode())
        if not self.d:
            raise ConnectionError("cannot open display " + name)
        self.root = x.XDefaultRootWindow(self.d)

    def close(self):
        self.x.XCloseDisplay(self.d)

    def shot(self):
        """The screen as rows of RGB bytes."""
        self.x.XSync(self.d, 0)
        ptr = self.x.XGetImage(self.d, self.root, 0, 0, W, H, 0xFFFFFFFF, self.Z_PIXMAP)
        if not ptr:
            raise Failure("the screen cannot be read")
        im = ptr.contents
        bpl = im.bytes_per_line
        raw = ctypes.string_at(im.data, bpl * H)
        # 32-bit BGRX pixels to RGB.
        rgb = bytearray(W * H * 3)
        for y in range(H):
            row = raw[y * bpl:y * bpl + 4 * W]
            out = rgb[y * W * 3:(y + 1) * W * 3]
            out[0::3], out[1::3], out[2::3] = row[2::4], row[1::4], row[0::4]
            rgb[y * W * 3:(y + 1) * W * 3] = out
        self.x.XDestroyImage(ptr)
        return Picture(bytes(rgb))

    def move(self, x, y):
        self.t.XTestFakeMotionEvent(self.d, -1, x, y, 0)
        self.x.XFlush(self.d)

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.25)
        self.t.XTestFakeButtonEvent(self.d, 1, 1, 0)
        self.x.XFlush(self.d)
        time.sleep(0.15)
        self.t.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XFlush(self.d)

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(name.encode()))
        if not code:
            raise Failure("no key code for " + name)
        self.t.XTestFakeKeyEvent(self.d, code, 1 if down else 0, 0)
        self.x.XFlush(self.d)

    def tap(self, name, hold=0.15):
        self.key(name, True)
        time.sleep(hold)
        self.key(name, False)


class Picture:
    def __init__(self, rgb):
        self.rgb = rgb

    def at(self, x, y):
        i = (y * W + x) * 3
        return tuple(self.rgb[i:i + 3])

    def mean(self, step=7):
        s = self.rgb[::step * 3]
        return sum(s) / len(s)

    def difference(self, other, step=5):
        """Mean absolute difference of the red channel, sampled."""
        a, b = self.rgb[::step * 3], other.rgb[::step * 3]
        return sum(abs(p - q) for p, q in zip(a, b)) / len(a)

    def save(self, path):
        rows = b"".join(b"\0" + self.rgb[y * W * 3:(y + 1) * W * 3] for y in range(H))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def orange(p):
    r, g, b = p
    return r > 180 and 90 < g < 200 and b < 80


def sky_like(p):
    r, g, b = p
    return b > r + 20 and b > 120


# ---- the run ------------------------------------------------------------------------------------------------

class Run:
    def __init__(self, game, out):
        self.game, self.out = game, out
        self.xvfb = self.proc = None
        self.display = None
        self.step = 0
        self.log_path = os.path.join(out, "game.log")

    def start_x(self):
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            raise FileNotFoundError("Xvfb is not installed")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen([xvfb, "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (W, H), "-nolisten",
                                      "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            ready, _, _ = select.select([r], [], [], 1.0)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            raise FileNotFoundError("Xvfb did not start")
        name = ":" + number.decode().strip()
        self.display = Display(name)
        return name

    def start_game(self, display):
        home = tempfile.mkdtemp(prefix="play_through_", dir=self.out)
        env = dict(os.environ)
        env["DISPLAY"] = display
        env["WRECKLUND_SERVER_URL"] = "http://127.0.0.1:9/"  # no network in the check
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([self.game, "--data-dir", os.path.join(home, "data"), "--config-dir",
                                      os.path.join(home, "config")], env=env, stdout=self.log,
                                     stderr=subprocess.STDOUT)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        if self.display:
            self.display.close()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)

    # What the game logged about its level loads.
    def loads(self):
        with open(self.log_path, errors="replace") as f:
            return [line.split("OLWL: ", 1)[1].strip() for line in f if "OLWL: " in line]

    def wait_load(self, count, contains, timeout=90):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise Failure("the game ended (status %d) while loading '%s'" % (self.proc.returncode, contains))
            loads = self.loads()
            if len(loads) >= count:
                if contains not in loads[count - 1]:
                    raise Failure("load %d was '%s', expected '%s'" % (count, loads[count - 1], contains))
                return
            time.sleep(0.25)
        raise Failure("no load of '%s' within %d s (loads so far: %s)" % (contains, timeout, self.loads()))

    def settle(self, seconds):
        """Waits, then until two screenshots a moment apart barely differ (the fades are over)."""
        time.sleep(seconds)
        last = self.display.shot()
        for _ in range(20):
            time.sleep(0.4)
            now = self.display.shot()
            if now.difference(last) < 1.0:
                return now
            last = now
        return last

    def wait_until(self, shows, seconds, timeout=20.0):
        """Settles like settle(), then keeps looking until the screen shows what is awaited (a slow frame under load
        can still be sliding a panel in when the screen first holds still); returns the last picture."""
        pic = self.settle(seconds)
        deadline = time.time() + timeout
        while not shows(pic) and time.time() < deadline:
            time.sleep(0.4)
            pic = self.display.shot()
        return pic

    def click_until(self, x, y, shows, seconds=1.0, tries=3):
        """Clicks a control that opens a panel or a dialog and waits for it; clicks again when it did not open (under
        a heavy load the menu can still be fading in, and not yet taking clicks, when its picture first holds still).
        Only for clicks that do the same when repeated."""
        pic = None
        for _ in range(tries):
            self.display.click(x, y)
            pic = self.wait_until(shows, seconds, timeout=8.0)
            if shows(pic):
                break
        return pic

    def keep(self, name, pic):
        self.step += 1
        path = os.path.join(self.out, "%02d_%s.png" % (self.step, name))
        pic.save(path)
        print("play_through: %s" % path, flush=True)
        return pic

    def expect(self, ok, what):
        if not ok:
            raise Failure(what)

    def drive(self, name, seconds, steer=None):
        """Full throttle for a while (with a steering key part of the time); the view must change."""
        before = self.display.shot()
        self.display.key("w", True)
        try:
            time.sleep(seconds / 2)
            if steer:
                self.display.key(steer, True)
            time.sleep(seconds / 2)
            after = self.display.shot()
            # Under a heavy load the game runs at a few frames a second and the countdown can still be on: keep
            # driving a while longer before calling the view unchanged.
            deadline = time.time() + 20.0
            while after.difference(before) <= 6.0 and time.time() < deadline:
                time.sleep(0.5)
                after = self.display.shot()
        finally:
            if steer:
                self.display.key(steer, False)
            self.display.key("w", False)
        self.keep(name, after)
        moved = after.difference(before)
        print("play_through: %s: the picture changed by %.1f while driving" % (name, moved), flush=True)
        self.expect(moved > 6.0, "%s: the picture hardly changed while driving (%.1f)" % (name, moved))
        self.expect(sky_like(after.at(900, 140)) or sky_like(after.at(200, 140)),
                    "%s: no sky above the track (%s)" % (name, after.at(900, 140)))
        return after

    def pause_and_leave(self, name, leave_at, then_at=None):
        driving = self.display.shot()
        self.display.tap("Escape")
        paused = self.keep(name, self.wait_until(lambda p: p.mean() < driving.mean() - 10, 0.8))
        print("play_through: %s: brightness %.0f driving, %.0f paused" % (name, driving.mean(), paused.mean()), flush=True)
        self.expect(paused.mean() < driving.mean() - 10, "%s: the pause overlay did not dim the picture" % name)
        self.display.click(*leave_at)
        if then_at:
            time.sleep(0.8)
            self.display.click(*then_at)

    def play(self):
        menus = 1
        self.wait_load(menus, "MainMenu")
        menu = self.keep("menu", self.wait_until(lambda p: orange(p.at(55, 110)) and orange(p.at(55, 266)), 2.0))
        self.expect(orange(menu.at(55, 110)) and orange(menu.at(55, 266)),
                    "the main menu's mode buttons are not showing (%s)" % (menu.at(55, 110),))

        # Demolition on the first arena.
        setup = self.keep("demolition_setup", self.click_until(190, 132, lambda p: orange(p.at(830, 635))))
        self.expect(orange(setup.at(830, 635)), "the demolition panel's Play button is not showing")
        self.display.click(1010, 650)
        self.wait_load(menus + 1, "Demolition")
        start = self.keep("demolition_countdown", self.settle(7.0))
        self.expect(sky_like(start.at(900, 140)), "the arena is not showing (%s)" % (start.at(900, 140),))
        self.drive("demolition_driving", 4.0, steer="a")
        self.pause_and_leave("demolition_paused", (640, 419))
        menus += 2
        self.wait_load(menus, "MainMenu")
        self.keep("menu_after_demolition", self.settle(2.0))

        # A one-lap race on the first circuit.
        self.click_until(190, 210, lambda p: orange(p.at(830, 635)))
        self.display.click(550, 410)  # laps 2 -> 1
        self.keep("race_setup", self.settle(0.5))
        self.display.click(1010, 650)
        self.wait_load(menus + 1, "Racing")
        start = self.keep("race_countdown", self.settle(7.0))
        self.expect(sky_like(start.at(900, 140)), "the circuit is not showing (%s)" % (start.at(900, 140),))
        self.drive("race_driving", 5.0)
        self.pause_and_leave("race_paused", (640, 419))
        menus += 2
        self.wait_load(menus, "MainMenu")
        self.keep("menu_after_race", self.settle(2.0))

        # Free drive on the first map.
        setup = self.keep("free_drive_setup", self.click_until(190, 288, lambda p: orange(p.at(430, 605))))
        self.expect(orange(setup.at(430, 605)), "the free-drive panel's Drive button is not showing")
        self.display.click(620, 622)
        self.wait_load(menus + 1, "FD")
        self.keep("free_drive_start", self.settle(3.0))
        self.drive("free_drive_driving", 4.0, steer="d")
        # The free-drive menu: "Back to the garage", then Drive.
        self.pause_and_leave("free_drive_menu", (430, 394), then_at=(430, 562))
        menus += 2
        self.wait_load(menus, "MainMenu")
        self.keep("menu_at_the_end", self.settle(2.0))

        # Quit through the dialog.
        dialog = self.keep("quit_dialog", self.click_until(190, 366, lambda p: orange(p.at(425, 420)), 0.8))
        self.expect(orange(dialog.at(425, 420)), "the quit dialog is not showing")
        self.display.click(520, 434)
        try:
            status = self.proc.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not quit")
        self.expect(status == 0, "the game quit with status %d" % status)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    run = Run(os.path.abspath(args.game), os.path.abspath(args.out))
    try:
        display = run.start_x()
    except (FileNotFoundError, ConnectionError) as e:
        print("play_through: skipped: %s" % e)
        run.stop()
        return SKIP
    try:
        run.start_game(display)
        run.play()
    except Failure as e:
        print("play_through: FAILED: %s (pictures and game.log in %s)" % (e, args.out))
        try:
            run.keep("at_the_failure", run.display.shot())
        except Exception:
            pass
        return 1
    finally:
        run.stop()
    print("play_through: passed; pictures in %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
