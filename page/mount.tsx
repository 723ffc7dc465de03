import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./frame/App";

/** Renders the page root into the element. */
export function mount(element: HTMLElement): void {
  createRoot(element).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
