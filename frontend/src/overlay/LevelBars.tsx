import { barHeight, barOpacity } from "./levelBars";

export function LevelBars({ levels }: { levels: number[] }) {
  return (
    <div className="flex h-6 -translate-y-1 items-end justify-center gap-[3px]" data-testid="level-bars">
      {levels.map((level, n) => (
        <div
          key={n}
          data-testid="level-bar"
          className="w-1.5 rounded-[2px] transition-[height,opacity] duration-75"
          style={{ height: `${barHeight(level)}px`, opacity: barOpacity(level), backgroundColor: "#ffe5ee" }}
        />
      ))}
    </div>
  );
}
