import text from "./releaseNotes.md?raw";
import { parseChangelog, type ChangelogEntry } from "./changelog";

/** The program's own release notes, built into the page. */
export const releaseNotes: string = text;

/** Parsed once, when the page loads. */
export const changelogEntries: ChangelogEntry[] = parseChangelog(releaseNotes);
