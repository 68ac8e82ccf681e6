import { describe, expect, it } from "vitest";
import { barHeight, barOpacity, barTargets, smoothLevels } from "./levelBars";

describe("level bars", () => {
  it("rises fast toward new targets and falls slowly", () => {
    const levels = smoothLevels([0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5], barTargets([0.5, 1, 0.05]));
    const target = (v: number) => Math.min(1, Math.pow(v * 1.2, 0.82));
    expect(levels[0]).toBeCloseTo(0.58 * target(0.5), 12);
    expect(levels[1]).toBeCloseTo(0.58, 12); // (1.2)^0.82 is clamped to 1
    expect(levels[2]).toBeCloseTo(0.58 * target(0.05), 12);
    for (const level of levels.slice(3)) expect(level).toBeCloseTo(0.5 * 0.76, 12);
  });

  it("treats a missing or malformed payload as silence", () => {
    expect(barTargets(undefined)).toEqual(new Array(9).fill(0));
    expect(barTargets(["loud", -3, null])).toEqual(new Array(9).fill(0));
  });

  it.each([
    [0, 4, 0.22],
    [1, 20, 1],
    [0.1, 4 + Math.pow(0.1, 0.7) * 16, 0.22],
    [0.5, 4 + Math.pow(0.5, 0.7) * 16, 0.85],
  ])("draws level %s as %s px at opacity %s", (level, height, opacity) => {
    expect(barHeight(level)).toBeCloseTo(height, 12);
    expect(barOpacity(level)).toBeCloseTo(opacity, 12);
  });
});
