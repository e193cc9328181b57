// Runs a piece of a test where a directory cannot be written, whoever runs the tests: root
// ignores a directory's mode, and CI runs as root.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace test_support {

struct ReadOnlyRun {
  std::optional<std::string> output;  // what the body returned; empty when it could not run
  std::string why_not;                // with no output: why (the test skips with this)
};

// Runs `body` in a child process in which `dir` cannot be written and hands back what it
// returned (the test's observations, checked in the parent, where failures are reported). As an
// ordinary user the directory is made read-only by its mode. As root the child enters a private
// mount namespace and mounts the directory read-only over itself; where the machine gives no
// mount namespace, the child becomes the unprivileged user nobody with the directory handed to
// it. A body that throws comes back as "exception: " plus the message. The directory's owner and
// mode are put back afterwards.
ReadOnlyRun run_with_read_only_dir(const std::filesystem::path& dir,
                                   const std::function<std::string()>& body);

}  // namespace test_support
