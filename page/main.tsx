import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./frame/App";
import { startBoot } from "./workspace/lifecycle";

// The boot's host calls run while React renders its first screen, not after it.
void startBoot();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
