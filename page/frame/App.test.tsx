import { render, screen } from "@testing-library/react";
import { App } from "./App";

test("renders the loading text and marks the document ready", () => {
  render(<App />);
  expect(screen.getByText("Loading…")).toBeInTheDocument();
  expect(document.documentElement.hasAttribute("data-ui-ready")).toBe(true);
});
