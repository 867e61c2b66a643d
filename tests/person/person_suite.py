#!/usr/bin/python3
"""Inkvale as a person uses it.

Started by run.sh inside a D-Bus session on a screen of its own. Runs inkvale as its own
process, finds its controls by accessible name and role through AT-SPI, clicks at the middle
of the part of each that is in sight, types with xdotool and judges screen grabs the way a
person would: the colour under a stroke, a part of the screen that changed or stayed the same.

Each scenario is a few steps; every step is announced, and a failed step names itself. The
grabs of a failed scenario, the accessibility tree and the app's output go to OUT/SCENARIO/.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import time
import traceback
import zipfile

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from PIL import Image, ImageChops, ImageDraw, ImageGrab  # noqa: E402

T0 = time.monotonic()
APP_NAME = "Inkvale"
SCREEN = (1280, 900)  # the screen run.sh gives Xvfb


def say(message):
    print(f"[person {time.monotonic() - T0:6.1f}s] {message}", flush=True)


class StepFailed(Exception):
    pass


def wait_for(what, condition, timeout=8.0, interval=0.1):
    """The condition's first true value, or StepFailed naming what did not happen in time."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise StepFailed(f"{what}: not within {timeout:g} s")
        time.sleep(interval)


# ---------------------------------------------------------------- the screen and the input

def grab():
    return ImageGrab.grab().convert("RGB")


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=30)


def click_at(x, y):
    xdotool("mousemove", int(x), int(y), "sleep", 0.05, "click", 1)


def drag(points, step_delay=0.012):
    """Presses the left button at the first point, moves through the rest, releases."""
    (x0, y0), rest = points[0], points[1:]
    args = ["mousemove", int(x0), int(y0), "sleep", 0.05, "mousedown", 1]
    for x, y in rest:
        args += ["sleep", step_delay, "mousemove", int(x), int(y)]
    args += ["sleep", 0.05, "mouseup", 1]
    xdotool(*args)


def line_points(a, b, steps=24):
    return [(a[0] + (b[0] - a[0]) * i / steps, a[1] + (b[1] - a[1]) * i / steps) for i in range(steps + 1)]


def wave_points(box, steps=40):
    """Two waves across the middle of box (x, y, w, h), as a hand draws them."""
    x, y, w, h = box
    return [(x + w * (0.1 + 0.8 * i / steps), y + h * (0.5 + 0.3 * math.sin(4 * math.pi * i / steps)))
            for i in range(steps + 1)]


def key(*names):
    xdotool("key", "--delay", 40, *names)


def type_text(text):
    xdotool("type", "--delay", 40, text)


# ---------------------------------------------------------------- what a person sees

def changed_pixels(before, after, box, threshold=24):
    """How many pixels in box (x, y, w, h) changed colour by more than threshold in a channel."""
    x, y, w, h = [int(v) for v in box]
    diff = ImageChops.difference(before.crop((x, y, x + w, y + h)), after.crop((x, y, x + w, y + h)))
    return sum(1 for p in diff.getdata() if max(p) > threshold)


def pixels_in(image, box):
    x, y, w, h = [int(v) for v in box]
    return list(image.crop((x, y, x + w, y + h)).getdata())


def is_paper(rgb):
    return min(rgb) > 235


def inked(image, box):
    """The pixels of box that are not paper white."""
    return [p for p in pixels_in(image, box) if not is_paper(p)]


def near_colour(rgb, target, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, target))


def hue_share(pixels, target):
    """The share of pixels whose colour leans the way target leans (same dominant channels)."""
    if not pixels:
        return 0.0

    def lean(rgb):
        m = sum(rgb) / 3
        return tuple(1 if c > m + 25 else (-1 if c < m - 25 else 0) for c in rgb)

    want = lean(target)
    return sum(1 for p in pixels if lean(p) == want) / len(pixels)


def shrink(box, by):
    x, y, w, h = box
    return (x + by, y + by, w - 2 * by, h - 2 * by)


# ---------------------------------------------------------------- AT-SPI

def role_name(node):
    try:
        return node.get_role_name()
    except Exception:
        return ""


def is_showing(node):
    try:
        states = node.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)
    except Exception:
        return False


def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return (e.x, e.y, e.width, e.height)


def middle(box):
    x, y, w, h = box
    return (x + w / 2, y + h / 2)


def children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return []
    found = []
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            child = None
        if child is not None:
            found.append(child)
    return found


def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (x0, y0, max(0, x1 - x0), max(0, y1 - y0))


def walk(node, depth=0, clip=(0, 0, 1 << 20, 1 << 20)):
    """Showing descendants with the part of them that their ancestors leave in sight, depth
    first; a hidden node's subtree is skipped."""
    for child in children(node):
        if not is_showing(child):
            continue
        try:
            box = extents(child)
        except Exception:
            continue
        seen = intersect(clip, box)
        yield child, depth, seen
        # Layout boxes without a size of their own do not cut their children.
        yield from walk(child, depth + 1, seen if box[2] > 0 and box[3] > 0 else clip)


def describe(node):
    try:
        return f"{role_name(node)} \"{node.get_name()}\" at {extents(node)}"
    except Exception as error:
        return f"(gone: {error})"


