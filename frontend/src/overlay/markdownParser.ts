import type { Root } from "mdast";
import { MARKDOWN_MAX_LENGTH, parseWithinBounds } from "./markdownBounds";

// Answers are parsed in a worker, so no answer, whatever its shape, holds
// the page's thread: a parse that runs longer than `PARSE_BUDGET_MS` is
// stopped (the worker with it) and the answer shows as plain text. Ordinary
// answers take milliseconds; a 50,000-character one up to a few hundred in a
// worker that has just started on a busy machine, hence the margin. Short
// texts are parsed at once on the page's thread, which the bounds keep
// cheap, so a short answer shows as Markdown in its first frame.

/** How long one parse may take in the worker before the answer shows as plain text. */
export const PARSE_BUDGET_MS = 1_000;
/** How long a worker may take to start on a request; one that does not is stopped, and the answer shows plain. */
export const WORKER_START_MS = 10_000;
/** Texts up to this length are parsed on the page's thread. */
export const PARSE_AT_ONCE_MAX = 1_000;
// Parsed answers kept for the next view of them (a page shown again, an
// entry scrolled back into view, a re-sent answer), by their total length.
const KEPT_TEXT_CHARS = 200_000;

export interface ParseRequest {
  id: number;
  text: string;
}
export type ParseReply = { id: number; started: true } | { id: number; tree: Root | null };

/** The tree of an answer, or null when it shows as plain text. */
export type ParseResult = Root | null;

interface Job {
  id: number;
  text: string;
  resolve(result: ParseResult): void;
}

export interface ParseWorker {
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(request: ParseRequest): void;
  terminate(): void;
}

const startWorker = (): ParseWorker =>
  new Worker(new URL("./markdownWorker.ts", import.meta.url), { name: "markdown" });

/**
 * Parses answers one at a time in a worker, each within the time budget.
 * Without workers (or when none can start) it parses on the page's thread.
 */
export class MarkdownParser {
  private readonly kept = new Map<string, ParseResult>();
  private keptChars = 0;
  private readonly waiting = new Map<string, Promise<ParseResult>>();
  private readonly queue: Job[] = [];
  private worker: ParseWorker | undefined;
  private running: Job | undefined;
  private budget: ReturnType<typeof setTimeout> | undefined;
  private nextId = 1;
  private workersFail = false;

  constructor(
    private readonly newWorker: (() => ParseWorker) | undefined = typeof Worker === "function" ? startWorker : undefined,
    private readonly budgetMs = PARSE_BUDGET_MS,
  ) {}

  /** The result when it is known now: kept from before, or a short text. */
  known(text: string): ParseResult | undefined {
    if (text.length > MARKDOWN_MAX_LENGTH) return null;
    if (this.kept.has(text)) return this.kept.get(text);
    if (text.length <= PARSE_AT_ONCE_MAX || !this.newWorker || this.workersFail) {
      const tree = parseWithinBounds(text);
      this.keep(text, tree);
      return tree;
    }
    return undefined;
  }

  parse(text: string): Promise<ParseResult> {
    const known = this.known(text);
    if (known !== undefined) return Promise.resolve(known);
    const pending = this.waiting.get(text);
    if (pending) return pending;
    const promise = new Promise<ParseResult>((resolve) => {
      this.queue.push({ id: this.nextId++, text, resolve });
    }).then((tree) => {
      this.waiting.delete(text);
      this.keep(text, tree);
      return tree;
    });
    this.waiting.set(text, promise);
    this.runNext();
    return promise;
  }

  private keep(text: string, tree: ParseResult) {
    this.kept.delete(text);
    this.kept.set(text, tree);
    this.keptChars += text.length;
    for (const [oldest] of this.kept) {
      if (this.keptChars <= KEPT_TEXT_CHARS || oldest === text) break;
      this.kept.delete(oldest);
      this.keptChars -= oldest.length;
    }
  }

  private runNext() {
    if (this.running) return;
    const job = this.queue.shift();
    if (!job) return;
    if (this.workersFail) {
      job.resolve(parseWithinBounds(job.text));
      this.runNext();
      return;
    }
    this.running = job;
    this.worker ??= this.connect();
    this.budget = setTimeout(() => this.finish(job, null, true), WORKER_START_MS);
    this.worker.postMessage({ id: job.id, text: job.text });
  }

  private connect(): ParseWorker {
    const worker = this.newWorker!();
    worker.onmessage = ({ data }) => {
      const job = this.running;
      if (!job || data.id !== job.id) return;
      if ("started" in data) {
        clearTimeout(this.budget);
        this.budget = setTimeout(() => this.finish(job, null, true), this.budgetMs);
      } else {
        this.finish(job, data.tree, false);
      }
    };
    worker.onerror = (event) => {
      // The worker's script did not load: parse here from now on.
      event.preventDefault();
      console.error("Markdown worker failed; answers are parsed on the page:", event.message);
      this.workersFail = true;
      this.stopWorker();
      const job = this.running;
      this.running = undefined;
      if (job) this.queue.unshift(job);
      this.runNext();
    };
    return worker;
  }

  private finish(job: Job, tree: ParseResult, overBudget: boolean) {
    clearTimeout(this.budget);
    this.budget = undefined;
    if (overBudget) this.stopWorker();
    this.running = undefined;
    job.resolve(tree);
    this.runNext();
  }

  private stopWorker() {
    this.worker?.terminate();
    this.worker = undefined;
  }
}

/** The parser the pages share. */
export const markdownParser = new MarkdownParser();
