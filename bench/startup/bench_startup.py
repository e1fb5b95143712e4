#!/usr/bin/env python3
"""What starting the app costs before any document, from outside.

    bench/startup/bench_startup.py --app build/release/quillo/app/quillo [--runs 5]
        [--program build/release/QuilloConvert/cli/quillo-convert ...]

Starts the app again and again in a real window on a private Xvfb (software
rendering, as on a machine without a GPU), its introduction already seen and
its library empty, and reads for each start: the time from the spawn to the
first frame drawn (the app says "quillo: window shown" then), the shared
libraries mapped (Qt's plugins and the graphics stack included) and the
resident set at that moment, and the CPU time the process spent until then.
Prints the median and the spread of each beside the goals (first frame <=
0.7 s, <= 150 MiB), and the libraries the program links (ldd) beside theirs
(<= 150). Each --program, a command-line program of ours, has its linked
libraries counted beside the goal (<= 60) and beside the command-line tools
a user would run instead (qpdf, pdftotext, pdftoppm, img2pdf's python3).
Run it pinned (taskset) and give the machine's load beside the figures.
"""
import argparse, os, select, shutil, statistics, subprocess, sys, tempfile, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "idle"))
from bench_idle import Display, cpu_seconds, make_home  # noqa: E402

GOAL_SECONDS, GOAL_MIB, GOAL_LIBRARIES, GOAL_PROGRAM_LIBRARIES = 0.7, 150, 150, 60
PEER_PROGRAMS = ("qpdf", "pdftotext", "pdftoppm", "python3")


def linked_libraries(executable):
    out = subprocess.run(["ldd", executable], capture_output=True, text=True).stdout
    return sum(1 for line in out.splitlines() if line.strip() and not line.strip().startswith("linux-vdso"))


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def mapped_libraries(pid):
    names = set()
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            path = line.split()[-1] if len(line.split()) >= 6 else ""
            if ".so" in os.path.basename(path):
                names.add(path)
    return len(names)


def one_start(executable, display, home):
    env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb", QUILLO_HOME=home,
               XDG_RUNTIME_DIR=os.path.join(home, "run"), QUILLO_CAMERA="synthetic")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    began = time.monotonic()
    process = subprocess.Popen([executable], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, bufsize=0)
    seen, pending = None, b""
    deadline = began + 60
    try:
        while seen is None and time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], deadline - time.monotonic())
            if not ready:
                break
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            if b"quillo: window shown" in pending:
                seen = time.monotonic() - began
        if seen is None:
            raise SystemExit(f"no first frame within 60 s: {pending[-2000:].decode(errors='replace')}")
        return seen, rss_mib(process.pid), mapped_libraries(process.pid), cpu_seconds(process.pid)
    finally:
        process.terminate()
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--program", action="append", default=[])
    args = parser.parse_args()
    executable = os.path.abspath(args.app)
    work = tempfile.mkdtemp(prefix="bench-startup-")
    display = Display()
    rows = []
    try:
        one_start(executable, display, make_home(work, "warm-up", True, None))  # the files in the page cache
        for i in range(args.runs):
            rows.append(one_start(executable, display, make_home(work, f"run-{i}", True, None)))
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"1-minute load at the end: {os.getloadavg()[0]:.2f}")
    linked = linked_libraries(executable)
    ok = linked <= GOAL_LIBRARIES
    print(f"linked shared libraries: {linked}, goal <= {GOAL_LIBRARIES}{' ok' if ok else ' OVER'}")
    peers = ", ".join(f"{name} {linked_libraries(shutil.which(name))}" for name in PEER_PROGRAMS if shutil.which(name))
    for program in args.program:
        count = linked_libraries(program)
        within = count <= GOAL_PROGRAM_LIBRARIES
        ok = ok and within
        print(f"{os.path.basename(program)} links {count} shared libraries, goal <= {GOAL_PROGRAM_LIBRARIES}"
              f"{' ok' if within else ' OVER'} (beside {peers})")
    for index, (name, unit, goal) in enumerate([("first frame", "s", GOAL_SECONDS), ("resident set", "MiB", GOAL_MIB),
                                                 ("shared libraries mapped", "", None), ("CPU until then", "s", None)]):
        values = [r[index] for r in rows]
        median = statistics.median(values)
        verdict = "" if goal is None else (" ok" if median <= goal else " OVER")
        ok = ok and (goal is None or median <= goal)
        goal_text = "" if goal is None else f", goal <= {goal} {unit}"
        print(f"{name}: median {median:.3f} {unit} (min {min(values):.3f}, max {max(values):.3f}){goal_text}{verdict}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
