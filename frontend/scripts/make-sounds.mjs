// Synthesises the four short interface cues of the recording cycle as mono
// 16-bit PCM WAV files. Run with `node scripts/make-sounds.mjs`; the outputs
// are committed under src/assets/sounds/, so the build does not need this.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const SAMPLE_RATE = 22050;
const OUT_DIR = join(dirname(fileURLToPath(import.meta.url)), "..", "src", "assets", "sounds");

function wavBytes(samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((value, i) => {
    const clamped = Math.max(-1, Math.min(1, value));
    data.writeInt16LE(Math.round(clamped * 32767), i * 2);
  });
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16); // fmt chunk size
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28); // byte rate
  header.writeUInt16LE(2, 32); // block align
  header.writeUInt16LE(16, 34); // bits per sample
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A sine tone with a short attack and an exponential decay; `bend` glides the
// pitch by that factor over the note.
function note({ freq, start, length, gain, bend = 1, decay = 6 }) {
  return { freq, start, length, gain, bend, decay };
}

function render(totalSeconds, notes) {
  const samples = new Float64Array(Math.round(totalSeconds * SAMPLE_RATE));
  for (const n of notes) {
    const first = Math.round(n.start * SAMPLE_RATE);
    const count = Math.round(n.length * SAMPLE_RATE);
    let phase = 0;
    for (let i = 0; i < count && first + i < samples.length; i += 1) {
      const t = i / SAMPLE_RATE;
      const progress = i / count;
      const freq = n.freq * Math.pow(n.bend, progress);
      phase += (2 * Math.PI * freq) / SAMPLE_RATE;
      const attack = Math.min(1, t / 0.006);
      const release = Math.min(1, (count - i) / (0.01 * SAMPLE_RATE));
      const envelope = attack * release * Math.exp(-n.decay * t);
      const tone = Math.sin(phase) + 0.18 * Math.sin(2 * phase);
      samples[first + i] += n.gain * envelope * tone;
    }
  }
  return samples;
}

// A soft pulse that loops without a click: every partial completes a whole
// number of cycles and the pulse envelope is periodic over the loop.
function renderLoop(seconds, freqs, pulsesPerLoop, gain) {
  const count = Math.round(seconds * SAMPLE_RATE);
  const samples = new Float64Array(count);
  for (let i = 0; i < count; i += 1) {
    const position = i / count;
    const pulse = 0.5 - 0.5 * Math.cos(2 * Math.PI * pulsesPerLoop * position);
    let value = 0;
    for (const f of freqs) {
      const cycles = Math.round(f * seconds);
      value += Math.sin(2 * Math.PI * cycles * position);
    }
    samples[i] = (gain * pulse * value) / freqs.length;
  }
  return samples;
}

const cues = {
  "start-mic": render(0.26, [
    note({ freq: 659.25, start: 0, length: 0.12, gain: 0.45, decay: 10 }),
    note({ freq: 987.77, start: 0.08, length: 0.18, gain: 0.45, decay: 9 }),
  ]),
  "stop-mic": render(0.28, [
    note({ freq: 880, start: 0, length: 0.12, gain: 0.45, decay: 10 }),
    note({ freq: 587.33, start: 0.08, length: 0.2, gain: 0.45, bend: 0.94, decay: 9 }),
  ]),
  transcribing: renderLoop(1.5, [523.25, 783.99], 3, 0.22),
  "trascription-completed": render(0.42, [
    note({ freq: 1046.5, start: 0, length: 0.2, gain: 0.35, decay: 8 }),
    note({ freq: 1318.51, start: 0.07, length: 0.2, gain: 0.35, decay: 8 }),
    note({ freq: 1567.98, start: 0.14, length: 0.28, gain: 0.35, decay: 7 }),
  ]),
};

for (const [name, samples] of Object.entries(cues)) {
  const file = join(OUT_DIR, `${name}.wav`);
  writeFileSync(file, wavBytes(samples));
  console.log(`wrote ${file}`);
}
