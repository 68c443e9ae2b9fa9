/*
 * Runs the Node OpenID provider script as a child process, with the password and client secret
 * passed in its environment rather than on its command line. The constructor blocks until the
 * child prints its port as the first line of its output, so a constructed object has a provider to
 * talk to. The destructor stops and reaps that child.
 */
#include "certified_provider.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace testing_support {

CertifiedProvider::CertifiedProvider(const std::string& password,
                                     const std::string& service_secret) {
  const std::filesystem::path modules = PELU_OIDC_PROVIDER_MODULES;
  if (!std::filesystem::exists(modules / "oidc-provider" / "package.json"))
    throw std::runtime_error("the oidc-provider packages are not installed in " + modules.string() +
                             ": run scripts/install-deps");
  std::vector<std::string> env_text = {"OIDC_TEST_PASSWORD=" + password,
                                       "OIDC_INTROSPECTION_SECRET=" + service_secret};
  // Inherited values of these two names are dropped, so that the child never sees a name twice
  // with different values.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("OIDC_TEST_PASSWORD=") &&
        !entry.starts_with("OIDC_INTROSPECTION_SECRET="))
      env_text.push_back(entry);
  }
  // These pointers are taken only once env_text is complete, since a later push_back could move
  // the strings.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {
      "node", PELU_OIDC_PROVIDER_SCRIPT, "--modules", modules.string(), "--port", "0"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the node process; the copy that adddup2 makes as
  // descriptor 1 stays open there.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, the read loop below would never see end of file from a
  // child that exits silently.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot run node (Debian's nodejs): run scripts/install-deps");
  }
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  try {
    // An empty line, left by a child that exits early, makes stoi throw. The destructor does not
    // run for a constructor that throws, so the child is stopped and reaped here.
    port_ = std::stoi(line);
  } catch (const std::exception&) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("the OpenID provider did not start (its errors are above)");
  }
}

CertifiedProvider::~CertifiedProvider() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace testing_support
