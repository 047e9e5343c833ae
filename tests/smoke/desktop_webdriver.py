#!/usr/bin/env python3
"""The main road in the product binary itself, in WebKitGTK, driven through WebKitWebDriver.

Run under an X server (xvfb-run). Usage: desktop_webdriver.py <quillbay> <fake-services> <screens>
Starts the fake services and the driver on loopback, opens a session in which the driver starts
the binary with --automation, signs in through the page, exports a year whose invoice fails once,
watches its progress, finds the failed invoice in the job's details, retries it and sees every
document done. Writes a screenshot of each screen into the folder <screens> (made anew) and leaves
no other file, and no process, behind.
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
# A job's details: its documents counted by state and severity, "3 Done1 Errors".
SUMMARY = '[data-testid="summary"]'
SETTLED = ("const done = arguments[0];"
           "const ending = document.getAnimations().filter(a => a.effect?.getTiming().iterations !== Infinity);"
           "Promise.all(ending.map(a => a.finished.catch(() => null)))"
           ".then(() => requestAnimationFrame(() => requestAnimationFrame(done)));")
# The first fetch of the invoice's PDF fails; every file comes slowly enough to watch the progress.
FAULTS = [{"path": "/files/invoices/*", "status": 500, "times": 1}, {"path": "/files/*", "delayMs": 400}]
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


def press(driver, css, label):
    # A menu opens on the pointer going down, which a click in script does not send: the driver clicks.
    element = wait_for(f"{label!r}", lambda: driver.script(
        "return [...document.querySelectorAll(arguments[0])].find(e => e.textContent.trim() === arguments[1]"
        " && !e.disabled && !e.hasAttribute('data-disabled')) ?? null;", css, label))
    driver.command("POST", f"/element/{element[ELEMENT]}/click", {})


def toast(driver, text):
    # Toasts stack: the one that tells the text, as its text and kind.
    return driver.script(
        "const t = [...document.querySelectorAll('[data-sonner-toast]')]"
        ".find(e => e.textContent.includes(arguments[0]));"
        "return t ? [t.textContent, t.getAttribute('data-type')] : null;", text)


def watch_progress(driver):
    # The bar moves for a moment only: the page itself notes the first running state it shows,
    # Cancel offered and the bar past zero.
    driver.script(
        "const running = () => {"
        "const bar = document.querySelector('[role=\"progressbar\"]');"
        "const cancel = [...document.querySelectorAll('button')].some(b => b.textContent.trim() === 'Cancel');"
        "const value = bar?.getAttribute('aria-valuenow');"
        "return cancel && value && value !== '0' ? value : null; };"
        "window.progressSeen = null;"
        "new MutationObserver((_, observer) => { window.progressSeen = running();"
        "if (window.progressSeen) observer.disconnect(); })"
        ".observe(document.body, {subtree: true, childList: true, attributes: true, characterData: true});")


def documents(driver):
    """The details' documents, each as its state and file name."""
    return driver.script("return [...document.querySelectorAll('[data-testid=\"file-name\"]')]"
                         ".map(name => [name.previousElementSibling.textContent, name.textContent]);")


def sign_in(driver):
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


def export_year(driver):
    """Exports 2024 and watches it; returns the documents done and in all."""
    driver.type("#range-from", ERASE + "01.01.2024")
    driver.type("#range-to", ERASE + "31.12.2024")
    watch_progress(driver)
    click_button(driver, "Start")
    progress = wait_for("the progress of the running job", lambda: driver.script("return window.progressSeen;"),
                        seconds=15)
    print(f"desktop webdriver: the job runs, {progress} % ended")
    text, kind = wait_for("the summary", lambda: toast(driver, "documents were successfully downloaded"), seconds=60)
    summary = re.search(r"(\d+) of (\d+) documents were successfully downloaded( \(1 errors\))?", text)
    if not summary or int(summary[2]) - int(summary[1]) != 1 or not summary[3] or kind != "error":
        raise Failure(f"the export did not fail on the one invoice: {text!r} ({kind})")
    print(f"desktop webdriver: {summary[1]} of {summary[2]} documents downloaded, 1 error")
    driver.screenshot("exported")
    return int(summary[1]), int(summary[2])


def look_back(driver, done):
    wait_for("the history link", lambda: click_button(driver, "Show history") is None)
    row = '[data-testid="downloads"] tbody tr'
    try:
        wait_for("the job in the history", lambda: "01.01.2024 - 31.12.2024" in text_of(driver, row))
    except Failure:
        raise Failure(f"the history shows: {text_of(driver, 'main')!r}")
    status = text_of(driver, row)
    if "Error" not in status:
        raise Failure(f"the history lists the job as: {status}")
    driver.screenshot("history")
    click_button(driver, "Show details")
    try:
        wait_for("the job's summary", lambda: text_of(driver, SUMMARY) == f"{done} Done1 Errors")
    except Failure:
        raise Failure(f"the job's summary reads: {text_of(driver, SUMMARY)!r}")
    failed = [name for state, name in documents(driver) if state == "Error"]
    message = text_of(driver, '[data-testid="message"]')
    if len(failed) != 1 or "The file could not be downloaded." not in message:
        raise Failure(f"the details list as failed: {failed!r}, with the message {message!r}")
    driver.screenshot("details-with-failure")
    print(f"desktop webdriver: the history lists the job as failed on {failed[0]!r}")


def retry(driver, total):
    press(driver, "button", "Actions")
    press(driver, '[role="menuitem"]', "Retry")
    wait_for("the retry's summary", lambda: toast(driver, "1 of 1 documents were successfully downloaded"), seconds=60)
    try:
        wait_for("every document done", lambda: text_of(driver, SUMMARY) == f"{total} Done"
                 and all(state == "Done" for state, _ in documents(driver)))
    except Failure:
        raise Failure(f"after the retry the details list: {documents(driver)!r}")
    driver.screenshot("details-after-retry")
    print(f"desktop webdriver: after the retry all {total} documents are done")


def main_road(driver):
    wait_for("the page title", lambda: driver.command("GET", "/title") == "Quillbay")
    print("desktop webdriver: session started, title Quillbay")
    sign_in(driver)
    done, total = export_year(driver)
    look_back(driver, done)
    retry(driver, total)


def start_fake_services(executable, env):
    child = subprocess.Popen([executable], stdout=subprocess.PIPE,
                             env={**env, "QUILLBAY_FAKE_API_FAULTS": json.dumps(FAULTS)}, text=True)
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
