export function LoadingPlaceholder() {
  return (
    <div className="fixed inset-0 flex items-center justify-center bg-slate-900 text-sm text-slate-400">
      Loading...
    </div>
  );
}
