import { useLayoutEffect } from "react";

export function App() {
  useLayoutEffect(() => {
    document.documentElement.setAttribute("data-ui-ready", "");
  }, []);
  return <div className="boot">Loading…</div>;
}
