import { useEffect, useLayoutEffect } from "react";
import { revealWindow } from "../platform";
import { useUpdateChecks } from "../updates";
import { startBoot } from "../workspace/lifecycle";
import { useStore } from "../workspace/store";
import { AppHeader } from "./AppHeader";
import { ErrorBoundary } from "./ErrorBoundary";
import { FirstRunScreen } from "./FirstRunScreen";
import { ProblemScreen } from "./ProblemScreen";
import { SettingsDialog } from "./SettingsDialog";
import { StatusLayer } from "./StatusLayer";
import { applyTheme, markReady, useSystemTheme } from "./theme";

function WorkspaceScreen() {
  const root = useStore((s) => s.workspace?.root ?? "");
  return (
    <div className="app">
      <AppHeader />
      <main className="app-main">
        <div className="workspace-empty">
          <p title={root}>{root}</p>
        </div>
      </main>
      <SettingsDialog />
    </div>
  );
}

function Screen() {
  const phase = useStore((s) => s.phase);
  switch (phase) {
    case "boot":
      return <div className="boot">Loading…</div>;
    case "first-run":
      return <FirstRunScreen />;
    case "problem":
      return <ProblemScreen />;
    case "ready":
      return <WorkspaceScreen />;
  }
}

function Root() {
  const started = useStore((s) => s.phase !== "boot");
  useUpdateChecks();

  useEffect(() => {
    void startBoot();
  }, []);

  useLayoutEffect(() => {
    if (!started) return;
    applyTheme();
    markReady();
    revealWindow();
  }, [started]);
  useSystemTheme(started);

  return (
    <>
      <Screen />
      <StatusLayer />
    </>
  );
}

/** The page root. */
export function App() {
  return (
    <ErrorBoundary>
      <Root />
    </ErrorBoundary>
  );
}
