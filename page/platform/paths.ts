/**
 * The folder that holds a path, written in the path's own separators ("/" or "\\"); null for a root or a
 * bare name, which have none.
 */
export function parentFolder(path: string): string | null {
  const trimmed = path.replace(/(?<=.)[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  if (cut < 0 || cut === trimmed.length - 1) return null;
  const parent = trimmed.slice(0, cut);
  if (parent === "") return trimmed[0];
  // "C:" alone is the drive's current folder, not its root.
  if (/^[A-Za-z]:$/.test(parent)) return parent + trimmed[cut];
  return parent;
}
