import { X } from "lucide-react";
import { useEffect, useId, useLayoutEffect, useRef, type ReactNode } from "react";
import { Button } from "./Button";

export interface DialogProps {
  title: string;
  width: number;
  onClose: () => void;
  children: ReactNode;
}

const FOCUSABLE = "a[href], button, input, select, textarea, [tabindex]";

// WebKitGTK reports Shift+Tab (the key ISO_Left_Tab) with the key "Unidentified"; its code is "Tab".
function isTab(e: KeyboardEvent): boolean {
  return e.key === "Tab" || e.code === "Tab";
}

/** The controls inside `root` that Tab reaches, in order. */
function tabStops(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !el.matches(":disabled") &&
      !(el instanceof HTMLInputElement && el.type === "hidden") &&
      el.closest("[hidden], [inert]") === null,
  );
}

/**
 * A modal panel over the page; Escape, the close button and a click beside it close it. While it is open,
 * Tab and Shift+Tab go round its own controls; when it closes, the focus goes back to where it was.
 */
export function Dialog({ title, width, onClose, children }: DialogProps) {
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    panel.current?.focus();
    return () => before?.focus?.();
  }, []);

  // On the document, so that the keys work also after the focused control went away.
  const close = useRef(onClose);
  useLayoutEffect(() => {
    close.current = onClose;
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        close.current();
      } else if (isTab(e) && !e.altKey && !e.ctrlKey && !e.metaKey && panel.current) {
        keepTabInside(panel.current, e);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div
      className="dialog-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={panel}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        style={{ width }}
      >
        <div className="dialog-head">
          <h2 id={titleId}>{title}</h2>
          <Button variant="ghost" size="icon-sm" title="Close" aria-label="Close" onClick={onClose}>
            <X size={16} />
          </Button>
        </div>
        <div className="dialog-body">{children}</div>
      </div>
    </div>
  );
}

/** Moves the focus round from the last control to the first and back, instead of out of the panel. */
function keepTabInside(panel: HTMLElement, e: KeyboardEvent): void {
  const stops = tabStops(panel);
  const active = document.activeElement;
  const inside = active instanceof HTMLElement && panel.contains(active) && active !== panel;
  const first = stops[0];
  const last = stops[stops.length - 1];
  let next: HTMLElement | undefined;
  if (e.shiftKey) {
    if (!inside || active === first) next = last;
  } else if (!inside || active === last) {
    next = first;
  }
  if (next !== undefined || stops.length === 0) {
    e.preventDefault();
    next?.focus();
  }
}
