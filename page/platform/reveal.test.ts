import { installBridge, removeBridge } from "../test/fakeBridge";
import { resetReveal, revealWindow } from "./reveal";

beforeEach(() => {
  vi.useFakeTimers();
  resetReveal();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeBridge();
});

test("reveals after 500 ms at the latest and retries every 500 ms after a failure", async () => {
  let failures = 2;
  const bridge = installBridge({
    startup_ready: () => {
      if (failures-- > 0) throw "Unexpected startup window";
      return null;
    },
  });
  const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0); // frames never come

  revealWindow();
  revealWindow(); // one handshake only
  await vi.advanceTimersByTimeAsync(499);
  expect(bridge.calls).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(1);
  expect(bridge.calls).toHaveLength(1);
  expect(log).toHaveBeenLastCalledWith("Could not reveal application window", "Unexpected startup window");

  await vi.advanceTimersByTimeAsync(500);
  expect(bridge.calls).toHaveLength(2);
  await vi.advanceTimersByTimeAsync(500);
  expect(bridge.calls).toHaveLength(3);
  await vi.advanceTimersByTimeAsync(5000);
  expect(bridge.calls.map((c) => [c.cmd, c.payload])).toEqual([
    ["startup_ready", undefined],
    ["startup_ready", undefined],
    ["startup_ready", undefined],
  ]);
});

test("two animation frames are enough", async () => {
  const bridge = installBridge({ startup_ready: () => null });
  const frames: FrameRequestCallback[] = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => frames.push(cb));
  revealWindow();
  frames.shift()!(0);
  expect(bridge.calls).toHaveLength(0);
  frames.shift()!(0);
  expect(bridge.calls).toHaveLength(1);
  await vi.advanceTimersByTimeAsync(1000);
  expect(bridge.calls).toHaveLength(1);
});

test("does nothing outside the host", async () => {
  const raf = vi.spyOn(window, "requestAnimationFrame");
  revealWindow();
  await vi.advanceTimersByTimeAsync(1000);
  expect(raf).not.toHaveBeenCalled();
});
