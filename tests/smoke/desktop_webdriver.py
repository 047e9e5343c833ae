#!/usr/bin/env python3
"""The main road in the product binary itself, in WebKitGTK, driven through WebKitWebDriver.

Run under an X server (xvfb-run). Usage: desktop_webdriver.py <quillbay> <fake-services> <screens>
Starts the fake services and the driver on loopback, opens a session in which the driver starts
the binary with --automation, signs in through the page, exports a year and waits for the history
to list the job as done. Writes a screenshot of each screen into the folder <screens> (made anew)
and leaves no other file, and no process, behind.
"""
import base64
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

# The fake services' demo account; its documents are dated 2024.
DEMO = {"email": "demo@example.com", "password": "demo-password", "otp": "123456", "tenant": "Muster AG"}
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
ENTER = "\ue007"
# Typing starts at the end of a field's text: backspaces take away its ten characters.
ERASE = "\ue003" * 10
SETTLED = ("const done = arguments[0];"
           "const ending = document.getAnimations().filter(a => a.effect?.getTiming().iterations !== Infinity);"
           "Promise.all(ending.map(a => a.finished.catch(() => null)))"
           ".then(() => requestAnimationFrame(() => requestAnimationFrame(done)));")
NO_UPDATES = "http://127.0.0.1:9/_functions/checkUpdate?target={{target}}&arch={{arch}}&version={{current_version}}"


