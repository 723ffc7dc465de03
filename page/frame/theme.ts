import { useEffect } from "react";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function darkQuery(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
}

/** The dark look unless the system asks for light; the app is dark-first. */
export function prefersDark(): boolean {
  return darkQuery()?.matches ?? true;
}

export function applyTheme(dark: boolean = prefersDark()): void {
  document.documentElement.classList.toggle("dark", dark);
}

/** Lets the body show; the document keeps it hidden until then. */
export function markReady(): void {
  document.documentElement.setAttribute("data-ui-ready", "");
}

/** Follows the system's colour scheme while `active`. */
export function useSystemTheme(active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const query = darkQuery();
    if (!query) return;
    const follow = () => applyTheme(query.matches);
    query.addEventListener?.("change", follow);
    return () => query.removeEventListener?.("change", follow);
  }, [active]);
}
