import { useEffect, useState } from "react";
import { getNativeAPI } from "./getNativeAPI";
import type { NativeAPI } from "./nativeApi";

// Yields nothing on the first render and the layer from the next one on.
export function useNativeAPI(): NativeAPI | undefined {
  const [api, setApi] = useState<NativeAPI | undefined>(undefined);
  useEffect(() => {
    const layer = getNativeAPI();
    if (layer) {
      setApi(layer);
    } else {
      console.warn("Native API not available - running in browser mode");
    }
  }, []);
  return api;
}
