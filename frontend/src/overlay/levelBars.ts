// The nine-bar level meter: targets from a `mic-level` payload, the smoothing
// toward them, and how a level is drawn.

export const BAR_COUNT = 9;

export const zeroLevels = (): number[] => new Array(BAR_COUNT).fill(0);

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

// A slightly lifted curve so that quiet speech still moves the bars.
export function barTargets(payload: unknown): number[] {
  const values = Array.isArray(payload) ? payload : [];
  return Array.from({ length: BAR_COUNT }, (_, n) => {
    const v = typeof values[n] === "number" && Number.isFinite(values[n]) ? (values[n] as number) : 0;
    return clamp01(Math.pow(Math.max(0, v * 1.2), 0.82));
  });
}

// Bars rise fast and fall slowly.
export function smoothLevels(levels: number[], targets: number[]): number[] {
  return levels.map((level, n) => {
    const target = targets[n] ?? 0;
    const k = target > level ? 0.58 : 0.24;
    return level * (1 - k) + target * k;
  });
}

export function barHeight(level: number): number {
  return Math.min(20, Math.max(4, 4 + Math.pow(clamp01(level), 0.7) * 16));
}

export function barOpacity(level: number): number {
  return Math.max(0.22, Math.min(1, level * 1.7));
}
