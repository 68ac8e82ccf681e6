import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// findBy… and waitFor poll for their condition; on a loaded machine the
// library's default second is not enough for a whole window's first render.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => {
  cleanup();
});
