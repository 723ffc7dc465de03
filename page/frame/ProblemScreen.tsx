import { FolderOpen, RotateCw, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { openWorkspaceFolder } from "../workspace/lifecycle";
import { useStore } from "../workspace/store";
import { Button } from "./Button";
import { useChooseFolder } from "./FirstRunScreen";

/** Shown when the remembered or chosen folder cannot be opened, or start-up failed. */
export function ProblemScreen() {
  const problem = useStore((s) => s.problem);
  const [choosing, choose] = useChooseFolder();
  const [retrying, setRetrying] = useState(false);
  const path = problem?.path ?? null;

  const retry = () => {
    if (path === null || retrying) return;
    setRetrying(true);
    void openWorkspaceFolder(path).finally(() => setRetrying(false));
  };

  return (
    <main className="screen">
      <div className="screen-card" role="alert">
        <div className="screen-icon problem">
          <TriangleAlert size={22} />
        </div>
        <h1>{path === null ? "Velloran Planner could not start" : "The workspace could not be opened"}</h1>
        {path !== null && <div className="screen-path">{path}</div>}
        <p className="screen-error">{problem?.message || "An unknown error occurred."}</p>
        <div className="screen-actions">
          <Button variant="primary" onClick={choose} disabled={choosing || retrying}>
            <FolderOpen size={16} />
            Choose another folder
          </Button>
          {path !== null && (
            <Button variant="outline" onClick={retry} disabled={choosing || retrying}>
              <RotateCw size={16} />
              Try again
            </Button>
          )}
        </div>
      </div>
    </main>
  );
}
