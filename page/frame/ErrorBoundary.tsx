import { Component, useLayoutEffect, type ErrorInfo, type ReactNode } from "react";
import { revealWindow } from "../platform";
import { Button } from "./Button";
import { applyTheme, markReady } from "./theme";

function FailureScreen() {
  // The window may still be hidden: show it so the user is not left with nothing.
  useLayoutEffect(() => {
    applyTheme();
    markReady();
    revealWindow();
  }, []);
  return (
    <main className="screen">
      <div className="screen-card" role="alert">
        <h1>Something went wrong</h1>
        <p>The interface could not be shown. Reload to try again.</p>
        <div className="screen-actions">
          <Button variant="primary" onClick={() => window.location.reload()}>
            Reload
          </Button>
        </div>
      </div>
    </main>
  );
}

export class ErrorBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Interface startup failed", error, info.componentStack);
  }

  render(): ReactNode {
    return this.state.failed ? <FailureScreen /> : this.props.children;
  }
}
