#include "platform/signal_ends_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// A signal from outside (kill, a terminal, a session's end) is for the process, not for one of
// its threads.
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
        ASSERT_EQ(kill(getpid(), SIGTERM), 0);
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
        EXPECT_EQ(kill(getpid(), SIGTERM), 0);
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

bool Blocks(const sigset_t& mask, int signal_number) { return sigismember(&mask, signal_number) == 1; }

sigset_t ThisThreadsMask() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

// SDL waits for its box's process in waitpid, where a handler need not run at once (the thread
// sanitizer keeps the signal until the wait returns): the signal must reach the box all the same.
TEST_F(SignalEndsBoxTest, ASignalEndsTheBoxWhileItsThreadWaitsForTheBoxAsSdlDoes) {
  ASSERT_FALSE(Blocks(ThisThreadsMask(), SIGTERM));
  int status = 0;
  bool box_ended = false;
  sigset_t mask_while_up;
  {
    SignalEndsBox signal_ends_box;
    mask_while_up = ThisThreadsMask();
    const Child child = StartChild();
    ASSERT_GT(child.pid, 0);
    // Should the signal never reach the box, it ends by its button after 10 s.
    std::promise<void> waited;
    std::thread button([&child, done = waited.get_future()] {
      if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) close(child.release_fd);
    });
    std::thread sender([] { kill(getpid(), SIGTERM); });
    pid_t waited_for;
    while ((waited_for = waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    waited.set_value();
    button.join();
    sender.join();
    EXPECT_EQ(waited_for, child.pid);
    close(child.release_fd);
    box_ended = signal_ends_box.Ended();
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the box ended by its button";
  EXPECT_TRUE(box_ended);
  EXPECT_EQ(TerminationSignalReceived(), SIGTERM);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(Blocks(mask_while_up, s)) << "the box's thread took the signal while it waited";
    EXPECT_FALSE(Blocks(ThisThreadsMask(), s)) << "the box's thread kept the signal blocked after the box";
  }
}

}  // namespace
}  // namespace tam::platform
