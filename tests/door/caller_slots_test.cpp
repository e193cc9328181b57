// The shared table of door sessions: a place is taken by a live process and free again once
// that process has gone, however it ended, across the processes forked after it was made.
#include "door/caller_slots.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that waits until its pipe closes, then exits.
struct Sleeper {
  int pipe_fds[2] = {-1, -1};
  pid_t pid = -1;
  Sleeper() {
    EXPECT_EQ(pipe(pipe_fds), 0);
    pid = fork();
    if (pid == 0) {
      close(pipe_fds[1]);
      char c;
      (void)read(pipe_fds[0], &c, 1);
      _exit(0);
    }
    close(pipe_fds[0]);
  }
  void end() {
    close(pipe_fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

TEST(CallerSlots, APlaceIsHeldWhileItsProcessLivesAndSharedWithChildren) {
  door::CallerSlots slots(2);
  Sleeper first;
  Sleeper second;
  ASSERT_TRUE(slots.claim(first.pid));
  ASSERT_TRUE(slots.claim(second.pid));
  EXPECT_FALSE(slots.claim(getpid()));

  // A child sees the same table: it is full there too.
  const pid_t child = fork();
  if (child == 0) _exit(slots.claim(getpid()) ? 1 : 0);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Once a holder has gone (and been reaped), its place is free for the next caller.
  second.end();
  EXPECT_TRUE(slots.claim(getpid()));
  EXPECT_FALSE(slots.claim(getpid()));
  first.end();
}

}  // namespace
