import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Window } from "happy-dom";
import { describe, expect, it, vi } from "vitest";

const SOURCE = readFileSync(join(__dirname, "bridge.js"), "utf8");

type Reply = unknown | Promise<unknown>;
type TestWindow = Window & Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any

function inject(win: TestWindow, key = "k-1") {
  const script = SOURCE.replace("__TLV_INVOKE_KEY__", JSON.stringify(key))
    .replace("__TLV_WINDOW_LABEL__", JSON.stringify("main"))
    .replace("__TLV_OS_INFO__", JSON.stringify({ platform: "linux", family: "unix", arch: "x86_64" }));
  new Function("window", script)(win);
}

// A page with the shell's message handler, answering each request with `answer`.
function page(answer: (message: { key: string; cmd: string; payload: unknown }) => Reply = () => ({ ok: true, value: null })) {
  const win = new Window({
    url: "talvero://localhost/index.html",
    settings: { navigation: { disableMainFrameNavigation: true } },
  }) as TestWindow;
  const postMessage = vi.fn((text: string) => Promise.resolve(answer(JSON.parse(text))));
  win.webkit = { messageHandlers: { tlv: { postMessage } } };
  inject(win);
  const sent = () => postMessage.mock.calls.map(([text]) => JSON.parse(text));
  return { win, tlv: win.__TLV__, sent };
}

describe("bridge invoke", () => {
  it("sends the key, command and arguments, and answers with the value", async () => {
    const { tlv, sent } = page(({ cmd }) => ({ ok: true, value: { echoed: cmd } }));
    await expect(tlv.invoke("get_settings")).resolves.toEqual({ echoed: "get_settings" });
    await tlv.invoke("delete_history_item", { itemId: "7" });
    expect(sent()).toEqual([
      { key: "k-1", cmd: "get_settings", payload: {} },
      { key: "k-1", cmd: "delete_history_item", payload: { itemId: "7" } },
    ]);
    expect(tlv.platform).toBe("linux");
    expect(tlv.windowLabel).toBe("main");
  });

  it.each([
    ["an error envelope", () => ({ ok: false, error: "Command nope not found" }), "Command nope not found"],
    ["a JSON text envelope", () => JSON.stringify({ ok: false, error: "Backend returned 500" }), "Backend returned 500"],
    ["a refused message", () => Promise.reject(new Error("handler gone")), "handler gone"],
    ["a reply that is no envelope", () => 42, "invalid reply from the native side"],
  ])("rejects with the plain text for %s", async (_, reply, text) => {
    const { tlv } = page(reply);
    await expect(tlv.invoke("anything")).rejects.toBe(text);
  });
});

describe("bridge large answers", () => {
  // A page whose native side keeps every answer and answers the token; the
  // kept envelopes are served once by the page's own origin.
  function pageWithKeptAnswers(kept: Record<string, string>) {
    const opened = page(() => ({ fetch: "t0k3n" }));
    const fetch = vi.fn(async (url: string) => {
      const token = decodeURIComponent(url.slice("talvero://localhost/.bridge-reply/".length));
      const envelope = kept[token];
      delete kept[token];
      return envelope === undefined
        ? { ok: false, text: async () => "" }
        : { ok: true, text: async () => envelope };
    });
    (opened.win as Record<string, unknown>).fetch = fetch;
    return { ...opened, fetch };
  }

  it("fetches the kept envelope once from our origin and settles with it", async () => {
    const history = [{ id: "1", text: "caf\u00e9 \u2028" }];
    const { tlv, fetch } = pageWithKeptAnswers({ t0k3n: JSON.stringify({ ok: true, value: history }) });
    await expect(tlv.invoke("get_transcription_history")).resolves.toEqual(history);
    expect(fetch).toHaveBeenCalledWith("talvero://localhost/.bridge-reply/t0k3n");
    // Taken: the same token answers nothing a second time.
    await expect(tlv.invoke("get_transcription_history")).rejects.toBe(
      "the native side's answer is no longer available",
    );
  });

  it("rejects with the kept error text", async () => {
    const { tlv } = pageWithKeptAnswers({ t0k3n: JSON.stringify({ ok: false, error: "x".repeat(70000) }) });
    await expect(tlv.invoke("anything")).rejects.toBe("x".repeat(70000));
  });
});

