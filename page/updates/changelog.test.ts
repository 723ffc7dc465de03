import { parseChangelog, recentVersions, splitInlineMarkup, type ChangelogEntry } from "./changelog";
import { changelogEntries } from "./releaseNotes";

describe("parseChangelog headings", () => {
  test.each([
    ["## 1.2.3 \u2013 2026-01-02", { version: "1.2.3", date: "2026-01-02" }],
    ["### 1.2.3 (2026-01-02)", { version: "1.2.3", date: "2026-01-02" }],
    ["## 1.2.3", { version: "1.2.3", date: null }],
    ["##   1.2.3   -  2026-01-02  ", { version: "1.2.3", date: "2026-01-02" }],
    ["## 1.2.3 \u2014 2026-01-02", { version: "1.2.3", date: "2026-01-02" }],
    ["## 1.2.3 (2026-01-02)\r", { version: "1.2.3", date: "2026-01-02" }],
  ])("%j", (heading, expected) => {
    expect(parseChangelog(heading)).toEqual([{ ...expected, intro: "", sections: [] }]);
  });

  test.each(["## 1.2", "#### 1.2.3", "# 1.2.3", "## 1.2.3 (2026-1-2)"])("%j is no version heading", (heading) => {
    expect(parseChangelog(heading)).toEqual([]);
  });

  test("a short version becomes intro text, or is dropped once a section has begun", () => {
    const [entry] = parseChangelog("## 1.0.0\n## 1.2\n- item\n## 1.3");
    expect(entry.intro).toBe("## 1.2");
    expect(entry.sections).toEqual([{ title: "", items: ["item"] }]);
  });
});

describe("parseChangelog blocks", () => {
  const text = [
    "# Changelog",
    "intro before any version is ignored",
    "",
    "## 2.0.0 (2026-02-01)",
    "First line of the intro,",
    "  second line **bold",
    "still bold** end.",
    "- untitled one",
    "* untitled two",
    "  continued here",
    "    and here",
    "plain line after a bullet",
    "# a title line anywhere",
    "### Fixes   ",
    "text under a heading before its bullet",
    "  - indented bullet",
    "####   Notes",
    "- note",
    "### 1.9.0",
    "- old",
  ].join("\r\n");

  test("reads intro, untitled and titled sections, continuations and drops the rest", () => {
    expect(parseChangelog(text)).toEqual<ChangelogEntry[]>([
      {
        version: "2.0.0",
        date: "2026-02-01",
        intro: "First line of the intro, second line **bold still bold** end.",
        sections: [
          { title: "", items: ["untitled one", "untitled two continued here and here"] },
          { title: "Fixes", items: ["indented bullet"] },
          { title: "Notes", items: ["note"] },
        ],
      },
      { version: "1.9.0", date: null, intro: "", sections: [{ title: "", items: ["old"] }] },
    ]);
  });

  test("text without a version heading gives no entries", () => {
    expect(parseChangelog("# Changelog\n\n- a bullet\n")).toEqual([]);
  });
});

describe("recentVersions", () => {
  const entries = ["1.6.0", "1.5.0", "1.4.0", "1.3.0", "1.2.0", "1.1.0", "1.0.0", "0.9.0"].map(
    (version): ChangelogEntry => ({ version, date: null, intro: "", sections: [] }),
  );
  test.each([
    ["1.4.0", 5, ["1.4.0", "1.3.0", "1.2.0", "1.1.0", "1.0.0"]],
    ["1.1.0", 5, ["1.1.0", "1.0.0", "0.9.0"]],
    ["9.9.9", 5, ["1.6.0", "1.5.0", "1.4.0", "1.3.0", "1.2.0"]],
    ["1.5.0", 2, ["1.5.0", "1.4.0"]],
  ])("installed %s, n %i", (installed, n, expected) => {
    expect(recentVersions(entries, installed, n).map((e) => e.version)).toEqual(expected);
  });
});

describe("splitInlineMarkup", () => {
  test.each([
    [
      "**Backups:** the `velloran-planner.json` file",
      [
        { kind: "bold", text: "Backups:" },
        { kind: "text", text: " the " },
        { kind: "code", text: "velloran-planner.json" },
        { kind: "text", text: " file" },
      ],
    ],
    ["a**b and c", [{ kind: "text", text: "a**b and c" }]],
    ["a **** b", [{ kind: "text", text: "a **** b" }]],
    ["****", [{ kind: "text", text: "****" }]],
    ["empty `` code", [{ kind: "text", text: "empty `` code" }]],
    ["`a **b** c`", [{ kind: "code", text: "a **b** c" }]],
    [
      "**bold** `x` **",
      [
        { kind: "bold", text: "bold" },
        { kind: "text", text: " " },
        { kind: "code", text: "x" },
        { kind: "text", text: " **" },
      ],
    ],
    ["", []],
  ])("%j", (text, runs) => {
    expect(splitInlineMarkup(text)).toEqual(runs);
  });
});

