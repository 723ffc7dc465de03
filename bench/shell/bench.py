"""The shell's figures beside a bare WebKitGTK window, in one run (scripts/bench-shell.sh runs it):

- exec to page painted, seen from outside the process (bench/shell/paint_watch.cpp samples the window's
  pixels under Xvfb): the real program with a remembered workspace and with the first-run screen, beside the
  bare host whose page reports ready at once (it paints only the web view's background), and the bare host
  with a page that paints before it reports; and how long after the window mapped each page was painted;
- cold start, exec to the window shown: the shell probe and the bare host with a page that reports ready
  at once, and both with the page handshake (two animation frames or 500 ms);
- round trip of a trivial command (answered on the main thread) over 5,000 calls, median and p99 of the
  per-call time of 100 runs of 50 calls (the page's clock ticks in whole milliseconds); five rounds, the
  median round counts;
- raw-byte throughput of an 8 MiB body each way (page to host, host to page);
- memory: the shell's peak resident size for a 256 MiB raw body that the channel reads (as write_bytes
  gets it) beside the same body posted to the asset scheme, whose handler never reads it, and beside no
  upload at all; measured as the process's own peak (not WebKit's web process);
- breakdown (only when asked for): where the time from exec to page painted goes, step by step, for the
  program with a remembered workspace and the bare host (bench/shell/start_trace.cpp, preloaded, notes the
  steps inside the process; the watcher the map and the paint).

Usage: bench.py PROBE BARE PROGRAM WATCH [--only painted|start|channel|memory|breakdown]"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402
from page_driving import remember_workspace  # noqa: E402

COLD_RUNS = 15
PAINT_RUNS = 9
SETTLE_MS = 2500
ROUNDS = 5

CALL = """
const bridge = window.__VP_BRIDGE__;
// Without the bridge (the bare host) the page talks to the scheme handler the same way the bridge does.
const call = bridge ? (cmd, payload) => bridge.invoke(cmd, payload) : async (cmd, payload) => {
  const bytes = payload instanceof Uint8Array;
  const response = await fetch("ipc://localhost/" + cmd, { method: "POST",
    body: bytes ? payload : JSON.stringify(payload === undefined ? {} : payload),
    headers: { "Content-Type": bytes ? "application/octet-stream" : "application/json" } });
  if (!response.ok) throw await response.text();
  return (response.headers.get("Content-Type") || "").startsWith("application/octet-stream")
    ? response.arrayBuffer() : response.json();
};
"""

PAGES = {
    "start": "call('ready');",
    # Something on screen that is not the window's background, as the program's page has.
    "paint": """
document.body.style.cssText = 'margin:0;background:#f4f4f6;color:#222;font:14px sans-serif';
document.body.innerHTML = '<header style="height:48px;background:#2d6cdf"></header><h1>Bench</h1>';
call('ready');
""",
    "handshake": """
let done = false;
const once = () => { if (!done) { done = true; call('ready'); } };
setTimeout(once, 500);
requestAnimationFrame(() => requestAnimationFrame(once));
""",
    # The page's clock ticks in whole milliseconds, so the 5,000 calls are timed in 100 runs of 50.
    "roundtrip": """
(async () => {
  for (let i = 0; i < 50; i++) await call('noop');
  const samples = [];
  for (let run = 0; run < 100; run++) {
    const t = performance.now();
    for (let i = 0; i < 50; i++) await call('noop');
    samples.push((performance.now() - t) / 50);
  }
  await call('report', { samples });
})();
""",
    "upload-read": """
(async () => {
  await call('sink', new Uint8Array(256 * 1024 * 1024));
  await call('report', {});
})();
""",
    "upload-ignored": """
(async () => {
  await fetch('vp://localhost/ignored', { method: 'POST', body: new Uint8Array(256 * 1024 * 1024) });
  await call('report', {});
})();
""",
    "upload-none": "call('report', {});",
    "throughput": """
