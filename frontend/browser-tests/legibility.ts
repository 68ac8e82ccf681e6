import type { Locator, Page } from "playwright-core";

// Measures, in the page itself, what a reader sees: the contrast of a text
// against what lies behind it, and how a control's keyboard focus shows.

/** The WCAG contrast of an element's text colour over the backgrounds behind it, alpha included. */
export async function textContrast(text: Locator): Promise<number> {
  return text.evaluate((element) => {
    // Any CSS colour (rgb, oklab, color-mix) as sRGB bytes and an alpha, as the canvas paints it.
    const canvas = document.createElement("canvas").getContext("2d", { willReadFrequently: true })!;
    const rgba = (colour: string) => {
      canvas.clearRect(0, 0, 1, 1);
      canvas.fillStyle = colour;
      canvas.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = canvas.getImageData(0, 0, 1, 1).data;
      return { rgb: [r, g, b], alpha: a / 255 };
    };
    const over = (top: { rgb: number[]; alpha: number }, below: number[]) =>
      top.rgb.map((c, i) => c * top.alpha + below[i] * (1 - top.alpha));
    // The backgrounds from the element up to the first opaque one, laid over white.
    const layers: { rgb: number[]; alpha: number }[] = [];
    for (let node: Element | null = element; node; node = node.parentElement) {
      const layer = rgba(getComputedStyle(node).backgroundColor);
      if (layer.alpha > 0) layers.push(layer);
      if (layer.alpha === 1) break;
    }
    const backdrop = layers.reduceRight((below, layer) => over(layer, below), [255, 255, 255]);
    const ink = over(rgba(getComputedStyle(element).color), backdrop);
    const luminance = (rgb: number[]) => {
      const [r, g, b] = rgb.map((c) => {
        const s = c / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [light, dark] = [luminance(ink), luminance(backdrop)].sort((a, b) => b - a);
    return (light + 0.05) / (dark + 0.05);
  });
}

export interface FocusRing {
  /** The least contrast between the control's fill and the pixels just outside its edges, focused. */
  edgeContrast: number;
  /** Pixels around the control that change by at least 3:1 when it takes the focus, per pixel of its outline. */
  changedPerOutlinePixel: number;
}

const MARGIN = 8;

/**
 * Screenshots the area around `control` before and after it takes the keyboard
 * focus and measures the ring: whether it stands apart from the control's own
 * fill (a ring of the fill's colour right at the edge only makes the control
 * look larger) and how much of the surroundings it changes.
 */
export async function focusRing(page: Page, control: Locator): Promise<FocusRing> {
  const box = (await control.boundingBox())!;
  // Whole pixels holding the control, and the margin around them.
  const x = Math.floor(box.x);
  const y = Math.floor(box.y);
  const width = Math.ceil(box.x + box.width) - x;
  const height = Math.ceil(box.y + box.height) - y;
  const clip = { x: x - MARGIN, y: y - MARGIN, width: width + 2 * MARGIN, height: height + 2 * MARGIN };
  const shot = async () => (await page.screenshot({ type: "png", clip, animations: "disabled" })).toString("base64");
  const radius = await control.evaluate((element) => Math.ceil(parseFloat(getComputedStyle(element).borderTopLeftRadius) || 0));
  const before = await shot();
  // As a keyboard user gets there: from the control before it with Tab.
  await control.focus();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  if (!(await control.evaluate((element) => element === document.activeElement && element.matches(":focus-visible")))) {
    throw new Error("the control shows no keyboard focus");
  }
  const after = await shot();
  return page.evaluate(
    async ([plain, focused, margin, corner]) => {
      const pixels = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context2d = canvas.getContext("2d")!;
        context2d.drawImage(image, 0, 0);
        return { data: context2d.getImageData(0, 0, image.width, image.height).data, width: image.width, height: image.height };
      };
      const a = await pixels(plain);
      const b = await pixels(focused);
      const at = (image: typeof a, x: number, y: number) => {
        const i = (y * image.width + x) * 4;
        return [image.data[i], image.data[i + 1], image.data[i + 2]];
      };
      const luminance = (rgb: number[]) => {
        const [r, g, bl] = rgb.map((c) => {
          const s = c / 255;
          return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
      };
      const ratio = (x: number[], y: number[]) => {
        const [light, dark] = [luminance(x), luminance(y)].sort((p, q) => q - p);
        return (light + 0.05) / (dark + 0.05);
      };
      const left = margin;
      const top = margin;
      const right = a.width - margin - 1;
      const bottom = a.height - margin - 1;
      // The fill, just inside the left edge at mid height (clear of the label).
      const fill = at(b, left + 3, Math.round((top + bottom) / 2));
      // Along each side, clear of the rounded corners: the better of the pixels
      // one and two out (an edge between pixels blends the first).
      let edgeContrast = Infinity;
      const apart = (points: [number, number][]) =>
        (edgeContrast = Math.min(edgeContrast, Math.max(...points.map(([x, y]) => ratio(fill, at(b, x, y))))));
      for (let x = left + corner + 2; x <= right - corner - 2; x++) {
        apart([[x, top - 1], [x, top - 2]]);
        apart([[x, bottom + 1], [x, bottom + 2]]);
      }
      for (let y = top + corner + 2; y <= bottom - corner - 2; y++) {
        apart([[left - 1, y], [left - 2, y]]);
        apart([[right + 1, y], [right + 2, y]]);
      }
      let changed = 0;
      for (let y = 0; y < a.height; y++) {
        for (let x = 0; x < a.width; x++) {
          const inside = x >= left && x <= right && y >= top && y <= bottom;
          if (!inside && ratio(at(a, x, y), at(b, x, y)) >= 3) changed += 1;
        }
      }
      const outline = 2 * (right - left + 1 + bottom - top + 1);
      return { edgeContrast, changedPerOutlinePixel: changed / outline };
    },
    [before, after, MARGIN, radius] as const,
  );
}
