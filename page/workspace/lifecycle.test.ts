import { installBridge, removeBridge } from "../test/fakeBridge";
import { MemoryPlatform, PlatformError, resetPlatform } from "../platform";
import { BUSY_MESSAGE } from "./actions";
import { setAutosave } from "./autosave";
import { newDocument, serialiseDocument } from "./document";
import { chooseWorkspaceFolder, openWorkspaceFolder, resetBoot, startBoot } from "./lifecycle";
import { getState, resetState, setState } from "./store";

const ROOT = "/Preview Workspace";
const DATA = ROOT + "/velloran-planner.json";
const decoder = new TextDecoder();

let platform: MemoryPlatform;

beforeEach(() => {
  resetState();
  resetBoot();
  platform = new MemoryPlatform();
});
afterEach(() => {
  removeBridge();
  resetPlatform();
  setAutosave(null);
});

async function savedConfig(): Promise<unknown> {
  return JSON.parse((await platform.loadConfig())!);
}

test("without settings the boot ends on the first-run screen", async () => {
  await startBoot(platform);
  expect(getState()).toMatchObject({ phase: "first-run", appInfo: { platform: "browser" } });
});

test("the remembered workspace opens, its game folders appear and the settings are saved", async () => {
  const doc = newDocument();
  platform.seedFile(DATA, serialiseDocument(doc));
  await platform.saveConfig(JSON.stringify({ configVersion: 1, workspacePath: ROOT, recentWorkspaces: ["/Old"] }));
  await startBoot(platform);

  expect(getState().phase).toBe("ready");
  expect(getState().workspace).toEqual({
    root: ROOT,
    doc,
    hash: (await platform.stamp(ROOT, "velloran-planner.json"))!.hash,
  });
  expect(await platform.exists(ROOT, "Genshin Impact")).toBe(true);
  expect(await platform.exists(ROOT, "Honkai Star Rail")).toBe(true);
  expect(await savedConfig()).toEqual({ configVersion: 1, workspacePath: ROOT, recentWorkspaces: [ROOT, "/Old"] });
});

test("the data file is asked for while the folder is still being inspected", async () => {
  platform.seedFile(DATA, serialiseDocument(newDocument()));
  await startBoot(platform);
  const inspect = platform.inspectWorkspace.bind(platform);
  let answer = () => {};
  vi.spyOn(platform, "inspectWorkspace").mockImplementation(async (root) => {
    await new Promise<void>((resolve) => (answer = resolve));
    return inspect(root);
  });
  const read = vi.spyOn(platform, "readText");
  const opening = openWorkspaceFolder(ROOT);
  await vi.waitFor(() => expect(read).toHaveBeenCalledWith(ROOT, "velloran-planner.json"));
  answer();
  await opening;
  expect(getState().phase).toBe("ready");
  expect(read).toHaveBeenCalledTimes(1);
});

test("the workspace opens while its game folders are still being made", async () => {
  platform.seedFile(DATA, serialiseDocument(newDocument()));
  await startBoot(platform);
  const ensure = platform.ensureDir.bind(platform);
  let answer = () => {};
  const made = new Promise<void>((resolve) => (answer = resolve));
  vi.spyOn(platform, "ensureDir").mockImplementation(async (root, rel) => {
    await made;
    return ensure(root, rel);
  });
  const opening = openWorkspaceFolder(ROOT);
  await vi.waitFor(() => expect(getState().phase).toBe("ready"));
  expect(await platform.exists(ROOT, "Genshin Impact")).toBe(false);
  answer();
  await opening;
  expect(await platform.exists(ROOT, "Genshin Impact")).toBe(true);
  expect(await platform.exists(ROOT, "Honkai Star Rail")).toBe(true);
});

test("choosing an empty folder creates a new workspace in it", async () => {
  await startBoot(platform);
  const create = vi.spyOn(platform, "writeTextGuarded");
  await chooseWorkspaceFolder();

  expect(getState().phase).toBe("ready");
  expect(create).toHaveBeenCalledWith(ROOT, "velloran-planner.json", expect.any(String), { mode: "create" });
  const written: unknown = JSON.parse(decoder.decode(platform.peek(DATA)));
  expect(written).toMatchObject({
    format: "velloran-planner-workspace",
    schemaVersion: 2,
    appVersion: "1.4.0",
    revision: 0,
  });
  expect(getState().workspace?.doc).toEqual(written);
  expect(await savedConfig()).toMatchObject({ workspacePath: ROOT });
});

test("a data file that appears while creating is opened, not replaced", async () => {
  await startBoot(platform);
  const theirs = serialiseDocument({ ...newDocument(), revision: 7 });
  const create = platform.writeTextGuarded.bind(platform);
  vi.spyOn(platform, "writeTextGuarded").mockImplementation(async (...args) => {
    platform.seedFile(DATA, theirs);
    return create(...args);
  });
  await openWorkspaceFolder(ROOT);
  expect(getState().workspace?.doc.revision).toBe(7);
  expect(decoder.decode(platform.peek(DATA))).toBe(theirs);
});

