// Stands in for the local model rows until the speech pages bring them.
export function LocalModelRows() {
  return null;
}
