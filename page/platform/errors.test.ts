import { PlatformError } from "./errors";

test.each([
  [
    "NOT_FOUND: read velloran-planner.json: gone (os error 2)",
    "NOT_FOUND",
    "read velloran-planner.json: gone (os error 2)",
  ],
  [
    "CONFLICT: the data file was changed outside Velloran Planner",
    "CONFLICT",
    "the data file was changed outside Velloran Planner",
  ],
  ["DEST_NOT_EMPTY:no blank", "DEST_NOT_EMPTY", "no blank"],
  ["IO: line one\nline two", "IO", "line one\nline two"],
  ["VERIFY: ", "VERIFY", ""],
  // Texts without a known code keep their whole text as an IO message.
  ["Command read_txt not found", "IO", "Command read_txt not found"],
  ["BROKEN: not one of ours", "IO", "BROKEN: not one of ours"],
  ["not_found: lower case", "IO", "not_found: lower case"],
  [
    "invalid args `rel` for command `read_text`: command read_text missing required key rel",
    "IO",
    "invalid args `rel` for command `read_text`: command read_text missing required key rel",
  ],
])("reads %j", (text, code, message) => {
  const err = PlatformError.from(text);
  expect(err).toBeInstanceOf(PlatformError);
  expect([err.code, err.message]).toEqual([code, message]);
});

test("reads Errors by their message and keeps a PlatformError as it is", () => {
  expect(PlatformError.from(new Error("LOCKED: in use")).code).toBe("LOCKED");
  const original = new PlatformError("EXISTS", "x already exists");
  expect(PlatformError.from(original)).toBe(original);
  expect(PlatformError.from(undefined)).toMatchObject({ code: "IO", message: "undefined" });
});
