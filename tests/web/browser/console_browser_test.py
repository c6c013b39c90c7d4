#!/usr/bin/python3
"""Drives the web console in headless Chromium: an ad added from a picture
with a GBK name reaches the file and the air, a colleague's hand edit is not
written over, a channel past the six sections is marked, and what must be
refused is. With --screenshots DIR it renders the pages there instead.

Runs inside the private network namespace (ctest starts it through
netns-run): the console listens on the namespace's loopback only."""

import argparse
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import WebDriverWait

PASSWORD = "correct horse"
WAIT_SECONDS = 20
GBK_NAME = "新闻频道.jpg"
AIR_GROUP = "224.1.1.1:10001"  # where both senders send by default


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def channel_list(count, name_bytes):
    lines = ["IPTV multicast IP List", "@freq:200#", "@version:3#", "@index:1#"]
    for i in range(count):
        name = "Channel %03d " % i + "x" * (name_bytes - 12)
        lines.append("@mcast:%d:%s:224.5.%d.%d:5000::1:0#" % (100 + i, name, i // 200, i % 200 + 1))
    lines.append("@end#")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


class Run:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.plakor = work / "plakor"
        self.tidewell = work / "tidewell"
        shutil.copytree(args.samples / "plakor", self.plakor)
        shutil.copytree(args.samples / "tidewell", self.tidewell)
        password_file = work / "password"
        subprocess.run([args.console, "--set-password", "--password-file", password_file],
                       input=PASSWORD + "\n", text=True, check=True, capture_output=True)
        self.base = "http://127.0.0.1:%d" % free_port()
        self.server = subprocess.Popen([args.console, "--plakor-dir", self.plakor, "--tidewell-dir", self.tidewell,
                                        "--password-file", password_file, "--static-dir", args.pages,
                                        "--listen", self.base[len("http://"):], "--watch-group", AIR_GROUP],
                                       stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            try:
                socket.create_connection(("127.0.0.1", int(self.base.rsplit(":", 1)[1])), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or self.server.poll() is not None:
                    raise RuntimeError("the console did not start")
                time.sleep(0.05)
        options = webdriver.ChromeOptions()
        options.binary_location = args.chromium
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=%s" % (work / "profile")):
            options.add_argument(flag)
        self.browser = webdriver.Chrome(service=Service(args.driver), options=options)
        self.wait = WebDriverWait(self.browser, WAIT_SECONDS)

    def close(self):
        self.browser.quit()
        self.server.terminate()
        self.server.wait(timeout=WAIT_SECONDS)

    def open(self, page):
        self.browser.get(self.base + page)

    def log_in(self, password=PASSWORD):
        field = self.wait.until(ready.visibility_of_element_located((By.ID, "password")))
        field.send_keys(password)
        self.browser.find_element(By.CSS_SELECTOR, "#login-form button").click()

    def logged_in(self):
        self.wait.until(ready.visibility_of_element_located((By.ID, "main")))

    def notice(self, text):
        self.wait.until(ready.text_to_be_present_in_element((By.ID, "notice"), text))
        return self.browser.find_element(By.ID, "notice").text

    def fetch(self, script):
        """Runs a fetch in the page and gives its status."""
        return self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];" + script + ".then((r) => done(r.status), () => done(-1));")

    def catalogue(self):
        return (self.plakor / "adv_config.ini").read_bytes()

    def edit_by_hand(self, old, new):
        path = self.plakor / "adv_config.ini"
        data = path.read_bytes()
        assert old in data, old
        path.write_bytes(data.replace(old, new, 1))


def start_senders(run):
    """Both senders on the namespace's loopback; stopped by stop_senders."""
    return [subprocess.Popen([program, "--headless", "--data-dir", folder], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
            for program, folder in ((run.args.plakor, run.plakor), (run.args.tidewell, run.tidewell))]


def stop_senders(senders):
    for sender in senders:
        sender.terminate()
        sender.wait(timeout=WAIT_SECONDS)


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what)


def test(run, args):
    # A wrong password is refused; the right one opens the console.
    run.open("/catalogue.html")
    run.log_in("wrong horse")
    run.wait.until(ready.text_to_be_present_in_element((By.CSS_SELECTOR, ".login-error"), "Wrong password"))
    check(not run.browser.find_element(By.ID, "main").is_displayed(), "a wrong password is refused")
    run.log_in()
    run.logged_in()

    # An ad added from a picture with a GBK name: in the folder, in the file, on the air.
    picture = run.work / GBK_NAME
    shutil.copy(run.plakor / "welcome.jpg", picture)
    run.wait.until(ready.presence_of_element_located((By.CSS_SELECTOR, "input[data-type='0']"))).send_keys(str(picture))
    said = run.notice("Added as [pic-")
    number = int(said.split("[pic-")[1].split("]")[0])
    gbk = GBK_NAME.encode("gbk")
    check(os.path.exists(os.fsencode(run.plakor) + b"/" + gbk), "the picture is kept under its GBK name")
    check(b"name=" + gbk + b"\r\n" in run.catalogue(), "the file holds the GBK name")
    check(run.browser.find_element(By.CSS_SELECTOR, "li[data-number='%d']" % number).text == GBK_NAME,
          "the tree shows the name in Unicode")
    stream = run.work / "air.ts"
    subprocess.run([args.plakor, "--dump-ts", stream, "--data-dir", run.plakor], check=True, capture_output=True)
    saved = run.work / "received"
    report = subprocess.run([args.monitor, "--file", stream, "--json", "--save-dir", saved],
                            capture_output=True, text=True)
    received = json.loads(report.stdout)
    numbers = json.dumps(received)
    check('"ad_number": %d' % number in numbers, "the monitor decodes the new ad on the air")
    sent = picture.read_bytes()
    check(any(p.read_bytes() == sent for p in saved.rglob("*") if p.is_file()),
          "the picture the monitor reassembles is the one uploaded")

    # A colleague's hand edit between load and save is refused with what changed.
    run.browser.find_element(By.CSS_SELECTOR, "li[data-number='1']").click()
    run.wait.until(ready.text_to_be_present_in_element((By.CSS_SELECTOR, "#editor h2"), "[pic-1]"))
    text1 = run.browser.find_element(By.ID, "field-text1")
    run.edit_by_hand(b"pos_x=100", b"pos_x=120")
    edited = run.catalogue()
    text1.clear()
    text1.send_keys("我的改动")
    run.browser.find_element(By.ID, "save").click()
    said = run.notice("changed in the file by someone else")
    check("pos_x" in said, "the refusal names what the colleague changed")
    check(run.catalogue() == edited, "the hand edit is not written over")

    # Refused: a change without the anti-forgery token, an upload over the
    # bound, a picture outside the folders, a path outside the console's pages.
    before = run.catalogue()
    status = run.fetch("fetch('/api/catalogue/fields', {method: 'POST', headers: {'Content-Type': 'application/json'},"
                       " body: JSON.stringify({number: 1, revision: '00', fields: {posX: 1}})})")
    check(status == 403 and run.catalogue() == before, "a change without the anti-forgery token is refused")
    csrf = run.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch('/api/session').then((r) => r.json()).then((j) => done(j.csrf));")
    status = run.fetch("fetch('/api/catalogue/upload?type=0&file=big.jpg', {method: 'POST', headers: {'X-CSRF-Token': '%s'},"
                       " body: new Blob([new Uint8Array(5 * 1024 * 1024)])})" % csrf)
    check(status == 413 and not (run.plakor / "big.jpg").exists(), "an upload over the bound is refused")
    (run.work / "outside.jpg").write_bytes(sent)
    run.edit_by_hand(b"path=welcome.jpg", b"path=../outside.jpg")
    check(run.fetch("fetch('/api/picture?n=1')") == 403, "a picture outside the data folders is not served")
    check(run.fetch("fetch('/%2e%2e/%2e%2e/etc/passwd')") == 404, "a path outside the console's pages is not served")

    # A channel added past the six sections is marked.
    (run.tidewell / "config.txt").write_bytes(channel_list(60, 120))
    run.open("/channels.html")
    run.logged_in()
    rows = run.wait.until(ready.presence_of_all_elements_located((By.CSS_SELECTOR, "#channel-table tbody tr")))
    for name, value in (("number", "999"), ("name", "新加频道"), ("address", "224.9.9.9"), ("port", "5000"),
                        ("remark", ""), ("group", "1")):
        field = run.browser.find_element(By.ID, "channel-" + name)
        field.clear()
        field.send_keys(value)
    run.browser.find_element(By.ID, "add").click()
    run.notice("will not go on the air")
    row = run.wait.until(ready.presence_of_element_located((By.XPATH, "//tr[td[text()='新加频道']]")))
    check("off-air" in row.get_attribute("class"), "the added channel past the six sections is marked")
    check(len(run.browser.find_elements(By.CSS_SELECTOR, "#channel-table tbody tr")) == len(rows) + 1,
          "the table shows the added channel")
    check("新加频道".encode("gbk") in (run.tidewell / "config.txt").read_bytes(), "the channel is stored as GBK")

    # The air page: what the senders publish and what a box receives, refreshed without a reload.
    run.edit_by_hand(b"path=../outside.jpg", b"path=welcome.jpg")
    run.open("/air.html")
    run.logged_in()
    senders = start_senders(run)
    try:
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "sender-plakor"), "Sent by process"))
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "box"), "Ads (%d)" % number))
        check(True, "the air page shows the new ad as a box receives it")
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "box"), "Channel 000"))
        check("新加频道" not in run.browser.find_element(By.ID, "box").text,
              "the channel marked not on the air does not reach the box")
    finally:
        stop_senders(senders)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain for " + what)
        time.sleep(0.1)


