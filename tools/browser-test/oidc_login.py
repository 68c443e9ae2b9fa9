#!/usr/bin/env python3
"""Test browser for the sign-in self-check.

Reads {"url": authorization or end-session address, "role": role} on standard input and behaves
as a small browser: it keeps cookies, opens the address, fills the identity service's login form
with the role's credentials, answers a consent page, confirms a sign-out page, and follows the
redirects to the client's loopback address (the address's "redirect_uri" or
"post_logout_redirect_uri"). Credentials come from WEXA_OIDC_TEST_CREDENTIALS, a JSON object
{role: {"username": ..., "password": ..., "consent": "allow" (default) or "deny"}}.

As a browser on a shared computer does, it keeps its cookies from run to run when
WEXA_BROWSER_TEST_COOKIES names a file. When WEXA_BROWSER_TEST_PAGES_FILE names a file, the kinds
of page it answered ("login", "consent", "sign-out") go into it, one a line (replacing it).

Exits 0 when the loopback address accepted the answer, 1 otherwise. The reason of a failure goes to
standard error and, when WEXA_BROWSER_TEST_ERROR_FILE names a file, into that file (replacing it),
since the sign-in check that starts this script does not show its output.
"""

import html.parser
import http.cookiejar
import json
import os
import sys
import urllib.error
import urllib.parse
import urllib.request

TIMEOUT_SECONDS = 20
MAX_PAGES = 8  # login, consent and a few more before giving up

ALLOW_WORDS = ("allow", "consent", "confirm", "approve", "accept", "yes")
DENY_WORDS = ("deny", "cancel", "abort", "reject", "no")