describe("bridge events", () => {
  it("delivers to listeners for any target and for this window, until unlistened", async () => {
    let nextId = 1;
    const { win, tlv, sent } = page(({ cmd }) => ({ ok: true, value: cmd === "plugin:event|listen" ? nextId++ : null }));
    const anyTarget = vi.fn();
    const thisWindow = vi.fn();
    const otherWindow = vi.fn();
    const unlisten = await tlv.listen("auth-state-changed", anyTarget);
    await tlv.listen("auth-state-changed", thisWindow, { target: "main" });
    await tlv.listen("auth-state-changed", otherWindow, { target: "recording_overlay" });

    win.__TLV_BRIDGE__._emit({ event: "auth-state-changed", payload: { authenticated: true } });
    win.__TLV_BRIDGE__._emit({ event: "other-event", payload: 1 });
    expect(anyTarget).toHaveBeenCalledWith({ event: "auth-state-changed", id: 1, payload: { authenticated: true } });
    expect(thisWindow).toHaveBeenCalledTimes(1);
    expect(otherWindow).not.toHaveBeenCalled();

    await unlisten();
    win.__TLV_BRIDGE__._emit({ event: "auth-state-changed", payload: null });
    expect(anyTarget).toHaveBeenCalledTimes(1);
    expect(sent()[0]).toMatchObject({ cmd: "plugin:event|listen", payload: { event: "auth-state-changed", target: "any" } });
    expect(sent().at(-1)).toMatchObject({
      cmd: "plugin:event|unlisten",
      payload: { event: "auth-state-changed", eventId: 1 },
    });
  });

  it("registers nothing when the listen is refused", async () => {
    const { win, tlv } = page(() => ({ ok: false, error: "event.listen not allowed" }));
    const handler = vi.fn();
    await expect(tlv.listen("x", handler)).rejects.toBe("event.listen not allowed");
    win.__TLV_BRIDGE__._emit({ event: "x", payload: 1 });
    expect(handler).not.toHaveBeenCalled();
  });
});

describe("bridge link clicks", () => {
  it.each([
    // href, target attribute, click options, opened address
    ["https://example.com/a", "_blank", {}, "https://example.com/a"],
    ["https://example.com/a", null, {}, "https://example.com/a"],
    ["mailto:team@example.com", null, {}, "mailto:team@example.com"],
    ["tel:+441234", null, { shiftKey: true }, "tel:+441234"],
    ["file:///etc/passwd", "_blank", {}, null],
    ["javascript:alert(1)", "_blank", {}, null],
    ["/index.html#main", null, { ctrlKey: true }, null],
    ["https://example.com/a", "_blank", { metaKey: true }, null],
    ["https://example.com/a", "_blank", { altKey: true }, null],
    ["https://example.com/a", "_blank", { button: 1 }, null],
  ])("%s (target %s, %j) opens %s", async (href, target, options, opened) => {
    const { win, sent } = page();
    const link = win.document.createElement("a");
    link.setAttribute("href", href);
    if (target) link.setAttribute("target", target);
    const icon = win.document.createElement("span");
    link.appendChild(icon);
    win.document.body.appendChild(link);

    const click = new win.MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...options });
    icon.dispatchEvent(click);
    await Promise.resolve();

    const opens = sent().filter((m) => m.cmd === "plugin:opener|open_url");
    expect(opens).toEqual(opened ? [{ key: "k-1", cmd: "plugin:opener|open_url", payload: { url: opened } }] : []);
    if (opened) expect(click.defaultPrevented).toBe(true);
  });

  it("leaves a click the page already handled alone", () => {
    const { win, sent } = page();
    const link = win.document.createElement("a");
    link.setAttribute("href", "https://example.com");
    link.addEventListener("click", (event) => event.preventDefault());
    win.document.body.appendChild(link);
    link.dispatchEvent(new win.MouseEvent("click", { bubbles: true, cancelable: true }));
    expect(sent()).toEqual([]);
  });
});

describe("bridge injection", () => {
  it("does nothing when injected a second time", async () => {
    const { win, tlv, sent } = page(() => ({ ok: true, value: 1 }));
    const handler = vi.fn();
    await tlv.listen("e", handler);
    inject(win, "another-key");
    expect(win.__TLV__).toBe(tlv);
    await win.__TLV__.invoke("get_settings");
    expect(sent().map((m) => m.key)).toEqual(["k-1", "k-1"]);
    win.__TLV_BRIDGE__._emit({ event: "e", payload: 2 });
    expect(handler).toHaveBeenCalledTimes(1);
  });
});
