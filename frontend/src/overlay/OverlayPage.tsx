// The overlay window's page. Its pill and answer card come with the overlay
// sub-system; until then it paints nothing over the transparent window.
export function OverlayPage() {
  return <div data-view="recording" />;
}