def screenshots(run, out):
    out.mkdir(parents=True, exist_ok=True)
    # A channel list a little longer than the six sections carry.
    sample = (run.args.samples / "tidewell" / "config.txt").read_bytes()
    extra = channel_list(45, 120).split(b"@index:1#\r\n")[1].replace(b"@end#\r\n", b"")
    (run.tidewell / "config.txt").write_bytes(sample.replace(b"@end#", extra + b"@end#"))
    # Both senders running (on the namespace's loopback), so the air page shows what they publish.
    senders = start_senders(run)
    try:
        for status in (run.plakor / ".plakor.status", run.tidewell / ".tidewell.status"):
            wait_for(lambda: status.exists() and b"status=on air" in status.read_bytes(), str(status))
        run.open("/catalogue.html")
        run.log_in()
        run.logged_in()
        run.wait.until(ready.element_to_be_clickable((By.CSS_SELECTOR, "li[data-number='1']"))).click()
        run.wait.until(ready.text_to_be_present_in_element((By.CSS_SELECTOR, "#editor h2"), "[pic-1]"))
        run.wait.until(lambda b: b.execute_script("const i = document.querySelector('.preview'); return i && i.complete;"))
        run.browser.save_screenshot(str(out / "headend-web-catalogue.png"))
        run.open("/channels.html")
        run.logged_in()
        run.wait.until(ready.presence_of_element_located((By.CSS_SELECTOR, "#channel-table tbody tr.off-air")))
        run.browser.execute_script("document.querySelector('.table-wrap').scrollTop = 99999;")
        run.browser.save_screenshot(str(out / "headend-web-channels.png"))
        run.open("/air.html")
        run.logged_in()
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "sender-tidewell"), "Sent by process"))
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "box"), "Ads (3)"))
        run.wait.until(ready.text_to_be_present_in_element((By.ID, "box"), "Channel table, version"))
        run.browser.set_window_size(1400, 1450)
        run.browser.save_screenshot(str(out / "headend-web-air.png"))
    finally:
        stop_senders(senders)
    print("screenshots: wrote", ", ".join(sorted(p.name for p in out.glob("headend-web-*.png"))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--console", required=True)
    parser.add_argument("--pages", required=True, type=pathlib.Path)
    parser.add_argument("--samples", required=True, type=pathlib.Path)
    parser.add_argument("--plakor")
    parser.add_argument("--monitor")
    parser.add_argument("--tidewell")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--driver", default="/usr/bin/chromedriver")
    parser.add_argument("--screenshots", type=pathlib.Path)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="web_browser_") as folder:
        run = Run(args, pathlib.Path(folder))
        try:
            if args.screenshots:
                screenshots(run, args.screenshots)
            else:
                test(run, args)
        finally:
            run.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
