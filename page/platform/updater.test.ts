import { installBridge, removeBridge } from "../test/fakeBridge";
import * as updater from "./updater";

afterEach(() => {
  removeBridge();
});

const OFFER = { rid: 7, version: "1.4.1", currentVersion: "1.4.0", notes: "Fixes.", pubDate: null };

test.each([
  ["check", "update|check", {}, () => updater.check()],
  ["install", "update|install", { rid: 7 }, () => updater.install(7)],
  ["restartProgram", "process|restart", {}, () => updater.restartProgram()],
  ["notify", "notify_update", { title: "Title", body: "Body" }, () => updater.notify("Title", "Body")],
  ["installFromFile", "install_from_file", { path: "/tmp/a.exe" }, () => updater.installFromFile("/tmp/a.exe")],
])("%s invokes %s with its arguments", async (_name, cmd, payload, call) => {
  const bridge = installBridge({ [cmd]: () => null });
  await call();
  expect(bridge.calls.map((c) => [c.cmd, c.payload, c.headers])).toEqual([[cmd, payload, {}]]);
});

test("check answers the offer as the host gives it, or null", async () => {
  let offer: typeof OFFER | null = OFFER;
  installBridge({ "update|check": () => offer });
  expect(await updater.check()).toEqual(OFFER);
  offer = null;
  expect(await updater.check()).toBeNull();
});

test.each([
  [true, true],
  [false, false],
  [null, false],
  ["true", false],
])("notify reads the answer %j as %j", async (answer, shown) => {
  installBridge({ notify_update: () => answer });
  expect(await updater.notify("Title", "Body")).toBe(shown);
});

test("failures reach the caller in the host's words", async () => {
  installBridge({
    notify_update: () => {
      throw "no notification service";
    },
    install_from_file: () => {
      throw "Choose a Velloran Planner installer";
    },
  });
  await expect(updater.notify("Title", "Body")).rejects.toBe("no notification service");
  await expect(updater.installFromFile("/tmp/x")).rejects.toBe("Choose a Velloran Planner installer");
});

describe("download", () => {
  test("hands each event of its own to the caller and stops listening at the end", async () => {
    const events: unknown[] = [];
    const bridge = installBridge({
      "update|download": (payload) => {
        const { event } = payload as { event: string };
        bridge.emit("vp://update-download/other", { kind: "finished" });
        bridge.emit(event, { kind: "started", contentLength: 10 });
        bridge.emit(event, { kind: "progress", chunkLength: 10 });
        bridge.emit(event, { kind: "finished" });
        return null;
      },
    });
    await updater.download(7, (e) => events.push(e));
    await updater.download(8, () => {});

    expect(events).toEqual([
      { kind: "started", contentLength: 10 },
      { kind: "progress", chunkLength: 10 },
      { kind: "finished" },
    ]);
    const [first, second] = bridge.calls.map((c) => c.payload as { rid: number; event: string });
    expect([first.rid, second.rid]).toEqual([7, 8]);
    expect(first.event).toMatch(/^vp:\/\/update-download\/\d+$/);
    expect(second.event).not.toBe(first.event);
    await Promise.resolve();
    expect([bridge.listeners(first.event), bridge.listeners(second.event)]).toEqual([0, 0]);
  });

  test("a failing download stops listening and fails with the host's text", async () => {
    const bridge = installBridge({
      "update|download": () => {
        throw "signature mismatch";
      },
    });
    await expect(updater.download(7, () => {})).rejects.toBe("signature mismatch");
    const { event } = bridge.calls[0].payload as { event: string };
    await Promise.resolve();
    expect(bridge.listeners(event)).toBe(0);
  });
});

test("onOpenUpdates calls back without arguments on each click until stopped", async () => {
  const bridge = installBridge({});
  const callback = vi.fn();
  const stop = await updater.onOpenUpdates(callback);
  bridge.emit(updater.OPEN_UPDATES_EVENT, { ignored: true });
  bridge.emit(updater.OPEN_UPDATES_EVENT);
  expect(callback.mock.calls).toEqual([[], []]);
  stop();
  await Promise.resolve();
  expect(bridge.listeners("vp://open-updates")).toBe(0);
});
