export const ERROR_CODES = [
  "NOT_FOUND",
  "EXISTS",
  "CONFLICT",
  "UNAVAILABLE",
  "LOCKED",
  "PERMISSION",
  "VERIFY",
  "DEST_NOT_EMPTY",
  "INVALID_PATH",
  "IO",
] as const;

export type ErrorCode = (typeof ERROR_CODES)[number];

const CODED_TEXT = /^([A-Z_]+):\s?([\s\S]*)$/;

function isErrorCode(text: string): text is ErrorCode {
  return (ERROR_CODES as readonly string[]).includes(text);
}

/** A failed storage operation; callers decide on `code` alone. */
export class PlatformError extends Error {
  readonly code: ErrorCode;

  constructor(code: ErrorCode, message: string) {
    super(message);
    this.name = "PlatformError";
    this.code = code;
  }

  /** Reads any failure, a host error text included; unknown text counts as IO. */
  static from(failure: unknown): PlatformError {
    if (failure instanceof PlatformError) return failure;
    const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : String(failure);
    const match = CODED_TEXT.exec(text);
    if (match && isErrorCode(match[1])) return new PlatformError(match[1], match[2]);
    return new PlatformError("IO", text);
  }
}