class App:
    """One run of inkvale: its process, its accessibility root and its window."""

    def __init__(self, binary, env, log_path):
        self.binary, self.env, self.log_path = binary, env, log_path
        self.process = None
        self.root = None

    def start(self):
        say(f"start {self.binary}")
        self.log = open(self.log_path, "a")
        self.process = subprocess.Popen([self.binary], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.root = wait_for("the app on the accessibility bus", self._find_root, timeout=30, interval=0.25)
        # The drawing screen follows the splash; the bars slide in after it.
        self.find("Drawing", "filler", timeout=20)
        self.find("Pencil", "push button", timeout=10)
        self.window = wait_for("the main window", lambda: self._window(), timeout=10)
        settle()
        say(f"window {extents(self.window)}")

    def _find_root(self):
        if self.process.poll() is not None:
            raise StepFailed(f"inkvale exited with status {self.process.returncode} while starting")
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == self.process.pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None

    def _window(self):
        for child in children(self.root):
            name = child.get_name()
            # "<drawing title> — Inkvale" once a drawing is open, "Inkvale" before.
            if role_name(child) == "frame" and (name == APP_NAME or name.endswith(" — " + APP_NAME)) and is_showing(child):
                return child
        return None

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def lookup(self, name, role):
        """Every control with this accessible name (a string, or a test of the name) and role
        that a person can see: showing, and at least 6 × 6 pixels of it on screen and inside
        its panels. Each with that visible part."""
        matches = name if callable(name) else (lambda text: text == name)
        found = []
        for node, _, seen in walk(self.root, clip=(0, 0) + SCREEN):
            try:
                if (role is not None and role_name(node) != role) or not matches(node.get_name()):
                    continue
            except Exception:
                continue
            if seen[2] >= 6 and seen[3] >= 6:
                found.append((node, seen))
        return found

    def find(self, name, role, timeout=6.0):
        """The visible part of the one control with this name and role, waited for."""
        if not self.alive():
            raise StepFailed(f"inkvale is not running (status {self.process.returncode}) to find {role} \"{name}\"")

        def one():
            found = self.lookup(name, role)
            return found[0][1] if found else None

        started = time.monotonic()
        found = wait_for(f"{role} \"{name}\" shown", one, timeout=timeout)
        if time.monotonic() - started > 1:
            say(f"  ({role} \"{name}\" took {time.monotonic() - started:.1f} s to find)")
        return found

    def gone(self, name, role, timeout=6.0):
        wait_for(f"{role} \"{name}\" gone", lambda: not self.lookup(name, role), timeout=timeout)

    def click(self, name, role, timeout=6.0):
        """Clicks the middle of what is seen of the control, once it has come to rest (a panel
        may still be sliding in)."""
        self.find(name, role, timeout=timeout)
        seen = settle()
        x, y = middle(self.find(name, role, timeout=timeout))
        say(f"  click {role} \"{name}\" at ({x:.0f}, {y:.0f})")
        click_at(x, y)
        return seen

    def dump(self, path):
        with open(path, "w") as out:
            if not self.root:
                out.write("no accessibility root\n")
                return
            for node, depth, seen in walk(self.root, clip=(0, 0) + SCREEN):
                out.write("  " * depth + describe(node) + (f", seen {seen}" if seen != extents(node) else "") + "\n")

    def quit_by_window(self, timeout=15):
        """Closes the window as a person does (Alt+F4 to the window manager) and waits for the exit."""
        key("alt+F4")
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"inkvale still running {timeout} s after its window was closed")
        self.log.close()
        return self.process.returncode

    def window_box(self):
        """The main window's place on screen; asked again of a new window object when the old one is gone."""
        try:
            return extents(self.window)
        except Exception:
            self.window = wait_for("the main window", lambda: self._window(), timeout=10)
            return extents(self.window)

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process is not None and not self.log.closed:
            self.log.close()


def settle(timeout=5.0, quiet=0.25):
    """Waits until the screen stops changing (animations over) for `quiet` seconds; the last grab."""
    start = time.monotonic()
    deadline = start + timeout
    last, since = grab(), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.08)
        now = grab()
        if ImageChops.difference(last, now).getbbox() is None:
            if time.monotonic() - since >= quiet:
                return now
        else:
            last, since = now, time.monotonic()
    say(f"  the screen was still changing after {timeout:g} s: {ImageChops.difference(last, grab()).getbbox()}")
    return last


# ---------------------------------------------------------------- the scenarios

