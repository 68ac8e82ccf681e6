import { useMemo, type CSSProperties } from "react";

const COLOURS = ["#DA9FF9", "#BEDCFA", "#B088F9", "#98ACF8"];
const PIECES = 150;

interface Piece {
  width: number;
  height: number;
  colour: string;
  left: number;
  drift: number;
  duration: number;
  delay: number;
  rotation: number;
  opacity: number;
}

const between = (low: number, high: number) => low + Math.random() * (high - low);

function randomPiece(): Piece {
  const width = between(4, 11);
  return {
    width,
    height: Math.max(1, width * 0.4),
    colour: COLOURS[Math.floor(Math.random() * COLOURS.length)],
    left: between(0, 100),
    drift: between(-14, 14),
    duration: between(4, 8),
    delay: between(0, 2),
    rotation: between(0, 720),
    opacity: between(0.5, 1),
  };
}

// Pieces of paper falling over the page in a loop; they never take clicks.
export function Confetti() {
  const pieces = useMemo(() => Array.from({ length: PIECES }, randomPiece), []);
  return (
    <div aria-hidden="true" className="pointer-events-none fixed inset-0 z-30 overflow-hidden">
      <style>{`@keyframes tlv-confetti-fall {
  from { transform: translate3d(0, -10vh, 0) rotate(0deg); }
  to { transform: translate3d(var(--tlv-drift), 110vh, 0) rotate(var(--tlv-turn)); }
}`}</style>
      {pieces.map((piece, index) => (
        <span
          key={index}
          className="absolute top-0 block"
          style={
            {
              left: `${piece.left}%`,
              width: `${piece.width}px`,
              height: `${piece.height}px`,
              background: piece.colour,
              opacity: piece.opacity,
              "--tlv-drift": `${piece.drift}vw`,
              "--tlv-turn": `${piece.rotation}deg`,
              animation: `tlv-confetti-fall ${piece.duration}s linear ${piece.delay}s infinite`,
              transform: "translate3d(0, -10vh, 0)",
            } as CSSProperties
          }
        />
      ))}
    </div>
  );
}