describe("shipped release notes", () => {
  const shape = (entry: ChangelogEntry) => ({
    version: entry.version,
    date: entry.date,
    intro: entry.intro !== "",
    sections: entry.sections.map((s) => (s.title === "" ? "-" : "T")).join(""),
  });

  test("hold the seventeen versions in their shape", () => {
    expect(changelogEntries.map(shape)).toEqual([
      { version: "1.4.0", date: "2026-11-15", intro: true, sections: "-" },
      { version: "1.3.6", date: "2026-11-07", intro: false, sections: "-" },
      { version: "1.3.5", date: "2026-11-06", intro: true, sections: "-" },
      { version: "1.3.4", date: "2026-11-06", intro: true, sections: "-" },
      { version: "1.3.3", date: "2026-11-06", intro: false, sections: "-" },
      { version: "1.3.2", date: "2026-11-06", intro: false, sections: "T" },
      { version: "1.3.1", date: "2026-11-06", intro: false, sections: "-" },
      { version: "1.3.0", date: null, intro: false, sections: "-" },
      { version: "1.2.6", date: "2026-11-02", intro: false, sections: "-" },
      { version: "1.2.5", date: "2026-11-02", intro: false, sections: "-" },
      { version: "1.2.4", date: null, intro: false, sections: "TTTT" },
      { version: "1.2.3", date: "2026-10-30", intro: false, sections: "TTT" },
      { version: "1.2.2", date: "2026-10-30", intro: false, sections: "TTTT" },
      { version: "1.2.1", date: "2026-10-30", intro: false, sections: "TTT" },
      { version: "1.2.0", date: "2026-10-29", intro: false, sections: "TT" },
      { version: "1.1.0", date: "2026-10-28", intro: false, sections: "TTT" },
      { version: "1.0.0", date: "2026-10-25", intro: true, sections: "T" },
    ]);
  });

  test("join the indented continuation of 1.1.0 into one bullet", () => {
    const problems = changelogEntries.find((e) => e.version === "1.1.0")!.sections[1];
    expect(problems.items).toHaveLength(1);
    expect(problems.items[0]).toMatch(
      /the reason and offers .* another folder; the settings file keeps the old folder, so that/,
    );
  });

  // Features the planner does not have: its look follows the system, its window always opens centred at
  // its own size, and the notes must hold for the Linux build as well as a Windows one. Nor is the
  // planning itself built: no goals, plans or images, no Trash, backups, drafts, conflicts or save state.
  test.each([
    ["a choice of theme", /choice between the light and the dark/i],
    ["a remembered window size or position", /window remembers/i],
    ["a Windows notification", /Windows notification/i],
    ["a Start menu entry or an .exe to start", /Start menu|velloran-planner\.exe/i],
    [
      "goals, plans or what they plan",
      /\b(goals?|plans?|targets?|pulls?|pity|banners?|forecasts?|currency|spending)\b/i,
    ],
    ["images, galleries or cropping", /\b(images?|artwork|galler(y|ies)|crop)/i],
    ["a Trash", /\bTrash\b/],
    ["backups or restoring", /backup|\bZIP\b|restor/i],
    ["drafts of unsaved work", /\bdrafts?\b|unsaved/i],
    ["a conflict prompt", /conflict|changed the data file/i],
    ["a save indicator or editing", /save indicator|"Saved"|\bundo (and|or) redo cover/i],
    ["goal sheets", /sheet|workbook|spreadsheet/i],
  ])("promise no %s", (_what, promise) => {
    const texts = changelogEntries.flatMap((e) => [e.intro, ...e.sections.flatMap((s) => [s.title, ...s.items])]);
    expect(texts.filter((text) => promise.test(text))).toEqual([]);
  });

  test("set code marks only in 1.4.0, 1.3.4 and 1.0.0", () => {
    const withCode = changelogEntries
      .filter((e) =>
        e.sections.some((s) => s.items.some((item) => splitInlineMarkup(item).some((r) => r.kind === "code"))),
      )
      .map((e) => e.version);
    expect(withCode).toEqual(["1.4.0", "1.3.4", "1.0.0"]);
  });
});
