// Stands in for a page until the sub-system that serves it brings its own.
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <section className="p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">{title}</h1>
    </section>
  );
}
