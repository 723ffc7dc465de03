import { emptyConfig, parseConfig, serialiseConfig, withActiveWorkspace } from "./config";

test.each([[null], [""], ["not json"], ["[1,2]"], ["null"]])("settings text %j means no settings", (text) => {
  expect(parseConfig(text)).toEqual(emptyConfig());
});

test("reads the remembered workspace and recent list", () => {
  const text =
    "\uFEFF" +
    JSON.stringify({
      configVersion: 1,
      workspacePath: "C:\\A",
      recentWorkspaces: ["C:\\A", 3, "C:\\B", "C:\\A", "", "C:\\C", "C:\\D", "C:\\E", "C:\\F"],
    });
  expect(parseConfig(text)).toEqual({
    configVersion: 1,
    workspacePath: "C:\\A",
    recentWorkspaces: ["C:\\A", "C:\\B", "C:\\C", "C:\\D", "C:\\E"],
  });
});

test("the active workspace leads at most five recent ones, in two-space JSON", () => {
  const config = withActiveWorkspace(
    { configVersion: 1, workspacePath: "A", recentWorkspaces: ["A", "B", "C", "D", "E"] },
    "D",
  );
  expect(config.recentWorkspaces).toEqual(["D", "A", "B", "C", "E"]);
  expect(withActiveWorkspace(config, "F").recentWorkspaces).toEqual(["F", "D", "A", "B", "C"]);
  expect(serialiseConfig(withActiveWorkspace(emptyConfig(), "C:\\W"))).toBe(
    '{\n  "configVersion": 1,\n  "workspacePath": "C:\\\\W",\n  "recentWorkspaces": [\n    "C:\\\\W"\n  ]\n}',
  );
});
