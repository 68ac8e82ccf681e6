export default function App() {
  return (
    <div className="flex h-screen items-center justify-center text-sm text-neutral-500">
      Loading...
    </div>
  );
}