test.each([
  ["a missing folder", "/Gone", () => undefined, "The folder is not available."],
  ["a file", "/note.txt", () => platform.seedFile("/note.txt", "x"), "This path is not a folder."],
  [
    "a folder with other files",
    ROOT,
    () => platform.seedFile(ROOT + "/photo.png", "x"),
    "This folder already holds other files. Choose an empty folder or a folder that holds a Velloran Planner workspace.",
  ],
  ["broken JSON", ROOT, () => platform.seedFile(DATA, "{"), /^The data file is not valid JSON: /],
  [
    "another format",
    ROOT,
    () => platform.seedFile(DATA, '{"format":"x","schemaVersion":2}'),
    "This file is not a Velloran Planner workspace.",
  ],
  [
    "a newer schema",
    ROOT,
    () => platform.seedFile(DATA, serialiseDocument({ ...newDocument(), schemaVersion: 3 })),
    /newer version/,
  ],
  [
    "a failing read",
    ROOT,
    () => {
      platform.seedFile(DATA, "{}");
      vi.spyOn(platform, "readText").mockRejectedValue("LOCKED: read velloran-planner.json: in use (os error 32)");
    },
    "read velloran-planner.json: in use (os error 32)",
  ],
])("%s shows the workspace-problem screen", async (_, path, arrange, message) => {
  await startBoot(platform);
  arrange();
  await openWorkspaceFolder(path);
  const state = getState();
  expect(state.phase).toBe("problem");
  expect(state.workspace).toBeNull();
  expect(state.problem?.path).toBe(path);
  expect(state.problem?.message).toMatch(message);
  expect(await platform.loadConfig()).toBeNull();
});

test("a failing start-up command shows the problem screen with its message", async () => {
  vi.spyOn(platform, "loadConfig").mockRejectedValue(new PlatformError("PERMISSION", "read app settings: denied"));
  await startBoot(platform);
  expect(getState()).toMatchObject({ phase: "problem", problem: { path: null, message: "read app settings: denied" } });
});

test("a cancelled or failing picker changes nothing", async () => {
  await startBoot(platform);
  vi.spyOn(platform, "pickFolder").mockResolvedValueOnce(null).mockRejectedValueOnce("dialog failed");
  await chooseWorkspaceFolder();
  expect(getState().phase).toBe("first-run");
  await chooseWorkspaceFolder();
  expect(getState()).toMatchObject({
    phase: "first-run",
    toasts: [{ kind: "error", text: "The folder picker could not be opened: dialog failed" }],
  });
});

test("the folder picker starts beside the open or failed workspace, else where the host starts it", async () => {
  const pick = vi.spyOn(platform, "pickFolder");
  await startBoot(platform);
  await chooseWorkspaceFolder();
  expect(getState().workspace?.root).toBe(ROOT);
  await chooseWorkspaceFolder();
  setState({ phase: "problem", workspace: null, problem: { path: "/Plans/Gone", message: "gone" } });
  await chooseWorkspaceFolder();
  expect(pick.mock.calls).toEqual([
    ["Choose a workspace folder", null],
    ["Choose a workspace folder", "/"],
    ["Choose a workspace folder", "/Plans"],
  ]);
});

test("no picker opens while a file operation runs", async () => {
  await startBoot(platform);
  const pick = vi.spyOn(platform, "pickFolder");
  setState({ busy: "Restoring backup…" });
  await chooseWorkspaceFolder();
  expect(pick).not.toHaveBeenCalled();
  expect(getState().toasts.map((t) => t.text)).toEqual([BUSY_MESSAGE]);
});

test("a settings file that cannot be saved does not stop the workspace from opening", async () => {
  await startBoot(platform);
  vi.spyOn(platform, "saveConfig").mockRejectedValue("UNAVAILABLE: folder is not available: C:\\S");
  await openWorkspaceFolder(ROOT);
  expect(getState().phase).toBe("ready");
  expect(getState().toasts.map((t) => t.text)).toEqual([
    "Could not save the settings file: folder is not available: C:\\S",
  ]);
});

test("inside the host the window's close request ends in window destroy", async () => {
  const bridge = installBridge({
    app_info: () => ({
      version: "1.4.0",
      configPath: "C:\\S\\app-config.json",
      exeDir: "C:\\P",
      recoveryDir: "C:\\S\\recovery",
      platform: "windows",
    }),
    load_app_config: () => null,
    "window|destroy": () => null,
  });
  await startBoot();
  expect(getState().phase).toBe("first-run");
  expect(bridge.listeners("shell://close-requested")).toBe(1);
  bridge.emit("shell://close-requested");
  await vi.waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toContain("window|destroy"));
});
