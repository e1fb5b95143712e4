#!/usr/bin/python3
"""Looks at an X display as a person does and acts on what it reads there.

The screen is captured (ImageMagick's import), read by tesseract, and a
phrase is found as consecutive words of one line of text; `click` then moves
the pointer onto it and clicks through XTest (xdotool), as a hand would.

Usage: screen.py wait PHRASE [--timeout S] [--last] [--alone] [--scroll]
       screen.py click PHRASE [--timeout S] [--last] [--alone] [--scroll]
       screen.py text
DISPLAY names the display. --last takes the lowest match on the screen
instead of the highest; --alone only a line that reads the phrase alone;
--scroll turns the wheel down over the window until the phrase shows. Exit 1 (with what the screen read) when the phrase
does not show within the timeout.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time

SCALE = 3  # small interface text reads better enlarged
BAND, STEP = 160, 120  # the window is read in overlapping bands: a short strip reads better than a tall page
# Four readings of each band, each a rendering and a tesseract page mode:
# as it is, as sparse text and as one block (which reads a short word on a
# plain button that the first drops); cut to black and white, which reads the
# pale text of light controls; and its brightest tenth stretched and
# inverted, for white text on a pale highlight (the current row of a list).
RENDERINGS = ((["-colorspace", "Gray"], "11"), (["-colorspace", "Gray"], "6"),
              (["-colorspace", "Gray", "-threshold", "75%"], "11"),
              (["-colorspace", "Gray", "-level", "92%,99%", "-negate"], "6"))


def window_area():
    """(left, top, width, height) of the largest window shown: the app's."""
    found = (0, 0, 0, 0)
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                             capture_output=True, text=True).stdout.split()
    for window in windows:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        try:
            area = tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except (KeyError, ValueError):
            continue
        if area[2] * area[3] > found[2] * found[3]:
            found = area
    return found


def read_screen():
    """The window's lines: [[(word, left, top, width, height)]] in screen pixels."""
    lines = {}
    left0, top0, width, height = window_area()
    if not width or not height:
        return []
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "window.png")
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left0}+{top0}", "+repage", capture],
                       check=True, stderr=subprocess.DEVNULL)
        def reading(job):
            band_top, number, (rendering, mode) = job
            picture = os.path.join(folder, f"band{band_top}-{number}.png")
            subprocess.run(["convert", capture, "-crop", f"{width}x{BAND}+0+{band_top}", "+repage",
                            "-resize", f"{SCALE * 100}%", *rendering, picture], check=True)
            return job, subprocess.run(["tesseract", picture, "-", "--psm", mode, "tsv"], check=True,
                                       capture_output=True, text=True,
                                       env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout

        jobs = [(band_top, number, rendering) for band_top in range(0, max(height - BAND, 0) + STEP, STEP)
                for number, rendering in enumerate(RENDERINGS)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for (band_top, number, _), tsv in pool.map(reading, jobs):
                for row in tsv.splitlines()[1:]:
                    cells = row.split("\t")
                    # Every word read is kept, however unsure tesseract is of
                    # it: a phrase matches only words that read exactly as
                    # its own, and a word beside an icon is read with the
                    # icon as a stray mark before it ("(Lantern") at a low
                    # confidence, however plain its letters.
                    if len(cells) < 12 or not cells[11].strip():
                        continue
                    key = (band_top, number, cells[2], cells[3], cells[4])
                    left, top, wide, high = (int(c) / SCALE for c in cells[6:10])
                    lines.setdefault(key, []).append(
                        (cells[11].strip(), left0 + left, top0 + band_top + top, wide, high))
    return list(lines.values())


def normalised(word):
    return re.sub(r"[^\w]", "", word).lower()


def find(phrase, last, alone):
    """The centre of the phrase on the screen, or None; and the lines read."""
    wanted = [normalised(w) for w in phrase.split()]
    lines = read_screen()
    matches = []
    for words in lines:
        said = [normalised(w[0]) for w in words]
        said_words = [w for w in said if w]
        if alone and said_words != wanted:
            continue
        for start in range(len(said) - len(wanted) + 1):
            if said[start:start + len(wanted)] == wanted:
                run = words[start:start + len(wanted)]
                left = min(w[1] for w in run)
                right = max(w[1] + w[3] for w in run)
                top = min(w[2] for w in run)
                bottom = max(w[2] + w[4] for w in run)
                matches.append(((left + right) / 2, (top + bottom) / 2))
    matches.sort(key=lambda m: (m[1], m[0]))
    found = (matches[-1] if last else matches[0]) if matches else None
    return found, lines


def scroll_down():
    """Turns the wheel down over the middle of the window."""
    left, top, width, height = window_area()
    subprocess.run(["xdotool", "mousemove", "--sync", str(left + width // 2), str(top + height // 2),
                    "click", "--repeat", "4", "5"], check=True)


def wait(phrase, timeout, last, alone, scrolling):
    deadline = time.monotonic() + timeout
    while True:
        found, lines = find(phrase, last, alone)
        if found:
            return found
        if scrolling:
            scroll_down()
        if time.monotonic() > deadline:
            read = "\n".join(" ".join(w[0] for w in words) for words in lines)
            sys.exit(f"screen: \"{phrase}\" did not show within {timeout:g} s; the screen reads:\n{read}")
        time.sleep(0.3)


def main():
    parser = argparse.ArgumentParser(description="Reads the X display and clicks on what it reads.")
    parser.add_argument("action", choices=["wait", "click", "text"])
    parser.add_argument("phrase", nargs="?", default="")
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--last", action="store_true")
    parser.add_argument("--alone", action="store_true", help="the phrase is all its line reads (a button)")
    parser.add_argument("--scroll", action="store_true", help="scroll down until the phrase shows")
    arguments = parser.parse_args()
    if arguments.action == "text":
        for words in read_screen():
            print(" ".join(w[0] for w in words))
        return
    if not arguments.phrase:
        parser.error("a phrase is needed")
    x, y = wait(arguments.phrase, arguments.timeout, arguments.last, arguments.alone, arguments.scroll)
    if arguments.action == "click":
        subprocess.run(["xdotool", "mousemove", "--sync", str(round(x)), str(round(y)), "click", "1"], check=True)
    print(f"{round(x)} {round(y)}")


if __name__ == "__main__":
    main()
