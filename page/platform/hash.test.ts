import { hashBytes, hashText } from "./hash";

function reference(bytes: Uint8Array): string {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, "0");
}

test.each([
  ["", "cbf29ce484222325"],
  ["a", "af63dc4c8601ec8c"],
  ["foobar", "85944171f73967e8"],
])("FNV-1a 64 of %j is %s", (text, hex) => {
  expect(hashText(text)).toBe(hex);
});

test("hashes the UTF-8 bytes of a text", () => {
  expect(hashText("é")).toBe(hashBytes(new Uint8Array([0xc3, 0xa9])));
});

test("matches a 64-bit reference on random input of many lengths", () => {
  let seed = 7;
  for (let length = 0; length < 300; length += 7) {
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      bytes[i] = seed >>> 24;
    }
    const hex = hashBytes(bytes);
    expect(hex).toMatch(/^[0-9a-f]{16}$/);
    expect(hex).toBe(reference(bytes));
  }
});
