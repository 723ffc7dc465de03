// Places where the image work of saving and closing plugs in. Until images exist there is
// never an image operation to wait for.
export const imageHooks: { pendingImageOperations: () => Promise<void> } = {
  pendingImageOperations: () => Promise.resolve(),
};
