#!/usr/bin/env python3
"""Test browser for the sign-in self-check.

Reads {"url": authorization address, "role": role} on standard input, opens the address, fills
the identity service's login form with the role's credentials and follows the redirects to the
client's loopback callback, as a browser would. Credentials come from WEXA_OIDC_TEST_CREDENTIALS,
a JSON object {role: {"username": ..., "password": ...}}. Exits 0 when the callback accepted the
sign-in, 1 otherwise.
"""

import html.parser
import json
import os
import sys
import urllib.error
import urllib.parse
import urllib.request

TIMEOUT_SECONDS = 20


class FormReader(html.parser.HTMLParser):
    """The first form of a page: its action, method and named input values."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.method = "get"
        self.fields = {}
        self.buttons = {}
        self._in_form = False
        self._done = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "form" and not self._done and not self._in_form:
            self._in_form = True
            self.action = attrs.get("action", "")
            self.method = (attrs.get("method") or "get").lower()
        elif self._in_form and tag == "input" and attrs.get("name"):
            self.fields[attrs["name"]] = attrs.get("value") or ""
        elif self._in_form and tag == "button" and attrs.get("name"):
            self.buttons.setdefault(attrs["name"], []).append(attrs.get("value") or "")

    def handle_endtag(self, tag):
        if tag == "form" and self._in_form:
            self._in_form = False
            self._done = True


def fail(message):
    print("browser-test: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    try:
        request = json.loads(sys.stdin.read())
        url, role = request["url"], request["role"]
    except (ValueError, KeyError, TypeError):
        fail("expected {\"url\", \"role\"} on standard input")
    if urllib.parse.urlsplit(url).scheme not in ("http", "https"):
        fail("not a web address")
    try:
        credentials = json.loads(os.environ.get("WEXA_OIDC_TEST_CREDENTIALS", ""))[role]
        username, password = credentials["username"], credentials["password"]
    except (ValueError, KeyError, TypeError):
        fail("no credentials for role " + repr(role) + " in WEXA_OIDC_TEST_CREDENTIALS")

    # No proxies: the identity service and the callback are on this machine.
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(url, timeout=TIMEOUT_SECONDS) as page:
            form = FormReader()
            form.feed(page.read().decode("utf-8", "replace"))
            page_url = page.geturl()
        if form.action is None:
            fail("the login page has no form")
        fields = dict(form.fields)
        fields["username"] = username
        fields["password"] = password
        if "login" in form.buttons.get("action", []):
            fields["action"] = "login"
        target = urllib.parse.urljoin(page_url, form.action)
        data = urllib.parse.urlencode(fields).encode()
        if form.method == "post":
            answer = opener.open(target, data=data, timeout=TIMEOUT_SECONDS)
        else:
            answer = opener.open(target + "?" + data.decode(), timeout=TIMEOUT_SECONDS)
        with answer:
            landed = urllib.parse.urlsplit(answer.geturl())
            if answer.status != 200 or landed.path != "/callback":
                fail("the sign-in did not reach the callback")
    except urllib.error.HTTPError as error:
        fail("HTTP %d at %s" % (error.code, error.geturl()))
    except (urllib.error.URLError, OSError) as error:
        fail(str(error))
    return 0


if __name__ == "__main__":
    sys.exit(main())
