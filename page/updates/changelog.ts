export interface ChangelogSection {
  /** "" for the bullets that stand under no heading. */
  title: string;
  items: string[];
}

export interface ChangelogEntry {
  version: string;
  date: string | null;
  intro: string;
  sections: ChangelogSection[];
}

export interface MarkupRun {
  kind: "bold" | "code" | "text";
  text: string;
}

const DATE = String.raw`(\d{4}-\d{2}-\d{2})`;
const VERSION_HEADING = new RegExp(
  String.raw`^#{2,3}\s+(\d+\.\d+\.\d+)\s*(?:\(${DATE}\)|[-\u2013\u2014]\s*${DATE})?\s*$`,
);
const TITLE_LINE = /^#\s/;
const SECTION_HEADING = /^#{3,4}\s+(\S.*)$/;
const BULLET = /^[-*]\s+/;

/** Reads a release-notes text into its versions, newest first as written. */
export function parseChangelog(text: string): ChangelogEntry[] {
  const entries: ChangelogEntry[] = [];
  let entry: ChangelogEntry | null = null;
  let section: ChangelogSection | null = null;

  for (const rawLine of text.split("\n")) {
    const line = rawLine.trimEnd();
    const heading = VERSION_HEADING.exec(line);
    if (heading) {
      entry = { version: heading[1], date: heading[2] ?? heading[3] ?? null, intro: "", sections: [] };
      entries.push(entry);
      section = null;
      continue;
    }
    if (!entry || line.trim() === "" || TITLE_LINE.test(line)) continue;

    const titled = SECTION_HEADING.exec(line);
    if (titled) {
      section = { title: titled[1], items: [] };
      entry.sections.push(section);
      continue;
    }
    const trimmed = line.trim();
    if (BULLET.test(trimmed)) {
      if (!section) {
        section = { title: "", items: [] };
        entry.sections.push(section);
      }
      section.items.push(trimmed.replace(BULLET, ""));
      continue;
    }
    if (section && section.items.length > 0 && /^\s/.test(line)) {
      section.items[section.items.length - 1] += " " + trimmed;
      continue;
    }
    if (!section) entry.intro = entry.intro === "" ? trimmed : entry.intro + " " + trimmed;
    // Anything else (a plain line after bullets or under a bare heading) carries no meaning.
  }
  return entries;
}

/** The installed version and the ones before it, at most n; the newest n when it is not listed. */
export function recentVersions(entries: ChangelogEntry[], installed: string, n = 5): ChangelogEntry[] {
  const index = entries.findIndex((entry) => entry.version === installed);
  return index < 0 ? entries.slice(0, n) : entries.slice(index, index + n);
}

const INLINE_MARK = /(\*\*[^*]+\*\*|`[^`]+`)/;

/** Splits a text at its bold and code marks; unmatched marks stay as text. */
export function splitInlineMarkup(text: string): MarkupRun[] {
  return text
    .split(INLINE_MARK)
    .filter((piece) => piece !== "")
    .map((piece): MarkupRun => {
      if (piece.length > 4 && piece.startsWith("**") && piece.endsWith("**")) {
        return { kind: "bold", text: piece.slice(2, -2) };
      }
      if (piece.length > 2 && piece.startsWith("`") && piece.endsWith("`")) {
        return { kind: "code", text: piece.slice(1, -1) };
      }
      return { kind: "text", text: piece };
    });
}
