import type { Root } from "mdast";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MarkdownParser, PARSE_AT_ONCE_MAX, WORKER_START_MS, type ParseReply, type ParseRequest, type ParseWorker } from "./markdownParser";

// A worker whose replies the test gives, one request at a time.
class ScriptedWorker implements ParseWorker {
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  requests: ParseRequest[] = [];
  terminated = false;
  postMessage(request: ParseRequest) {
    this.requests.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: ParseReply) {
    this.onmessage?.({ data } as MessageEvent<ParseReply>);
  }
  start() {
    this.reply({ id: this.requests.at(-1)!.id, started: true });
  }
  answer(tree: Root | null) {
    this.reply({ id: this.requests.at(-1)!.id, tree });
  }
}

const long = (word: string) => `${word} `.repeat(PARSE_AT_ONCE_MAX);
const tree: Root = { type: "root", children: [] };

describe("parsing answers in a worker", () => {
  let workers: ScriptedWorker[];
  let parser: MarkdownParser;
  beforeEach(() => {
    vi.useFakeTimers();
    workers = [];
    parser = new MarkdownParser(() => {
      const worker = new ScriptedWorker();
      workers.push(worker);
      return worker;
    }, 400);
  });
  afterEach(() => vi.useRealTimers());

  it("takes the worker's tree, once for the same text, and knows it from then on", async () => {
    const first = parser.parse(long("a"));
    const again = parser.parse(long("a"));
    expect(parser.known(long("a"))).toBeUndefined();
    expect(workers).toHaveLength(1);
    expect(workers[0].requests).toHaveLength(1);
    workers[0].start();
    vi.advanceTimersByTime(399);
    workers[0].answer(tree);
    await expect(first).resolves.toBe(tree);
    await expect(again).resolves.toBe(tree);
    expect(parser.known(long("a"))).toBe(tree);
  });

  it("stops a parse past its budget, shows that answer plain and parses the next in a new worker", async () => {
    const slow = parser.parse(long("slow"));
    const next = parser.parse(long("next"));
    // The budget counts from the start of the parse, not from the request.
    vi.advanceTimersByTime(WORKER_START_MS - 1);
    workers[0].start();
    vi.advanceTimersByTime(400);
    await expect(slow).resolves.toBeNull();
    expect(workers[0].terminated).toBe(true);
    expect(workers).toHaveLength(2);
    expect(workers[1].requests.map((request) => request.text)).toEqual([long("next")]);
    // A late answer of the stopped worker changes nothing.
    workers[0].answer(tree);
    workers[1].start();
    workers[1].answer(tree);
    await expect(next).resolves.toBe(tree);
    expect(parser.known(long("slow"))).toBeNull();
  });

  it("gives up on a worker that never starts on a request", async () => {
    const stuck = parser.parse(long("stuck"));
    vi.advanceTimersByTime(WORKER_START_MS);
    await expect(stuck).resolves.toBeNull();
    expect(workers[0].terminated).toBe(true);
  });

  it("parses short texts at once, and everything on the page when no worker can load", async () => {
    expect(parser.known("**short**")).toMatchObject({ type: "root" });
    expect(workers).toHaveLength(0);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const waiting = parser.parse(`**bold** ${long("b")}`);
    workers[0].onerror?.({ preventDefault() {} } as ErrorEvent);
    await expect(waiting).resolves.toMatchObject({ children: [{ type: "paragraph" }] });
    expect(parser.known(`*${long("c")}*`)).toMatchObject({ type: "root" });
    expect(workers).toHaveLength(1);
  });
});
