// A certified OpenID Provider (the oidc-provider package) on 127.0.0.1 for the sign-in interop
// tests: the desktop client as a public native client (loopback redirect on any port, PKCE S256
// required, refresh tokens by client policy, a loopback return after sign-out on any port), the
// classroom service as a confidential client that introspects, revocation, introspection and
// RP-initiated logout on, RS256 keys made at start, two test users, and login, consent and
// sign-out pages of our own.
//
//   node provider.mjs --modules DIR [--port N]
//
// DIR is the node_modules folder that scripts/install-deps fills. The users' password comes from
// OIDC_TEST_PASSWORD, the classroom service's client secret from OIDC_INTROSPECTION_SECRET. The
// first line of standard output is the port bound.
import * as nodeCrypto from 'node:crypto';
import { createServer } from 'node:http';
import { register } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// What the package uses of newer Node releases than Debian's nodejs 18, in their standard forms.
globalThis.crypto ??= nodeCrypto.webcrypto;
URL.parse ??= (url, base) => {
  try {
    return new URL(url, base);
  } catch {
    return null;
  }
};
if (!nodeCrypto.hash) register('./node18.mjs', import.meta.url);

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

function fail(message) {
  process.stderr.write(`oidc-provider: ${message}\n`);
  process.exit(2);
}

const modules = option('--modules');
const port = Number(option('--port', '0'));
const password = process.env.OIDC_TEST_PASSWORD;
const serviceSecret = process.env.OIDC_INTROSPECTION_SECRET;
if (!modules) fail('--modules DIR is required');
if (!password || !serviceSecret) fail('OIDC_TEST_PASSWORD and OIDC_INTROSPECTION_SECRET are required');

const { default: Provider } = await import(
  pathToFileURL(join(modules, 'oidc-provider', 'lib', 'index.js')).href);

const desktopClient = 'peluclass-desktop';
const users = { teacher: '王老师', student: '李同学' };

const server = createServer();
await new Promise((resolve, reject) => {
  server.once('error', reject);
  server.listen(port, '127.0.0.1', resolve);
});
const issuer = `http://127.0.0.1:${server.address().port}`;

const { privateKey } = nodeCrypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
const signingKey = { ...privateKey.export({ format: 'jwk' }), alg: 'RS256', use: 'sig', kid: 'rs256' };

const provider = new Provider(issuer, {
  clients: [
    {
      client_id: desktopClient,
      application_type: 'native',
      token_endpoint_auth_method: 'none',
      grant_types: ['authorization_code', 'refresh_token'],
      response_types: ['code'],
      // RFC 8252 7.3: any port of a loopback redirect is allowed.
      redirect_uris: ['http://127.0.0.1/callback'],
      post_logout_redirect_uris: ['http://127.0.0.1/signed-out'],
    },
    {
      client_id: 'classroom-service',
      client_secret: serviceSecret,
      token_endpoint_auth_method: 'client_secret_basic',
      grant_types: [],
      response_types: [],
      redirect_uris: [],
    },
  ],
  jwks: { keys: [signingKey] },
  cookies: { keys: [nodeCrypto.randomBytes(32).toString('base64url')] },
  pkce: { required: () => true },
  scopes: ['openid', 'offline_access'],
  claims: { openid: ['sub'], profile: ['name'] },
  features: {
    devInteractions: { enabled: false },
    revocation: {
      enabled: true,
      allowedPolicy: async (_ctx, client, token) => token.clientId === client.clientId,
    },
    // The sign-out page asks before it ends the session; the return address needs no page.
    rpInitiatedLogout: { enabled: true, logoutSource: async (ctx, form) => signOutPage(ctx, form) },
    introspection: {
      enabled: true,
      // The classroom service asks about any token; the public client only about its own.
      allowedPolicy: async (ctx, client, token) =>
        client.clientAuthMethod !== 'none' || token.clientId === ctx.oidc.client.clientId,
    },
  },
  // The desktop client's policy: refresh tokens without asking for consent to
  // "offline_access" (which the standard rule grants only with prompt=consent).
  issueRefreshToken: async (_ctx, client, code) =>
    client.grantTypeAllowed('refresh_token') &&
    (code.scopes.has('offline_access') || client.clientId === desktopClient),
  rotateRefreshToken: true,
  ttl: { AccessToken: 300, AuthorizationCode: 60, Interaction: 600, Session: 3600, Grant: 3600,
         IdToken: 300, RefreshToken: 86400 },
  interactions: { url: (_ctx, interaction) => `/interaction/${interaction.uid}` },
  findAccount: async (_ctx, sub) =>
    users[sub] ? { accountId: sub, claims: async () => ({ sub, name: users[sub] }) } : undefined,
});