class FormReader(html.parser.HTMLParser):
    """The first form of a page: its action, method, named values and submit buttons, also
    those outside it that name it by its id."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.method = "get"
        self.fields = {}
        self.buttons = []  # (name, value); name None for a button without one
        self.has_password = False
        self.form_id = None
        self._in_form = False
        self._done = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "form" and not self._done and not self._in_form:
            self._in_form = True
            self.action = attrs.get("action") or ""
            self.method = (attrs.get("method") or "get").lower()
            self.form_id = attrs.get("id")
            return
        kind = (attrs.get("type") or "").lower()
        if not self._in_form:
            if self.form_id and attrs.get("form") == self.form_id and tag == "button" and \
                    kind in ("", "submit"):
                self.buttons.append((attrs.get("name"), attrs.get("value") or ""))
            return
        if tag == "button" and kind in ("", "submit"):
            self.buttons.append((attrs.get("name"), attrs.get("value") or ""))
        elif tag == "input" and kind in ("submit", "image"):
            self.buttons.append((attrs.get("name"), attrs.get("value") or ""))
        elif tag == "input" and attrs.get("name"):
            if kind == "password" or attrs["name"] == "password":
                self.has_password = True
            if kind in ("checkbox", "radio") and "checked" not in attrs:
                return
            self.fields[attrs["name"]] = attrs.get("value") or ""

    def handle_endtag(self, tag):
        if tag == "form" and self._in_form:
            self._in_form = False
            self._done = True


class Failure(Exception):
    pass


def report(message):
    text = "browser-test: " + message
    print(text, file=sys.stderr)
    path = os.environ.get("WEXA_BROWSER_TEST_ERROR_FILE")
    if path:
        try:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text + "\n")
        except OSError:
            pass


def pick_button(buttons, words):
    """The first button whose value or name is one of `words`."""
    for name, value in buttons:
        if value.lower() in words or (name or "").lower() in words:
            return name, value
    return None


def read_credentials(role):
    try:
        entry = json.loads(os.environ.get("WEXA_OIDC_TEST_CREDENTIALS", ""))[role]
        username, password = entry["username"], entry["password"]
        consent = entry.get("consent", "allow")
    except (ValueError, KeyError, TypeError, AttributeError):
        raise Failure("no credentials for role " + repr(role) + " in WEXA_OIDC_TEST_CREDENTIALS")
    if not isinstance(username, str) or not isinstance(password, str) or \
            consent not in ("allow", "deny"):
        raise Failure("bad credentials for role " + repr(role))
    return username, password, consent


def page_kind(form):
    if form.has_password:
        return "login"
    # The provider's question before it ends its session, or (with no one signed in there) the
    # form that a browser's script sends on by itself.
    if "logout" in form.fields or any(name == "logout" for name, _ in form.buttons):
        return "sign-out"
    return "consent"


def submission(form, kind, credentials):
    """The fields to send for one page's form; credentials() gives the role's when needed."""
    fields = dict(form.fields)
    if kind == "sign-out":
        button = next(((name, value) for name, value in form.buttons if name == "logout"), None)
    elif kind == "login":
        username, password, _ = credentials()
        fields["username"] = username
        fields["password"] = password
        button = pick_button(form.buttons, ("login", "sign in", "signin", "submit"))
    else:
        consent = credentials()[2]
        words = ALLOW_WORDS if consent == "allow" else DENY_WORDS
        button = pick_button(form.buttons, words)
        if button is None:
            raise Failure("the consent page has no button to " + consent)
    if button and button[0]:
        fields[button[0]] = button[1]
    return fields


def return_path(url):
    """The path of the loopback address that the start address asks to come back to."""
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)
    for name in ("redirect_uri", "post_logout_redirect_uri"):
        if query.get(name):
            return urllib.parse.urlsplit(query[name][0]).path
    return "/callback"


def is_callback(url, path="/callback"):
    parts = urllib.parse.urlsplit(url)
    return parts.hostname == "127.0.0.1" and parts.path == path


def load_cookies():
    path = os.environ.get("WEXA_BROWSER_TEST_COOKIES")
    if not path:
        return http.cookiejar.CookieJar(), lambda: None
    cookies = http.cookiejar.LWPCookieJar(path)
    if os.path.exists(path):
        try:
            cookies.load(ignore_discard=True, ignore_expires=True)
        except (OSError, http.cookiejar.LoadError) as error:
            raise Failure("cannot read the cookie file: %s" % error)
    return cookies, lambda: cookies.save(ignore_discard=True, ignore_expires=True)


def write_pages(pages):
    path = os.environ.get("WEXA_BROWSER_TEST_PAGES_FILE")
    if path:
        with open(path, "w", encoding="utf-8") as out:
            out.write("".join(kind + "\n" for kind in pages))


def browse(url, credentials, pages):
    cookies, keep_cookies = load_cookies()
    try:
        browse_with(url, credentials, pages, cookies)
    finally:
        keep_cookies()
        write_pages(pages)


def browse_with(url, credentials, pages, cookies):
    back = return_path(url)
    # No proxies: the identity service and the callback are on this machine.
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}),
                                         urllib.request.HTTPCookieProcessor(cookies))
    target, data = url, None
    logins = 0
    for _ in range(MAX_PAGES):
        try:
            with opener.open(target, data=data, timeout=TIMEOUT_SECONDS) as page:
                landed = page.geturl()
                body = page.read().decode("utf-8", "replace")
        except urllib.error.HTTPError as error:
            detail = error.read().decode("utf-8", "replace").strip()[:200]
            where = "the callback" if is_callback(error.geturl(), back) else error.geturl()
            raise Failure("HTTP %d at %s: %s" % (error.code, where, detail))
        except (urllib.error.URLError, OSError) as error:
            raise Failure("cannot open %s: %s" % (target, error))
        if is_callback(landed, back):
            return
        form = FormReader()
        form.feed(body)
        if form.action is None:
            raise Failure("the page at %s has no form and is not the callback" % landed)
        kind = page_kind(form)
        pages.append(kind)
        if kind == "login":
            logins += 1
            if logins > 1:
                raise Failure("the login form came back: credentials refused")
        fields = submission(form, kind, credentials)
        target = urllib.parse.urljoin(landed, form.action)
        encoded = urllib.parse.urlencode(fields)
        if form.method == "post":
            data = encoded.encode()
        else:
            target, data = target.split("?")[0] + "?" + encoded, None
    raise Failure("no callback after %d pages" % MAX_PAGES)


def main():
    try:
        try:
            request = json.loads(sys.stdin.read())
            url, role = request["url"], request["role"]
        except (ValueError, KeyError, TypeError):
            raise Failure("expected {\"url\", \"role\"} on standard input")
        if urllib.parse.urlsplit(url).scheme not in ("http", "https"):
            raise Failure("not a web address")
        browse(url, lambda: read_credentials(role), [])
    except Failure as failure:
        report(str(failure))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
