#!/usr/bin/env python3
"""The gallery page as a person sees it, in headless Chromium.

Writes a gallery with the tovrin command, opens its page in Debian's
chromium (driven over the DevTools protocol on a pipe, so nothing beyond
Python's standard library is needed) and fails on a missing image, a script
or console error, a failed load, or a picture drawn at a size other than the
one the page asks for, in every state of its controls; then again with
scripts disabled. Also runs a few of the commands the page shows and checks
that they make the very files beside them.

usage: page_test.py TOVRIN WORK_DIR [--screenshots DIR]

Without chromium the test is skipped (exit 77), unless TOVRIN_REQUIRE_BROWSER
is set, as scripts/check does.
"""
import base64
import fcntl
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
VIEWPORT = (1280, 800)  # the screen the smoothing filters must share
TIMEOUT = 60.0          # seconds for any one answer from the browser


class Browser:
    """Chromium with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, binary):
        self.profile = tempfile.mkdtemp(prefix="tovrin-chromium-")
        to_r, to_w = os.pipe()
        from_r, from_w = os.pipe()
        # Above 4, so that moving them to 3 and 4 in the child overwrites nothing.
        child_r = fcntl.fcntl(to_r, fcntl.F_DUPFD, 10)
        child_w = fcntl.fcntl(from_w, fcntl.F_DUPFD, 10)
        os.close(to_r)
        os.close(from_w)

        def pipes():
            os.dup2(child_r, 3)
            os.dup2(child_w, 4)

        self.proc = subprocess.Popen(
            [binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "about:blank"],
            pass_fds=(3, 4), preexec_fn=pipes, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(child_r)
        os.close(child_w)
        self.out = os.fdopen(to_w, "wb")
        self.inp = from_r
        self.buf = b""
        self.last = 0
        self.events = []

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        os.close(self.inp)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read(self, deadline):
        while b"\0" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.inp], [], [], left)[0]:
                raise RuntimeError("chromium did not answer in time")
            chunk = os.read(self.inp, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buf += chunk
        message, self.buf = self.buf.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.last += 1
        message = {"id": self.last, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        self.out.flush()
        deadline = time.monotonic() + TIMEOUT
        while True:
            m = self._read(deadline)
            if m.get("id") == self.last:
                if "error" in m:
                    raise RuntimeError(method + ": " + m["error"].get("message", str(m["error"])))
                return m.get("result", {})
            self.events.append(m)

    def wait_for(self, method):
        deadline = time.monotonic() + TIMEOUT
        while True:
            for i, e in enumerate(self.events):
                if e.get("method") == method:
                    del self.events[i]
                    return e
            self.events.append(self._read(deadline))


class Page:
    def __init__(self, browser, scripts):
        self.b = browser
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.s = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")
        w, h = VIEWPORT
        self.call("Emulation.setDeviceMetricsOverride", {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": False})
        if not scripts:
            self.call("Emulation.setScriptExecutionDisabled", {"value": True})

    def call(self, method, params=None):
        return self.b.call(method, params, self.s)

    def open(self, url):
        self.call("Page.navigate", {"url": url})
        self.b.wait_for("Page.loadEventFired")

    def eval(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError("test script failed: " + json.dumps(r["exceptionDetails"])[:500])
        return r["result"].get("value")

    def click(self, selector):
        """A real mouse click at the middle of the element, as a person makes."""
        box = self.eval("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent",
                      {"type": kind, "x": box[0], "y": box[1], "button": "left", "clickCount": 1})

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def errors(self):
        """What went wrong on the page so far: exceptions, console errors, failed loads."""
        found = []
        for e in self.b.events:
            m, p = e.get("method"), e.get("params", {})
            if m == "Runtime.exceptionThrown":
                found.append("script error: " + p["exceptionDetails"].get("text", "") + " " +
                             str(p["exceptionDetails"].get("exception", {}).get("description", "")))
            elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                found.append("console %s: %s" % (p["type"], [a.get("value") for a in p.get("args", [])]))
            elif m == "Log.entryAdded" and p["entry"].get("level") == "error":
                found.append("log: %s %s" % (p["entry"].get("text"), p["entry"].get("url", "")))
            elif m == "Network.loadingFailed":
                found.append("load failed: %s %s" % (p.get("errorText"), p.get("requestId")))
        return found


# Every figure of the compare view against the page's own rule: the region
# (or the whole picture) at `factor` screen pixels per input pixel with every
# magnification shown, at the magnification when one is chosen, times the zoom;
# each picture is the whole output, framed to the region.
CHECK = r"""
((state) => {
  const problems = [];
  const num = (s) => s.split(',').map(Number);
  const [W, H] = num(document.body.dataset.picture);
  const [qx, qy, qw, qh] = num(document.body.dataset.region);
  const k = state.mag === 'all' ? Number(document.body.dataset.factor) : state.mag;
  const unit = k * state.zoom;
  const [rx, ry, rw, rh] = state.view === 'whole' ? [0, 0, W, H] : [qx, qy, qw, qh];
  for (const img of document.images)
    if (!img.complete || img.naturalWidth === 0) problems.push(img.getAttribute('src') + ': not loaded');
  let shownCount = 0;
  for (const fig of document.querySelectorAll('main figure')) {
    const scale = fig.dataset.scale ? Number(fig.dataset.scale) : 1;
    const img = fig.querySelector('img'), clip = img.closest('.clip');
    const name = img.getAttribute('src');
    const shown = fig.getClientRects().length > 0;
    // The original stands in every section that shows something.
    const wanted = state.mag === 'all' || (fig.dataset.scale ? scale === state.mag
        : fig.closest('section').dataset.scales.split(' ').includes(String(state.mag)));
    if (shown !== wanted) { problems.push(name + (shown ? ': shown' : ': hidden')); continue; }
    if (!shown) continue;
    ++shownCount;
    if (img.naturalWidth !== W * scale || img.naturalHeight !== H * scale)
      problems.push(`${name}: file is ${img.naturalWidth}x${img.naturalHeight}, not ${W * scale}x${H * scale}`);
    const c = clip.getBoundingClientRect(), r = img.getBoundingClientRect();
    const got = [c.width, c.height, r.width, r.height, r.left - c.left, r.top - c.top];
    const want = [rw * unit, rh * unit, W * unit, H * unit, -rx * unit, -ry * unit];
    if (got.some((v, i) => Math.abs(v - want[i]) > 0.01))
      problems.push(`${name}: frame, picture, offset ${got} instead of ${want}`);
    const rendering = getComputedStyle(img).imageRendering;
    if (rendering !== (state.smooth ? 'auto' : 'pixelated'))
      problems.push(`${name}: image-rendering ${rendering}`);
  }
  return {problems, shown: shownCount};
})(%s)
"""

# Controls as the page names them; a state is set by clicking their labels.
ZOOMS = [1, 2, 4]
MAGS = ["all", 1, 2, 3, 4, 5]
VIEWS = ["region", "whole"]


def set_state(page, zoom, mag, view):
    page.click('label[for="zoom%d"]' % zoom)
    page.click('label[for="%s"]' % ("mag-all" if mag == "all" else "mag%d" % mag))
    page.click('label[for="view-%s"]' % view)


def check_state(page, zoom, mag, view, smooth=False):
    r = page.eval(CHECK % json.dumps({"zoom": zoom, "mag": mag, "view": view, "smooth": smooth}))
    return ["zoom %s, magnification %s, %s: %s" % (zoom, mag, view, p) for p in r["problems"]], r["shown"]


def run(cmd, cwd, status=0):
    p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if p.returncode != status:
        raise RuntimeError("%s exited %d: %s" % (" ".join(cmd), p.returncode, p.stderr.strip()))
    return p


def main():
    args = sys.argv[1:]
    shots = None
    if "--screenshots" in args:
        i = args.index("--screenshots")
        shots = args[i + 1]
        del args[i:i + 2]
        os.makedirs(shots, exist_ok=True)
    tovrin, work = os.path.abspath(args[0]), os.path.abspath(args[1])

    binary = os.environ.get("CHROMIUM") or shutil.which("chromium")
    if not binary:
        if os.environ.get("TOVRIN_REQUIRE_BROWSER"):
            print("chromium is not installed (apt-get install chromium)")
            return 1
        print("skipped: chromium is not installed")
        return SKIP

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    gallery = os.path.join(work, "gallery")
    run([tovrin, "gallery", "--out-dir", gallery], work)
    # A region given by hand, off the diagonal, for the page without scripts.
    regional = os.path.join(work, "region")
    run([tovrin, "gallery", "--out-dir", regional, "--region", "44,24,24,16"], work)
    files = sorted(f for f in os.listdir(gallery) if re.match(r"\d{3}-.*\.png$", f))
    html = open(os.path.join(gallery, "index.html"), encoding="utf-8").read()

    failures = []
    started = time.monotonic()
    browser = Browser(binary)
    try:
        page = Page(browser, scripts=True)
        page.open("file://" + gallery + "/index.html")

        # Every output once, with its command next to it.
        figures = page.eval("""[...document.querySelectorAll('main figure[data-scale]')].map(f =>
            [f.querySelector('img').getAttribute('src'), f.querySelector('code').textContent])""")
        if sorted(src for src, _ in figures) != files:
            failures.append("the compare view does not show every output file exactly once")
        for src, command in figures:
            if not command.startswith("tovrin scale original.png " + src + " --scaler "):
                failures.append("%s: command %r" % (src, command))

        # The HQ, edge-directed and smoothing filters share the first screen.
        off = page.eval("""[...document.querySelectorAll('#smoothing figure')].filter(f => {
            const r = f.getBoundingClientRect(); return r.bottom > innerHeight || r.right > innerWidth;
            }).map(f => f.querySelector('img').getAttribute('src'))""")
        if off:
            failures.append("outside the first %dx%d screen: %s" % (VIEWPORT + (off,)))
        if shots:
            page.screenshot(os.path.join(shots, "first-screen.png"))

        problems, shown = check_state(page, 1, "all", "region")
        failures += problems
        sections = page.eval("document.querySelectorAll('main section').length")
        if shown != len(files) + sections:
            failures.append("%d pictures shown at first, not %d" % (shown, len(files) + sections))
        for zoom in ZOOMS:
            for mag in MAGS:
                for view in VIEWS:
                    set_state(page, zoom, mag, view)
                    failures += check_state(page, zoom, mag, view)[0]
        set_state(page, 2, 2, "region")
        if shots:
            page.screenshot(os.path.join(shots, "zoom2-mag2.png"))
        page.click('label[for="smooth"]')
        failures += check_state(page, 2, 2, "region", smooth=True)[0]
        failures += ["with scripts: " + e for e in page.errors()]
        browser.events.clear()

        # The base page without JavaScript: the same pictures, and the
        # controls still work, since they are CSS alone.
        page = Page(browser, scripts=False)
        page.open("file://" + regional + "/index.html")
        if page.eval("document.body.dataset.region") != "44,24,24,16":
            failures.append("the region asked for is not the one shown")
        failures += ["without scripts: " + p for p in check_state(page, 1, "all", "region")[0]]
        set_state(page, 4, 3, "whole")
        failures += ["without scripts: " + p for p in check_state(page, 4, 3, "whole")[0]]
        if shots:
            page.screenshot(os.path.join(shots, "no-script-zoom4-mag3-whole.png"))
        failures += ["without scripts: " + e for e in page.errors()]
    finally:
        browser.close()
    browser_seconds = time.monotonic() - started

    # The commands make the files they stand beside: one name of each kind
    # (one scale only, several scales, a space, a percent sign).
    by_src = dict(figures)
    picked = [f for f in files if re.search(r"-(hq3x-3x|plain-2x|super-eagle-4x|horizontal-25pct-3x)\.png$", f)]
    if len(picked) != 4:
        failures.append("expected outputs missing: %s" % picked)
    here = os.path.join(work, "commands")
    os.makedirs(here)
    shutil.copy(os.path.join(gallery, "original.png"), here)
    for f in picked:
        words = re.findall(r'"[^"]*"|\S+', by_src[f])
        words = [w.strip('"') for w in words]
        run([tovrin] + words[1:], here)
        if open(os.path.join(here, f), "rb").read() != open(os.path.join(gallery, f), "rb").read():
            failures.append("%s: the command shown makes a different picture" % f)

    for f in failures[:40]:
        print("FAIL", f)
    print("gallery page: %d pictures, %d states of the controls, browser %.1f s; %d problems"
          % (len(files), len(ZOOMS) * len(MAGS) * len(VIEWS) + 3, browser_seconds, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
