import { act, renderHook } from "@testing-library/react";
import { vi } from "vitest";
import { installFakeHost, removeFakeHost } from "../test/fakeHost";
import { getState, resetState } from "../workspace/store";
import { readUpdateState, writeUpdateState } from "./state";
import { useUpdateChecks } from "./useUpdateChecks";

const SIX_HOURS = 6 * 60 * 60 * 1000;
const UPDATED = "Updated to Velloran Planner 1.4.0. What's new is in Settings > Updates.";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 10, 15, 20, 0));
  resetState();
  writeUpdateState({ checkedOn: null, checkedAt: null, available: null, notified: null, lastSeenVersion: "1.4.0" });
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
});

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

test("outside the host nothing is scheduled and nothing is shown", async () => {
  writeUpdateState({ lastSeenVersion: "1.3.6" });
  renderHook(() => useUpdateChecks());
  await settle();
  expect(vi.getTimerCount()).toBe(0);
  expect(getState().toasts).toEqual([]);
  expect(readUpdateState().lastSeenVersion).toBe("1.3.6");
});

test.each([
  ["the first start", null, null],
  ["the same version", "1.4.0", null],
  ["a start after an update", "1.3.6", UPDATED],
  ["a start after going back", "1.5.0", UPDATED],
])("%s", async (_label, lastSeen, toast) => {
  installFakeHost({ "update|check": () => null });
  writeUpdateState({ lastSeenVersion: lastSeen });
  renderHook(() => useUpdateChecks());
  expect(getState().toasts.map((t) => [t.text, t.kind])).toEqual(toast ? [[toast, "success"]] : []);
  expect(readUpdateState().lastSeenVersion).toBe("1.4.0");
  await act(async () => {
    await vi.advanceTimersByTimeAsync(8_999);
  });
  expect(getState().toasts).toHaveLength(toast ? 1 : 0);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1);
  });
  expect(getState().toasts).toEqual([]);
});

test("checks 4 s after mount, then every 6 hours only on a day not yet checked", async () => {
  let offline = true;
  const host = installFakeHost({
    "update|check": () => {
      if (offline) throw "offline";
      return null;
    },
  });
  renderHook(() => useUpdateChecks());
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3_999);
  });
  expect(host.commands).toEqual([]);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1);
  });
  expect(host.commands).toEqual(["update|check"]);
  expect(readUpdateState().checkedOn).toBeNull();

  // The failed check is tried again 6 hours after mount, now after midnight.
  offline = false;
  await act(async () => {
    await vi.advanceTimersByTimeAsync(SIX_HOURS - 4_000);
  });
  expect(host.commands).toEqual(["update|check", "update|check"]);
  expect(readUpdateState().checkedOn).toBe("2026-11-16");

  await act(async () => {
    await vi.advanceTimersByTimeAsync(SIX_HOURS);
  });
  expect(host.commands).toHaveLength(2);
});

test("a day already checked makes no check at 4 s", async () => {
  writeUpdateState({ checkedOn: "2026-11-15" });
  const host = installFakeHost({ "update|check": () => null });
  renderHook(() => useUpdateChecks());
  await act(async () => {
    await vi.advanceTimersByTimeAsync(10_000);
  });
  expect(host.commands).toEqual([]);
});

test("a click on the notification opens Settings on Updates until unmount", async () => {
  const host = installFakeHost({});
  const { unmount } = renderHook(() => useUpdateChecks());
  await settle();
  act(() => host.emit("vp://open-updates", null));
  expect(getState().settingsTab).toBe("updates");

  unmount();
  await settle();
  expect(host.listenerCount("vp://open-updates")).toBe(0);
  expect(vi.getTimerCount()).toBe(0);
});

test("a listener that arrives after unmount is stopped at once", async () => {
  const host = installFakeHost({});
  const { unmount } = renderHook(() => useUpdateChecks());
  unmount();
  await settle();
  expect(host.listenerCount("vp://open-updates")).toBe(0);
});

test("a failure to listen is ignored", async () => {
  installFakeHost({});
  window.__VP_BRIDGE__!.listen = () => Promise.reject("Command event|listen not allowed by ACL");
  const { unmount } = renderHook(() => useUpdateChecks());
  await settle();
  unmount();
  expect(vi.getTimerCount()).toBe(0);
});
