#!/usr/bin/env node
// Draws the default window icon from the project's logo and writes it as a C++
// source: 476 x 476 straight (not premultiplied) RGBA, row by row, stored as
// it is so nothing is decoded at start-up, and the same picture as a PNG file
// for the tray, which takes icons by file name, so nothing is encoded at
// start-up either.
//
//   node scripts/draw_icon.mjs <logo.svg> <output .cpp>
//
// The logo is made of plain shapes only: <rect> (with x, y, width, height,
// rx), <circle> (cx, cy, r), and <g> groups that pass their fill on; each
// shape is filled with one #RRGGBB colour. Edges are smoothed with 8 x 8
// samples per pixel. Anything else in the file stops the build, so a changed
// logo is never drawn wrong without notice.

import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { deflateSync } from "node:zlib";

const SIZE = 476;
const SAMPLES = 8;
const BYTES_PER_LINE = 64;

function fail(message) {
  console.error(`draw_icon: ${message}`);
  process.exit(1);
}

function attributes(text) {
  const found = {};
  for (const [, name, value] of text.matchAll(/([\w:-]+)\s*=\s*"([^"]*)"/g)) found[name] = value;
  return found;
}

function number(attrs, name, fallback) {
  if (attrs[name] === undefined) {
    if (fallback === undefined) fail(`a shape has no ${name}`);
    return fallback;
  }
  const value = Number(attrs[name]);
  if (!Number.isFinite(value)) fail(`${name}="${attrs[name]}" is not a number`);
  return value;
}

function colour(text) {
  const match = /^#([0-9a-fA-F]{6})$/.exec(text ?? "");
  if (!match) fail(`fill "${text}" is not a #RRGGBB colour`);
  const value = parseInt(match[1], 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

// The shapes in drawing order, each with an inside test in logo units.
function readLogo(svg) {
  const root = /<svg\b([^>]*)>/.exec(svg);
  if (!root) fail("no <svg> element");
  const viewBox = (attributes(root[1]).viewBox ?? "").trim().split(/[\s,]+/).map(Number);
  if (viewBox.length !== 4 || viewBox.some((v) => !Number.isFinite(v)) || viewBox[2] <= 0 || viewBox[3] <= 0) {
    fail("the <svg> element needs a viewBox");
  }
  const shapes = [];
  const fills = [];
  const body = svg.slice(root.index + root[0].length);
  for (const [, closing, tag, rest] of body.matchAll(/<(\/?)(\w+)\b([^>]*)>/g)) {
    const attrs = attributes(rest);
    if (tag === "svg" && closing) break;
    if (tag === "g") {
      if (closing) fills.pop();
      else fills.push(attrs.fill ?? fills.at(-1));
      continue;
    }
    const fill = colour(attrs.fill ?? fills.at(-1));
    if (tag === "rect") {
      const x = number(attrs, "x", 0), y = number(attrs, "y", 0);
      const w = number(attrs, "width"), h = number(attrs, "height");
      const r = Math.min(number(attrs, "rx", 0), w / 2, h / 2);
      shapes.push({
        fill,
        inside(px, py) {
          if (px < x || px > x + w || py < y || py > y + h) return false;
          const dx = Math.max(x + r - px, px - (x + w - r), 0);
          const dy = Math.max(y + r - py, py - (y + h - r), 0);
          return dx * dx + dy * dy <= r * r;
        },
      });
    } else if (tag === "circle") {
      const cx = number(attrs, "cx"), cy = number(attrs, "cy"), r = number(attrs, "r");
      shapes.push({ fill, inside: (px, py) => (px - cx) ** 2 + (py - cy) ** 2 <= r * r });
    } else {
      fail(`<${tag}> is not drawn by this script`);
    }
  }
  return { viewBox, shapes };
}

// Premultiplied "over" per sample, averaged, then made straight again.
function draw({ viewBox, shapes }) {
  const [minX, minY, width, height] = viewBox;
  const pixels = Buffer.alloc(SIZE * SIZE * 4);
  const sample = new Float64Array(4);
  for (let row = 0; row < SIZE; ++row) {
    for (let col = 0; col < SIZE; ++col) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < SAMPLES; ++sy) {
        for (let sx = 0; sx < SAMPLES; ++sx) {
          const px = minX + ((col + (sx + 0.5) / SAMPLES) / SIZE) * width;
          const py = minY + ((row + (sy + 0.5) / SAMPLES) / SIZE) * height;
          sample.fill(0);
          for (const shape of shapes) {
            if (!shape.inside(px, py)) continue;
            // An opaque fill covers what lies below it.
            sample[0] = shape.fill[0];
            sample[1] = shape.fill[1];
            sample[2] = shape.fill[2];
            sample[3] = 1;
          }
          for (let i = 0; i < 3; ++i) sum[i] += sample[i] * sample[3];
          sum[3] += sample[3];
        }
      }
      const offset = (row * SIZE + col) * 4;
      const alpha = sum[3] / (SAMPLES * SAMPLES);
      for (let i = 0; i < 3; ++i) pixels[offset + i] = sum[3] > 0 ? Math.round(sum[i] / sum[3]) : 0;
      pixels[offset + 3] = Math.round(alpha * 255);
    }
  }
  return pixels;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

// A PNG file of the pixels: 8-bit RGBA, no interlace, every line unfiltered.
function encodePng(pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const lines = Buffer.alloc(SIZE * (SIZE * 4 + 1));
  for (let row = 0; row < SIZE; ++row) {
    pixels.copy(lines, row * (SIZE * 4 + 1) + 1, row * SIZE * 4, (row + 1) * SIZE * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", deflateSync(lines, { level: 9 })),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

function literalByte(byte) {
  if (byte >= 0x20 && byte < 0x7f && byte !== 0x22 && byte !== 0x5c && byte !== 0x3f) {
    return String.fromCharCode(byte);
  }
  return "\\" + byte.toString(8).padStart(3, "0");
}

const [logoFile, outputFile] = process.argv.slice(2);
if (!logoFile || !outputFile) fail("usage: draw_icon.mjs <logo.svg> <output .cpp>");
const pixels = draw(readLogo(readFileSync(logoFile, "utf8")));

function literalLines(bytes) {
  const lines = [];
  for (let start = 0; start < bytes.length; start += BYTES_PER_LINE) {
    let line = "";
    for (const byte of bytes.subarray(start, start + BYTES_PER_LINE)) line += literalByte(byte);
    lines.push(`    "${line}"`);
  }
  return lines.join("\n");
}
const png = encodePng(pixels);

const source = `// Generated by scripts/draw_icon.mjs from the project's logo; not kept in
// the repository.
#include "app/default_window_icon.h"

namespace talvero::app {

namespace {

// ${SIZE} x ${SIZE} straight RGBA, row by row.
const unsigned char kPixels[] =
${literalLines(pixels)};

// The same picture as a PNG file.
const unsigned char kPng[] =
${literalLines(png)};

}  // namespace

const framework::RgbaImage& default_window_icon() {
  static const framework::RgbaImage icon{${SIZE}u, ${SIZE}u,
                                         std::vector<std::uint8_t>(kPixels, kPixels + ${pixels.length}u),
                                         std::vector<std::uint8_t>(kPng, kPng + ${png.length}u)};
  return icon;
}

}  // namespace talvero::app
`;

mkdirSync(dirname(outputFile), { recursive: true });
writeFileSync(outputFile, source);
console.log(`draw_icon: ${SIZE}x${SIZE} RGBA and a ${png.length}-byte PNG -> ${outputFile}`);
