#!/usr/bin/env python3
"""Load on the share server beside lighttpd serving the same files.

    bench/share/bench_share.py --harness build/release/quillo/share/share_harness file.pdf ... [--keep DIR]

wrk (-d10s --timeout 2s, one request per connection) asks each server for
/api/state and for the first file at 1, 16 and 64 connections; the table
gives requests and bytes per second and our share of lighttpd's requests per
second, against the goal for that many connections. Then 100 slow clients
trickle request heads at a byte a second, from one address and from a
hundred, coming back whenever they are answered or closed, while the paired
client downloads the first file over and over: the share of its downloads
that went through, against the goal of 90 %. Without files a 1 MiB PDF is
made.
"""
import argparse, json, os, re, selectors, shutil, signal, socket, subprocess, sys, tempfile, threading, time
import urllib.request, http.cookiejar

WRK = ["wrk", "-d10s", "--timeout", "2s", "-H", "Connection: close"]
CONNECTIONS = (1, 16, 64)
GOALS = {1: 0.5, 16: 0.3, 64: 0.3}  # our requests per second over lighttpd's, at least
SLOW_CLIENTS = 100
TRICKLE_SECONDS = 15
TRICKLE_GOAL = 0.9  # the paired client's downloads that go through, at least


def units(text, scale):
    m = re.match(r"([\d.]+)([A-Za-z]*)", text)
    return float(m.group(1)) * scale.get(m.group(2), 1)


