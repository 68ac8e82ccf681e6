// Stands in for the shortcut recorder until the shortcut pages bring it: it
// shows the stored shortcut and records nothing.
export function ShortcutRecorder({ value }: { value: string; onChange(shortcut: string): void }) {
  return <p className="rounded-md border border-border px-3 py-2 text-sm">{value}</p>;
}