(async () => {
  const body = new Uint8Array(8 * 1024 * 1024);
  for (let i = 0; i < body.length; i += 65536) crypto.getRandomValues(body.subarray(i, i + 65536));
  const up = [], down = [];
  for (let i = 0; i < 12; i++) {
    let t = performance.now();
    await call('sink', body);
    if (i >= 2) up.push(performance.now() - t);
    t = performance.now();
    const back = await call('source');
    if (i >= 2) down.push(performance.now() - t);
    if (back.byteLength !== body.length) throw new Error('short answer');
  }
  await call('report', { up, down });
})();
""",
}


# The steps of a start as the trace library (start_trace.cpp) and the watcher note them, in order; the bare host
# has no script of its own to fetch, no boot and no handshake, so only some of them.
def _request(*parts):
    return lambda what: what.startswith("request ") and any(part in what for part in parts)


TRACE_STEPS = [
    ("loaded", lambda what: what == "loaded"),
    ("gtk_init", lambda what: what == "gtk_init"),
    ("web_context", lambda what: what == "web_context"),
    ("load", lambda what: what.startswith("load ")),
    ("document", _request("/index.html")),
    ("script", _request("/assets/index-")),
    ("first_command", _request("ipc://localhost/app_info", "ipc://localhost/ready")),
    ("boot_done", _request("ipc://localhost/save_app_config")),
    ("ready", _request("ipc://localhost/startup_ready", "ipc://localhost/ready")),
    ("show", lambda what: what == "show"),
    ("mapped", lambda what: False),
    ("painted", lambda what: False),
]
TRACE_LABELS = {
    "loaded": "libraries loaded, main() starts",
    "gtk_init": "GTK initialised (with the GL driver, unless cached)",
    "web_context": "web context made (else the GL driver loads here)",
    "load": "web view starts loading the page",
    "document": "page document requested (web process started)",
    "script": "page's script requested",
    "first_command": "first command (script parsed and run)",
    "boot_done": "workspace open (the settings save it sends then)",
    "ready": "startup_ready (render, data-ui-ready, two frames)",
    "show": "window shown",
    "mapped": "window mapped",
    "painted": "page painted",
}


def page_file(folder, mode):
    path = os.path.join(folder, mode + ".html")
    with open(path, "w") as f:
        f.write("<!doctype html><html><head><meta charset='utf-8'><title>bench</title></head><body>"
                "<script>" + CALL + PAGES[mode] + "</script></body></html>")
    return path


class Bench:
    def __init__(self, probe, bare, program, watch, only=None):
        self.probe, self.bare, self.program, self.watch, self.only = probe, bare, program, watch, only
        self.trace_lib = os.path.join(os.path.dirname(os.path.abspath(watch)), "libvp-start-trace.so")
        self.home = tempfile.mkdtemp(prefix="vp-bench-")
        self.xvfb = harness.Xvfb()
        self.x = harness.X11(self.xvfb.name)
        self.env = dict(os.environ, DISPLAY=self.xvfb.name, HOME=self.home, NO_AT_BRIDGE="1",
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"))

    def close(self):
        self.x.close()
        self.xvfb.close()

    def cold_start(self, argv):
        """Seconds from exec to the window mapped."""
        watcher = harness.MapWatcher(self.xvfb.name)
        try:
            start = time.time()
            proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shown = harness.wait_for(lambda: watcher.maps_of(proc.pid), 30, interval=0.01, what="the window")[0] - start
            proc.terminate()
            proc.wait(10)
            return shown
        finally:
            watcher.close()

    def env_with_home(self, name):
        home = os.path.join(self.home, name)
        return dict(self.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                    XDG_CACHE_HOME=os.path.join(home, "cache"))

    def remembered_env(self, name):
        """An environment of its own whose settings remember a workspace folder with a data file."""
        env = self.env_with_home(name)
        remember_workspace(env["XDG_DATA_HOME"], os.path.join(self.home, name, "Planner"))
        return env

    def interleaved(self, runs, measure):
        """PAINT_RUNS measurements of each run, the runs taking turns so that all see the same machine; the
        first start of each, which makes its data folders, does not count."""
        for argv, env in runs.values():
            measure(argv, env)
        seen = {name: [] for name in runs}
        for _ in range(PAINT_RUNS):
            for name, (argv, env) in runs.items():
                seen[name].append(measure(argv, env))
        return seen

    def painted(self, argv, env):
        """Milliseconds from exec to the window mapped and to its page painted (pixels settled)."""
        return self.report([self.watch, str(SETTLE_MS)] + argv, env)

    def traced(self, argv, env):
        """Milliseconds from exec to each step of the start that the trace library and the watcher saw."""
        fd, path = tempfile.mkstemp(prefix="trace-", dir=self.home)
        os.close(fd)
        # Through env(1), so that the watcher itself runs without the library (env adds about a millisecond).
        seen = self.painted(["/usr/bin/env", "LD_PRELOAD=" + self.trace_lib, "VP_START_TRACE=" + path] + argv, env)
        steps = {"mapped": seen["mapped_ms"], "painted": seen["painted_ms"]}
        with open(path) as f:
            for line in f:
                at, what = line.rstrip("\n").split(" ", 1)
                for name, matches in TRACE_STEPS:
                    if name not in steps and matches(what):
                        steps[name] = float(at) - seen["exec_ms"]
        os.remove(path)
        return steps

    def report(self, argv, env=None):
        """The last line the program prints, as JSON."""
        done = subprocess.run(argv, env=env or self.env, capture_output=True, timeout=300)
        return json.loads(done.stdout.decode().strip().splitlines()[-1])

    def run(self):
        pages = {mode: page_file(self.home, mode) for mode in PAGES}
        rows = []
        if self.only in (None, "painted"):
            rows += self.run_painted(pages)
        if self.only in (None, "start"):
            rows += self.run_start(pages)
        if self.only in (None, "channel"):
            rows += self.run_channel(pages)
        if self.only in (None, "memory"):
            rows += self.run_memory(pages)
        if self.only == "breakdown":
            self.run_breakdown(pages)
            return

        print("%-50s %12s %12s %8s %9s" % ("", "ours", "bare WebKit", "ratio", "target"))
        for what, ours, bare, target in rows:
            if bare is None:
                print("%-50s %12.2f %12s %8s %9s" % (what, ours, "", "", target))
            else:
                print("%-50s %12.2f %12.2f %8.2f %9s" % (what, ours, bare, ours / bare, target))
        print("The program rows run the real program (its page: boot, then two frames or 500 ms, then ready);")
        print("the other rows compare the shell probe (tests/shell/probe_host.cpp) with the bare host.")

    def run_painted(self, pages):
        seen = self.interleaved({
            "bare": ([self.bare, pages["start"]], self.env),
            "bare-paint": ([self.bare, pages["paint"]], self.env),
            "remembered": ([self.program], self.remembered_env("remembered")),
            "first-run": ([self.program], self.env_with_home("first-run")),
        }, self.painted)
        med = lambda name, key: statistics.median(s[key] for s in seen[name])
        after_map = lambda name: statistics.median(s["painted_ms"] - s["mapped_ms"] for s in seen[name])
        bare = med("bare", "painted_ms")
        return [
            ("exec -> page painted, remembered workspace (ms)", med("remembered", "painted_ms"), bare, "<= 1.25x"),
            ("exec -> page painted, first-run screen (ms)", med("first-run", "painted_ms"), bare, "<= 1.25x"),
            ("  the bare window with a page that paints (ms)", med("bare-paint", "painted_ms"), bare, ""),
            ("window mapped -> page painted, remembered (ms)", after_map("remembered"), None, "<= 50"),
            ("window mapped -> page painted, first-run (ms)", after_map("first-run"), None, "<= 50"),
            ("window mapped -> page painted, bare, paints (ms)", after_map("bare-paint"), None, ""),
        ]

    def run_breakdown(self, pages):
        seen = self.interleaved({
            "ours": ([self.program], self.remembered_env("traced")),
            "bare": ([self.bare, pages["start"]], self.env),
        }, self.traced)

        def at(name, step):
            values = [s[step] for s in seen[name] if step in s]
            return statistics.median(values) if len(values) == len(seen[name]) else None

        def since_previous(name, step):
            """The step's median time after the one before it that this host has."""
            names = [n for n, _ in TRACE_STEPS]
            earlier = [n for n in names[:names.index(step)] if at(name, n) is not None]
            if at(name, step) is None:
                return None
            before = earlier[-1] if earlier else None
            return statistics.median(s[step] - (s[before] if before else 0) for s in seen[name])

        cell = lambda value: "%9.1f" % value if value is not None else "%9s" % "-"
        print("%-58s %9s %9s %9s %9s" % ("step (median ms)", "ours", "+step", "bare", "+step"))
        for step, _ in TRACE_STEPS:
            print("%-58s %s %s %s %s" % (TRACE_LABELS[step], cell(at("ours", step)), cell(since_previous("ours", step)),
                                        cell(at("bare", step)), cell(since_previous("bare", step))))
        print("The program with a remembered workspace; the bare host's page reports ready at once, so it has no")
        print("script of its own to fetch, no boot and no handshake. '+step': since the step above that the host has.")

    def run_start(self, pages):
        rows = []
        runs = {
            "probe": [self.probe, pages["start"]], "bare": [self.bare, pages["start"]],
            "probe-hs": [self.probe, pages["handshake"]], "bare-hs": [self.bare, pages["handshake"]],
        }
        starts = {name: [] for name in runs}
        for _ in range(COLD_RUNS):  # interleaved, so that all see the same machine
            for name, argv in runs.items():
                starts[name].append(self.cold_start(argv))
        ms = lambda values: statistics.median(values) * 1000
        rows.append(("cold start, page ready at once (median ms)", ms(starts["probe"]), ms(starts["bare"]),
                     "<= 1.10x"))
        rows.append(("cold start, 2 frames or 500 ms (median ms)", ms(starts["probe-hs"]), ms(starts["bare-hs"]),
                     "<= 1.10x"))
        return rows

    def run_channel(self, pages):
        rows = []

        # Each measurement runs ROUNDS times, the two hosts taking turns; the median round counts.
        hosts = (("probe", self.probe), ("bare", self.bare))
        trips = {name: [] for name, _ in hosts}
        flows = {name: {"up": [], "down": []} for name, _ in hosts}
        for _ in range(ROUNDS):
            for name, host in hosts:
                samples = sorted(self.report([host, pages["roundtrip"]])["samples"])
                trips[name].append((statistics.median(samples), samples[98]))
                flow = self.report([host, pages["throughput"]])
                flows[name]["up"] += flow["up"]
                flows[name]["down"] += flow["down"]
        median_of = lambda name, i: statistics.median(t[i] for t in trips[name])
        rows.append(("trivial command round trip, median (ms)", median_of("probe", 0), median_of("bare", 0),
                     "<= 1.2x"))
        rows.append(("trivial command round trip, p99 (ms)", median_of("probe", 1), median_of("bare", 1),
                     "<= 1.2x"))

        mbps = lambda times: 8 * 1024 * 1024 / (statistics.median(times) / 1000) / 1e6
        rows.append(("8 MiB raw body, page to host (MB/s)", mbps(flows["probe"]["up"]), mbps(flows["bare"]["up"]),
                     ">= 0.9x"))
        rows.append(("8 MiB raw body, host to page (MB/s)", mbps(flows["probe"]["down"]),
                     mbps(flows["bare"]["down"]), ">= 0.9x"))

        return rows


    def peak_kib(self, argv):
        """The process's own peak resident size in KiB, once it has ended."""
        proc = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError("%s ended with %d" % (argv, proc.returncode))
        return usage.ru_maxrss

    def run_memory(self, pages):
        peaks = {name: [] for name in ("upload-none", "upload-ignored", "upload-read")}
        for _ in range(ROUNDS):
            for name in peaks:
                peaks[name].append(self.peak_kib([self.probe, pages[name]]))
        mib = lambda name: statistics.median(peaks[name]) / 1024
        body = 256
        webkit = (mib("upload-ignored") - mib("upload-none")) / body
        ours = (mib("upload-read") - mib("upload-ignored")) / body
        return [
            ("peak memory, 256 MiB body read (MiB)", mib("upload-read"), mib("upload-ignored"), ""),
            ("  WebKit's share: ignored - no upload (x body)", webkit, None, ""),
            ("  our share: read - ignored (x body)", ours, None, "<= 0.5"),
        ]


def main():
    args = sys.argv[1:]
    only = None
    if len(args) == 6 and args[4] == "--only":
        only = args.pop(5)
        args.pop(4)
    if len(args) != 4 or only not in (None, "painted", "start", "channel", "memory", "breakdown"):
        sys.exit(__doc__)
    bench = Bench(*args, only=only)
    try:
        bench.run()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
