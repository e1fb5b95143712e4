#!/usr/bin/env python3
"""What the camera screen costs while it films, from outside.

    bench/camera/bench_camera_screen.py --app build/release/quillo/app/quillo
        [--seconds 10] [--runs 3] [--size 1440x1920] [--camera synthetic] [--keep DIR]

Starts the app in a real window on a private Xvfb (no GPU: Qt Quick draws with
Mesa's software rasteriser), its introduction seen and automatic capture
switched off, its camera a picture played from a file at 30 frames a second
(a page on a desk, drawn at --size, as a phone's preview stream would hand it
over; or the synthetic camera with --camera synthetic). A press on the Scan tab
through XTest opens the camera screen; once the camera runs and the first
seconds' work is done, the app's CPU time is read from /proc over --seconds,
beside the X server's. Prints the share of one core of each run, their
median beside the goal (<= 0.5 core) and the machine's load.
--keep leaves the homes, the app's logs and a picture of the screen in DIR.
"""
import argparse, json, os, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "idle"))
from bench_idle import App, Display, cpu_seconds  # noqa: E402

GOAL_CORES = 0.5
WARM_SECONDS = 3.0  # the camera's start and the screen's opening reveal

# The Scan tab: the round button at the trailing end of the tab bar
# (RootTabView.qml: 84 high, 16 right margin, 56 wide, 22 bottom margin),
# in the phone-sized window (393 x 852).
WINDOW_WIDTH, WINDOW_HEIGHT, BAR_HEIGHT = 393, 852, 84
SCAN_TAB = (WINDOW_WIDTH - 16 - 28, WINDOW_HEIGHT - BAR_HEIGHT + (BAR_HEIGHT - 22) // 2)


def make_page_photo(path, width, height):
    # A white page with lines of text, turned a little, on a wooden-brown
    # desk, wholly in view, so that its outline shows over it.
    page_w, page_h = int(width * 0.6), int(height * 0.6)
    draw = []
    for line in range(24):
        y = 40 + line * (page_h - 80) // 24
        draw += ["-draw", f"rectangle 30,{y} {page_w - 30 - (line * 37) % 120},{y + max(2, page_h // 90)}"]
    subprocess.run(["convert", "-size", f"{page_w}x{page_h}", "xc:white", "-fill", "#333", *draw,
                    "-background", "#7a5a3a", "-rotate", "7", "-gravity", "center", "-extent", f"{width}x{height}",
                    "+noise", "Gaussian", "-attenuate", "0.3", "-quality", "90", path], check=True)


def make_home(root, name):
    home = os.path.join(root, name)
    os.makedirs(os.path.join(home, "Preferences"), exist_ok=True)
    with open(os.path.join(home, "Preferences", "defaults.json"), "w") as f:
        json.dump({"onboarding.seen": True, "scan.autoCapture": False}, f)
    return home


def one_run(executable, display, home, camera, seconds, keep):
    app = App(executable, display, home, os.path.join(home, "app.log"), camera)
    try:
        time.sleep(1.0)  # the first frame's own work
        app.press(*SCAN_TAB)
        time.sleep(WARM_SECONDS)
        pids = [app.process.pid, display.server.pid]
        start = [cpu_seconds(p) for p in pids]
        began = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - began
        ours, server = [(cpu_seconds(p) - s) / elapsed for p, s in zip(pids, start)]
        if keep:
            display.snapshot(os.path.join(keep, os.path.basename(home) + ".png"))
        if app.process.poll() is not None:
            raise SystemExit(f"the app ended while filming; see {app.log.name}")
        return ours, server
    finally:
        app.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--size", default="1440x1920", help="the preview frames' size, upright")
    parser.add_argument("--camera", choices=("file", "synthetic"), default="file")
    parser.add_argument("--keep")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="bench-camera-screen-")
    os.makedirs(work, exist_ok=True)
    executable = os.path.abspath(args.app)
    if args.camera == "file":
        width, height = (int(v) for v in args.size.split("x"))
        photo = os.path.join(work, "page.jpg")
        make_page_photo(photo, width, height)
        camera = f"file:{photo}"
        what = f"a {args.size} picture at the file camera's 30 fps"
    else:
        camera = "synthetic"
        what = "the synthetic camera"
    display = Display()
    rows = []
    try:
        for i in range(args.runs):
            ours, server = one_run(executable, display, make_home(work, f"run-{i}"), camera, args.seconds, args.keep)
            rows.append((ours, server))
            print(f"run {i + 1}: ours {ours:.2f} cores, X server {server:.2f} over {args.seconds:g} s", flush=True)
    finally:
        display.close()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    median = statistics.median(r[0] for r in rows)
    verdict = "ok" if median <= GOAL_CORES else "OVER"
    print(f"1-minute load at the end: {os.getloadavg()[0]:.2f}")
    print(f"camera screen, auto-capture off, filming {what}: median {median:.2f} cores "
          f"(min {min(r[0] for r in rows):.2f}, max {max(r[0] for r in rows):.2f}), "
          f"X server {statistics.median(r[1] for r in rows):.2f}; goal <= {GOAL_CORES} core: {verdict}")
    return 0 if median <= GOAL_CORES else 1


if __name__ == "__main__":
    sys.exit(main())
