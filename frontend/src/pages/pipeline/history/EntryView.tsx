import { useState } from "react";
import { Copy, MessageSquare, Trash2 } from "lucide-react";
import { toast } from "../../../components/toast";
import type { HistoryItem } from "../../../native/types";
import { AnswerMarkdown } from "../../../overlay/AnswerMarkdown";
import { useMainState } from "../../../shell/MainState";
import { answerText, conversationRequest, displayedQuestion, entryMoment, hasOriginal } from "./entryText";
import { LongText, textStart } from "../../../components/LongText";

// Longer answers are shown as plain text a part at a time, never parsed whole.
export const MARKDOWN_PREVIEW_LIMIT = 100_000;

// An entry's text is laid out this many characters at a time; "Show more"
// (unlike the entry's own "More") adds the next part.
const ENTRY_PART = 20_000;

// A closed entry shows two lines; this many characters fill them at any width.
const CLAMPED_PART = 1_000;

function EntryText({ text }: { text: string }) {
  return <LongText text={text} className="break-words" part={ENTRY_PART} moreLabel="Show more" />;
}

function ActionButton({ label, onClick, icon: Icon }: { label: string; onClick(): void; icon: typeof Copy }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className="rounded-md p-1.5 text-muted-foreground hover:bg-muted hover:text-tlv-black"
    >
      <Icon className="size-4" />
    </button>
  );
}

function Toggle({ open, onToggle }: { open: boolean; onToggle(): void }) {
  return (
    <button type="button" onClick={onToggle} className="self-start text-xs font-medium underline-offset-4 hover:underline">
      {open ? "Less" : "More"}
    </button>
  );
}

/** One history entry of the Home or Transcriptions page, with its actions. */
export function EntryView({ item, onHome }: { item: HistoryItem; onHome: boolean }) {
  const { api, settings, removeHistoryItem } = useMainState();
  const [open, setOpen] = useState(false);
  const moment = entryMoment(item.timestamp);
  const assistant = item.kind === "assistant";
  const wakePhrase = settings.assistantTriggers.wakePhrase;

  const copy = async () => {
    try {
      await api?.copyText(item.text);
      toast("Copied", { description: "Text copied to clipboard." });
    } catch (error) {
      console.error("Failed to copy text:", error);
    }
  };
  const openLink = async (url: string) => {
    if (!api) throw new Error("Native API not available");
    return api.openExternalUrl(url);
  };
  const openConversation = () => {
    api
      ?.openAssistantOverlay(conversationRequest(item, wakePhrase))
      .catch((error: unknown) => console.error("Failed to open conversation:", error));
  };
  const remove = async () => {
    try {
      if (!api || (await api.deleteHistoryItem(item.id)) === false) throw new Error("not deleted");
      removeHistoryItem(item.id);
      toast("Item deleted");
    } catch (error) {
      console.error("Failed to delete item:", error);
      toast("Failed to delete item");
    }
  };

  let card;
  if (assistant) {
    const question = displayedQuestion(item.question, wakePhrase);
    const toggled = question !== "" || onHome;
    const clamped = toggled && !open;
    const answer = answerText(item.text);
    card = (
      <div className="flex flex-col gap-2 rounded-xl bg-gradient-to-br from-tlv-blue to-purple-600 p-4 text-sm text-white">
        {open && question !== "" && <p className="font-medium text-white/80">{question}</p>}
        {clamped ? (
          <div className="line-clamp-2">
            {/* Tab skips the links of a closed entry: most lie past its two lines. */}
            <AnswerMarkdown text={textStart(answer, CLAMPED_PART)} open={openLink} linksFocusable={false} />
          </div>
        ) : answer.length > MARKDOWN_PREVIEW_LIMIT ? (
          <EntryText text={answer} />
        ) : (
          <AnswerMarkdown text={answer} open={openLink} />
        )}
        {toggled && <Toggle open={open} onToggle={() => setOpen(!open)} />}
      </div>
    );
  } else {
    const original = hasOriginal(item);
    card = (
      <div className="flex flex-col gap-2 rounded-xl border border-border bg-tlv-pure-white p-4 text-sm">
        {onHome ? (
          <p className="line-clamp-2 whitespace-pre-wrap break-words">{textStart(item.text, CLAMPED_PART)}</p>
        ) : (
          <EntryText text={item.text} />
        )}
        {original && <Toggle open={open} onToggle={() => setOpen(!open)} />}
        {original && open && (
          <div className="rounded-lg bg-muted p-3">
            <p className="text-xs font-semibold text-muted-foreground">Original transcription</p>
            <EntryText text={item.originalText ?? ""} />
          </div>
        )}
      </div>
    );
  }

  return (
    <div className="group flex gap-4" data-testid="history-entry">
      <div className="w-16 shrink-0 pt-3 text-right text-xs text-muted-foreground">
        {moment && (
          <>
            <p className="font-medium text-tlv-black">{moment.time}</p>
            <p>{moment.date}</p>
          </>
        )}
      </div>
      <div className="min-w-0 flex-1">{card}</div>
      <div className="flex w-20 shrink-0 items-start gap-1 pt-2 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        {assistant ? (
          <ActionButton label="Open conversation" icon={MessageSquare} onClick={openConversation} />
        ) : (
          <ActionButton label="Copy text" icon={Copy} onClick={() => void copy()} />
        )}
        <ActionButton label="Delete" icon={Trash2} onClick={() => void remove()} />
      </div>
    </div>
  );
}

/** A few entries, newest first, all laid out. */
export function HistoryList({ items, onHome }: { items: HistoryItem[]; onHome: boolean }) {
  return (
    <ul className="flex flex-col gap-4">
      {items.map((item) => (
        <li key={item.id}>
          <EntryView item={item} onHome={onHome} />
        </li>
      ))}
    </ul>
  );
}
