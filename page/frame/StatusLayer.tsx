import { CircleAlert, CircleCheck, Info, LoaderCircle, X } from "lucide-react";
import { dismissToast } from "../workspace/actions";
import { useStore, type ToastKind } from "../workspace/store";
import { Button } from "./Button";
import { joinClasses } from "./joinClasses";

const TOAST_ICONS: Record<ToastKind, typeof Info> = {
  info: Info,
  success: CircleCheck,
  error: CircleAlert,
};

/** Toasts and the busy overlay; shown in every phase. */
export function StatusLayer() {
  const toasts = useStore((s) => s.toasts);
  const busy = useStore((s) => s.busy);
  return (
    <>
      {busy !== null && (
        <div className="busy-overlay" role="status" aria-live="polite">
          <div className="busy-card">
            <LoaderCircle size={20} />
            <span>{busy}</span>
          </div>
        </div>
      )}
      <div className="toasts" aria-live="polite">
        {toasts.map((toast) => {
          const Icon = TOAST_ICONS[toast.kind];
          return (
            <div
              key={toast.id}
              className={joinClasses("toast", "toast-" + toast.kind)}
              role={toast.kind === "error" ? "alert" : "status"}
            >
              <Icon className="toast-icon" size={18} />
              <span className="toast-text">{toast.text}</span>
              <Button
                variant="ghost"
                size="icon-sm"
                title="Dismiss"
                aria-label="Dismiss"
                onClick={() => dismissToast(toast.id)}
              >
                <X size={14} />
              </Button>
            </div>
          );
        })}
      </div>
    </>
  );
}
