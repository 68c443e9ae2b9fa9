// Module hooks for Node releases before 20.12 (Debian's nodejs 18): the package's imports of
// node:crypto get crypto.hash, which those releases lack, in its standard form.
export async function resolve(specifier, context, next) {
  if ((specifier === 'node:crypto' || specifier === 'crypto') &&
      context.parentURL?.includes('/node_modules/'))
    return { url: new URL('./crypto-with-hash.mjs', import.meta.url).href, shortCircuit: true };
  return next(specifier, context);
}
