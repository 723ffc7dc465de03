import { installBridge, removeBridge } from "../test/fakeBridge";
import { NativePlatform } from "./native";
import { PlatformError } from "./errors";

afterEach(removeBridge);

test("named-argument operations call their command one to one", async () => {
  const bridge = installBridge({
    read_text: () => ({ content: "{}", stamp: { hash: "0123456789abcdef", size: 2, mtimeMs: 1.0 } }),
    write_text_guarded: () => ({ hash: "fedcba9876543210", size: 3, mtimeMs: 0 }),
    rename_file: () => null,
    inspect_workspace: () => ({ exists: true }),
    write_recovery: () => "C:\\x\\recovery\\draft-1.json",
    list_recovery: () => [],
    open_folder: () => null,
  });
  const p = new NativePlatform();
  await p.readText("C:\\W", "velloran-planner.json");
  await p.writeTextGuarded("C:\\W", "velloran-planner.json", "{}\n", { mode: "replace", expectedHash: "abc" });
  await p.writeTextGuarded("C:\\W", "velloran-planner.json", "{}\n", { mode: "create" });
  await p.rename("C:\\W", "a/b.png", "a/c.png");
  await p.inspectWorkspace("C:\\W");
  expect(await p.writeRecovery("draft-1.json", "x")).toBe("C:\\x\\recovery\\draft-1.json");
  await p.listRecovery();
  await p.openFolder("C:\\x\\recovery");
  expect(bridge.calls.map((c) => [c.cmd, c.payload])).toEqual([
    ["read_text", { root: "C:\\W", rel: "velloran-planner.json" }],
    [
      "write_text_guarded",
      { root: "C:\\W", rel: "velloran-planner.json", content: "{}\n", mode: "replace", expectedHash: "abc" },
    ],
    [
      "write_text_guarded",
      { root: "C:\\W", rel: "velloran-planner.json", content: "{}\n", mode: "create", expectedHash: null },
    ],
    ["rename_file", { root: "C:\\W", from: "a/b.png", to: "a/c.png" }],
    ["inspect_workspace", { root: "C:\\W" }],
    ["write_recovery", { name: "draft-1.json", content: "x" }],
    ["list_recovery", undefined],
    ["open_folder", { path: "C:\\x\\recovery" }],
  ]);
});

test("raw writes send the bytes as body and the paths percent-encoded in headers", async () => {
  const bridge = installBridge({ write_bytes: () => null, write_external: () => null });
  const p = new NativePlatform();
  const bytes = new Uint8Array([1, 2, 3]);
  await p.writeBytes("C:\\Plans A", "Genshin Impact/é 1.png", bytes, "create");
  await p.writeExternal("D:\\Backups\\Sí 1.zip", bytes);
  expect(bridge.calls[0]).toEqual({
    cmd: "write_bytes",
    payload: bytes,
    headers: {
      "x-root": "C%3A%5CPlans%20A",
      "x-rel": "Genshin%20Impact%2F%C3%A9%201.png",
      "x-mode": "create",
    },
  });
  expect(bridge.calls[1]).toEqual({
    cmd: "write_external",
    payload: bytes,
    headers: { "x-path": "D%3A%5CBackups%5CS%C3%AD%201.zip" },
  });
});

test("raw answers arrive as byte arrays", async () => {
  installBridge({
    read_bytes: () => new Uint8Array([9, 8]).buffer,
    read_external: () => new ArrayBuffer(0),
  });
  const p = new NativePlatform();
  expect(await p.readBytes("C:\\W", "a.png")).toEqual(new Uint8Array([9, 8]));
  expect(await p.readExternal("C:\\a.json")).toEqual(new Uint8Array(0));
});

test("a rejected command becomes a PlatformError with its code", async () => {
  installBridge({
    read_text: () => {
      throw "UNAVAILABLE: workspace folder is not available: C:\\W";
    },
  });
  const p = new NativePlatform();
  await expect(p.readText("C:\\W", "x")).rejects.toEqual(
    new PlatformError("UNAVAILABLE", "workspace folder is not available: C:\\W"),
  );
  // The shell's own texts carry no code.
  await expect(p.stamp("C:\\W", "x")).rejects.toMatchObject({
    code: "IO",
    message: "Command file_stamp not found",
  });
});

test("pickers go through the shell's dialogs; a dialog failure reaches the caller as it is", async () => {
  const bridge = installBridge({
    "dialog|open": (payload) => ((payload as { directory: boolean }).directory ? "C:\\Plans" : null),
    "dialog|save": () => "C:\\out.zip",
  });
  const p = new NativePlatform();
  const filters = [{ name: "Velloran Planner installer", extensions: ["exe"] }];
  expect(await p.pickFolder("Choose")).toBe("C:\\Plans");
  expect(await p.pickOpenFile("Installer", filters)).toBeNull();
  expect(await p.pickSaveFile("Save", "backup.zip", [])).toBe("C:\\out.zip");
  expect(bridge.calls[1].payload).toEqual({ title: "Installer", directory: false, multiple: false, filters });
  // A folder to start in goes as the default path; without one the shell chooses.
  await p.pickFolder("Choose", "/home/ana");
  await p.pickOpenFile("Installer", filters, "/home/ana/Downloads");
  await p.pickFolder("Choose", null);
  expect(bridge.calls.slice(3).map((c) => c.payload)).toEqual([
    { title: "Choose", directory: true, multiple: false, defaultPath: "/home/ana" },
    { title: "Installer", directory: false, multiple: false, filters, defaultPath: "/home/ana/Downloads" },
    { title: "Choose", directory: true, multiple: false },
  ]);

  installBridge({
    "dialog|open": () => {
      throw "dialog failed";
    },
  });
  await expect(p.pickOpenFile("Installer", filters)).rejects.toBe("dialog failed");
});

test("the Downloads folder is the path facility's, or null when the system names none", async () => {
  const bridge = installBridge({ "path|resolve_directory": () => "/home/ana/Downloads" });
  const p = new NativePlatform();
  expect(await p.downloadsFolder()).toBe("/home/ana/Downloads");
  expect(bridge.calls[0]).toMatchObject({ cmd: "path|resolve_directory", payload: { directory: "download" } });
  installBridge({
    "path|resolve_directory": () => {
      throw "invalid args `directory` for command `path|resolve_directory`: the folder download is not defined on this system";
    },
  });
  expect(await p.downloadsFolder()).toBeNull();
});

test("a close request destroys the window only when the handler allows it", async () => {
  const bridge = installBridge({ "window|destroy": () => null });
  const p = new NativePlatform();
  let allow = false;
  const stop = await p.onCloseRequested(() => allow);

  bridge.emit("shell://close-requested");
  await vi.waitFor(() => expect(bridge.calls.length).toBe(0));
  allow = true;
  bridge.emit("shell://close-requested");
  await vi.waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toEqual(["window|destroy"]));

  stop();
  await vi.waitFor(() => expect(bridge.listeners("shell://close-requested")).toBe(0));
});
