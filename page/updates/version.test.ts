import { isNewerVersion, localDateKey } from "./version";

describe("isNewerVersion", () => {
  test.each([
    ["1.10.0", "1.9.9", true],
    ["1.4.0", "1.4.0", false],
    ["1.4", "1.4.0", false],
    ["1.4.0", "1.4", false],
    ["2.0.0-beta", "1.9.0", true],
    ["1.4.x", "1.4.0", false],
    ["1.4.0", "1.4.x", false],
    ["1.4.0.9", "1.4.0", false],
    ["1.5", "1.4.9", true],
    ["1.4.1", "1.4.0", true],
    ["1.3.6", "1.4.0", false],
    ["1..1", "1.0.0", true],
    ["1.4.1-beta.1", "1.4.0", false],
    ["1.5.0-beta", "1.4.0", true],
  ])("%s newer than %s: %s", (a, b, expected) => {
    expect(isNewerVersion(a, b)).toBe(expected);
  });
});

describe("localDateKey", () => {
  test("pads month and day and uses the local calendar", () => {
    expect(localDateKey(new Date(2026, 0, 5, 23, 59))).toBe("2026-01-05");
    expect(localDateKey(new Date(2026, 10, 15, 0, 0))).toBe("2026-11-15");
  });
});
