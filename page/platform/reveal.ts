import { invoke, isNativeHost } from "./bridge";

const REVEAL_FALLBACK_MS = 500;
const REVEAL_RETRY_MS = 500;

function afterTwoFramesOrTimeout(run: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    run();
  };
  // Hidden windows may not paint, so animation frames alone could never come.
  setTimeout(once, REVEAL_FALLBACK_MS);
  if (typeof requestAnimationFrame === "function") {
    requestAnimationFrame(() => requestAnimationFrame(once));
  }
}

function tryReveal(): void {
  invoke("startup_ready").catch((err: unknown) => {
    console.error("Could not reveal application window", err);
    setTimeout(tryReveal, REVEAL_RETRY_MS);
  });
}

let started = false;

/** Asks the host to show the window once the page has painted; retries until it succeeds. */
export function revealWindow(): void {
  if (started || !isNativeHost()) return;
  started = true;
  afterTwoFramesOrTimeout(tryReveal);
}

/** Allows a new handshake; for tests. */
export function resetReveal(): void {
  started = false;
}