function escape(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(res, status, title, body) {
  res.statusCode = status;
  res.setHeader('Content-Type', 'text/html; charset=utf-8');
  res.setHeader('Cache-Control', 'no-store');
  res.end(`<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escape(title)}</title>` +
          `</head><body><h1>${escape(title)}</h1>${body}</body></html>`);
}

function loginPage(res, uid, status, message) {
  page(res, status, 'Sign in',
       (message ? `<p class="error">${escape(message)}</p>` : '') +
       `<form method="post" action="/interaction/${escape(uid)}/login">` +
       '<label>User <input name="username"></label>' +
       '<label>Password <input type="password" name="password"></label>' +
       '<button type="submit" name="action" value="login">Sign in</button>' +
       '<button type="submit" name="action" value="cancel">Cancel</button></form>');
}

// The package's form holds only the hidden xsrf field; its buttons name it, as a browser allows.
function signOutPage(ctx, form) {
  ctx.type = 'html';
  ctx.set('Cache-Control', 'no-store');
  ctx.body = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Sign out</title></head>' +
    `<body><h1>Sign out</h1>${form}` +
    '<button type="submit" form="op.logoutForm" name="logout" value="yes">Sign out</button>' +
    '<button type="submit" form="op.logoutForm">Stay signed in</button></body></html>';
}

function consentPage(res, uid, details) {
  const scopes = [...(details.prompt.details.missingOIDCScope ?? [])].join(' ');
  page(res, 200, 'Allow access',
       `<p>${escape(details.params.client_id)} asks for: ${escape(scopes)}</p>` +
       `<form method="post" action="/interaction/${escape(uid)}/confirm">` +
       '<button type="submit" name="action" value="allow">Allow</button>' +
       '<button type="submit" name="action" value="deny">Deny</button></form>');
}

async function form(req) {
  let body = '';
  for await (const chunk of req) {
    body += chunk;
    if (body.length > 16384) throw new Error('form too large');
  }
  return new URLSearchParams(body);
}

const denied = { error: 'access_denied', error_description: 'End-User aborted interaction' };

async function interaction(req, res, path) {
  const [, , uid, step] = path.split('/');
  const details = await provider.interactionDetails(req, res);
  if (details.uid !== uid) return page(res, 400, 'Unknown interaction', '');
  const prompt = details.prompt.name;
  if (req.method === 'GET' && !step) {
    if (prompt === 'login') return loginPage(res, uid, 200, '');
    if (prompt === 'consent') return consentPage(res, uid, details);
    return page(res, 400, 'Unknown prompt', '');
  }
  if (req.method !== 'POST') return page(res, 405, 'Method not allowed', '');
  const fields = await form(req);
  if (step === 'login' && prompt === 'login') {
    if (fields.get('action') === 'cancel')
      return provider.interactionFinished(req, res, denied, { mergeWithLastSubmission: false });
    const user = fields.get('username');
    if (!Object.hasOwn(users, user ?? '') || fields.get('password') !== password)
      return loginPage(res, uid, 401, 'Unknown user or wrong password.');
    return provider.interactionFinished(req, res, { login: { accountId: user } },
                                        { mergeWithLastSubmission: false });
  }
  if (step === 'confirm' && prompt === 'consent') {
    if (fields.get('action') !== 'allow')
      return provider.interactionFinished(req, res, denied, { mergeWithLastSubmission: false });
    const missing = details.prompt.details;
    const grant = details.grantId
      ? await provider.Grant.find(details.grantId)
      : new provider.Grant({ accountId: details.session.accountId, clientId: details.params.client_id });
    if (missing.missingOIDCScope) grant.addOIDCScope(missing.missingOIDCScope.join(' '));
    if (missing.missingOIDCClaims) grant.addOIDCClaims(missing.missingOIDCClaims);
    for (const [indicator, scopes] of Object.entries(missing.missingResourceScopes ?? {}))
      grant.addResourceScope(indicator, scopes.join(' '));
    const grantId = await grant.save();
    // A grant that existed already is saved in place; the consent is answered either way, or the
    // provider asks again (a browser that keeps its session meets that on its next sign-in).
    return provider.interactionFinished(req, res, { consent: details.grantId ? {} : { grantId } },
                                        { mergeWithLastSubmission: true });
  }
  return page(res, 400, 'Unexpected step', '');
}

const callback = provider.callback();
server.on('request', (req, res) => {
  const path = new URL(req.url, issuer).pathname;
  if (!path.startsWith('/interaction/')) return callback(req, res);
  interaction(req, res, path).catch((error) => {
    if (!res.headersSent) page(res, 400, 'Sign-in failed', `<p>${escape(error.message)}</p>`);
    else res.end();
  });
});

process.on('SIGTERM', () => server.close(() => process.exit(0)));
process.stdout.write(`${server.address().port}\n`);
