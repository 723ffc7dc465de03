import { parentFolder } from "./paths";

test.each([
  ["/home/ana/Plans", "/home/ana"],
  ["/home/ana/Plans/", "/home/ana"],
  ["/home/ana/Plans//", "/home/ana"],
  ["/Plans", "/"],
  ["/", null],
  ["//", null],
  ["Plans", null],
  ["", null],
  ["C:\\Users\\Ana\\Plans", "C:\\Users\\Ana"],
  ["C:\\Plans\\", "C:\\"],
  ["C:\\", null],
  ["\\\\server\\share\\Plans", "\\\\server\\share"],
])("the parent of %j is %j", (path, parent) => {
  expect(parentFolder(path)).toBe(parent);
});
