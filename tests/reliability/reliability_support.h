// Shared by the reliability tests: a scratch directory on a memory file system, whole-file
// reads and writes (tests/support/files), and child processes that start together and report
// progress.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files/temp_dir.h"

namespace reliability {

// On a memory file system when there is one: the records layer flushes every write, and these
// tests write thousands.
class ScratchDir : public test_support::TempDir {
 public:
  ScratchDir() : TempDir("reliability", test_support::Storage::Memory) {}
};

using test_support::append_file;
using test_support::read_file;
using test_support::write_file;

// A gate that children wait on until the parent opens it, so they all start at once.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  void Wait();  // in a child
  void open();  // in the parent, after forking every child

 private:
  int fds_[2] = {-1, -1};
};

// A child process running `body`; its exit code is 0 when body returned true without throwing.
// It can send progress bytes to the parent (Report in the child, AwaitReports in the parent).
class Child {
 public:
  explicit Child(const std::function<bool(Child&)>& body);
  ~Child();  // kills and reaps a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Report();  // in the child: one more step done
  // In the parent: waits until `count` more reports came; false when the child ended first.
  bool AwaitReports(int count);
  int reports() const { return reports_; }

  void Kill();  // SIGKILL, then reap
  // Reaps the child; true when it exited 0.
  bool Succeeded();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int progress_[2] = {-1, -1};
  int reports_ = 0;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace reliability
