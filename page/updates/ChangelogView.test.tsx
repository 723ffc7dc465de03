import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { ChangelogView } from "./ChangelogView";

test("shows the installed version and the four before it, the installed one chosen", async () => {
  render(<ChangelogView />);
  const tabs = within(screen.getByRole("tablist", { name: "Changelog versions" })).getAllByRole("tab");
  expect(tabs.map((t) => t.getAttribute("data-changelog-tab"))).toEqual(["1.4.0", "1.3.6", "1.3.5", "1.3.4", "1.3.3"]);
  expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["true", "false", "false", "false", "false"]);

  const body = screen.getByRole("tabpanel");
  expect(within(body).getByText("Velloran Planner 1.4.0")).toBeInTheDocument();
  expect(within(body).getByText("Installed")).toBeInTheDocument();
  expect(within(body).getByText("2026-11-15")).toBeInTheDocument();
  expect(body.querySelector("code")).toHaveTextContent("Velloran Planner_<version>_x64-setup.exe");
  expect(body.querySelector("strong")).toHaveTextContent("Updates in Settings:");

  await userEvent.click(tabs[1]);
  expect(tabs[1]).toHaveAttribute("aria-selected", "true");
  expect(within(screen.getByRole("tabpanel")).getByText("Velloran Planner 1.3.6")).toBeInTheDocument();
  expect(within(screen.getByRole("tabpanel")).queryByText("Installed")).toBeNull();
});

test("chooses the installed version again whenever it appears", async () => {
  const { unmount } = render(<ChangelogView />);
  await userEvent.click(screen.getByRole("tab", { name: "1.3.5" }));
  unmount();
  render(<ChangelogView />);
  expect(screen.getByRole("tab", { name: "1.4.0" })).toHaveAttribute("aria-selected", "true");
});

test("the arrow keys, Home and End choose and focus a tab; only the chosen tab is a Tab stop", async () => {
  const user = userEvent.setup();
  render(<ChangelogView />);
  const tabs = within(screen.getByRole("tablist", { name: "Changelog versions" })).getAllByRole("tab");
  const chosen = () => tabs.filter((t) => t.getAttribute("aria-selected") === "true").map((t) => t.textContent);
  const stops = () => tabs.filter((t) => t.tabIndex === 0).map((t) => t.textContent);
  expect(stops()).toEqual(["1.4.0"]);

  await user.tab();
  expect(tabs[0]).toHaveFocus();
  const steps: Array<[string, string]> = [
    ["{ArrowRight}", "1.3.6"],
    ["{ArrowRight}", "1.3.5"],
    ["{ArrowLeft}", "1.3.6"],
    ["{End}", "1.3.3"],
    ["{ArrowRight}", "1.4.0"], // round from the last to the first
    ["{ArrowLeft}", "1.3.3"], // and back
    ["{Home}", "1.4.0"],
  ];
  for (const [key, version] of steps) {
    await user.keyboard(key);
    expect([chosen(), stops(), document.activeElement?.textContent]).toEqual([[version], [version], version]);
    expect(within(screen.getByRole("tabpanel")).getByText("Velloran Planner " + version)).toBeInTheDocument();
  }

  // The panel belongs to the chosen tab, and Tab goes from the tab list on to it.
  await user.keyboard("{End}");
  const panel = screen.getByRole("tabpanel");
  expect(tabs.every((t) => t.getAttribute("aria-controls") === panel.id)).toBe(true);
  expect(panel).toHaveAttribute("aria-labelledby", tabs[4].id);
  expect(screen.getByRole("tabpanel", { name: "1.3.3" })).toBe(panel);
  await user.tab();
  expect(panel).toHaveFocus();
  await user.tab({ shift: true });
  expect(tabs[4]).toHaveFocus();
});
