#pragma once
#include <optional>
#include <string>
#include <utility>

namespace tam::tools {

// The outcome of a tool operation that can fail: a value, or a message for the user that says
// what was wrong and where (file and line when it came from a source file).
template <typename T>
class Result {
 public:
  // A success holding `value`.
  static Result Ok(T value) { return Result(std::move(value), {}); }
  // A failure; `message` says what went wrong.
  static Result Fail(std::string message) { return Result(std::nullopt, std::move(message)); }

  // True when there is a value.
  bool Succeeded() const { return value_.has_value(); }
  explicit operator bool() const { return Succeeded(); }
  // The failure's message; empty on success.
  const std::string& Error() const { return error_; }
  // The value; only valid on success.
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  Result(std::optional<T> value, std::string error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::string error_;
};

// For operations that only succeed or fail.
struct Done {};
using Status = Result<Done>;
inline Status Success() { return Status::Ok(Done{}); }

}  // namespace tam::tools
