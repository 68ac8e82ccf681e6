/** How long after the window regains focus it asks the native side again. */
export const FOCUS_DELAY_MS = 150;

/** Runs work after a delay; `cancelAll` drops whatever has not run yet. */
export function delayedWork() {
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const later = (delay: number, work: () => void) => {
    const timer = setTimeout(() => {
      timers.delete(timer);
      work();
    }, delay);
    timers.add(timer);
  };
  const cancelAll = () => timers.forEach(clearTimeout);
  return { later, cancelAll };
}
