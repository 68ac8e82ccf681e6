import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Root } from "./app/Root";
import { getNativeAPI } from "./native/getNativeAPI";
import "./styles/index.css";

// Built before the first render so that window.nativeAPI exists before any
// page code runs.
getNativeAPI();

const root = document.getElementById("root");
if (!root) {
  throw new Error("index.html has no #root element");
}

createRoot(root).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
