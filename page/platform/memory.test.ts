import { hashText } from "./hash";
import { MemoryPlatform } from "./memory";

const ROOT = "/Preview Workspace";
const DATA = "velloran-planner.json";

async function failure(work: Promise<unknown>): Promise<[string, string]> {
  try {
    await work;
  } catch (err) {
    const { code, message } = err as { code: string; message: string };
    return [code, message];
  }
  throw new Error("expected a failure");
}

test("relative paths follow the host's rules", async () => {
  const p = new MemoryPlatform();
  for (const rel of ["/a", "a/", "a//b", "./a", "a/..", "a\\b", "C:x"]) {
    expect(await failure(p.readBytes(ROOT, rel))).toEqual(["INVALID_PATH", "unsafe relative path: " + rel]);
  }
  expect(await failure(p.stamp("  ", "a"))).toEqual(["INVALID_PATH", "empty workspace path"]);
  expect(await p.exists(ROOT, "")).toBe(true);
  expect(await failure(p.readText("/Nowhere", "../x"))).toEqual([
    "UNAVAILABLE",
    "workspace folder is not available: /Nowhere",
  ]);
});

test("the guarded write creates, replaces under its hash and keeps the previous version", async () => {
  const p = new MemoryPlatform();
  const first = await p.writeTextGuarded(ROOT, DATA, "one", { mode: "create" });
  expect(first.hash).toBe(hashText("one"));
  expect(await failure(p.writeTextGuarded(ROOT, DATA, "two", { mode: "create", expectedHash: first.hash }))).toEqual([
    "EXISTS",
    ROOT + "/" + DATA + " already exists",
  ]);
  expect(
    await failure(p.writeTextGuarded(ROOT, DATA, "two", { mode: "replace", expectedHash: "0000000000000000" })),
  ).toEqual(["CONFLICT", "the data file was changed outside Velloran Planner"]);
  const second = await p.writeTextGuarded(ROOT, DATA, "two", { mode: "replace", expectedHash: first.hash });
  expect(await p.readText(ROOT, DATA)).toEqual({ content: "two", stamp: second });
  expect(await p.readRecovery("previous-" + hashText(ROOT) + ".json")).toBe("one");

  await p.remove(ROOT, DATA);
  expect((await failure(p.writeTextGuarded(ROOT, DATA, "x", { mode: "replace", expectedHash: second.hash })))[0]).toBe(
    "NOT_FOUND",
  );
  expect(await p.stamp(ROOT, DATA)).toBeNull();
});

test("byte writes never overwrite unless asked to", async () => {
  const p = new MemoryPlatform();
  await p.ensureDir(ROOT, "Genshin Impact/a/b");
  await p.writeBytes(ROOT, "Genshin Impact/a/1.png", new Uint8Array([1]), "create");
  expect((await failure(p.writeBytes(ROOT, "Genshin Impact/a/1.png", new Uint8Array([2]), "create")))[0]).toBe(
    "EXISTS",
  );
  await p.writeBytes(ROOT, "Genshin Impact/a/1.png", new Uint8Array([3]), "replace");
  expect(await p.readBytes(ROOT, "Genshin Impact/a/1.png")).toEqual(new Uint8Array([3]));
  expect((await failure(p.writeBytes(ROOT, "Missing/1.png", new Uint8Array(), "create")))[0]).toBe("UNAVAILABLE");
  expect(await p.listDir(ROOT, "Genshin Impact/a")).toEqual([
    { name: "b", isDir: true, size: 0 },
    { name: "1.png", isDir: false, size: 1 },
  ]);
  expect(await failure(p.rename(ROOT, "Genshin Impact/a/1.png", "Genshin Impact/a/b"))).toEqual([
    "EXISTS",
    "Genshin Impact/a/b already exists",
  ]);
  expect(await failure(p.remove(ROOT, "Genshin Impact/a"))).toEqual(["INVALID_PATH", "refusing to remove a folder"]);
  expect((await failure(p.removeEmptyDir(ROOT, "Genshin Impact/a")))[0]).toBe("IO");
});

