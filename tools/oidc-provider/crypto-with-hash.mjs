// node:crypto with hash(algorithm, data, outputEncoding = 'hex'), as Node 20.12 has it.
import crypto from 'node:crypto';

export * from 'node:crypto';
export function hash(algorithm, data, encoding = 'hex') {
  const digest = crypto.createHash(algorithm).update(data);
  return encoding === 'buffer' ? digest.digest() : digest.digest(encoding);
}
export default crypto;
