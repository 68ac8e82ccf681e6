import logoUrl from "../assets/logo.svg";
import type { PageId } from "./pageId";
import { LOWER_ENTRIES, UPPER_ENTRIES, type SidebarEntry } from "./sections";

interface SidebarProps {
  current: PageId;
  onSelect(page: PageId): void;
}

function EntryButton({ entry, active, onSelect }: { entry: SidebarEntry; active: boolean; onSelect(): void }) {
  const Icon = entry.icon;
  return (
    <button
      type="button"
      onClick={onSelect}
      aria-current={active ? "page" : undefined}
      className={`flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left text-sm font-medium transition-colors ${
        active ? "bg-tlv-blue-50 text-tlv-blue-600" : "text-tlv-black/70 hover:bg-black/5 hover:text-tlv-black"
      }`}
    >
      <Icon className="size-4 shrink-0" />
      {entry.label}
    </button>
  );
}

export function Sidebar({ current, onSelect }: SidebarProps) {
  const group = (entries: SidebarEntry[]) =>
    entries.map((entry) => (
      <EntryButton key={entry.id} entry={entry} active={entry.id === current} onSelect={() => onSelect(entry.id)} />
    ));
  return (
    <nav className="flex w-56 shrink-0 flex-col border-r border-border bg-tlv-pure-white px-3 py-4">
      <div className="mb-6 flex items-center gap-2 px-3">
        <img src={logoUrl} alt="" width={28} height={28} className="size-7" />
        <span className="text-lg font-semibold text-tlv-black">Talvero</span>
      </div>
      <div className="flex flex-col gap-1">{group(UPPER_ENTRIES)}</div>
      <div className="mt-auto flex flex-col gap-1">{group(LOWER_ENTRIES)}</div>
    </nav>
  );
}
