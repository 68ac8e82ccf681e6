import { toastIfSettingsFail } from "../../components/settingsLinkToast";
import { Button, Select, Switch } from "../../components";
import { useMainState } from "../../shell/MainState";
import { MicrophoneSelect } from "../audio/MicrophoneSelect";
import { ShortcutRecorder } from "../../shortcut/ShortcutRecorder";
import { LocalModelRows } from "../speech/LocalModelRows";
import { languageChoices } from "./languageChoices";
import { ModeCards } from "./ModeCards";
import { SettingRow, SettingsSection } from "./SettingsLayout";

function LanguageSelect() {
  const { settings, saveSetting } = useMainState();
  const choices = languageChoices(settings.transcriptionMode, settings.sttEngine, settings.language);
  return (
    <Select
      aria-labelledby="language-title"
      groupLabel="Languages"
      value={choices.value}
      options={choices.options}
      disabled={choices.disabled}
      onValueChange={(code) => void saveSetting("language", code)}
    />
  );
}

export function SettingsPage() {
  const { api, settings, saveSetting, cloudAvailable } = useMainState();
  const pushToTalk = settings.pushToTalkEnabled;
  const openSoundSettings = () => toastIfSettingsFail(api?.openSoundInputSettings());

  return (
    <div className="flex flex-col gap-10 p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">Settings</h1>

      <SettingsSection
        title="Transcription"
        line="Choose how speech is converted into text across cloud and local models."
      >
        <SettingRow
          id="mode"
          title="Mode"
          subtitle="Choose the primary transcription mode. Installed local models can be used offline."
        >
          <ModeCards />
        </SettingRow>
        <SettingRow
          id="local-models"
          title="Local Models"
          subtitle="Install a local model for offline fallback when cloud transcription is unavailable."
        >
          <LocalModelRows />
        </SettingRow>
        <SettingRow id="language" title="Primary language" subtitle="Set the main language you'll be speaking in.">
          <LanguageSelect />
        </SettingRow>
      </SettingsSection>

      <SettingsSection title="Audio" line="Choose the microphone and feedback sounds Talvero uses.">
        <SettingRow id="microphone" title="Microphone input" subtitle="Choose a microphone for the app">
          <MicrophoneSelect labelledBy="microphone-title" />
          <Button variant="link" className="self-start" onClick={openSoundSettings}>
            Open system sound settings
          </Button>
        </SettingRow>
        <SettingRow
          id="ui-sounds"
          inline
          title="UI sounds"
          subtitle="Play sound cues for recording and transcription states."
        >
          <Switch
            aria-labelledby="ui-sounds-title"
            checked={settings.uiSoundsEnabled === true}
            onCheckedChange={(on) => void saveSetting("uiSoundsEnabled", on)}
          />
        </SettingRow>
      </SettingsSection>

      <SettingsSection title="Controls" line="Set how recording starts, stops, and inserts your transcription.">
        <SettingRow
          id="shortcut"
          title="Global Shortcut"
          subtitle={
            pushToTalk
              ? "Hold this key combination while speaking. Release it to stop and insert."
              : "Press this key combination once to start recording, then press it again to stop and insert."
          }
        >
          <ShortcutRecorder api={api} value={settings.shortcut} onChange={(shortcut) => void saveSetting("shortcut", shortcut)} />
        </SettingRow>
        <SettingRow
          id="push-to-talk"
          inline
          title="Push to talk"
          subtitle={
            pushToTalk
              ? "Enabled by default. Hold your shortcut while speaking, then release to stop and insert."
              : "When off, the shortcut switches to push to start and push to stop: press once to start recording, then press it again to stop and insert."
          }
        >
          <Switch
            aria-labelledby="push-to-talk-title"
            checked={pushToTalk}
            onCheckedChange={(on) => void saveSetting("pushToTalkEnabled", on)}
          />
        </SettingRow>
      </SettingsSection>

      <SettingsSection title="App Behavior" line="Manage startup behavior and account-backed syncing.">
        <SettingRow
          id="launch"
          inline
          title="Launch at startup"
          subtitle="Start Talvero automatically when you sign in."
        >
          <Switch
            aria-labelledby="launch-title"
            checked={settings.launchAtStartup}
            onCheckedChange={(on) => void saveSetting("launchAtStartup", on)}
          />
        </SettingRow>
        <SettingRow
          id="cloud-backup"
          inline
          title="Cloud backup"
          subtitle="Back up transcription history and dictionary entries to your account."
        >
          <Switch
            aria-labelledby="cloud-backup-title"
            checked={cloudAvailable && settings.cloudBackupEnabled}
            disabled={!cloudAvailable}
            onCheckedChange={(on) => void saveSetting("cloudBackupEnabled", on)}
          />
        </SettingRow>
      </SettingsSection>
    </div>
  );
}
