import markUrl from "../../assets/velloran-planner-mark.png";

export function AppMark({ className }: { className?: string }) {
  return <img className={className} src={markUrl} alt="" draggable={false} />;
}
