#!/usr/bin/env python3
"""What the app costs while nobody touches it, screen by screen.

    bench/idle/bench_idle.py --app build/release/quillo/app/quillo [--seconds 15] [--keep DIR]

Starts the app in a real window on a private Xvfb (no GPU: Qt Quick draws
with Mesa's software rasteriser, as on any machine without one), brings it to
each screen as a person would (a first start, a second start with the
introduction seen, a press on the Tools tab through XTest, a document opened
by its link, that document's viewer from the Files tab), waits until the
screen's own work is done (a second in which the app uses under 5 % of a
core, at most 30 s), then reads the app's CPU time from /proc over --seconds.
Each line gives the share of one core, beside the X server's over the same
time and the goal of 2 %, so an app that keeps drawing shows in both columns.
--keep leaves the homes, the app's logs and a picture of each screen in DIR.
"""
import argparse, ctypes, json, os, shutil, signal, subprocess, sys, tempfile, time

GOAL_PERCENT = 2.0
SETTLE_PERCENT, SETTLE_DEADLINE = 5.0, 30.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    # utime and stime of every thread, fields 14 and 15 after the command's
    # closing parenthesis (the name may hold spaces).
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def percent_over(pids, seconds):
    start = [cpu_seconds(p) for p in pids]
    began = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - began
    return [100.0 * (cpu_seconds(p) - s) / elapsed for p, s in zip(pids, start)]


def settle(pid):
    deadline = time.monotonic() + SETTLE_DEADLINE
    while time.monotonic() < deadline:
        if percent_over([pid], 1.0)[0] < SETTLE_PERCENT:
            return True
    return False


class Display:
    """A private Xvfb and XTest input on it."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x1024x24", "-nolisten",
                                        "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(self.name.encode())
        if not self.display:
            raise SystemExit(f"cannot open display {self.name}")

    def window_origin(self, title):
        out = subprocess.run(["xwininfo", "-display", self.name, "-name", title], capture_output=True, text=True,
                             check=True).stdout
        value = lambda key: int(next(l for l in out.splitlines() if key in l).split(":")[1])
        return value("Absolute upper-left X"), value("Absolute upper-left Y")

    def press(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.05)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x11.XFlush(self.display)
        time.sleep(0.08)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def snapshot(self, path):
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=False,
                       stderr=subprocess.DEVNULL)

    def close(self):
        self.server.terminate()
        self.server.wait()


class App:
    def __init__(self, executable, display, home, log, camera="synthetic"):
        self.executable, self.display, self.home = executable, display, home
        self.env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb", QUILLO_HOME=home,
                        XDG_RUNTIME_DIR=os.path.join(home, "run"), QUILLO_CAMERA=camera)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.log = open(log, "w")
        self.process = subprocess.Popen([executable], env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        self.wait_for_line("quillo: window shown", 60)

    def wait_for_line(self, text, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            with open(self.log.name) as f:
                if text in f.read():
                    return
            if self.process.poll() is not None:
                raise SystemExit(f"the app ended ({self.process.returncode}) before {text!r}; see {self.log.name}")
            time.sleep(0.1)
        raise SystemExit(f"no {text!r} within {seconds} s; see {self.log.name}")

    def follow(self, link, logged):
        subprocess.run([self.executable, link], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.wait_for_line(logged, 30)

    def press(self, x, y):
        left, top = self.display.window_origin("Quillo")
        self.display.press(left + x, top + y)

    def quit(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


def make_home(root, name, seen, document):
    home = os.path.join(root, name)
    os.makedirs(os.path.join(home, "Preferences"), exist_ok=True)
    if seen:
        with open(os.path.join(home, "Preferences", "defaults.json"), "w") as f:
            json.dump({"onboarding.seen": True}, f)
    if document:
        os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
        shutil.copy(document, os.path.join(home, "Documents", "Letter.pdf"))
    return home


def make_document(path):
    # Three pages of text, as a letter would be.
    subprocess.run(["gs", "-q", "-sDEVICE=pdfwrite", "-o", path, "-c",
                    "/Helvetica findfont 12 scalefont setfont 1 1 3 { pop 0 1 40 { 72 exch 16 mul 80 add moveto "
                    "(Dear reader, these lines stand in for a letter that somebody left open.) show } for showpage } for"],
                   check=True)


def measure(rows, name, app, display):
    settled = settle(app.process.pid)
    ours, server = percent_over([app.process.pid, display.server.pid], ARGS.seconds)
    verdict = "ok" if ours < GOAL_PERCENT else "OVER"
    note = "" if settled else " (still busy after 30 s)"
    rows.append((name, ours, server, verdict + note))
    if ARGS.keep:  # what was measured, to look at
        display.snapshot(os.path.join(ARGS.keep, name.split(" ")[0].lower() + ".png"))
    print(f"{name}: ours {ours:.1f} % of a core, X server {server:.1f} %, goal < {GOAL_PERCENT:.0f} % "
          f"over {ARGS.seconds:.0f} s: {verdict}{note}", flush=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--keep")
    ARGS = parser.parse_args()
    work = ARGS.keep or tempfile.mkdtemp(prefix="bench-idle-")
    os.makedirs(work, exist_ok=True)
    document = os.path.join(work, "letter.pdf")
    make_document(document)
    executable = os.path.abspath(ARGS.app)
    display = Display()
    rows = []
    try:
        app = App(executable, display, make_home(work, "first", False, None), os.path.join(work, "first.log"))
        measure(rows, "first screen (introduction)", app, display)
        app.quit()

        app = App(executable, display, make_home(work, "home", True, document), os.path.join(work, "home.log"))
        measure(rows, "Home", app, display)
        # The Tools tab: third of the four tabs in the bar along the bottom
        # (RootTabView.qml: 84 high, 12 and 16 margins, a 56-wide Scan tab).
        width, bar_top = 393, 852 - 84
        tab = (width - 12 - 16 - 56 - 4 * 4) / 4
        app.press(int(12 + 2.5 * tab + 2 * 4), bar_top + 30)
        time.sleep(0.5)
        measure(rows, "Tools", app, display)
        app.follow("quillo://open?doc=Letter.pdf", "presenting document")
        measure(rows, "editor with a document", app, display)
        app.quit()

        app = App(executable, display, make_home(work, "viewer", True, document), os.path.join(work, "viewer.log"))
        app.follow("quillo://files", "following")
        settle(app.process.pid)
        app.press(196, 344)  # the first document row of the Files tab
        time.sleep(0.5)
        measure(rows, "viewer", app, display)
        app.quit()
    finally:
        display.close()
        if not ARGS.keep:
            shutil.rmtree(work, ignore_errors=True)
    return 0 if all(r[1] < GOAL_PERCENT for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
