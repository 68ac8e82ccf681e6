import { useState, type MouseEvent } from "react";
import { toast } from "../../components/toast";
import {
  Button,
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogTitle,
  FOCUS_RING,
  Tabs,
  TabsContent,
  TabsList,
  TabsTrigger,
  cx,
} from "../../components";
import { useMainState } from "../../shell/MainState";
import { PROMPT_WORD_LIMIT, fitsPromptLimit, promptCharactersUsed } from "./promptWords";

type Tab = "replace" | "listen";

const inputClass = cx("h-10 w-full rounded-md border border-input bg-card px-3 text-sm", FOCUS_RING);

function Field(props: { id: string; label: string; placeholder: string; value: string; onChange(value: string): void }) {
  return (
    <label htmlFor={props.id} className="flex flex-col gap-1.5 text-sm font-medium">
      {props.label}
      <input
        id={props.id}
        autoFocus={props.id !== "add-word-to"}
        className={inputClass}
        placeholder={props.placeholder}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </label>
  );
}

function DialogButtons({ confirm, onConfirm }: { confirm: string; onConfirm(): void }) {
  return (
    <div className="flex justify-end gap-2">
      <DialogClose asChild>
        <Button variant="secondary">Cancel</Button>
      </DialogClose>
      <Button onClick={onConfirm}>{confirm}</Button>
    </div>
  );
}

// The dialog's inside; it is mounted anew on every opening, so every input
// starts empty on the first tab.
function AddWordForm({ close }: { close(): void }) {
  const { settings, saveSetting } = useMainState();
  const [tab, setTab] = useState<Tab>("replace");
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [word, setWord] = useState("");
  // A tab chosen with the pointer opens with its first input focused (it has
  // autoFocus): the trigger is kept from taking the focus on mouse-down, and
  // the tab is switched here since the library then leaves the press alone.
  // Moving along the tabs with the keys leaves the focus on them.
  const chooseWithPointer = (of: Tab) => ({
    onMouseDown: (event: MouseEvent) => {
      if (event.button !== 0 || event.ctrlKey) return;
      event.preventDefault();
      setTab(of);
    },
  });

  const saveReplacement = () => {
    const entry = { from: from.trim(), to: to.trim() };
    if (entry.from === "" || entry.to === "") {
      toast("Both fields are needed", { description: "Add the mispelling and the correct spelling." });
      return;
    }
    void saveSetting("dictionary", [...settings.dictionary, entry]);
    close();
  };

  const addWord = () => {
    const trimmed = word.trim();
    if (trimmed === "") {
      toast("Word is required", { description: "Enter a word or phrase for Whisper to listen for." });
      return;
    }
    if (!fitsPromptLimit(settings.promptWords, trimmed)) {
      toast("Prompt word limit reached", {
        description: `Adding this word would exceed the ${PROMPT_WORD_LIMIT} character limit.`,
      });
      return;
    }
    void saveSetting("promptWords", [...settings.promptWords, trimmed]);
    close();
  };

  return (
    <Tabs value={tab} onValueChange={(value) => setTab(value as Tab)}>
      <TabsList>
        <TabsTrigger value="replace" {...chooseWithPointer("replace")}>
          Replace word
        </TabsTrigger>
        <TabsTrigger value="listen" {...chooseWithPointer("listen")}>
          Listen for word
        </TabsTrigger>
      </TabsList>

      <TabsContent value="replace" className="flex flex-col gap-4">
        <div>
          <DialogTitle>Add a replacement</DialogTitle>
          <DialogDescription>
            Replace common mistakes or spoken shortcuts, like turning 'my email' into your full email address.
          </DialogDescription>
        </div>
        <Field id="add-word-from" label="When you say" placeholder="Example: my email" value={from} onChange={setFrom} />
        <Field id="add-word-to" label="Insert instead" placeholder="Example: ana@example.com" value={to} onChange={setTo} />
        <DialogButtons confirm="Save word" onConfirm={saveReplacement} />
      </TabsContent>

      <TabsContent value="listen" className="flex flex-col gap-4">
        <div>
          <DialogTitle>Add a word to listen for</DialogTitle>
          <DialogDescription>
            Add specific words like brand names or technical terms to improve recognition.
          </DialogDescription>
        </div>
        <div className="flex flex-col gap-1.5">
          <Field id="add-word-listen" label="Word or phrase" placeholder="Example: Anthropic" value={word} onChange={setWord} />
          <p className="text-xs text-muted-foreground">
            {promptCharactersUsed(settings.promptWords)} / {PROMPT_WORD_LIMIT} characters used
          </p>
        </div>
        <DialogButtons confirm="Add word" onConfirm={addWord} />
      </TabsContent>
    </Tabs>
  );
}

/**
 * The dialog that adds a replacement or a word to listen for. No key closes
 * or submits it (no Escape, and no form for Enter to submit); only its
 * buttons and a click outside do.
 */
export function AddWordDialog({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent onEscapeKeyDown={(event) => event.preventDefault()}>
        <AddWordForm close={() => onOpenChange(false)} />
      </DialogContent>
    </Dialog>
  );
}
