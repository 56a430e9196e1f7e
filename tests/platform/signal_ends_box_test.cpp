#include "platform/signal_ends_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/termination_signals.h"

namespace tam::platform {
namespace {

// A child process that stands for SDL's box: it waits until its pipe is closed, then ends by
// itself with 0 (as after its button).
struct Child {
  pid_t pid = -1;
  int release_fd = -1;
};

Child StartChild() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    char byte;
    while (read(fds[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(fds[0]);
  return {pid, fds[1]};
}

// How the child ended: "killed" (SIGKILL), "itself" (exit 0 once released) or what else; waits
// at most 10 s for it, then kills it.
std::string HowItEnded(Child child) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      close(child.release_fd);
      if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal " + std::to_string(WTERMSIG(status));
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "itself" : "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (i == 50) {  // half a second: let it end
      close(child.release_fd);
      child.release_fd = -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child.pid, SIGKILL);
  waitpid(child.pid, &status, 0);
  return "still running";
}

class SignalEndsBoxTest : public ::testing::Test {
 protected:
  SignalEndsBoxTest() { CatchTerminationSignals(); }
  ~SignalEndsBoxTest() override {
    ReleaseTerminationSignals();
    ClearTerminationSignal();
  }
};

enum class When { kNever, kBeforeTheChild, kAfterTheChild };

TEST_F(SignalEndsBoxTest, ASignalEndsTheChildOfTheBoxThreadOnly) {
  struct Case {
    std::string name;
    When signal;
    bool child_of_the_box_thread;
    std::string ended;
    bool box_ended;
  };
  const std::vector<Case> cases = {
      {"no signal: the box ends by its button", When::kNever, true, "itself", false},
      {"a signal while the box is up", When::kAfterTheChild, true, "killed", true},
      {"a signal just before the box's process starts", When::kBeforeTheChild, true, "killed", true},
      {"a child of another thread is not the box", When::kAfterTheChild, false, "itself", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTerminationSignal();
    std::string ended;
    bool box_ended = false;
    {
      SignalEndsBox signal_ends_box;
      if (c.signal == When::kBeforeTheChild) {
        ASSERT_EQ(raise(SIGTERM), 0);
      }
      Child child;
      // The other thread lives on meanwhile: the children of a thread that ends go to another.
      std::promise<void> started, done;
      std::thread other;
      if (c.child_of_the_box_thread) {
        child = StartChild();
      } else {
        other = std::thread([&] {
          child = StartChild();
          started.set_value();
          done.get_future().wait();
        });
        started.get_future().wait();
      }
      if (c.signal == When::kAfterTheChild) {
        EXPECT_EQ(raise(SIGTERM), 0);
      }
      if (child.pid > 0) {
        ended = HowItEnded(child);
      } else {
        ADD_FAILURE() << "the child could not be started";
      }
      box_ended = signal_ends_box.Ended();
      if (other.joinable()) {
        done.set_value();
        other.join();
      }
    }
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(box_ended, c.box_ended);
  }
}

}  // namespace
}  // namespace tam::platform
