#!/usr/bin/python3
"""Drives the dashboard in headless Chromium against the share harness.

    browser_check.py <share_harness> [--address A] [--other B] [--shots DIR]

The harness listens on A (127.0.0.1 unless named; netns_browser_check.sh runs
this inside a network namespace of its own with LAN-like addresses, where
browsers send no fetch metadata). Pairs by typing the code and by the ?c=
link, uploads PDFs that the library then lists, runs a job, downloads a
document, the job's output and, with a click held across polls, its archive,
shows "Lost the phone" while the server is stopped and recovers when it is
back, keeps an upload named like markup inert, checks that a page of another
origin (on B, or another port of A) cannot post to any route, and shoots the
three pages at 390 and 1280 px, light and dark.
"""
import argparse, html, http.server, os, re, shutil, signal, socket, subprocess, sys, tempfile, threading
import urllib.error, urllib.parse, urllib.request, zipfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 60  # a bound on each wait, never a pace


def free_port(address):
    with socket.socket() as s:
        s.bind((address, 0))
        return s.getsockname()[1]


def make_pdf(path, pages):
    subprocess.run(["gs", "-q", "-sDEVICE=pdfwrite", "-o", path, "-c",
                    f"/Helvetica findfont 30 scalefont setfont 1 1 {pages} {{ /i exch def 72 700 moveto (Page ) show "
                    "i 10 string cvs show showpage } for"], check=True)


