#!/usr/bin/env python3
"""What each program loads at start, read from outside with ldd.

    linked_libraries_check.py NAME=PROGRAM[:LIMIT] ... [--not NAME=PREFIX,...] --module MODULE=PREFIX ...

Every program loads at most LIMIT shared libraries when given one (all of
them, the ones its own libraries need included) and none of OpenCV's picture codecs or
video layer, nor the renderer: pictures go through our own codecs, videos
and webcams through a module loaded only when one is opened, and pages are
drawn by a module loaded at the first page drawn. Each module must itself
load a library whose name starts with its PREFIX (the one the programs must
not), or the check could not tell it apart. Each --not names
libraries a program's code does not call (by the start of their names), so
it must not load them either. Prints every program's count. A sanitizer's
runtime, which a sanitizer build links into every program, is not counted.
"""
import subprocess, sys

FORBIDDEN = ("libopencv_imgcodecs", "libopencv_videoio", "libpoppler")
SANITIZERS = ("libasan", "libtsan", "liblsan", "libubsan")


def loaded(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    names = []
    for line in out.splitlines():
        line = line.strip()
        if not line or line.startswith(("linux-vdso",) + SANITIZERS) or "statically linked" in line:
            continue
        names.append(line.split()[0])
    return names


def main(argv):
    programs, modules, uncalled = [], [], {}
    it = iter(argv)
    for arg in it:
        if arg == "--module":
            path, _, prefix = next(it).rpartition("=")
            modules.append((path, prefix))
        elif arg == "--not":
            name, _, prefixes = next(it).partition("=")
            uncalled.setdefault(name, []).extend(p for p in prefixes.split(",") if p)
        else:
            name, rest = arg.split("=", 1)
            path, _, limit = rest.partition(":")
            programs.append((name, path, int(limit) if limit else None))
    failures = []
    if not modules:
        failures.append("no module given: the check sees nothing")
    for path, prefix in modules:
        if not any(n.startswith(prefix) for n in loaded(path)):
            failures.append(f"the module {path} does not load {prefix}: the check sees nothing")
    for name, path, limit in programs:
        names = loaded(path)
        bad = sorted(n for n in names if n.startswith(FORBIDDEN + tuple(uncalled.get(name, ()))))
        bound = f" (at most {limit})" if limit is not None else ""
        print(f"{name}: {len(names)} shared libraries{bound}" + (f", loads {', '.join(bad)}" if bad else ""))
        if limit is not None and len(names) > limit:
            failures.append(f"{name} loads {len(names)} shared libraries, more than {limit}")
        if bad:
            failures.append(f"{name} loads {', '.join(bad)}")
    unknown = sorted(set(uncalled) - {name for name, _, _ in programs})
    failures += [f"--not names {name}, which is not among the programs" for name in unknown]
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
