import { render, screen, within } from "@testing-library/react";
import { vi } from "vitest";
import { parseChangelog, type ChangelogEntry } from "./changelog";
import { ChangelogView } from "./ChangelogView";

// The viewer reads the built-in notes; these tests swap in texts of their own.
const notes = vi.hoisted(() => ({ entries: [] as ChangelogEntry[] }));
vi.mock("./releaseNotes", () => ({
  get changelogEntries() {
    return notes.entries;
  },
}));

test("a text without any version heading shows that there is no changelog", () => {
  notes.entries = parseChangelog("# Changelog\n\nNothing here yet.\n");
  render(<ChangelogView />);
  expect(screen.getByText("No changelog available.")).toBeInTheDocument();
  expect(screen.queryByRole("tablist")).toBeNull();
});

test("an undated version shows no date and untitled bullets show no heading", () => {
  notes.entries = parseChangelog(
    "# Changelog\n## 1.4.0\n- **One** `two`\n### Fixes\n- three\n## 1.3.9 (2026-01-01)\n- old\n",
  );
  render(<ChangelogView />);
  const body = screen.getByRole("tabpanel");
  expect(body.querySelector(".vp-upd-entry-date")).toBeNull();
  expect(
    within(body)
      .getAllByRole("heading")
      .map((h) => h.textContent),
  ).toEqual(["Fixes"]);
  expect(
    within(body)
      .getAllByRole("listitem")
      .map((li) => li.innerHTML),
  ).toEqual([
    '<strong class="vp-upd-bold">One</strong><span> </span><code class="vp-upd-code">two</code>',
    "<span>three</span>",
  ]);
});
