import { MemoryPlatform, initPlatform, resetPlatform } from "../platform";
import { BUSY_MESSAGE, openSettings, saveBeforeUpdate, showToast } from "./actions";
import { AutosaveController, draftName, setAutosave } from "./autosave";
import { newDocument } from "./document";
import { imageHooks } from "./hooks";
import { getState, resetState, setState } from "./store";

const ROOT = "/Preview Workspace";
let platform: MemoryPlatform;

beforeEach(() => {
  vi.useFakeTimers();
  resetState();
  platform = new MemoryPlatform();
  initPlatform(platform);
});
afterEach(() => {
  vi.useRealTimers();
  setAutosave(null);
  resetPlatform();
  imageHooks.pendingImageOperations = () => Promise.resolve();
});

test("a toast stays for its duration", () => {
  showToast("Saved");
  showToast("Failed", "error", 1000);
  expect(getState().toasts.map((t) => [t.text, t.kind])).toEqual([
    ["Saved", "info"],
    ["Failed", "error"],
  ]);
  vi.advanceTimersByTime(1000);
  expect(getState().toasts.map((t) => t.text)).toEqual(["Saved"]);
  vi.advanceTimersByTime(3500);
  expect(getState().toasts).toEqual([]);
});

test("openSettings sets and clears the tab", () => {
  openSettings("about");
  expect(getState().settingsTab).toBe("about");
  openSettings(null);
  expect(getState().settingsTab).toBeNull();
});

function openWorkspace(): AutosaveController {
  const controller = new AutosaveController(ROOT, newDocument(), "0123456789abcdef");
  setAutosave(controller);
  return controller;
}

async function draft(): Promise<unknown> {
  const text = await platform.readRecovery(draftName(ROOT));
  return text === null ? null : JSON.parse(text);
}

describe("saveBeforeUpdate", () => {
  test("with nothing open, or nothing edited, the work is safe to leave", async () => {
    expect(await saveBeforeUpdate()).toBeNull();
    openWorkspace();
    expect(await saveBeforeUpdate()).toBeNull();
    expect(await draft()).toBeNull();
  });

  test("a running busy task refuses without saving", async () => {
    const controller = openWorkspace();
    const flush = vi.spyOn(controller, "flush");
    setState({ busy: "Restoring backup…" });
    expect(await saveBeforeUpdate()).toBe(BUSY_MESSAGE);
    expect(flush).not.toHaveBeenCalled();
  });

  test("unsaved changes after the flush answer the save status and keep a draft", async () => {
    const controller = openWorkspace();
    vi.spyOn(controller, "flush").mockResolvedValue(false);
    expect(await saveBeforeUpdate()).toBe("The latest changes could not be saved.");
    controller.status = { kind: "conflict", message: "The data file was changed by another program." };
    expect(await saveBeforeUpdate()).toBe("The data file was changed by another program.");
    await vi.waitFor(async () =>
      expect(await draft()).toMatchObject({ kind: "velloran-planner-draft", root: ROOT, baseHash: "0123456789abcdef" }),
    );
  });

  test.each([
    [
      "image operations",
      () => {
        imageHooks.pendingImageOperations = () => new Promise(() => undefined);
      },
    ],
    ["the flush", (c: AutosaveController) => vi.spyOn(c, "flush").mockReturnValue(new Promise(() => undefined))],
  ])("a wait for %s is bounded to 8 s", async (_, stall) => {
    const controller = openWorkspace();
    stall(controller);
    const answer = saveBeforeUpdate();
    await vi.advanceTimersByTimeAsync(7999);
    let settled = false;
    void answer.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await answer).toBe("Saving did not finish within 8 seconds.");
    await vi.waitFor(async () => expect(await draft()).not.toBeNull());
  });

  test("any other failure answers its message", async () => {
    const controller = openWorkspace();
    vi.spyOn(controller, "flush").mockRejectedValue(new Error("disk on fire"));
    expect(await saveBeforeUpdate()).toBe("disk on fire");
  });
});
