import type { Bridge, Unlisten } from "./bridge";

interface Subscription {
  cancelled: boolean;
  remove?: Unlisten;
}

function callRemover(remove: Unlisten) {
  try {
    void Promise.resolve(remove()).catch(() => {});
  } catch {
    // The listener is gone from this page either way.
  }
}

// The layer's subscriptions by event name. A subscription may be ended before
// the bridge has confirmed its listener; the listener is then removed the
// moment the confirmation arrives, and the callback never runs.
export class SubscriptionRegistry {
  private readonly byEvent = new Map<string, Set<Subscription>>();

  constructor(private readonly bridge: Bridge) {}

  subscribe<T>(event: string, callback: (payload: T) => void): () => void {
    const subscription: Subscription = { cancelled: false };
    let set = this.byEvent.get(event);
    if (!set) {
      set = new Set();
      this.byEvent.set(event, set);
    }
    set.add(subscription);

    this.bridge
      .listen<T>(
        event,
        (message) => {
          if (!subscription.cancelled) {
            callback(message.payload);
          }
        },
        { target: "any" },
      )
      .then(
        (remove) => {
          if (subscription.cancelled) {
            callRemover(remove);
            this.forget(event, subscription);
          } else {
            subscription.remove = remove;
          }
        },
        (error: unknown) => {
          this.forget(event, subscription);
          console.error("[native] failed to listen on", event, error);
        },
      );

    return () => this.end(event, subscription);
  }

  removeAllListeners(event: string) {
    const set = this.byEvent.get(event);
    if (!set) {
      return;
    }
    for (const subscription of [...set]) {
      this.end(event, subscription);
    }
    this.byEvent.delete(event);
  }

  /** Number of live subscriptions of an event (for diagnostics and tests). */
  count(event: string): number {
    return this.byEvent.get(event)?.size ?? 0;
  }

  private end(event: string, subscription: Subscription) {
    subscription.cancelled = true;
    const remove = subscription.remove;
    subscription.remove = undefined;
    if (remove) {
      callRemover(remove);
    }
    this.forget(event, subscription);
  }

  private forget(event: string, subscription: Subscription) {
    const set = this.byEvent.get(event);
    if (!set) {
      return;
    }
    set.delete(subscription);
    if (set.size === 0) {
      this.byEvent.delete(event);
    }
  }
}
