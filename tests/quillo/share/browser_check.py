#!/usr/bin/python3
"""Drives the dashboard in headless Chromium against the share harness on 127.0.0.1.

    browser_check.py <share_harness> [--shots DIR]

Pairs by typing the code and by the ?c= link, uploads, runs a job, downloads
its output and, with a click held across polls, its archive, shows "Lost the
phone" while the server is stopped and recovers when it is back, keeps an
upload named like markup inert, and shoots the three pages at 390 and 1280 px,
light and dark.
"""
import argparse, os, shutil, signal, socket, subprocess, sys, tempfile, urllib.error, urllib.request, zipfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 60  # a bound on each wait, never a pace


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_pdf(path, pages):
    subprocess.run(["gs", "-q", "-sDEVICE=pdfwrite", "-o", path, "-c",
                    f"/Helvetica findfont 30 scalefont setfont 1 1 {pages} {{ /i exch def 72 700 moveto (Page ) show "
                    "i 10 string cvs show showpage } for"], check=True)


class Harness:
    def __init__(self, binary, work, files):
        self.port = free_port()
        env = dict(os.environ, QUILLO_HOME=os.path.join(work, "home"))
        self.process = subprocess.Popen([binary, "--port", str(self.port)] + files, stdout=subprocess.PIPE, text=True,
                                        env=env)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("harness")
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

    harness = Harness(args.harness, work, [os.path.join(work, "Report.pdf")])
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
        raise
    wait = WebDriverWait(driver, WAIT)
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
                urllib.request.urlopen(urllib.request.Request(harness.base + "/auth", data=b"code=1", method="POST"))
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
        if not args.shots:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