class Person:
    """What the scenarios share: the app, the fresh HOME and a grid of places to draw in."""

    def __init__(self, args):
        self.args = args
        self.home = os.environ["HOME"]
        self.env = dict(os.environ)
        self.env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        self.app = None
        self.grabs = []
        self.cells_used = 0
        self.current_step = ""

    # --- the app

    def start(self):
        self.app = App(self.args.app, self.env, os.path.join(self.args.logs, "inkvale.log"))
        self.app.start()

    def ensure_running(self):
        if self.app is None or not self.app.alive():
            self.start()

    # --- places on the drawing

    def paper(self):
        """The part of the drawing that no bar, button or open drawer covers, on screen."""
        x, y, w, h = self.app.window_box()
        return (x + 40, y + 90, w - 80, h - 340)

    def cell(self):
        """A fresh place to draw in: the paper cut in 4 × 3, used in turn."""
        px, py, pw, ph = self.paper()
        i = self.cells_used % 12
        self.cells_used += 1
        w, h = pw / 4, ph / 3
        return (px + (i % 4) * w + 8, py + (i // 4) * h + 8, w - 16, h - 16)

    def clean_cell(self):
        """The next place in turn that holds nothing drawn yet (the places are reused once all
        twelve have been); when every place holds something, the paper is cleared first."""
        screen = settle()
        for _ in range(12):
            box = self.cell()
            if not inked(screen, box):
                return box
        self.step("every place on the paper holds something: Clear All for blank paper")
        self.clear_all()
        return self.cell()

    def clear_all(self):
        """"Clear All" from the drawer's "Clear" menu; the grab after it."""
        self.open_drawer()
        self.click("Clear", "push button")
        self.click("Clear All", "push button")
        self.app.gone("Clear All", "push button")
        return self.shot("after Clear All")

    # --- steps

    def step(self, text):
        say(f"- {text}")
        self.current_step = text

    def shot(self, label):
        """A grab of the screen at rest, kept for the failure folder."""
        image = settle()
        self.grabs.append((label, image))
        return image

    def click(self, name, role):
        """Clicks the control; what the screen showed just before goes with the grabs."""
        self.grabs.append((f"before clicking {name}", self.app.click(name, role)))

    def drawer_open(self):
        """The option drawer is open when its buttons stand clear above the brush bar."""
        text, pencil = self.app.lookup("Text", "push button"), self.app.lookup("Pencil", "push button")
        return bool(text and pencil) and text[0][1][1] + text[0][1][3] <= pencil[0][1][1] + 2

    def open_drawer(self):
        """Opens the option drawer with its toggle, unless it is open already."""
        if not self.drawer_open():
            self.click("Options", "push button")
            wait_for("the option drawer open", self.drawer_open)

    def paint_stroke(self, box):
        """A wavy stroke with the left button across box."""
        drag(wave_points(box))

    def pencil_stroke(self, label):
        """A pencil stroke in a fresh place, checked; the place and the grab after it."""
        box = self.cell()
        self.step("paint a stroke with the pencil")
        self.click("Pencil", "push button")
        self.paint_stroke(box)
        drawn = self.shot(label)
        if len(inked(drawn, box)) < 100:
            raise StepFailed("the pencil stroke left next to nothing to see")
        return box, drawn

    def shown_size(self):
        """The size the bar's size dot names ("Size N"), and its tooltip."""
        found = self.app.lookup(lambda n: n.startswith("Size "), "push button")
        if len(found) != 1:
            raise StepFailed(f"{len(found)} size dots in the bar, not one")
        node = found[0][0]
        return float(node.get_name()[len("Size "):]), node.get_description()

    def expect_size(self, size, what):
        name = f"Size {size:g}"
        wait_for(f"the size dot named \"{name}\" ({what})", lambda: self.shown_size()[0] == size, timeout=4)

    # --- the scenarios

    def colour_preset(self):
        box = self.cell()
        self.step("open the option drawer and the colour panel")
        self.open_drawer()
        self.click("Colour", "push button")
        self.app.find("Colours", "filler")
        self.step("pick the magenta preset #FF00FF; the panel closes")
        self.click("#FF00FF", "push button")
        self.app.gone("Colours", "filler")
        self.step("paint a stroke with the pencil")
        self.click("Pencil", "push button")
        before = self.shot("before the stroke")
        self.paint_stroke(box)
        after = self.shot("after the stroke")
        self.step("the stroke is there, in magenta, and nothing changed beside it")
        ink = inked(after, box)
        if len(ink) < 150:
            raise StepFailed(f"only {len(ink)} pixels inked where the stroke was drawn")
        share = hue_share(ink, (255, 0, 255))
        if share < 0.6:
            raise StepFailed(f"{share:.0%} of the stroke's pixels are magenta-like (want at least 60%)")
        outside = changed_pixels(before, after, self.paper()) - changed_pixels(before, after, box)
        if outside > 0:
            raise StepFailed(f"{outside} pixels changed outside the stroke's place")

    def brush_categories(self):
        for n, category in enumerate(["Chalk", "Pattern", "Smudge", "Splash", "Texture"]):
            box = self.cell()
            self.step(f"open the brush picker and the \"{category}\" tab")
            self.click("Brushes", "push button")
            self.app.find("Brush categories", "filler")
            if n == 0:
                self.step("click the size fader a third of the way along, for strokes big enough to see")
                settle()
                fader = self.app.find("Size", "filler")
                click_at(fader[0] + fader[2] * 0.35, fader[1] + fader[3] / 2)
            self.click(category, "push button")
            self.step(f"pick the first {category} brush in sight; the picker closes")
            wait_for(f"a {category} brush in sight", lambda: self.app.lookup(lambda n: n.startswith(category + " "), "push button"))
            settle()
            in_sight = self.app.lookup(lambda n: n.startswith(category + " "), "push button")
            whole = [(node, seen) for node, seen in in_sight if seen == extents(node)] or in_sight
            brush = whole[0][0].get_name()
            self.click(brush, "push button")
            self.app.gone("Brush categories", "filler")
            before = self.shot(f"before the {category} stroke")
            self.step(f"paint with \"{brush}\"")
            self.paint_stroke(box)
            after = self.shot(f"after the {category} stroke")
            self.step(f"the \"{brush}\" stroke shows")
            if changed_pixels(before, after, box) < 150:
                raise StepFailed(f"the \"{brush}\" stroke left next to nothing to see")

    def draw_shape(self, shape):
        """Chooses the shape in the Shapes panel and drags it out corner to corner in a fresh
        place; the place and the grabs before and after."""
        box = shrink(self.cell(), 6)
        x, y, w, h = box
        self.step(f"choose \"{shape}\" in the Shapes panel")
        self.open_drawer()
        self.click("Shapes", "push button")
        self.click(shape, "push button")
        self.app.gone(shape, "push button")
        before = self.shot(f"before the {shape.lower()}")
        self.step(f"drag out a {shape.lower()}")
        drag(line_points((x, y), (x + w, y + h)))
        return box, before, self.shot(f"after the {shape.lower()}")

    def shapes(self):
        (x, y, w, h), before, after = self.draw_shape("Rectangle")
        self.step("its four sides are drawn and its middle is empty")
        sides = {
            "top": (x + w / 2 - 10, y - 6, 20, 12),
            "bottom": (x + w / 2 - 10, y + h - 6, 20, 12),
            "left": (x - 6, y + h / 2 - 10, 12, 20),
            "right": (x + w - 6, y + h / 2 - 10, 12, 20),
        }
        for side, part in sides.items():
            if changed_pixels(before, after, part) < 10:
                raise StepFailed(f"the rectangle's {side} side is not drawn")
        if changed_pixels(before, after, shrink((x, y, w, h), 12)) > 0:
            raise StepFailed("the rectangle's middle is not empty")

        (x, y, w, h), before, after = self.draw_shape("Line")
        self.step("the line runs from corner to corner, nothing beside it")
        for t in (0.25, 0.5, 0.75):
            cx, cy = x + w * t, y + h * t
            if changed_pixels(before, after, (cx - 6, cy - 6, 12, 12)) < 6:
                raise StepFailed(f"the line is missing {t:.0%} of the way along")
        if changed_pixels(before, after, (x + w * 0.6, y, w * 0.4, h * 0.3)) > 0:
            raise StepFailed("something was drawn off the line")
        self.step("the pencil again: the shape tool is left")
        self.click("Pencil", "push button")

    def placement(self, before, accept, what, colour=None):
        """On the placement screen: Return or Escape; the screen goes and the paper is checked."""
        self.app.find("Done", "push button", timeout=10)
        self.shot(f"the {what} on the placement screen")
        if accept:
            self.step(f"press Return to place the {what}")
            key("Return")
        else:
            self.step(f"press Escape to put the {what} away")
            key("Escape")
        self.app.gone("Done", "push button")
        self.app.find("Pencil", "push button")
        after = self.shot(f"after the {what}")
        paper = self.paper()
        changed = changed_pixels(before, after, paper)
        if accept:
            self.step(f"the {what} is on the drawing")
            if changed < 200:
                raise StepFailed(f"only {changed} pixels of the drawing changed where the {what} was placed")
            if colour is not None:
                fresh = [p for p, q in zip(pixels_in(after, paper), pixels_in(before, paper)) if p != q]
                if sum(1 for p in fresh if near_colour(p, colour, 40)) < 500:
                    raise StepFailed(f"the {what}'s colour {colour} is not on the drawing")
        else:
            self.step("the drawing is as it was")
            if changed > 0:
                raise StepFailed(f"{changed} pixels of the drawing changed though the {what} was put away")

    def text(self):
        before = self.shot("before the text")
        self.step("open the text panel from the drawer")
        self.open_drawer()
        self.click("Text", "push button")
        self.app.find("Add text", "push button")
        settle()
        self.step("type a word at once: the text view has the keyboard")
        type_text("Hello")
        self.step("click \"Add text\"; the placement screen shows")
        self.click("Add text", "push button")
        self.app.gone("Add text", "push button")
        self.placement(before, True, "text")

    def picture_file(self, colour):
        """A picture a person has in ~/Pictures: a square of one colour in a dark frame."""
        folder = os.path.join(self.home, "Pictures")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "square-%02x%02x%02x.png" % colour)
        image = Image.new("RGB", (160, 160), colour)
        ImageDraw.Draw(image).rectangle((0, 0, 159, 159), outline=(30, 30, 30), width=6)
        image.save(path)
        return path

    def choose_picture(self, path):
        self.step("open \"Pictures\" in the drawer and choose \"Gallery\"")
        self.open_drawer()
        self.click("Pictures", "push button")
        self.click("Gallery", "push button")
        self.step("type the picture's path into the file dialog and press Return")
        self.app.find("Choose a Picture", "dialog", timeout=10)
        settle()
        type_text(path)
        key("Return")
        self.app.gone("Choose a Picture", "dialog")

    def picture(self):
        colour = (20, 170, 60)
        path = self.picture_file(colour)
        before = self.shot("before the picture")
        self.choose_picture(path)
        self.placement(before, True, "picture", colour)

    def cancel_placement(self):
        path = self.picture_file((0, 190, 230))
        before = self.shot("before the picture")
        self.choose_picture(path)
        self.placement(before, False, "picture")

    def clear_and_undo(self):
        box, drawn = self.pencil_stroke("the drawing before Clear All")
        self.step("open \"Clear\" in the drawer and choose \"Clear All\"")
        cleared = self.clear_all()
        self.step("the paper is blank")
        ink = inked(cleared, self.paper())
        if ink:
            raise StepFailed(f"{len(ink)} pixels still inked after Clear All")
        self.step("Undo brings the drawing back as it was")
        self.click("Undo", "push button")
        wait_for("the stroke back after Undo", lambda: len(inked(grab(), box)) >= 100)
        back = self.shot("after Undo")
        changed = changed_pixels(drawn, back, self.paper())
        if changed > 0:
            raise StepFailed(f"{changed} pixels of the paper differ from before Clear All")

    def save_copy(self):
        self.pencil_stroke("the drawing to save")
        self.saved_copy()

    def saved_copy(self):
        """Ctrl+S: a new PNG with the drawing in ~/Pictures/Inkvale, and the message closes with OK."""
        folder = os.path.join(self.home, "Pictures", "Inkvale")
        old = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        self.step("press Ctrl+S to save a copy; a new PNG appears in ~/Pictures/Inkvale")
        key("ctrl+s")

        def new_png():
            if not os.path.isdir(folder):
                return None
            fresh = [n for n in os.listdir(folder) if n not in old and n.endswith(".png")]
            return fresh[0] if fresh else None

        name = wait_for("a new PNG in ~/Pictures/Inkvale", new_png, timeout=10)
        self.step(f"\"{name}\" holds the drawing")
        saved = wait_for("the PNG complete", lambda: readable_png(os.path.join(folder, name)), timeout=5)
        if saved.width < 100 or saved.height < 100:
            raise StepFailed(f"the saved picture is {saved.width} × {saved.height}")
        if len([p for p in saved.getdata() if not is_paper(p)]) < 100:
            raise StepFailed("the saved picture is blank though the drawing is not")
        self.step("the \"saved\" message shows and goes with OK")
        self.click("OK", "push button")
        self.app.gone("OK", "push button")

    def full_screen(self):
        before = self.shot("before full screen")
        pencil = self.app.find("Pencil", "push button")
        window = self.app.window_box()
        self.step("click \"Full screen\": the bars slide away")
        self.click("Full screen", "push button")
        self.app.gone("Pencil", "push button")
        hidden = self.shot("bars hidden")
        if len(inked(hidden, pencil)) > len(inked(before, pencil)) / 4:
            raise StepFailed("the pencil button is still drawn where it was")
        self.step("click it again: the bars come back as they were")
        self.click("Full screen", "push button")
        self.app.find("Pencil", "push button")
        back = self.shot("bars back")
        changed = changed_pixels(before, back, window)
        if changed > 0:
            raise StepFailed(f"{changed} pixels of the window differ from before full screen")
        self.step("F11: the window fills the screen")
        key("F11")
        wait_for("the window filling the screen", lambda: self.app.window_box() == (0, 0) + SCREEN)
        self.shot("window full screen")
        self.step("F11 again: the window is back as it was")
        key("F11")
        wait_for("the window back in its place", lambda: self.app.window_box() == window)
        self.app.find("Pencil", "push button")
        self.shot("window back")

    def quit_and_restart(self):
        _, kept = self.pencil_stroke("before quitting")
        window = self.app.window_box()
        self.step("close the window with Alt+F4; inkvale quits")
        status = self.app.quit_by_window()
        if status != 0:
            raise StepFailed(f"inkvale exited with status {status} when its window was closed")
        self.step("start inkvale again: the drawing is there as it was")
        self.start()
        again = self.shot("after starting again")
        moved = self.app.window_box()
        if moved[2:] != window[2:]:
            raise StepFailed(f"the window came back {moved[2]} × {moved[3]}, not {window[2]} × {window[3]}")
        # The window manager may place the new window elsewhere: compare the paper by offset.
        shifted = Image.new("RGB", kept.size, "black")
        shifted.paste(kept, (moved[0] - window[0], moved[1] - window[1]))
        changed = changed_pixels(shifted, again, self.paper())
        if changed > 0:
            raise StepFailed(f"{changed} pixels of the paper differ from before quitting")

    def drawings(self):
        box, _ = self.pencil_stroke("drawing 1 with a stroke")
        self.step("click \"Drawings\" in the top bar: the Drawings screen shows \"Drawing 1\"")
        self.click("Drawings", "push button")
        self.app.find("Drawing 1", "push button")
        self.shot("the Drawings screen")
        self.step("click \"New drawing\", then \"Create\" for the screen's paper: a blank drawing opens")
        self.click("New drawing", "push button")
        self.click("Create", "push button")
        self.app.gone("Create", "push button")
        self.app.gone("New drawing", "push button")
        blank = self.shot("the new drawing")
        if len(inked(blank, box)) > 20:
            raise StepFailed("the new drawing shows the first drawing's stroke")
        self.step("back in the Drawings screen, click the tile \"Drawing 1\": its stroke is back")
        self.click("Drawings", "push button")
        self.app.find("Drawing 2", "push button")
        self.click("Drawing 1", "push button")
        self.app.gone("New drawing", "push button")
        again = self.shot("drawing 1 again")
        if len(inked(again, box)) < 100:
            raise StepFailed("the first drawing came back without its stroke")


    def open_drawing_file(self):
        """The open drawing's file in the library, once it is written."""
        folder = os.path.join(self.home, ".local", "share", "Inkvale", "drawings")
        with open(os.path.join(folder, "open-drawing")) as named:
            return os.path.join(folder, named.read().strip() + ".inkvale")

    def second_launch(self):
        self.step("a new drawing from the Drawings screen (\"Create\" on the screen's paper), for one stroke alone")
        self.click("Drawings", "push button")
        self.click("New drawing", "push button")
        self.click("Create", "push button")
        self.app.gone("Create", "push button")
        self.app.gone("New drawing", "push button")
        path = self.open_drawing_file()
        box, _ = self.pencil_stroke("a stroke to hand over")
        self.step("once the stroke is saved, copy the drawing file to ~/Documents/Harbour.inkvale")
        wait_for("the stroke saved", lambda: kept_elements(path) == 1)
        documents = os.path.join(self.home, "Documents")
        os.makedirs(documents, exist_ok=True)
        copy = os.path.join(documents, "Harbour.inkvale")
        shutil.copyfile(path, copy)
        blank = self.clear_all()
        if len(inked(blank, box)) > 20:
            raise StepFailed("Clear All left the stroke")
        window = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
        self.step("minimise the window")
        xdotool("windowminimize", window)
        wait_for("the window minimised", lambda: subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                                                text=True).stdout.strip() != window)
        self.step("start inkvale ~/Documents/Harbour.inkvale: it ends at once, with status 0")
        second = subprocess.run([self.args.app, copy], env=self.env, capture_output=True, timeout=30)
        if second.returncode != 0:
            raise StepFailed(f"the second inkvale ended with status {second.returncode}: {second.stdout[-300:]!r}")
        self.step("the first window comes to the front and shows the handed-over drawing with its stroke")
        wait_for("the window in front again", lambda: subprocess.run(
            ["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip() == window)
        shown = self.shot("the drawing handed over")
        if len(inked(shown, box)) < 100:
            raise StepFailed("the handed-over drawing does not show its stroke")
        self.step("\"Drawings\" lists it as \"Harbour\"")
        self.click("Drawings", "push button")
        self.app.find("Harbour", "push button")
        self.shot("the Drawings screen with Harbour")
        key("Escape")
        self.app.gone("New drawing", "push button")
        self.step("start inkvale with nothing to open: it ends with status 0 and the first one stays")
        third = subprocess.run([self.args.app], env=self.env, capture_output=True, timeout=30)
        if third.returncode != 0:
            raise StepFailed(f"the third inkvale ended with status {third.returncode}")
        if not self.app.alive():
            raise StepFailed("the first inkvale is gone")

    def unwritable_folder(self):
        self.step("start inkvale with its data folder (XDG_DATA_HOME) pointing at a file")
        if self.app:
            self.app.stop()
        blocker = os.path.join(self.home, "not-a-folder")
        with open(blocker, "w") as out:
            out.write("a file where the data folder should be\n")
        env = dict(self.env, XDG_DATA_HOME=blocker)
        self.app = App(self.args.app, env, os.path.join(self.args.logs, "inkvale.log"))
        try:
            self.app.start()
            self.step("an alert says that drawings cannot be kept, with the folder and the reason; OK closes it")

            def told(name):
                return name.startswith("Inkvale cannot keep your drawings")
            self.app.find(told, "label", timeout=10)
            text = self.app.lookup(told, "label")[0][0].get_name()
            say(f"  told: {text}")
            if blocker not in text or "is a file, not a folder" not in text:
                raise StepFailed(f"the alert does not name the folder and the reason: {text}")
            self.shot("the alert")
            self.click("OK", "push button")
            self.app.gone(told, "label")
            self.pencil_stroke("a stroke with nothing kept")
            if self.app.lookup(told, "label"):
                raise StepFailed("the alert came again")
            self.saved_copy()
            self.step("close the window: inkvale ends with status 0")
            status = self.app.quit_by_window()
            if status != 0:
                raise StepFailed(f"inkvale exited with status {status}")
        finally:
            self.app.stop()
            self.app = None  # the next scenario starts with the usual folders

    def eyedropper(self):
        paper_box = self.clean_cell()
        box, drawn = self.pencil_stroke("a black pencil stroke")
        self.step("press I, then click the paper: the pencil takes the paper's white")
        key("i")
        settle()
        click_at(*middle(paper_box))
        self.step("paint over the paper: a white stroke leaves nothing to see, and the pick painted nothing")
        self.paint_stroke(paper_box)
        white = self.shot("after a stroke in white")
        if len(inked(white, paper_box)) > 20:
            raise StepFailed("the stroke after picking the paper is not white")
        # (Alt + click is the window manager's move here, so the key again.)
        # The pencil keeps its colour across restarts: the stroke is in whatever colour an
        # earlier scenario left it, so its darkest pixel is the one picked.
        self.step("I and a click on the stroke's darkest pixel: the pencil takes its colour again")
        bx, by, bw, bh = (int(v) for v in box)
        x, y = min(((px, py) for py in range(by, by + bh) for px in range(bx, bx + bw)),
                   key=lambda p: sum(drawn.getpixel(p)[:3]))
        if sum(drawn.getpixel((x, y))[:3]) > 600:
            raise StepFailed("no inked pixel in the pencil stroke to pick")
        key("i")
        settle()
        click_at(x, y)
        again = self.cell()
        self.paint_stroke(again)
        dark = self.shot("after a stroke in the picked black")
        if len(inked(dark, again)) < 100:
            raise StepFailed("the stroke after picking the black stroke left next to nothing to see")


    # --- the paper

    def band(self):
        """The part of the window between the top buttons and the brush bar, on screen."""
        x, y, w, h = self.app.window_box()
        return (x, y + 70, w, h - 200)

    def paper_seen(self, image):
        """The box (x, y, w, h) around the paper white in the band, or None."""
        x, y, w, h = [int(v) for v in self.band()]
        part = image.crop((x, y, x + w, y + h)).convert("L").point(lambda v: 255 if v > 245 else 0)
        box = part.getbbox()
        return None if not box else (x + box[0], y + box[1], box[2] - box[0], box[3] - box[1])

    def wheel(self, at, button, times, holding=None):
        """Turns the wheel (button 4 up, 5 down) at a point, with a key held if given."""
        args = ["mousemove", int(at[0]), int(at[1]), "sleep", 0.05]
        if holding:
            args += ["keydown", holding]
        args += ["click", "--repeat", times, "--delay", 15, button]
        if holding:
            args += ["keyup", holding]
        xdotool(*args)

    def drag_holding(self, held, points):
        xdotool("keydown", held)
        try:
            drag(points)
        finally:
            xdotool("keyup", held)

    def paper_scenario(self):
        window = self.app.window_box()
        self.step("\"Drawings\" → \"New drawing\" → \"Square 2048\" → \"Create\": all of a square paper, grey around it")
        self.click("Drawings", "push button")
        self.click("New drawing", "push button")
        self.click("Square 2048", "radio button")
        self.click("Create", "push button")
        self.app.gone("Create", "push button")
        self.app.gone("New drawing", "push button")
        fitted = self.paper_seen(self.shot("a square paper, fitted"))
        if not fitted or abs(fitted[2] - fitted[3]) > 3:
            raise StepFailed(f"the paper in sight is {fitted}, not a square")
        bx, by, bw, bh = self.band()
        if fitted[0] <= bx + 2 or fitted[0] + fitted[2] >= bx + bw - 2:
            raise StepFailed("no grey beside the paper")

        self.step("the window at 700 × 500; Ctrl+1 shows the paper at 100%, larger than the window")
        xdotool("getactivewindow", "windowsize", 700, 500)
        wait_for("the window at 700 × 500", lambda: self.app.window_box()[2:] == (700, 500))
        settle()
        key("ctrl+1")
        x, y, w, h = self.app.window_box()
        centre = (x + w / 2, y + h / 2)
        whole = self.paper_seen(self.shot("100% in a small window"))
        if whole != self.band():
            raise StepFailed(f"at 100% the paper should fill the window, it shows at {whole}")

        def scroll_until(what, button, holding, seen):
            """Turns the wheel two notches at a time until `seen` is true of the paper in sight."""
            for _ in range(40):
                box = self.paper_seen(grab())
                if box and seen(box):
                    return box
                self.wheel(centre, button, 2, holding=holding)
                time.sleep(0.05)
            raise StepFailed(f"the wheel never brought {what} in sight")

        band = self.band()
        self.step("the wheel and Shift + wheel reach the top-left corner; a stroke there")
        scroll_until("the top edge", 4, None, lambda b: b[1] > band[1] + 40)
        scroll_until("the left edge", 4, "shift", lambda b: b[0] > band[0] + 40)
        corner = self.paper_seen(self.shot("the top-left corner"))
        self.click("Pencil", "push button")
        drag(line_points((corner[0] + 30, corner[1] + 30), (corner[0] + 110, corner[1] + 70)))

        self.step("down and right to the bottom-right corner; a stroke there")
        scroll_until("the bottom edge", 5, None, lambda b: b[1] + b[3] < band[1] + band[3] - 40)
        scroll_until("the right edge", 5, "shift", lambda b: b[0] + b[2] < band[0] + band[2] - 40)
        corner = self.paper_seen(self.shot("the bottom-right corner"))
        right, bottom = corner[0] + corner[2], corner[1] + corner[3]
        drag(line_points((right - 110, bottom - 70), (right - 30, bottom - 30)))
        settle()

        self.step("Ctrl + wheel zooms in on the stroke; Ctrl+0 brings the whole paper back")
        before = self.paper_seen(self.shot("before zooming in"))
        self.wheel((right - 70, bottom - 50), 4, 4, holding="ctrl")
        zoomed = self.shot("zoomed in on the stroke")
        if len(inked(zoomed, (right - 140, bottom - 100, 140, 100))) < 400:
            raise StepFailed("zooming in on the stroke did not make it larger")
        key("ctrl+0")
        fitted = self.paper_seen(self.shot("fitted again"))
        if not fitted or abs(fitted[2] - fitted[3]) > 3 or fitted == before:
            raise StepFailed(f"Ctrl+0 shows {fitted}, not the whole square paper")

        self.step("R + drag turns the paper: its corners leave the box around it; Escape turns it upright")
        arc = [(centre[0] + 120 * math.cos(a / 20 * 0.6), centre[1] + 120 * math.sin(a / 20 * 0.6)) for a in range(21)]
        self.drag_holding("r", arc)
        turned = self.shot("turned")
        box = self.paper_seen(turned)
        if not box or is_paper(turned.getpixel((box[0] + 3, box[1] + 3))):
            raise StepFailed("the paper does not look turned")
        key("Escape")
        upright = self.shot("upright again")
        box = self.paper_seen(upright)
        if not box or not is_paper(upright.getpixel((box[0] + 3, box[1] + 3))):
            raise StepFailed("Escape did not turn the paper upright")

        self.step("Space + drag moves the paper with the pointer")
        self.drag_holding("space", line_points((centre[0], centre[1]), (centre[0] + 60, centre[1] + 30), 12))
        moved = self.paper_seen(self.shot("moved"))
        if not moved or abs(moved[0] - box[0] - 60) > 3:
            raise StepFailed(f"the paper is at {moved}, it was at {box} before a drag of 60 across")
        key("ctrl+0")

        self.step("Ctrl+S: the picture is the whole 2048 × 2048 paper, with both corners' strokes")
        folder = os.path.join(self.home, "Pictures", "Inkvale")
        old = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        key("ctrl+s")
        name = wait_for("a new PNG", lambda: next((n for n in (os.listdir(folder) if os.path.isdir(folder) else [])
                                                   if n not in old and n.endswith(".png")), None), timeout=20)
        saved = wait_for("the PNG complete", lambda: readable_png(os.path.join(folder, name)), timeout=5)
        if saved.size != (2048, 2048):
            raise StepFailed(f"the saved picture is {saved.width} × {saved.height}, not the paper's 2048 × 2048")
        if len(inked(saved, (0, 0, 160, 120))) < 50 or len(inked(saved, (1888, 1928, 160, 120))) < 50:
            raise StepFailed("a corner's stroke is missing from the saved picture")
        self.click("OK", "push button")
        self.app.gone("OK", "push button")
        xdotool("getactivewindow", "windowsize", window[2], window[3])
        wait_for("the window back to its size", lambda: self.app.window_box()[2:] == window[2:])
        settle()


def kept_elements(path):
    """How many elements the drawing file holds; None while it cannot be read."""
    try:
        with zipfile.ZipFile(path) as archive:
            return len(json.load(archive.open("drawing.json"))["elements"])
    except Exception:
        return None


SIZE_STEPS = [1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 25, 30, 40, 50, 60, 70, 80, 90, 100]


def size_up(size):
    return next((s for s in SIZE_STEPS if s > size), 100)


def size_down(size):
    return next((s for s in reversed(SIZE_STEPS) if s < size), 1)


def readable_png(path):
    try:
        with Image.open(path) as image:
            return image.convert("RGB")
    except Exception:
        return None


def desktop_scenario(self):
    self.step("pick the magenta preset: the bar's swatch is named \"Colour #FF00FF\"")
    self.click("Pencil", "push button")
    self.open_drawer()
    self.click("Colour", "push button")
    self.app.find("Colours", "filler")
    self.click("#FF00FF", "push button")
    self.app.gone("Colours", "filler")
    self.app.find("Colour #FF00FF", "push button")
    self.shot("the swatch after the preset")

    self.step("] twice: the pencil's size grows two steps, the size dot says so")
    pencil, _ = self.shown_size()
    key("bracketright", "bracketright")
    pencil = size_up(size_up(pencil))
    self.expect_size(pencil, "the pencil")
    self.step("Shift+[ : one step less opaque, said in the dot's tooltip")
    _, before = self.shown_size()
    key("shift+bracketleft")
    wait_for("the tooltip telling a lower opacity", lambda: self.shown_size()[1] != before, timeout=4)
    _, after = self.shown_size()
    say(f"  {after}")
    if "opacity 100%" in after:
        raise StepFailed(f"the opacity did not step down: {after}")

    self.step("the crayon keeps its own size: [ once changes only the crayon's")
    self.click("Crayon", "push button")
    crayon, _ = self.shown_size()
    if crayon == pencil:
        raise StepFailed(f"the crayon took the pencil's size {pencil:g}")
    key("bracketleft")
    crayon = size_down(crayon)
    self.expect_size(crayon, "the crayon")
    self.click("Pencil", "push button")
    self.expect_size(pencil, "the pencil again, as it was left")
    self.app.find("Colour #FF00FF", "push button")

    self.step("quit and start again: each tool's size and the pencil's colour are kept")
    status = self.app.quit_by_window()
    if status != 0:
        raise StepFailed(f"inkvale exited with status {status} when its window was closed")
    self.start()
    self.expect_size(pencil, "the pencil after the restart")
    self.app.find("Colour #FF00FF", "push button")
    self.click("Crayon", "push button")
    self.expect_size(crayon, "the crayon after the restart")

    self.step("Ctrl+S and Return: the message's OK is pressed by the key")
    self.click("Pencil", "push button")
    key("ctrl+s")
    self.app.find("OK", "push button", timeout=10)
    self.shot("the saved message")
    key("Return")
    self.app.gone("OK", "push button")

    self.step("F1: the keyboard shortcuts sheet lists [ and ]; Escape closes it")
    key("F1")
    self.app.find("[: Smaller brush", "label")
    self.app.find("]: Larger brush", "label")
    self.shot("the shortcuts sheet")
    key("Escape")
    self.app.gone("[: Smaller brush", "label")

    self.step("the terminal got no debug lines")
    with open(self.app.log_path) as log:
        noisy = [line.strip() for line in log if "Animation In Complete" in line or line.startswith("Size: ")]
    if noisy:
        raise StepFailed(f"debug lines on the terminal: {noisy[:3]}")


Person.desktop = desktop_scenario


def darkness(image, box):
    """How much ink box holds: the sum of every pixel's distance from white."""
    return sum(765 - sum(p[:3]) for p in pixels_in(image, box))


def layers_scenario(self):
    self.step("a new drawing from the Drawings screen (\"Create\" on the screen's paper)")
    self.click("Drawings", "push button")
    self.click("New drawing", "push button")
    self.click("Create", "push button")
    self.app.gone("Create", "push button")
    self.app.gone("New drawing", "push button")
    below, _ = self.pencil_stroke("a stroke on Layer 1")
    self.step("click \"Layers\" in the top bar: the panel lists \"Layer 1\"")
    self.click("Layers", "push button")
    self.app.find("Hide Layer 1", "push button")
    self.shot("the Layers panel")
    self.step("click \"Add layer\": \"Layer 2\" is listed above it; Escape closes the panel")
    self.click("Add layer", "push button")
    self.app.find("Hide Layer 2", "push button")
    key("Escape")
    self.app.gone("Add layer", "push button")
    box = self.cell()
    self.step("paint on Layer 2")
    self.paint_stroke(box)
    painted = self.shot("a stroke on Layer 2")
    ink = darkness(painted, box)
    if len(inked(painted, box)) < 100:
        raise StepFailed("the stroke on Layer 2 left next to nothing to see")
    self.step("\"Layers\", then \"Hide Layer 2\": its stroke goes, Layer 1's stays")
    self.click("Layers", "push button")
    self.click("Hide Layer 2", "push button")
    self.app.find("Show Layer 2", "push button")
    key("Escape")
    self.app.gone("Add layer", "push button")
    hidden = self.shot("Layer 2 hidden")
    if len(inked(hidden, box)) > 20:
        raise StepFailed(f"{len(inked(hidden, box))} pixels of the hidden layer's stroke still show")
    if changed_pixels(painted, hidden, below) > 0:
        raise StepFailed("hiding Layer 2 changed Layer 1's stroke")
    self.step("\"Show Layer 2\": the stroke is back as it was")
    self.click("Layers", "push button")
    self.click("Show Layer 2", "push button")
    self.app.find("Hide Layer 2", "push button")
    key("Escape")
    self.app.gone("Add layer", "push button")
    shown = self.shot("Layer 2 shown again")
    if changed_pixels(painted, shown, box) > 0:
        raise StepFailed("the stroke came back different")
    self.step("\"Layer opacity\" clicked a quarter of the way along: the stroke shows faint")
    self.click("Layers", "push button")
    fader = self.app.find("Layer opacity", None)
    fx, fy, fw, fh = fader
    settle()
    click_at(fx + fw * 0.25, fy + fh / 2)
    key("Escape")
    self.app.gone("Add layer", "push button")
    faint = self.shot("Layer 2 at a quarter opacity")
    if not 0.1 * ink < darkness(faint, box) < 0.45 * ink:
        raise StepFailed(f"the stroke's ink is {darkness(faint, box) / max(ink, 1):.2f} of what it was, not about a quarter")
    self.step("Undo: the stroke is at full strength again")
    self.click("Undo", "push button")
    wait_for("the stroke as painted", lambda: changed_pixels(painted, grab(), box) == 0)
    self.shot("after Undo")
    self.step("\"Drawings\", the new drawing's \"More\", \"Export layers\": a file dialog for the .ora")
    self.click("Drawings", "push button")
    self.app.find("New drawing", "push button")
    settle()
    mores = self.app.lookup("More", "push button")
    if not mores:
        raise StepFailed("no tile shows its \"More\" button")
    first = min(mores, key=lambda found: (found[1][1], found[1][0]))[1]
    click_at(*middle(first))
    self.click("Export layers", "push button")
    self.app.find("Export layers", "dialog", timeout=10)
    settle()
    documents = os.path.join(self.home, "Documents")
    os.makedirs(documents, exist_ok=True)
    path = os.path.join(documents, "Layered.ora")
    key("ctrl+a")
    type_text(path)
    key("Return")
    self.app.gone("Export layers", "dialog")
    self.step("~/Documents/Layered.ora is an OpenRaster image of both layers")
    wait_for("the .ora written", lambda: os.path.exists(path), timeout=15)
    with zipfile.ZipFile(path) as ora:
        names = ora.namelist()
        if names[0] != "mimetype" or ora.read("mimetype") != b"image/openraster":
            raise StepFailed(f"the file does not start with the OpenRaster mimetype: {names[:3]}")
        if ora.getinfo("mimetype").compress_type != zipfile.ZIP_STORED:
            raise StepFailed("the mimetype is compressed")
        stack = ora.read("stack.xml").decode("utf-8")
        for wanted in ('name="Layer 1"', 'name="Layer 2"', "mergedimage.png"):
            if wanted not in stack and wanted not in names:
                raise StepFailed(f"{wanted} missing from the file ({stack[:200]!r})")
        layers = [n for n in names if n.startswith("data/") and n.endswith(".png")]
        if len(layers) != 2:
            raise StepFailed(f"{len(layers)} layer pictures in the file, not 2")
    key("Escape")
    self.app.gone("New drawing", "push button")


Person.layers = layers_scenario


SCENARIOS = [
    ("colour-preset", "pick a colour preset and paint with it", Person.colour_preset),
    ("brush-categories", "open every brush category and paint with one brush of each", Person.brush_categories),
    ("shapes", "draw a rectangle and a line", Person.shapes),
    ("text", "add text and place it with Return", Person.text),
    ("picture", "pick a picture through the file dialog and place it with Return", Person.picture),
    ("cancel-placement", "cancel a placement with Escape", Person.cancel_placement),
    ("clear-and-undo", "Clear All and undo it", Person.clear_and_undo),
    ("save-copy", "save a copy", Person.save_copy),
    ("full-screen", "full screen and back", Person.full_screen),
    ("quit-and-restart", "quit and start again with the drawing kept", Person.quit_and_restart),
    ("drawings", "make a second drawing from the Drawings screen and go back to the first", Person.drawings),
    ("eyedropper", "pick the paper's white with I and a click, then a stroke's black the same way", Person.eyedropper),
    ("second-launch", "start inkvale again with a drawing file: the running one opens it and comes to the front",
     Person.second_launch),
    ("unwritable-folder", "start with a data folder that is a file: told once, drawing and Save still work",
     Person.unwritable_folder),
    ("paper", "a square paper in a small window: every corner, zoom, fit, turn, move, save the whole paper",
     Person.paper_scenario),
    ("desktop", "the swatch names a preset, tools keep their own sizes across a switch and a restart, [ ], "
     "Return on an alert, the F1 sheet", Person.desktop),
    ("layers", "add a layer, paint on it, hide it, show it, change its opacity, undo, export the layers",
     Person.layers),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("scenarios", nargs="*", help="run only these (names as listed by --list)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--grabs", help="also keep every scenario's grabs in this folder")
    args = parser.parse_args()
    if args.list:
        for name, title, _ in SCENARIOS:
            print(f"{name:18} {title}")
        return 0
    unknown = set(args.scenarios) - {name for name, _, _ in SCENARIOS}
    if unknown:
        print(f"person: unknown scenario(s): {', '.join(sorted(unknown))}", file=sys.stderr)
        return 2
    chosen = [s for s in SCENARIOS if not args.scenarios or s[0] in args.scenarios]
    args.logs = os.path.join(os.environ["XDG_RUNTIME_DIR"], "logs")
    os.makedirs(args.logs, exist_ok=True)
    shutil.rmtree(args.out, ignore_errors=True)

    if grab().size != SCREEN:
        print(f"person: the screen is {grab().size}, not {SCREEN}", file=sys.stderr)
        return 2
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox running", lambda: b"_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout, timeout=10)
    person = Person(args)
    passed, failed = [], []
    try:
        for name, title, run in chosen:
            say(f"scenario {name}: {title}")
            person.grabs, person.current_step = [], "start the app"
            started = time.monotonic()
            try:
                person.ensure_running()
                run(person)
                passed.append(name)
                if args.grabs:
                    keep_grabs(person, os.path.join(args.grabs, name))
                say(f"scenario {name}: passed ({time.monotonic() - started:.1f} s)")
            except Exception as error:
                failed.append(name)
                reason = str(error) if isinstance(error, StepFailed) else traceback.format_exc()
                say(f"scenario {name}: FAILED at step \"{person.current_step}\": {reason}")
                keep_failure(person, name, reason)
                if person.app:
                    person.app.stop()  # the next scenario starts afresh
    finally:
        if person.app:
            person.app.stop()
        wm.terminate()
        wm.wait()
    print(f"person: {len(passed)} passed, {len(failed)} failed", flush=True)
    if failed:
        print(f"person: failed: {', '.join(failed)}; grabs in {args.out}", flush=True)
    return 1 if failed else 0


def keep_grabs(person, folder):
    os.makedirs(folder, exist_ok=True)
    for i, (label, image) in enumerate(person.grabs):
        image.save(os.path.join(folder, f"{i + 1:02d}-{label.replace(' ', '-')}.png"))


def keep_failure(person, name, reason):
    folder = os.path.join(person.args.out, name)
    keep_grabs(person, folder)
    process = person.app.process if person.app else None
    state = "inkvale: not started" if process is None else (
        "inkvale: running" if process.poll() is None else f"inkvale: exited with status {process.returncode}")
    say(f"  {state}")
    with open(os.path.join(folder, "failure.txt"), "w") as out:
        out.write(f"step: {person.current_step}\n{reason}\n{state}\n")
    grab().save(os.path.join(folder, "at-failure.png"))
    if person.app:
        try:
            person.app.dump(os.path.join(folder, "accessibility-tree.txt"))
        except Exception as error:
            say(f"  no tree dump: {error}")
    log = os.path.join(person.args.logs, "inkvale.log")
    if os.path.exists(log):
        shutil.copy(log, os.path.join(folder, "inkvale.log"))
    say(f"  grabs and the accessibility tree are in {folder}")


if __name__ == "__main__":
    sys.exit(main())
