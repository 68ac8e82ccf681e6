// Draws the onboarding illustrations as SVG files from a few shapes. Run with
// `node scripts/make-illustrations.mjs`; the outputs are committed under
// src/assets/illustrations/, so the build does not need this.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const OUT_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "assets", "illustrations");

const BLUE = "#4d73ff";
const LIGHT = "#dce3ff";
const PINK = "#ef467e";
const INK = "#1c1c1c";
const WHITE = "#ffffff";
const LILAC = "#b088f9";

const svg = (body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="320" viewBox="0 0 320 320">\n` +
  `<circle cx="160" cy="160" r="150" fill="${LIGHT}"/>\n${body}\n</svg>\n`;

// A window frame with a title bar, the base of the two prompt pictures.
const windowFrame = (title) =>
  `<rect x="50" y="80" width="220" height="160" rx="14" fill="${WHITE}" stroke="${INK}" stroke-width="4"/>` +
  `<path d="M50 112h220" stroke="${INK}" stroke-width="4"/>` +
  [70, 88, 106].map((x) => `<circle cx="${x}" cy="96" r="5" fill="${PINK}"/>`).join("") +
  `<rect x="130" y="90" width="${title}" height="12" rx="6" fill="${LIGHT}"/>`;

const microphone = (x, y, scale) =>
  `<g transform="translate(${x} ${y}) scale(${scale})">` +
  `<rect x="-22" y="-60" width="44" height="80" rx="22" fill="${BLUE}" stroke="${INK}" stroke-width="4"/>` +
  `<path d="M-38 0a38 38 0 0 0 76 0" fill="none" stroke="${INK}" stroke-width="4" stroke-linecap="round"/>` +
  `<path d="M0 38v22M-20 60h40" stroke="${INK}" stroke-width="4" stroke-linecap="round"/>` +
  `</g>`;

const pictures = {
  // Step 1: a speech bubble with a cursor, the product in one picture.
  "sign-in": svg(
    `<path d="M70 90h180a20 20 0 0 1 20 20v80a20 20 0 0 1-20 20h-110l-40 34v-34h-30a20 20 0 0 1-20-20v-80a20 20 0 0 1 20-20z" fill="${WHITE}" stroke="${INK}" stroke-width="4"/>` +
      [120, 148, 176].map((y, i) => `<rect x="86" y="${y - 6}" width="${[140, 110, 70][i]}" height="12" rx="6" fill="${i === 2 ? BLUE : LIGHT}"/>`).join("") +
      `<path d="M166 162v28" stroke="${PINK}" stroke-width="5" stroke-linecap="round"/>`,
  ),
  // Step 2: a light bulb.
  bulb: svg(
    `<path d="M160 70a62 62 0 0 1 36 112c-8 6-12 14-12 24v10h-48v-10c0-10-4-18-12-24a62 62 0 0 1 36-112z" fill="#ffd95a" stroke="${INK}" stroke-width="4"/>` +
      `<rect x="134" y="222" width="52" height="14" rx="4" fill="${BLUE}" stroke="${INK}" stroke-width="4"/>` +
      `<rect x="140" y="240" width="40" height="14" rx="4" fill="${BLUE}" stroke="${INK}" stroke-width="4"/>` +
      `<path d="M146 190l14-40 14 40" fill="none" stroke="${INK}" stroke-width="4" stroke-linejoin="round"/>` +
      [[70, 80, 90, 92], [250, 80, 230, 92], [60, 150, 82, 150], [260, 150, 238, 150]]
        .map(([x1, y1, x2, y2]) => `<path d="M${x1} ${y1}L${x2} ${y2}" stroke="${PINK}" stroke-width="5" stroke-linecap="round"/>`)
        .join(""),
  ),
  // Step 3: a magnifying lens.
  "magnifying-lens": svg(
    `<circle cx="140" cy="140" r="62" fill="${WHITE}" stroke="${INK}" stroke-width="6"/>` +
      `<circle cx="140" cy="140" r="44" fill="${LIGHT}"/>` +
      `<path d="M112 124a32 32 0 0 1 26-22" fill="none" stroke="${WHITE}" stroke-width="8" stroke-linecap="round"/>` +
      `<path d="M186 186l60 60" stroke="${BLUE}" stroke-width="22" stroke-linecap="round"/>` +
      `<path d="M186 186l60 60" stroke="${INK}" stroke-width="4" stroke-linecap="round" fill="none"/>`,
  ),
  // Step 5: a microphone with sound waves.
  mic: svg(
    microphone(160, 160, 1.3) +
      [1, -1]
        .map((side) =>
          [0, 1].map((ring) => {
            const r = 70 + ring * 24;
            const x = 160 + side * r * 0.7;
            return `<path d="M${x} ${116}q${side * 20} 30 0 60" fill="none" stroke="${ring ? LILAC : PINK}" stroke-width="5" stroke-linecap="round"/>`;
          }).join(""),
        )
        .join(""),
  ),
  // Step 8: a key with an arrow pressing it.
  arrow: svg(
    `<rect x="90" y="170" width="140" height="80" rx="16" fill="${WHITE}" stroke="${INK}" stroke-width="4"/>` +
      `<rect x="104" y="180" width="112" height="50" rx="10" fill="${LIGHT}"/>` +
      `<path d="M160 60v80" stroke="${BLUE}" stroke-width="14" stroke-linecap="round"/>` +
      `<path d="M130 116l30 34 30-34" fill="none" stroke="${BLUE}" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>`,
  ),
  // Step 9: a flag on a pole.
  flag: svg(
    `<path d="M110 60v200" stroke="${INK}" stroke-width="8" stroke-linecap="round"/>` +
      `<path d="M114 70h120l-26 40 26 40h-120z" fill="${PINK}" stroke="${INK}" stroke-width="4" stroke-linejoin="round"/>` +
      `<ellipse cx="110" cy="262" rx="46" ry="10" fill="${BLUE}"/>`,
  ),
  // Permission step, text insertion missing: a prompt asking to allow typing.
  "accessibility-prompt": svg(
    windowFrame(80) +
      `<rect x="74" y="134" width="172" height="40" rx="8" fill="${LIGHT}"/>` +
      `<path d="M92 154h80" stroke="${INK}" stroke-width="4" stroke-linecap="round"/>` +
      `<path d="M180 142v24" stroke="${PINK}" stroke-width="4" stroke-linecap="round"/>` +
      `<rect x="150" y="194" width="96" height="30" rx="15" fill="${BLUE}"/>` +
      `<path d="M182 209l10 8 18-16" fill="none" stroke="${WHITE}" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>`,
  ),
  // Permission step, microphone missing: a prompt with a microphone.
  "mic-prompt": svg(
    windowFrame(80) +
      microphone(110, 182, 0.6) +
      `<rect x="150" y="140" width="96" height="12" rx="6" fill="${LIGHT}"/>` +
      `<rect x="150" y="160" width="70" height="12" rx="6" fill="${LIGHT}"/>` +
      `<rect x="150" y="194" width="96" height="30" rx="15" fill="${BLUE}"/>`,
  ),
  // Permission step, all granted: an open lock.
  lock: svg(
    `<path d="M120 150v-40a40 40 0 0 1 80 0v8" fill="none" stroke="${INK}" stroke-width="12" stroke-linecap="round"/>` +
      `<rect x="96" y="150" width="128" height="100" rx="18" fill="${BLUE}" stroke="${INK}" stroke-width="4"/>` +
      `<path d="M136 198l18 16 32-32" fill="none" stroke="${WHITE}" stroke-width="10" stroke-linecap="round" stroke-linejoin="round"/>`,
  ),
};

for (const [name, text] of Object.entries(pictures)) {
  writeFileSync(join(OUT_DIR, `${name}.svg`), text);
  console.log(`${name}.svg`);
}
