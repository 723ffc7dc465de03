#!/usr/bin/env node
// Draws the application mark (a star inside a tilted orbit with one small planet) and writes every icon
// file the program and its packaging need. Node's standard library only; the output is deterministic,
// so running it again changes nothing unless the drawing changes.
//
//   node scripts/make-icons.mjs
import { writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");

const BACKGROUND = [0x19, 0x1a, 0x1f];
const ORBIT = [0x7b, 0x8c, 0xff];
const STAR = [0xff, 0xd2, 0x7a];
const STAR_CORE = [0xff, 0xf4, 0xdc];
const PLANET = [0x4f, 0xd1, 0xc5];

// ---- geometry, in units of the icon's side (0..1, y down)

const TILT = (-28 * Math.PI) / 180;
const ORBIT_A = 0.37;
const ORBIT_B = 0.15;
const ORBIT_WIDTH = 0.036;
const PLANET_ANGLE = (35 * Math.PI) / 180; // position on the orbit, front half
const PLANET_R = 0.062;

function toOrbitFrame(x, y) {
  const dx = x - 0.5;
  const dy = y - 0.5;
  const c = Math.cos(-TILT);
  const s = Math.sin(-TILT);
  return [dx * c - dy * s, dx * s + dy * c];
}

// Approximate distance to the ellipse outline: the implicit value over the length of its gradient.
function orbitDistance(u, v) {
  const k = Math.hypot(u / ORBIT_A, v / ORBIT_B);
  if (k === 0) return ORBIT_B;
  const gu = u / (ORBIT_A * ORBIT_A * k);
  const gv = v / (ORBIT_B * ORBIT_B * k);
  return Math.abs(k - 1) / Math.hypot(gu, gv);
}

function planetCentre() {
  const u = ORBIT_A * Math.cos(PLANET_ANGLE);
  const v = ORBIT_B * Math.sin(PLANET_ANGLE);
  const c = Math.cos(TILT);
  const s = Math.sin(TILT);
  return [0.5 + u * c - v * s, 0.5 + u * s + v * c];
}
const [PLANET_X, PLANET_Y] = planetCentre();

// A four-pointed star: long vertical points, shorter horizontal ones, concave sides.
function starPolygon(cx, cy, long, short, waist) {
  const pts = [];
  for (let i = 0; i < 8; i++) {
    const a = (i * Math.PI) / 4 - Math.PI / 2;
    const r = i % 2 === 1 ? waist : i % 4 === 0 ? long : short;
    pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return pts;
}
const STAR_OUTER = starPolygon(0.5, 0.5, 0.27, 0.19, 0.055);
const STAR_INNER = starPolygon(0.5, 0.5, 0.13, 0.09, 0.03);

function insidePolygon(pts, x, y) {
  let inside = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const [xi, yi] = pts[i];
    const [xj, yj] = pts[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

function insideRoundedSquare(x, y, margin, radius) {
  const lo = margin + radius;
  const hi = 1 - margin - radius;
  const qx = Math.max(lo - x, 0, x - hi);
  const qy = Math.max(lo - y, 0, y - hi);
  if (x < margin || x > 1 - margin || y < margin || y > 1 - margin) return false;
  return qx * qx + qy * qy <= radius * radius;
}

// Colour of one sample point, or null where nothing is drawn. Back half of the orbit, star, front half
// of the orbit, planet: painted in that order so the orbit passes behind and in front of the star.
function sample(x, y, withBackground) {
  let colour = null;
  if (withBackground && insideRoundedSquare(x, y, 0.04, 0.2)) colour = BACKGROUND;
  const [u, v] = toOrbitFrame(x, y);
  const onOrbit = orbitDistance(u, v) <= ORBIT_WIDTH / 2;
  if (onOrbit && v < 0) colour = ORBIT;
  if (insidePolygon(STAR_OUTER, x, y)) colour = insidePolygon(STAR_INNER, x, y) ? STAR_CORE : STAR;
  if (onOrbit && v >= 0) colour = ORBIT;
  const pd = Math.hypot(x - PLANET_X, y - PLANET_Y);
  // a thin gap around the planet keeps it apart from the orbit it sits on
  if (pd <= PLANET_R + ORBIT_WIDTH * 0.6) colour = withBackground ? BACKGROUND : null;
  if (pd <= PLANET_R) colour = PLANET;
  return colour;
}

// Supersampled rendering: straight (not premultiplied) RGBA.
function render(size, withBackground) {
  const n = size <= 32 ? 8 : size <= 128 ? 6 : 4;
  const rgba = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const c = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, withBackground);
          if (c) {
            r += c[0];
            g += c[1];
            b += c[2];
            a += 1;
          }
        }
      }
      const o = (py * size + px) * 4;
      if (a > 0) {
        rgba[o] = Math.round(r / a);
        rgba[o + 1] = Math.round(g / a);
        rgba[o + 2] = Math.round(b / a);
        rgba[o + 3] = Math.round((255 * a) / (n * n));
      }
    }
  }
  return rgba;
}

