import { FolderOpen, FolderPlus } from "lucide-react";
import { useState } from "react";
import { chooseWorkspaceFolder } from "../workspace/lifecycle";
import { Button } from "./Button";

/** Runs one pick at a time, so a second click cannot open a second picker. */
export function useChooseFolder(): [boolean, () => void] {
  const [choosing, setChoosing] = useState(false);
  const choose = () => {
    if (choosing) return;
    setChoosing(true);
    void chooseWorkspaceFolder().finally(() => setChoosing(false));
  };
  return [choosing, choose];
}

export function FirstRunScreen() {
  const [choosing, choose] = useChooseFolder();
  return (
    <main className="screen">
      <div className="screen-card">
        <div className="screen-icon">
          <FolderPlus size={22} />
        </div>
        <h1>Welcome to Velloran Planner</h1>
        <p>
          Choose a folder for your planner. An empty folder becomes a new workspace; a folder that already holds a
          workspace opens it. Your data stays in that folder on this computer.
        </p>
        <div className="screen-actions">
          <Button variant="primary" onClick={choose} disabled={choosing}>
            <FolderOpen size={16} />
            Choose folder
          </Button>
        </div>
      </div>
    </main>
  );
}