test("inspection reports what the workspace lifecycle decides on", async () => {
  const p = new MemoryPlatform();
  expect(await p.inspectWorkspace(ROOT)).toMatchObject({
    exists: true,
    isDir: true,
    writable: true,
    hasJson: false,
    entryCount: 0,
  });
  p.seedFile(ROOT + "/desktop.ini", "");
  p.seedFile(ROOT + "/.hidden", "");
  expect((await p.inspectWorkspace(ROOT)).entryCount).toBe(0);
  p.seedFile(ROOT + "/Old/" + DATA, "{}");
  p.seedFolder(ROOT + "/Honkai Star Rail");
  expect(await p.inspectWorkspace(ROOT)).toMatchObject({ entryCount: 2, childWorkspaces: ["Old"], hasHsrDir: true });
  p.seedFile("/file.txt", "x");
  expect(await p.inspectWorkspace("/file.txt")).toMatchObject({ exists: true, isDir: false, writable: false });
  expect(await p.inspectWorkspace("/gone")).toMatchObject({ exists: false, isDir: false });
});

test("recovery files obey the name rule", async () => {
  const p = new MemoryPlatform();
  const info = await p.appInfo();
  expect(info.platform).toBe("browser");
  const path = await p.writeRecovery("draft-0123456789abcdef.json", "x");
  expect(path).toBe(info.recoveryDir + "/draft-0123456789abcdef.json");
  expect(await p.readRecovery("a")).toBeNull();
  for (const bad of ["", ".x", "a b", "a/b", "é", "x".repeat(200)]) {
    expect(await failure(p.writeRecovery(bad, "x"))).toEqual(["INVALID_PATH", "invalid recovery file name"]);
  }
  expect(await p.listRecovery()).toEqual(["draft-0123456789abcdef.json"]);
  await p.deleteRecovery("draft-0123456789abcdef.json");
  await p.deleteRecovery("draft-0123456789abcdef.json");
  expect(await p.listRecovery()).toEqual([]);
});

test("settings and pickers of the preview", async () => {
  const p = new MemoryPlatform();
  expect(await p.loadConfig()).toBeNull();
  await p.saveConfig("{ }");
  expect(await p.loadConfig()).toBe("{ }");
  expect(await p.pickFolder("x")).toBe("/Preview Workspace");
  expect(await p.pickOpenFile("x", [])).toBeNull();
  p.hooks.pickOpenFile = () => "/Downloads/setup.exe";
  expect(await p.pickOpenFile("x", [])).toBe("/Downloads/setup.exe");
  const saved = await p.pickSaveFile("Save", "VelloranPlanner_Backup.zip", []);
  expect(saved).toBe("/Downloads/VelloranPlanner_Backup.zip");
  await p.writeExternal(saved!, new Uint8Array([7]));
  expect(await p.readExternal(saved!)).toEqual(new Uint8Array([7]));
});

test("a workspace copy takes the data file and the game folders only", async () => {
  const p = new MemoryPlatform();
  p.seedFile(ROOT + "/" + DATA, "{}");
  p.seedFile(ROOT + "/Genshin Impact/G0001/a.png", new Uint8Array(10));
  p.seedFile(ROOT + "/notes.txt", "x");
  p.seedFolder("/Copy");
  expect(await p.copyWorkspace(ROOT, "/Copy/New")).toEqual({ files: 2, bytes: 12 });
  expect(await p.exists("/Copy/New", "Honkai Star Rail")).toBe(true);
  expect(await p.exists("/Copy/New", "notes.txt")).toBe(false);
  expect((await failure(p.copyWorkspace(ROOT, ROOT + "/Inner")))[0]).toBe("INVALID_PATH");
  expect((await failure(p.copyWorkspace(ROOT, "/Copy")))[0]).toBe("DEST_NOT_EMPTY");
});
