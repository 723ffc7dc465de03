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
