/** True when version text `a` is newer than `b`, comparing the first three dot-separated numbers. */
export function isNewerVersion(a: string, b: string): boolean {
  const left = versionParts(a);
  const right = versionParts(b);
  for (let i = 0; i < 3; i++) {
    const x = left[i] ?? 0;
    const y = right[i] ?? 0;
    // NaN never equals anything, so a non-numeric part decides the comparison as "not newer".
    if (x !== y) return x > y;
  }
  return false;
}

function versionParts(version: string): number[] {
  return String(version)
    .split(".")
    .map((part) => (part === "" ? 0 : Number(part)));
}

/** The local calendar date as "YYYY-MM-DD". */
export function localDateKey(date: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The text a failure shows to the user: an error's message, or the failure itself as text. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
