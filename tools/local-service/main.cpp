// local-classroom-service: the classroom service on loopback for development and tests.
// The first line of standard output is the port, so that a test can start it on port 0; the
// lines after it are start facts as key=value ("test-token=…").
#include <malloc.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fixtures.hpp"
#include "janus/janus_child.hpp"
#include "relay.hpp"
#include "server.hpp"

namespace {

constexpr const char* kUsage =
    "usage: local-classroom-service [options]\n"
    "  --port N              listen on 127.0.0.1:N (0: any free port; default 8787)\n"
    "  --sign-in MODE        how clients sign in: development (default), oidc or email\n"
    "  --fixtures DIR        the answer fixtures (default: LOCAL_SERVICE_FIXTURES, or the\n"
    "                        source tree's tests/fixtures/service)\n"
    "  --external-issuer URL name this OpenID provider (http on 127.0.0.1) in the sign-in\n"
    "                        configuration in place of the service's own, and accept its\n"
    "                        access tokens for the API by introspection (RFC 7662); the\n"
    "                        \"sub\" of a token names a test identity (teacher, student).\n"
    "                        Implies --sign-in oidc\n"
    "  --external-client-id ID\n"
    "                        the desktop client's id at that provider (default\n"
    "                        peluclass-desktop); only its tokens are accepted\n"
    "  --introspection-client ID\n"
    "                        the service's own client at that provider for introspection\n"
    "                        (default classroom-service); its secret is read from\n"
    "                        LOCAL_SERVICE_INTROSPECTION_SECRET\n"
    "  --test-controls       serve the test routes (/_control/..., /_test/..., the echo\n"
    "                        routes); the control routes need the token printed at start as\n"
    "                        test-token=TOKEN, sent in the X-Test-Token header\n"
    "  --menus KIND          the role menus served: development (the whole built-in menu of\n"
    "                        each role; the default without --test-controls) or fixtures\n"
    "                        (the menu fixtures; the default with --test-controls)\n"
    "  --relay-port N        run the UDP event relay on 127.0.0.1:N (0: any free port)\n"
    "                        and hand its tickets out in the media grants; printed as\n"
    "                        relay-port=N after the port line\n"
    "  --media-address ADDR  the IPv4 address of the service's own Janus (default 127.0.0.1)\n"
    "  --media-interface IF  gather the media server's ICE candidates on this interface only\n"
    "  --no-media-server     do not start Janus even when it is installed\n"
    "  --help                print this and exit\n"
    "Memory: what the service keeps of what clients send is bounded per store, the oldest\n"
    "entries going first: the request log 24 MiB of whole records (100,000 at most),\n"
    "diagnostics uploads 24 MiB unpacked, the asset store 64 MiB (with the PUTs under\n"
    "way; its files on disk, in a private temporary folder); a request head is at most\n"
    "16 KiB, and file-store bodies are streamed, 256 KiB at most held at a time.\n"
    "Standard output: the port bound, then key=value start facts.\n";

// Returns 2 for main to pass on, which tells a bad command line from a failure at start or while
// running, which exits with 1.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "local-classroom-service: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

// Reads the options, blocks the stop signals, loads the fixtures, then builds the state and what
// it points to before the server that uses them. The locals' order matters: they are destroyed in
// reverse, so the signal thread is joined first, then the server goes, and only then the relay and
// Janus.
int main(int argc, char** argv) {
  // Large buffers (unpacked uploads, bodies) come from the system and go back to it when freed.
  // Left to itself the allocator raises this bound after the first such free, and then each of
  // hundreds of worker threads keeps its own freed megabytes resident.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  int port = 8787;
  // Unset means no relay at all, while 0 asks for any free port, so a plain int could not tell the
  // two apart.
  std::optional<int> relay_port;
  std::string sign_in = "development";
  bool test_controls = false;
  // Stays unset until --menus is read, so that its default can depend on --test-controls wherever
  // that stands among the options.
  std::optional<bool> development_menus;
  std::string external_issuer;
  std::string external_client = "peluclass-desktop";
  std::string introspection_client = "classroom-service";
  janus_child::Config media;
  media.template_dir = JANUS_TEMPLATE_DIR;
  bool media_server = true;
  std::filesystem::path fixture_folder = local_service::default_fixture_folder();
  // An empty variable counts as unset. --fixtures is read later and so wins over both this and the
  // default.
  if (const char* folder = std::getenv("LOCAL_SERVICE_FIXTURES"); folder && *folder)
    fixture_folder = folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Guards each ++i below. An option given last without its value matches no branch and is
    // reported as unknown.
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--port" && has_value) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // strtol stops at the first character it can't use, so "80x" leaves *end at 'x' and is
      // refused. An empty argument leaves *end at the terminator and needs its own test. A number
      // too large for long comes back as LONG_MAX and fails the range check.
      if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 65535)
        return usage_error(std::string("bad port ") + argv[i]);
      port = static_cast<int>(value);
    } else if (arg == "--relay-port" && has_value) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 65535)
        return usage_error(std::string("bad relay port ") + argv[i]);
      relay_port = static_cast<int>(value);
    } else if (arg == "--sign-in" && has_value) {
      sign_in = argv[++i];
      if (!local_service::valid_sign_in_mode(sign_in))
        return usage_error("unknown sign-in mode " + sign_in);
    } else if (arg == "--fixtures" && has_value) {
      fixture_folder = argv[++i];
    } else if (arg == "--external-issuer" && has_value) {
      external_issuer = argv[++i];
      if (!local_service::loopback_issuer(external_issuer))
        return usage_error("the external issuer must be http://127.0.0.1:PORT[/path]");
      sign_in = "oidc";
    } else if (arg == "--external-client-id" && has_value) {
      external_client = argv[++i];
    } else if (arg == "--introspection-client" && has_value) {
      introspection_client = argv[++i];
    } else if (arg == "--media-address" && has_value) {
      media.address = argv[++i];
    } else if (arg == "--media-interface" && has_value) {
      media.interface_name = argv[++i];
    } else if (arg == "--no-media-server") {
      media_server = false;
    } else if (arg == "--menus" && has_value) {
      const std::string_view kind = argv[++i];
      if (kind != "development" && kind != "fixtures")
        return usage_error("bad menus " + std::string(kind));
      development_menus = kind == "development";
    } else if (arg == "--test-controls") {
      test_controls = true;
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  // Writing to a connection the peer has closed would otherwise kill the process; with the signal
  // ignored the write fails with EPIPE instead.
  std::signal(SIGPIPE, SIG_IGN);
  {
    // Taken by the stopping thread below; every thread started from here on inherits the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // sigwait needs the signals blocked in every thread: one that left them open could take
    // SIGTERM with its default action, ending the process with no destructor run.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  }

  auto fixtures = local_service::Fixtures::load(fixture_folder);
  if (!fixtures) {
    std::fprintf(stderr, "local-classroom-service: %s\n", fixtures.error().c_str());
    return 1;
  }
  try {
    local_service::State state(*fixtures);
    std::optional<local_service::ExternalIssuer> external;
    if (!external_issuer.empty()) {
      const char* secret = std::getenv("LOCAL_SERVICE_INTROSPECTION_SECRET");
      if (!secret || !*secret)
        return usage_error("--external-issuer needs LOCAL_SERVICE_INTROSPECTION_SECRET");
      external.emplace(external_issuer, external_client, introspection_client, secret);
      // The state keeps a plain pointer into `external`, which therefore must stay in place while
      // the server runs.
      state.external = &*external;
    }
    // Janus runs as our child on ports of its own and stops with us.
    janus_child::JanusServer janus;
    std::string media_error;
    if (media_server && janus_child::installed()) {
      // A media server that fails to start is not fatal: the reason goes to standard error,
      // state.janus is not set, and the service runs on without it.
      if (janus.start(media, &media_error)) {
        state.janus = &janus;
      } else {
        std::fprintf(stderr, "local-classroom-service: no media server: %s\n", media_error.c_str());
      }
    }
    // Without --menus, test controls select the fixture menus and a plain start the development
    // ones; an explicit --menus overrides either.
    state.development_menus = development_menus.value_or(!test_controls);
    state.sign_in.mode = sign_in;
    // Copied after the mode is set, so that the start settings include the mode chosen on the
    // command line.
    state.start_sign_in = state.sign_in;
    std::unique_ptr<local_service::EventRelay> relay;
    if (relay_port) {
      relay = local_service::EventRelay::start(*relay_port);
      // Unlike Janus, a relay was asked for explicitly, so failing to bind it ends the start.
      if (!relay) {
        std::fprintf(stderr, "local-classroom-service: cannot bind the relay on 127.0.0.1:%d\n",
                     *relay_port);
        return 1;
      }
      state.relay = relay.get();
    }
    local_service::ServerOptions options;
    options.test_controls = test_controls;
    if (test_controls) options.test_token = local_service::random_token();
    local_service::Server server(state, options);
    // Binding comes before the port is printed, because with port 0 the real number is known only
    // from here on.
    const int bound = server.bind(port);
    if (bound < 0) {
      std::fprintf(stderr, "local-classroom-service: cannot listen on 127.0.0.1:%d\n", port);
      return 1;
    }
    // SIGTERM and SIGINT stop the server, so that what it started (its Janus) stops with it.
    // The waiting thread is woken and joined before the server goes, so a stop that comes as the
    // server ends never touches it after it is gone.
    std::atomic<bool> served = false;
    // Sleeps in sigwait until a stop signal comes. As this is an ordinary thread and not a signal
    // handler, it may call server.stop() without the limits on handler code.
    std::thread signals([&server, &served] {
      sigset_t wait_for;
      sigemptyset(&wait_for);
      sigaddset(&wait_for, SIGTERM);
      sigaddset(&wait_for, SIGINT);
      int sig = 0;
      // `served` tells a real stop request from the wake-up sent below, after which the server
      // must be left alone.
      if (sigwait(&wait_for, &sig) == 0 && !served) server.stop();
    });
    // A destructor does this so that it also happens when run() throws; a std::thread destroyed
    // while still joinable would terminate the process.
    struct WakeAndJoin {
      std::thread& thread;
      std::atomic<bool>& served;
      ~WakeAndJoin() {
        // Set before the signal is sent; the other way round the woken thread could still read
        // false and call stop().
        served = true;
        // The signal is blocked in that thread, so it stays pending if sigwait has not been
        // reached yet, and the wake-up cannot be lost.
        pthread_kill(thread.native_handle(), SIGTERM);
        thread.join();
      }
    } stop_waiting{signals, served};
    // The port must stay the first line; the facts after it appear only for the parts that are
    // running or switched on.
    std::printf("%d\n", bound);
    if (relay) std::printf("relay-port=%d\n", relay->port());
    if (test_controls) std::printf("test-token=%s\n", options.test_token.c_str());
    if (state.janus != nullptr) std::printf("media-signalling=%s\n", janus.url().c_str());
    // Standard output into a pipe is buffered in full, so without the flush a test reading the
    // port would wait while run() blocks.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "local-classroom-service: listening on http://127.0.0.1:%d/ (sign-in: %s%s)\n",
                 bound, sign_in.c_str(), test_controls ? ", test controls on" : "");
    // Blocks until the server stops; its result becomes the exit status, 0 for true and 1 for
    // false.
    return server.run() ? 0 : 1;
  } catch (const local_service::FixtureMismatch& e) {
    // The locals of the try block are already destroyed here, so a Janus that was started has been
    // through its destructor before the process exits.
    std::fprintf(stderr, "local-classroom-service: %s\n", e.what());
    return 1;
  }
}