class Failure(Exception):
    pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Driver:
    def __init__(self, port, screens):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None
        self.screens = screens

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise Failure(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def command(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def start(self, binary):
        capabilities = {"alwaysMatch": {"webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}
        self.session = self.call("POST", "/session", {"capabilities": capabilities})["sessionId"]

    def script(self, source, *args):
        return self.command("POST", "/execute/sync", {"script": source, "args": list(args)})

    def find(self, css):
        return self.command("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def click(self, css):
        self.command("POST", f"/element/{self.find(css)}/click", {})

    def type(self, css, text):
        self.command("POST", f"/element/{self.find(css)}/value", {"text": text})

    def screenshot(self, name):
        # The engine shoots what it last drew: let the screen's fade-ins end and the result be drawn.
        self.command("POST", "/execute/async", {"script": SETTLED, "args": []})
        png = base64.b64decode(self.command("GET", "/screenshot"))
        if not png.startswith(b"\x89PNG"):
            raise Failure(f"the screenshot {name} is no PNG image")
        with open(os.path.join(self.screens, f"{len(os.listdir(self.screens)) + 1:02d}-{name}.png"), "wb") as file:
            file.write(png)


def wait_for(what, check, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = check()
            if value:
                return value
        except (Failure, OSError):
            pass
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.2)


def text_of(driver, css):
    return driver.script("const e = document.querySelector(arguments[0]); return e ? e.textContent : '';", css)


def click_button(driver, label):
    # The page's buttons carry icons; their visible text is what a user reads.
    clicked = driver.script(
        "const b = [...document.querySelectorAll('button, a')].find("
        "e => e.textContent.trim() === arguments[0] && !e.disabled);"
        "if (b) b.click(); return !!b;", label)
    if not clicked:
        raise Failure(f"no enabled button or link {label!r}")


def main_road(driver):
    wait_for("the page title", lambda: driver.command("GET", "/title") == "Quillbay")
    print("desktop webdriver: session started, title Quillbay")

    wait_for("the tenant field", lambda: driver.find('[data-testid="tenant-select"]'))
    driver.screenshot("download")
    driver.click('[data-testid="tenant-select"]')
    wait_for("the sign-in screen", lambda: driver.find("#email"))
    driver.screenshot("sign-in")
    driver.type("#email", DEMO["email"])
    driver.type("#password", DEMO["password"] + ENTER)
    wait_for("the code screen", lambda: driver.find("#otp"))
    driver.screenshot("one-time-code")
    driver.type("#otp", DEMO["otp"])
    wait_for("the code to be taken", lambda: click_button(driver, "Sign in") is None)
    wait_for("the signed-in tenant",
             lambda: DEMO["tenant"] in text_of(driver, '[data-testid="tenant-select"]'))
    print("desktop webdriver: signed in")

    driver.type("#range-from", ERASE + "01.01.2024")
    driver.type("#range-to", ERASE + "31.12.2024")
    click_button(driver, "Start")
    wait_for("the summary", lambda: "documents were successfully downloaded" in text_of(driver, "[data-sonner-toast]"),
             seconds=60)
    summary = re.search(r"(\d+) of (\d+) documents were successfully downloaded(.*)",
                        text_of(driver, "[data-sonner-toast]"))
    if not summary or summary[1] != summary[2] or summary[1] == "0" or "errors" in summary[3]:
        raise Failure(f"the export did not bring every document: {summary and summary[0]!r}")
    print(f"desktop webdriver: {summary[1]} of {summary[2]} documents downloaded")
    driver.screenshot("exported")

    wait_for("the history link", lambda: click_button(driver, "Show history") is None)
    row = '[data-testid="downloads"] tbody tr'
    try:
        wait_for("the job in the history", lambda: "01.01.2024 - 31.12.2024" in text_of(driver, row))
    except Failure:
        raise Failure(f"the history shows: {text_of(driver, 'main')!r}")
    status = text_of(driver, row)
    if "Done" not in status:
        raise Failure(f"the history lists the job as: {status}")
    driver.screenshot("history")
    click_button(driver, "Show details")
    wait_for("the job's documents", lambda: driver.find('[data-testid="document"]'))
    driver.screenshot("details")
    print("desktop webdriver: the history lists the job as done")


def start_fake_services(executable, env):
    child = subprocess.Popen([executable], stdout=subprocess.PIPE, env={**env, "QUILLBAY_FAKE_API_FAULTS": "[]"},
                             text=True)
    return child, json.loads(child.stdout.readline())


def stop(child):
    if child is None or child.poll() is not None:
        return
    child.terminate()
    try:
        child.wait(10)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()


def stop_group(child):
    # The driver's group holds the application and its web processes.
    if child is None:
        return
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        child.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.killpg(child.pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.killpg(child.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run(binary, fake_services, screens):
    shutil.rmtree(screens, ignore_errors=True)
    os.makedirs(screens)
    root = tempfile.mkdtemp(prefix="quillbay-webdriver-")
    dirs = {name: os.path.join(root, name.lower()) for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                                "XDG_RUNTIME_DIR", "XDG_CACHE_HOME")}
    for path in dirs.values():
        os.mkdir(path, 0o700)
    env = {**os.environ, **dirs, "QUILLBAY_ANALYTICS_ENDPOINT": "off", "QUILLBAY_UPDATE_ENDPOINT": NO_UPDATES,
           "NO_AT_BRIDGE": "1"}
    services = driver_process = None
    driver = None
    try:
        services, settings = start_fake_services(fake_services, env)
        port = free_port()
        driver_process = subprocess.Popen(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"],
                                          env={**env, **settings}, start_new_session=True,
                                          stdout=subprocess.DEVNULL)
        driver = Driver(port, screens)
        wait_for("the driver", lambda: driver.call("GET", "/status").get("ready"), seconds=30)
        driver.start(os.path.abspath(binary))
        main_road(driver)
        return 0
    except (Failure, OSError, ValueError) as error:
        print(f"desktop webdriver: {error}", file=sys.stderr)
        log = os.path.join(dirs["XDG_DATA_HOME"], "app.quillbay.desktop", "logs", "Quillbay.log")
        if os.path.exists(log):
            with open(log) as lines:
                sys.stderr.write(lines.read())
        return 1
    finally:
        if driver is not None and driver.session is not None:
            try:
                driver.call("DELETE", f"/session/{driver.session}")
            except (Failure, OSError):
                pass
        stop_group(driver_process)
        stop(services)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: desktop_webdriver.py <quillbay binary> <fake-services binary> <screenshot folder>")
    sys.exit(run(*sys.argv[1:]))
