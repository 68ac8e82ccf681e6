import type { ReactNode } from "react";
import { Accordion, AccordionContent, AccordionItem, AccordionTrigger } from "../../components";
import { SupportForm } from "./SupportForm";

// Where the desktop keeps its sound input settings; desktops name the panel
// alike ("Sound", then its "Input" part), so one phrase fits them.
const SOUND_INPUT = "your desktop's Sound settings → Input";

const Strong = ({ children }: { children: ReactNode }) => <strong className="font-semibold">{children}</strong>;

const CAUSES: [string, ReactNode][] = [
  [
    "Wrong primary language",
    " — If the transcript keeps coming back in the wrong language or looks strange, check that your primary language matches what you're actually speaking.",
  ],
  [
    "Wrong microphone selected",
    <>
      {" — Your system may be using a different mic than you expect (e.g. a monitor's built-in mic instead of your headset). Check which mic is selected on the home screen and in "}
      <Strong>{SOUND_INPUT}.</Strong>
    </>,
  ],
  [
    "System input volume too low",
    <>
      {" — If the input volume slider in your system sound settings is turned way down, the app won't pick up enough audio. "}
      <Strong>Go to {SOUND_INPUT}</Strong> and raise the volume to around 70–80%.
    </>,
  ],
  [
    "Mostly noise or silence",
    " — Whisper can occasionally hallucinate strange words or sentences if the mic mainly records background noise, static, room echo, or very weak speech. If that happens, check that you are using the right microphone, reduce background noise, move closer to the mic, and make sure your input volume is high enough for normal speech to register clearly.",
  ],
  [
    "Microphone hardware volume or mute",
    " — Some microphones and headsets have their own physical volume knob or mute button. Make sure it's not muted and the volume is turned up.",
  ],
  [
    "Missing permissions",
    <>
      {" — The app needs microphone permission to record. "}
      <Strong>Check that your desktop's privacy settings allow microphone access.</Strong>
    </>,
  ],
];

const ITEMS: [string, ReactNode][] = [
  [
    "How to change the system microphone",
    <>
      <p>
        Open <Strong>{SOUND_INPUT}</Strong> and select the microphone you want to use.
      </p>
      <p>
        You can also select a microphone inside the app from the home screen by clicking the microphone name below
        the record button.
      </p>
    </>,
  ],
  [
    "Input volume requirements",
    <>
      <p>
        For the best transcription accuracy, make sure your input volume is set high enough so that normal speech
        registers clearly.
      </p>
      <p>
        Go to {SOUND_INPUT} and adjust the input volume slider. Speak at your normal level and check that the level
        indicator moves.
      </p>
      <p>Avoid setting the volume too high as it can introduce distortion. A good rule of thumb is around 70–80%.</p>
    </>,
  ],
  [
    "Required permissions and how to set them",
    <>
      <h3 className="font-semibold">Microphone access</h3>
      <p>
        Talvero needs microphone access to record your voice. Check that your desktop's privacy settings allow
        microphone access and that Talvero may use it.
      </p>
      <h3 className="font-semibold">Text insertion</h3>
      <p>
        Talvero inserts transcribed text directly at your cursor position in any application by typing it through the
        X11 display server, so it needs an X11 session. If your desktop runs on Wayland, choose an X11 (Xorg) session
        on the login screen.
      </p>
    </>,
  ],
  [
    "No transcription or strange results",
    <>
      <p>
        If you press record and get no transcription, empty results, or a transcript that looks clearly wrong, it's
        usually one of these causes:
      </p>
      <ul className="flex list-disc flex-col gap-2 pl-5">
        {CAUSES.map(([cause, explanation]) => (
          <li key={cause}>
            <Strong>{cause}</Strong>
            {explanation}
          </li>
        ))}
      </ul>
    </>,
  ],
  [
    "Slow transcription in local mode",
    <p>
      Local transcription runs entirely on your computer using your CPU. The speed depends on your processor — older
      or lower-power machines may take noticeably longer to process audio.
    </p>,
  ],
  ["Contact support", <SupportForm />],
];

export function HelpPage() {
  return (
    <div className="flex max-w-3xl flex-col gap-6 p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">Help</h1>
      <Accordion type="single" collapsible className="rounded-xl border border-border bg-card px-5">
        {ITEMS.map(([title, content]) => (
          <AccordionItem key={title} value={title} className="last:border-b-0">
            <AccordionTrigger>{title}</AccordionTrigger>
            <AccordionContent className="flex flex-col gap-3 text-tlv-black/80">{content}</AccordionContent>
          </AccordionItem>
        ))}
      </Accordion>
    </div>
  );
}
