import { vi } from "vitest";

type StateModule = typeof import("./state");

const KEY = "vp.updates";

// Each test gets a fresh module so that the once-per-page cache starts empty.
async function freshState(stored?: string): Promise<StateModule> {
  localStorage.clear();
  if (stored !== undefined) localStorage.setItem(KEY, stored);
  vi.resetModules();
  return import("./state");
}

const DEFAULTS = { checkedOn: null, checkedAt: null, available: null, notified: null, lastSeenVersion: null };

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

test.each([
  ["absent", undefined],
  ["a lone opening brace", "{"],
  ["JSON that is no record", "[1,2]"],
  ["JSON null", "null"],
])("stored text %s gives the defaults", async (_label, stored) => {
  const state = await freshState(stored);
  expect(state.readUpdateState()).toEqual(DEFAULTS);
});

test("a stored record overlays the defaults and keeps unknown keys in order after a write", async () => {
  const state = await freshState('{"zeta":1,"notified":"1.4.1","checkedOn":"2026-11-15","extra":{"a":[1]}}');
  expect(state.readUpdateState()).toMatchObject({ ...DEFAULTS, notified: "1.4.1", checkedOn: "2026-11-15" });

  state.writeUpdateState({ available: { notes: "n", version: "1.4.2" }, lastSeenVersion: "1.4.0" });
  expect(localStorage.getItem(KEY)).toBe(
    '{"checkedOn":"2026-11-15","checkedAt":null,"available":{"version":"1.4.2","notes":"n"},' +
      '"notified":"1.4.1","lastSeenVersion":"1.4.0","zeta":1,"extra":{"a":[1]}}',
  );
});

test.each([
  [
    "notes before version",
    '{"available":{"notes":"n","version":"1.4.2"}}',
    { notified: "1.4.2" },
    '{"checkedOn":null,"checkedAt":null,"available":{"version":"1.4.2","notes":"n"},"notified":"1.4.2",' +
      '"lastSeenVersion":null}',
  ],
  [
    "unknown keys inside and beside available",
    '{"x":[1],"available":{"seen":true,"notes":"","version":"1.5.0"},"lastSeenVersion":"1.3.6"}',
    { checkedAt: "2026-11-15T08:00:00.000Z" },
    '{"checkedOn":null,"checkedAt":"2026-11-15T08:00:00.000Z","available":{"version":"1.5.0","notes":"",' +
      '"seen":true},"notified":null,"lastSeenVersion":"1.3.6","x":[1]}',
  ],
  [
    "available that is no record",
    '{"available":"1.5.0"}',
    { notified: null },
    '{"checkedOn":null,"checkedAt":null,"available":"1.5.0","notified":null,"lastSeenVersion":null}',
  ],
])("a write that leaves available alone still stores version before notes: %s", async (_label, stored, patch, text) => {
  const state = await freshState(stored);
  state.writeUpdateState(patch);
  expect(localStorage.getItem(KEY)).toBe(text);
});

test("local storage is read once per page life", async () => {
  const state = await freshState('{"notified":"1.0.0"}');
  const getItem = vi.spyOn(Storage.prototype, "getItem");
  expect(state.readUpdateState().notified).toBe("1.0.0");
  localStorage.setItem(KEY, '{"notified":"9.9.9"}');
  expect(state.readUpdateState().notified).toBe("1.0.0");
  expect(state.readUpdateState()).toBe(state.readUpdateState());
  expect(getItem).toHaveBeenCalledTimes(1);
});

test("subscribers hear every write, also when storing fails, until they unsubscribe", async () => {
  const state = await freshState();
  const heard: (string | null)[] = [];
  const stop = state.subscribeUpdateState(() => heard.push(state.readUpdateState().notified));

  state.writeUpdateState({ notified: "1.4.1" });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("full", "QuotaExceededError");
  });
  state.writeUpdateState({ notified: "1.4.2" });
  stop();
  state.writeUpdateState({ notified: "1.4.3" });

  expect(heard).toEqual(["1.4.1", "1.4.2"]);
  expect(state.readUpdateState().notified).toBe("1.4.3");
  expect((JSON.parse(localStorage.getItem(KEY)!) as { notified: unknown }).notified).toBe("1.4.1");
});

test("without local storage the record lives in memory", async () => {
  vi.resetModules();
  vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
    throw new DOMException("denied", "SecurityError");
  });
  const state = await import("./state");
  expect(state.readUpdateState()).toEqual(DEFAULTS);
  state.writeUpdateState({ checkedOn: "2026-11-15" });
  expect(state.readUpdateState().checkedOn).toBe("2026-11-15");
});

test.each([
  [null, null],
  [{ version: "1.4.0", notes: "x" }, null],
  [
    { version: "1.4.1", notes: "x" },
    { version: "1.4.1", notes: "x" },
  ],
  [
    { version: "1.4.1", notes: 7 },
    { version: "1.4.1", notes: "" },
  ],
  [{ version: 2 }, null],
])("newerAvailable(%j)", async (available, expected) => {
  const state = await freshState();
  expect(state.newerAvailable({ ...DEFAULTS, available } as never)).toEqual(expected);
});
