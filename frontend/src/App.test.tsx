import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import App from "./App";

describe("App", () => {
  it("shows the loading placeholder", () => {
    render(<App />);
    expect(screen.getByText("Loading...")).toBeInTheDocument();
  });
});
