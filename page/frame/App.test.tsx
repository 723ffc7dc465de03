import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryPlatform, getPlatform, resetPlatform } from "../platform";
import { openSettings, showToast } from "../workspace/actions";
import { setAutosave } from "../workspace/autosave";
import { resetBoot, startBoot } from "../workspace/lifecycle";
import { getState, resetState, setState } from "../workspace/store";
import { App } from "./App";

beforeEach(() => {
  resetState();
  resetBoot();
  document.documentElement.removeAttribute("data-ui-ready");
  document.documentElement.className = "";
});
afterEach(() => {
  resetPlatform();
  setAutosave(null);
  vi.unstubAllGlobals();
});

async function openPreviewWorkspace() {
  const user = userEvent.setup();
  render(<App />);
  await user.click(await screen.findByRole("button", { name: "Choose folder" }));
  await screen.findByRole("banner");
  return user;
}

test("shows Loading… until the boot ends, then the first-run screen, dark and ready", async () => {
  render(<App />);
  expect(screen.getByText("Loading…")).toBeInTheDocument();
  expect(document.documentElement.hasAttribute("data-ui-ready")).toBe(false);
  expect(await screen.findByRole("heading", { name: "Welcome to Velloran Planner" })).toBeInTheDocument();
  expect(document.documentElement.hasAttribute("data-ui-ready")).toBe(true);
  expect(document.documentElement.classList.contains("dark")).toBe(true);
});

test("follows a light colour scheme", async () => {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: false,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
  render(<App />);
  await screen.findByRole("heading", { name: "Welcome to Velloran Planner" });
  expect(document.documentElement.classList.contains("dark")).toBe(false);
});

test("choosing a folder opens the workspace with its header", async () => {
  await openPreviewWorkspace();
  const header = screen.getByRole("banner");
  const buttons = within(header).getAllByRole("button");
  expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(["Undo", "Redo", "Settings"]);
  expect(within(header).getByRole("button", { name: "Undo" })).toBeDisabled();
  expect(within(header).getByRole("button", { name: "Redo" })).toBeDisabled();
  expect(within(header).getByText("Preview Workspace")).toBeInTheDocument();
});

test("the Settings dialog moves between its tabs and closes", async () => {
  const user = await openPreviewWorkspace();
  await user.click(screen.getByRole("button", { name: "Settings" }));
  const dialog = screen.getByRole("dialog", { name: "Settings" });
  expect(dialog).toHaveStyle({ width: "880px" });
  const tabs = [...dialog.querySelectorAll("[data-settings-tab]")];
  expect(tabs.map((t) => [t.getAttribute("data-settings-tab"), t.textContent])).toEqual([
    ["general", "General"],
    ["data", "Data & Storage"],
    ["updates", "Updates"],
    ["about", "About"],
  ]);
  expect(tabs[0]).toHaveAttribute("aria-current", "page");
  expect(within(dialog).getByText("/Preview Workspace")).toBeInTheDocument();

  const openFolder = vi.spyOn(getPlatform(), "openFolder");
  await user.click(within(dialog).getByRole("button", { name: "Open folder" }));
  expect(openFolder).toHaveBeenLastCalledWith("/Preview Workspace");

  await user.click(tabs[1]);
  await user.click(within(dialog).getByRole("button", { name: "Open recovery folder" }));
  expect(openFolder).toHaveBeenLastCalledWith("/Settings/recovery");

  await user.click(tabs[3]);
  expect(within(dialog).getByText("Version 1.4.0")).toBeInTheDocument();
  expect(within(dialog).getByText("Installed in").nextElementSibling).toHaveTextContent("/Application");
  expect(within(dialog).getByText("Settings file").nextElementSibling).toHaveTextContent("/Settings/app-config.json");
  const section = dialog.querySelector(".settings-content")!;
  const buttons = within(section as HTMLElement).getAllByRole("button");
  expect(buttons[buttons.length - 1]).toHaveTextContent("Updates and changelog");
  await user.click(buttons[buttons.length - 1]);
  expect(getState().settingsTab).toBe("updates");
  expect(dialog.querySelector('[data-settings-tab="updates"]')).toHaveAttribute("aria-current", "page");

  await user.keyboard("{Escape}");
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  expect(getState().settingsTab).toBeNull();
});

test("the Settings dialog keeps Tab inside while open and gives the focus back when closed", async () => {
  const user = await openPreviewWorkspace();
  const settings = screen.getByRole("button", { name: "Settings" });
  await user.click(settings);
  const dialog = screen.getByRole("dialog", { name: "Settings" });
  await user.click(within(dialog).getByRole("button", { name: "Updates" }));
  const close = within(dialog).getByRole("button", { name: "Close" });
  const last = within(dialog).getByRole("tabpanel");
  close.focus();

  // Thirty Tabs forward go round the dialog's controls and the focus never leaves it; then one Tab each way
  // across its ends wraps round.
  const seen: Element[] = [];
  for (let i = 0; i < 30; i++) {
    await user.tab();
    seen.push(document.activeElement!);
  }
  expect(seen.filter((el) => !dialog.contains(el))).toEqual([]);
  last.focus();
  await user.tab();
  expect(close).toHaveFocus();
  await user.tab({ shift: true });
  expect(last).toHaveFocus();

  await user.keyboard("{Escape}");
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  expect(settings).toHaveFocus();
});

test("a folder that cannot be shown ends in an error toast", async () => {
  const user = await openPreviewWorkspace();
  vi.spyOn(getPlatform(), "openFolder").mockRejectedValue("NOT_FOUND: folder not available: gone");
  await user.click(screen.getByRole("button", { name: "Settings" }));
  await user.click(screen.getByRole("button", { name: "Open folder" }));
  expect(await screen.findByRole("alert")).toHaveTextContent("Could not open the folder: folder not available: gone");
});

test("the problem screen retries and offers another folder; toasts show there too", async () => {
  const platform = new MemoryPlatform();
  await platform.saveConfig(JSON.stringify({ configVersion: 1, workspacePath: "/Gone" }));
  await startBoot(platform);
  const user = userEvent.setup();
  render(<App />);
  expect(screen.getByRole("heading", { name: "The workspace could not be opened" })).toBeInTheDocument();
  expect(screen.getByText("/Gone")).toBeInTheDocument();
  expect(screen.getByText("The folder is not available.")).toBeInTheDocument();

  act(() => showToast("Hello", "success"));
  expect(screen.getByRole("status")).toHaveTextContent("Hello");

  platform.seedFolder("/Gone");
  await user.click(screen.getByRole("button", { name: "Try again" }));
  await screen.findByRole("banner");
  expect(getState().workspace?.root).toBe("/Gone");
});

test("the Settings dialog waits for a workspace", async () => {
  const platform = new MemoryPlatform();
  await startBoot(platform);
  openSettings("about");
  const user = userEvent.setup();
  render(<App />);
  expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  await user.click(screen.getByRole("button", { name: "Choose folder" }));
  expect(await screen.findByRole("dialog", { name: "Settings" })).toBeInTheDocument();
});

test("a busy task shows its text over the page", async () => {
  await openPreviewWorkspace();
  act(() => setState({ busy: "Installing update…" }));
  expect(screen.getByText("Installing update…")).toBeInTheDocument();
});
