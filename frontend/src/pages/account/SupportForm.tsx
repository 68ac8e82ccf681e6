import { useState } from "react";
import { toast } from "../../components/toast";
import { Button } from "../../components";
import { useMainState } from "../../shell/MainState";
import { displayAddress, isBlank, userEmail } from "./accountRules";
import { RequiredText, SentNotice, TickBox } from "./formParts";
import { sendForm } from "./sendForm";

export function SupportForm() {
  const { api, authState } = useMainState();
  const [text, setText] = useState("");
  const [allowReply, setAllowReply] = useState(true);
  const [sending, setSending] = useState(false);
  const [sentTo, setSentTo] = useState<string | undefined>(undefined);
  const email = userEmail(authState);

  const send = async () => {
    // The request needs an address to answer to; an account without one sends nothing.
    if (!email || !api) return;
    setSending(true);
    const sent = await sendForm(
      () => api.submitSupportRequest({ message: text.trim(), email }),
      "Failed to send support request",
    );
    setSending(false);
    if (sent) {
      setSentTo(email);
      setText("");
      toast("Support request sent!");
    }
  };

  if (sentTo !== undefined) {
    return (
      <SentNotice title="Request sent!" again="Send another request" onAgain={() => setSentTo(undefined)}>
        We'll get back to you at {sentTo}.
      </SentNotice>
    );
  }
  return (
    <div className="flex flex-col gap-3">
      <RequiredText
        id="support-text"
        label="Describe your issue"
        placeholder="Tell us what's going on..."
        value={text}
        disabled={sending}
        onChange={setText}
      />
      <TickBox checked={allowReply} onChange={setAllowReply}>
        Allow us to reply at {displayAddress(authState)}
      </TickBox>
      <Button className="self-start" disabled={isBlank(text) || !allowReply || sending} onClick={() => void send()}>
        {sending ? "Sending..." : "Send support request"}
      </Button>
    </div>
  );
}