// ---- PNG

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    const o = y * (size * 4 + 1);
    rows[o] = 1; // filter "sub"
    for (let i = 0; i < size * 4; i++) {
      const cur = rgba[y * size * 4 + i];
      const left = i >= 4 ? rgba[y * size * 4 + i - 4] : 0;
      rows[o + 1 + i] = (cur - left) & 0xff;
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const cache = new Map();
function iconPng(size, withBackground = true) {
  const key = `${size}:${withBackground}`;
  if (!cache.has(key)) cache.set(key, png(size, render(size, withBackground)));
  return cache.get(key);
}

// ---- ICO: PNG-compressed images

function ico(sizes) {
  const images = sizes.map((s) => iconPng(s));
  const header = Buffer.alloc(6);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon
  header.writeUInt16LE(sizes.length, 4);
  const entries = [];
  let offset = 6 + 16 * sizes.length;
  sizes.forEach((s, i) => {
    const e = Buffer.alloc(16);
    e[0] = s >= 256 ? 0 : s;
    e[1] = s >= 256 ? 0 : s;
    e.writeUInt16LE(1, 4); // planes
    e.writeUInt16LE(32, 6); // bits per pixel
    e.writeUInt32LE(images[i].length, 8);
    e.writeUInt32LE(offset, 12);
    offset += images[i].length;
    entries.push(e);
  });
  return Buffer.concat([header, ...entries, ...images]);
}

// ---- ICNS: PNG-compressed images

function icns(types) {
  const parts = types.map(([type, size]) => {
    const data = iconPng(size);
    const head = Buffer.alloc(8);
    head.write(type, 0, "ascii");
    head.writeUInt32BE(data.length + 8, 4);
    return Buffer.concat([head, data]);
  });
  const body = Buffer.concat(parts);
  const head = Buffer.alloc(8);
  head.write("icns", 0, "ascii");
  head.writeUInt32BE(body.length + 8, 4);
  return Buffer.concat([head, body]);
}

function write(rel, data) {
  const path = join(root, rel);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
  console.log(`${rel} (${data.length} bytes)`);
}

write("icons/32x32.png", iconPng(32));
write("icons/128x128.png", iconPng(128));
write("icons/128x128@2x.png", iconPng(256));
write("icons/icon.ico", ico([16, 24, 32, 48, 64, 128, 256]));
write(
  "icons/icon.icns",
  icns([
    ["icp4", 16],
    ["icp5", 32],
    ["icp6", 64],
    ["ic07", 128],
    ["ic08", 256],
    ["ic09", 512],
    ["ic11", 32],
    ["ic12", 64],
    ["ic13", 256],
    ["ic14", 512],
  ]),
);
write("assets/public/favicon.png", iconPng(64));
write("assets/velloran-planner-mark.png", iconPng(128, false));
