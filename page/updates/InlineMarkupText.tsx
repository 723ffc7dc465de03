import { splitInlineMarkup } from "./changelog";
import "./updates.css";

/** A release-notes text with its bold and code marks shown. */
export function InlineMarkupText({ text }: { text: string }) {
  return (
    <>
      {splitInlineMarkup(text).map((run, i) =>
        run.kind === "bold" ? (
          <strong key={i} className="vp-upd-bold">
            {run.text}
          </strong>
        ) : run.kind === "code" ? (
          <code key={i} className="vp-upd-code">
            {run.text}
          </code>
        ) : (
          <span key={i}>{run.text}</span>
        ),
      )}
    </>
  );
}
