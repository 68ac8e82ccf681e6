import { useState } from "react";
import { toast } from "../../components/toast";
import { Button, cx } from "../../components";
import { useMainState } from "../../shell/MainState";
import { displayAddress, feedbackPayload, isBlank } from "./accountRules";
import { RequiredText, SentNotice, TickBox } from "./formParts";
import { sendForm } from "./sendForm";

const STARS = [1, 2, 3, 4, 5];

export function FeedbackPage() {
  const { api, authState } = useMainState();
  const [rating, setRating] = useState(0);
  const [text, setText] = useState("");
  const [followUp, setFollowUp] = useState(false);
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);

  const submit = async () => {
    if (!api) return;
    setSending(true);
    const sent = await sendForm(
      () => api.submitFeedback(feedbackPayload(rating, text, followUp, authState)),
      "Failed to submit feedback",
    );
    setSending(false);
    if (sent) {
      setSent(true);
      setRating(0);
      setText("");
      setFollowUp(false);
      toast("Thank you for your feedback!");
    }
  };

  return (
    <div className="flex max-w-2xl flex-col gap-8 p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">Feedback</h1>
      {sent ? (
        <SentNotice title="Thanks for your feedback!" again="Send more feedback" onAgain={() => setSent(false)}>
          We appreciate you taking the time to help us improve.
        </SentNotice>
      ) : (
        <div className="flex flex-col gap-6 rounded-xl border border-border bg-card p-6">
          <div className="flex flex-col gap-2">
            <p id="rating-title" className="text-sm font-medium text-tlv-black">
              How do you like the app?
            </p>
            <div role="group" aria-labelledby="rating-title" className="flex gap-1">
              {STARS.map((star) => (
                <button
                  key={star}
                  type="button"
                  aria-label={`${star} of 5`}
                  aria-pressed={star <= rating}
                  onClick={() => setRating(star)}
                  className={cx(
                    "text-3xl leading-none transition-colors",
                    star <= rating ? "text-amber-400" : "text-black/15 hover:text-amber-300",
                  )}
                >
                  ★
                </button>
              ))}
            </div>
          </div>
          <RequiredText
            id="feedback-text"
            label="Ideas for improvements"
            placeholder="Tell us what we can do better..."
            value={text}
            disabled={sending}
            onChange={setText}
          />
          <TickBox checked={followUp} onChange={setFollowUp}>
            You can follow up with me at {displayAddress(authState)}
          </TickBox>
          <Button className="self-start" disabled={rating === 0 || isBlank(text) || sending} onClick={() => void submit()}>
            {sending ? "Submitting..." : "Submit Feedback"}
          </Button>
        </div>
      )}
    </div>
  );
}