class Harness:
    def __init__(self, binary, work, files, address):
        self.port = free_port(address)
        self.home = os.path.join(work, "home")
        env = dict(os.environ, QUILLO_HOME=self.home)
        self.process = subprocess.Popen([binary, "--address", address, "--port", str(self.port)] + files,
                                        stdout=subprocess.PIPE, text=True, env=env)
        self.codes = []
        self.base = self.read_until("address")
        self.read_until("pairing")

    def read_until(self, key):
        while True:
            line = self.process.stdout.readline()
            if not line:
                sys.exit("the harness ended")
            name, _, value = line.strip().partition(" ")
            if name == "code":
                self.codes.append(value)
            if name == key:
                return value

    def code(self):
        return self.codes[-1]

    def signal(self, number, key):
        self.process.send_signal(number)
        self.read_until(key)

    def close(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait()


def check(condition, what):
    if not condition:
        raise AssertionError(what)


# The posts a page of another origin might make for the paired browser: each route, as a form submits it.
HOSTILE_POSTS = [("/auth", "application/x-www-form-urlencoded", {"code": "000000"}),
                 ("/api/jobs", "text/plain", {'{"op":"ocr","fileIds":["x"],"x":"': '"}'}),
                 ("/api/jobs/x/cancel", "application/x-www-form-urlencoded", {"a": "b"}),
                 ("/upload", "multipart/form-data", {"file": "x"}),
                 ("/api/session/end", "application/x-www-form-urlencoded", {"a": "b"})]


class HostilePages:
    """Serves, on another origin, a page whose form posts at once to one route of the share server."""

    def __init__(self, address, target):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
                route, enctype, fields = HOSTILE_POSTS[int(query["i"][0])]
                inputs = "".join(f'<input type="hidden" name="{html.escape(k)}" value="{html.escape(v)}">'
                                 for k, v in fields.items())
                page = (f'<!DOCTYPE html><form id="f" method="POST" enctype="{enctype}" action="{target}{route}">'
                        f'{inputs}</form><script>document.getElementById("f").submit();</script>').encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((address, 0), Handler)
        self.base = f"http://{address}:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def form_token(base):
    page = urllib.request.urlopen(base + "/").read().decode()
    return re.search(r'name="form" value="([A-Za-z0-9_-]{43})"', page).group(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("harness")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--other", help="the address of the other origin's pages; another port of --address when none")
    parser.add_argument("--shots")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="share-browser-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    make_pdf(os.path.join(work, "Report.pdf"), 3)
    upload = os.path.join(work, "Upload.pdf")
    make_pdf(upload, 2)
    markup = os.path.join(work, "<img src=x onerror=alert(1)>.pdf")
    shutil.copy(upload, markup)
    shots = args.shots or os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)

    harness = Harness(args.harness, work, [os.path.join(work, "Report.pdf")], args.address)
    hostile = HostilePages(args.other or args.address, harness.base)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,900"):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    try:
        driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    except Exception:
        harness.close()
        hostile.close()
        raise
    # A download over plain http from a LAN address waits for the user to keep it, as an insecure download;
    # here, where no one can click, the browser is told to keep every download. Nothing else about the address
    # changes: it is still no trustworthy origin, and the browser sends no fetch metadata to it.
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    # The page redraws itself as it changes (a pairing, a poll): a condition that meets an element the redraw
    # replaced is looked at again, as one that meets none yet is.
    wait = WebDriverWait(driver, WAIT, ignored_exceptions=(StaleElementReferenceException,))
    text = lambda: driver.find_element(By.TAG_NAME, "body").text

    # The lists are redrawn by polls that change them: elements are looked up afresh for each click.
    def click(by, what):
        def attempt(d):
            try:
                d.find_element(by, what).click()
                return True
            except StaleElementReferenceException:
                return False
        wait.until(attempt)

    # A press held while the page polls twice, then released: a slow click, which no poll may swallow.
    def held_click(xpath):
        driver.execute_script("window.polls = 0; new PerformanceObserver(list => { for (const e of list.getEntries())"
                              " if (e.name.includes('/api/state')) window.polls += 1; }).observe({type: 'resource'});")
        link = driver.find_element(By.XPATH, xpath)
        driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", link)
        x, y = driver.execute_script("const b = arguments[0].getBoundingClientRect();"
                                     " return [b.left + b.width / 2, b.top + b.height / 2];", link)
        mouse = lambda kind: driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                                                    {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})
        mouse("mousePressed")
        wait.until(lambda d: d.execute_script("return window.polls") >= 2)
        mouse("mouseReleased")

    # Clicks a download link and waits until its file has landed whole, so that one download
    # is over before the next begins; the path it landed at.
    def download(xpath, suffix, held=False):
        if held:
            held_click(xpath)
        else:
            click(By.XPATH, xpath)

        def landed(d):
            names = os.listdir(downloads)
            found = [n for n in names if n.endswith(suffix)]
            return found and not any(n.endswith(".crdownload") for n in names) and os.path.join(downloads, found[0])
        try:
            return wait.until(landed)
        except TimeoutException:
            raise AssertionError(f"no {suffix} download landed; the folder holds {sorted(os.listdir(downloads))}")

    def shoot(name):
        for scheme in ("light", "dark"):
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                   {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
            for width in (390, 1280):
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                       {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": width < 500})
                driver.save_screenshot(os.path.join(shots, f"{name}-{width}-{scheme}.png"))
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    try:
        # Pairing through the ?c= link: the field is filled in.
        driver.get(f"{harness.base}/?c={harness.code()}")
        field = driver.find_element(By.NAME, "code")
        check(field.get_attribute("value") == harness.code(), "prefilled code")
        shoot("code-page")
        driver.find_element(By.CSS_SELECTOR, "button.primary").click()
        wait.until(lambda d: "Paired" in text())
        wait.until(lambda d: "Report" in d.find_element(By.ID, "files").text)
        shoot("dashboard")

        # Disconnect: a new code, typed this time.
        driver.find_element(By.XPATH, "//button[text()='Disconnect']").click()
        wait.until(lambda d: d.find_elements(By.NAME, "code"))
        harness.read_until("pairing")
        driver.find_element(By.NAME, "code").send_keys(harness.code())
        driver.find_element(By.CSS_SELECTOR, "button.primary").click()
        wait.until(lambda d: "Report" in d.find_element(By.ID, "files").text)

        # Upload two PDFs, one named like markup: both are picked when they arrive.
        picker = driver.find_element(By.ID, "picker")
        picker.send_keys(upload + "\n" + markup)
        wait.until(lambda d: "2 ready — pick what to do with it below." in d.find_element(By.ID, "dropline").text)
        check(os.path.exists(os.path.join(harness.home, "Documents", "Upload.pdf")), "the upload is in the library")
        try:
            driver.switch_to.alert
            raise AssertionError("an uploaded name ran as markup")
        except NoAlertPresentException:
            pass
        check("img src=x onerror=alert(1)" in driver.find_element(By.ID, "files").text, "the name shows as text")
        check(not driver.find_elements(By.CSS_SELECTOR, "#files img:not(.thumb)"), "no markup from a name")

        # Pick the Report only and split it; download one output and the archive.
        while driver.find_elements(By.CSS_SELECTOR, "#files .file.on"):
            click(By.CSS_SELECTOR, "#files .file.on")
        click(By.XPATH, "//div[@class='file']//div[@class='name' and text()='Report']")
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#files .file.on")) == 1)
        driver.find_element(By.XPATH, "//button[.//div[text()='Split']]").click()
        driver.find_element(By.ID, "send").click()
        archive_link = "//div[@id='results']//a[starts-with(text(),'Download all (3)')]"
        wait.until(lambda d: d.find_elements(By.XPATH, archive_link))
        output = download("//div[@id='results']//a[starts-with(text(),'Report page 1.pdf')]", ".pdf")
        subprocess.run(["qpdf", "--check", output], check=True, capture_output=True)
        archive = download(archive_link, ".zip", held=True)
        with zipfile.ZipFile(archive) as z:
            check(z.testzip() is None and len(z.namelist()) == 3, "archive")

        # A document on offer, fetched by the browser with its session.
        report = driver.execute_script(
            "return fetch('/api/files').then(r => r.json()).then(a => a.files.find(f => f.name === 'Report').id);")
        for name in os.listdir(downloads):
            os.remove(os.path.join(downloads, name))
        driver.execute_script("const a = document.createElement('a'); a.href = '/file/' + arguments[0];"
                              " document.body.appendChild(a); a.click();", report)
        document = wait.until(lambda d: "Report.pdf" in os.listdir(downloads) and
                              not any(n.endswith(".crdownload") for n in os.listdir(downloads)) and
                              os.path.join(downloads, "Report.pdf"))
        check(open(document, "rb").read() == open(os.path.join(harness.home, "Documents", "Report.pdf"), "rb").read(),
              "the document downloaded whole")

        # A page of another origin posts to every route with the browser's cookie where it goes along: each is
        # refused, and the session, its jobs and its uploads are as they were.
        dashboard = driver.current_window_handle
        jobs_before = driver.execute_script("return fetch('/api/jobs').then(r => r.json()).then(a => a.jobs.length);")
        for i, (route, _, _) in enumerate(HOSTILE_POSTS):
            driver.get(f"{hostile.base}/?i={i}")
            wait.until(lambda d: d.current_url.startswith(harness.base))
            check(text().strip() == "Forbidden", f"a post of another origin to {route} answered {text()[:80]!r}")
        driver.switch_to.window(dashboard)
        driver.get(harness.base + "/")
        wait.until(lambda d: "Report" in d.find_element(By.ID, "files").text)
        check(driver.execute_script("return fetch('/api/jobs').then(r => r.json()).then(a => a.jobs.length);")
              == jobs_before, "no job came from another origin")

        # The phone stops: "Lost the phone" after three failed polls; it comes back.
        harness.signal(signal.SIGUSR1, "stopped")
        wait.until(lambda d: d.find_element(By.ID, "offline").is_displayed())
        check("Lost the phone" in text(), "offline layer")
        shoot("offline")
        harness.signal(signal.SIGUSR2, "started")
        wait.until(lambda d: d.find_elements(By.NAME, "code"))  # a new pairing: the page reloads to the code page
        check(not driver.find_elements(By.ID, "offline"), "recovered")

        # Five wrong codes close the session.
        for _ in range(5):
            try:
                urllib.request.urlopen(urllib.request.Request(harness.base + "/auth", method="POST",
                                                              data=f"code=1&form={form_token(harness.base)}".encode()))
            except urllib.error.HTTPError:
                pass
        driver.get(harness.base + "/")
        check("Too many incorrect codes." in text(), "session closed page")
        shoot("session-closed")
        print(f"browser: every check passed; screenshots in {shots}")
        return 0
    finally:
        driver.quit()
        harness.close()
        hostile.close()
        if not args.shots:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