def wrk(url, connections, headers=()):
    args = WRK + [f"-c{connections}", f"-t{min(2, connections)}"]
    for h in headers:
        args += ["-H", h]
    out = subprocess.run(args + [url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    bps = units(re.search(r"Transfer/sec:\s+(\S+)", out).group(1), {"B": 1, "KB": 1024, "MB": 1 << 20, "GB": 1 << 30})
    errors = re.search(r"Socket errors: (.*)", out)
    non2xx = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rps, bps, (errors.group(1) if errors else ""), int(non2xx.group(1)) if non2xx else 0


def trickle(port, host, addresses, stop):
    """Keeps SLOW_CLIENTS connections sending a head that never ends, a byte a second each."""
    chooser = selectors.DefaultSelector()
    slow = [None] * SLOW_CLIENTS

    def connect(i):
        s = socket.socket()
        s.bind((f"127.0.3.{1 + i % addresses}", 0))
        try:
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET / HTTP/1.1\r\nHost: {host}\r\nX-Slow: ".encode())
        except OSError:
            s.close()
            return
        s.setblocking(False)
        slow[i] = s
        chooser.register(s, selectors.EVENT_READ, i)

    def drop(i):
        chooser.unregister(slow[i])
        slow[i].close()
        slow[i] = None

    while not stop.is_set():
        for i in range(SLOW_CLIENTS):
            if slow[i] is None:
                connect(i)
            else:
                try:
                    slow[i].send(b"x")
                except OSError:
                    drop(i)
        second = time.monotonic() + 1
        while not stop.is_set() and time.monotonic() < second:
            for key, _ in chooser.select(timeout=max(0, second - time.monotonic())):
                drop(key.data)  # answered or closed: back with a new connection at the next byte
    for i in range(SLOW_CLIENTS):
        if slow[i] is not None:
            drop(i)


def downloads_beside_trickle(base, cookie, url, expected, addresses):
    port = int(base.rsplit(":", 1)[1])
    stop = threading.Event()
    slow = threading.Thread(target=trickle, args=(port, base.split("//")[1], addresses, stop))
    slow.start()
    try:
        time.sleep(2)  # the slow heads take their slots first, as they would on a crowded network
        tried = served = 0
        end = time.monotonic() + TRICKLE_SECONDS
        while time.monotonic() < end:
            tried += 1
            try:
                request = urllib.request.Request(url, headers={"Cookie": cookie.split(": ", 1)[1]})
                with urllib.request.urlopen(request, timeout=5) as answer:
                    served += answer.status == 200 and answer.read() == expected
            except OSError:
                pass
        return tried, served
    finally:
        stop.set()
        slow.join()


def make_pdf(path):
    # A PDF of about 1 MiB: pages of incompressible text in one stream each.
    subprocess.run(["gs", "-q", "-sDEVICE=pdfwrite", "-dCompressPages=false", "-o", path, "-c",
                    "/Courier findfont 6 scalefont setfont 1 1 60 { pop 0 1 110 { 10 exch 7 mul moveto "
                    "(0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz) show } for showpage } for"],
                   check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--harness", required=True)
    parser.add_argument("--keep")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="bench-share-")
    os.makedirs(work, exist_ok=True)
    files = [os.path.abspath(f) for f in args.files]
    if not files:
        files = [os.path.join(work, "one-mib.pdf")]
        make_pdf(files[0])
    env = dict(os.environ, QUILLO_HOME=os.path.join(work, "home"))
    harness = subprocess.Popen([args.harness] + files, stdout=subprocess.PIPE, text=True, env=env)
    lighttpd = None
    try:
        lines = {}
        while "pairing" not in lines:
            line = harness.stdout.readline()
            if not line:
                sys.exit("the harness ended")
            key, _, value = line.strip().partition(" ")
            lines[key] = value
        base = lines["address"]
        jar = http.cookiejar.CookieJar()
        opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))
        form = re.search(r'name="form" value="([^"]+)"', opener.open(base + "/").read().decode()).group(1)
        opener.open(base + "/auth", data=f"code={lines['code']}&form={form}".encode()).read()
        cookie = "Cookie: " + "; ".join(f"{c.name}={c.value}" for c in jar)
        state = opener.open(base + "/api/state").read()
        first = json.loads(state)["files"][0]["id"]

        root = os.path.join(work, "www")
        os.makedirs(root, exist_ok=True)
        with open(os.path.join(root, "state.json"), "wb") as f:
            f.write(state)
        shutil.copy(files[0], os.path.join(root, "file.pdf"))
        conf = os.path.join(work, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write(f'server.document-root = "{root}"\nserver.bind = "127.0.0.1"\nserver.port = 18089\n'
                    'server.max-keep-alive-requests = 0\nmimetype.assign = (".pdf" => "application/pdf", ".json" => "application/json")\n')
        lighttpd = subprocess.Popen(["lighttpd", "-D", "-f", conf])
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:18089/state.json").read()
                break
            except OSError:
                time.sleep(0.05)

        print(f"{'request':<12} {'conns':>5} {'server':<9} {'req/s':>10} {'MB/s':>9}  errors")
        ok = True
        for connections in CONNECTIONS:
            for name, ours, theirs in (("/api/state", base + "/api/state", "http://127.0.0.1:18089/state.json"),
                                       ("/file/", base + "/file/" + first, "http://127.0.0.1:18089/file.pdf")):
                q = wrk(ours, connections, [cookie])
                l = wrk(theirs, connections)
                for who, r in (("quillo", q), ("lighttpd", l)):
                    print(f"{name:<12} {connections:>5} {who:<9} {r[0]:>10.0f} {r[1] / (1 << 20):>9.1f}  "
                          f"{r[2] or 'none'}{' non-2xx ' + str(r[3]) if r[3] else ''}")
                goal = GOALS[connections]
                ratio = q[0] / l[0]
                met = ratio >= goal and not q[2] and not q[3]
                ok &= met
                print(f"{name:<12} {connections:>5} ratio {ratio:.2f} (goal {goal}) {'met' if met else 'NOT met'}")

        with open(files[0], "rb") as f:
            expected = f.read()
        for addresses in (1, SLOW_CLIENTS):
            tried, served = downloads_beside_trickle(base, cookie, base + "/file/" + first, expected, addresses)
            share = served / tried if tried else 0
            met = share >= TRICKLE_GOAL
            ok &= met
            print(f"downloads beside {SLOW_CLIENTS} slow clients from {addresses} address{'es' if addresses > 1 else ''}:"
                  f" {served} of {tried} in {TRICKLE_SECONDS} s ({share:.0%}, goal {TRICKLE_GOAL:.0%})"
                  f" {'met' if met else 'NOT met'}")
        return 0 if ok else 1
    finally:
        harness.send_signal(signal.SIGINT)
        harness.wait()
        if lighttpd:
            lighttpd.terminate()
            lighttpd.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
