// FNV-1a 64 over 16-bit limbs: plain numbers are much faster than BigInt on image-sized input,
// and the result must match the host's 16-digit text exactly.

const encoder = new TextEncoder();

function hex4(limb: number): string {
  return limb.toString(16).padStart(4, "0");
}

/** FNV-1a 64 of the bytes as 16 lower-case hexadecimal digits. */
export function hashBytes(bytes: Uint8Array): string {
  let h0 = 0x2325;
  let h1 = 0x8422;
  let h2 = 0x9ce4;
  let h3 = 0xcbf2;
  for (let i = 0; i < bytes.length; i++) {
    h0 ^= bytes[i];
    // Multiply by the prime 2^40 + 0x1b3 modulo 2^64.
    const t0 = h0 * 0x1b3;
    let t1 = h1 * 0x1b3;
    let t2 = h2 * 0x1b3 + (h0 << 8);
    const t3 = h3 * 0x1b3 + (h1 << 8);
    t1 += t0 >>> 16;
    h0 = t0 & 0xffff;
    t2 += t1 >>> 16;
    h1 = t1 & 0xffff;
    h3 = (t3 + (t2 >>> 16)) & 0xffff;
    h2 = t2 & 0xffff;
  }
  return hex4(h3) + hex4(h2) + hex4(h1) + hex4(h0);
}

/** FNV-1a 64 of the text's UTF-8 bytes. */
export function hashText(text: string): string {
  return hashBytes(encoder.encode(text));
}
