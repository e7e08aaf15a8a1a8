// Status and Result<T>: what every operation of the program that can fail returns.
#pragma once

#include <cassert>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pelrin {

// What went wrong, for callers that act on it or word it in their own terms. The reason in words is the
// status's `error`.
enum class FailureKind {
  kNone,        // no failure
  kNotFound,    // a file, folder, device node or home folder that is not there
  kUnreadable,  // there but not to be read: no permission, not a regular file, larger than its format holds
  kDamaged,     // read, but not in its format; `line` says where reading stopped when it is known
  kNotWritten,  // a file or folder that could not be written, kept aside or made; the old one stands
  kBusy,        // another pelrin program keeps the config folder locked
  kOtherUser,   // another user keeps the config folder's lock, or owns its lock file
  kRefused,     // the request itself cannot be carried out: no such slot, a name taken, an option out of range
};

// The outcome of an operation that yields nothing but success or a failure.
struct [[nodiscard]] Status {
  FailureKind kind = FailureKind::kNone;
  std::filesystem::path file;  // the file or folder the status is about; may be empty
  std::string error;           // why it failed, one line for the user ("Permission denied", "not a regular file")
  int line = 0;                // kDamaged: the line of the file, from 1, where reading stopped; 0 when unknown
  int systemError = 0;         // the errno behind the failure, when the system gave one

  static Status Ok(std::filesystem::path file = {}) { return {FailureKind::kNone, std::move(file), {}, 0, 0}; }
  static Status Failure(FailureKind kind, std::filesystem::path file, std::string error, int line = 0) {
    assert(kind != FailureKind::kNone);
    return {kind, std::move(file), std::move(error), line, 0};
  }

  bool ok() const { return kind == FailureKind::kNone; }
  explicit operator bool() const { return ok(); }
  // Whether the failure came from a lock or a write, after anything to be read had been read.
  bool IsWriteFailure() const {
    return kind == FailureKind::kNotWritten || kind == FailureKind::kBusy || kind == FailureKind::kOtherUser;
  }
  // One line for the user: "cannot <verb> <file>: <error>".
  std::string Message(std::string_view verb = "write") const {
    return "cannot " + std::string(verb) + " " + file.string() + ": " + error;
  }
};

// A value, or the failure that kept it from being made. A failure that still yields something (a file read
// as far as it goes) is a value whose type says what was missing.
template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Status>, "a Status is its own result");

 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): return value;
  Result(Status failure) : failure_(std::move(failure)) {  // NOLINT(google-explicit-constructor): return failure;
    assert(!failure_.ok());
  }

  bool ok() const { return value_.has_value(); }
  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() & {
    assert(ok());
    return *value_;
  }
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }

  // The failure; Status::Ok() when a value is held.
  const Status& status() const { return failure_; }

  // Equal when both hold equal values, or when both failed.
  friend bool operator==(const Result& a, const Result& b) {
    return a.value_ == b.value_;
  }
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Result>)
  friend bool operator==(const Result& result, const U& value) {
    return result.value_.has_value() && *result.value_ == value;
  }

 private:
  std::optional<T> value_;
  Status failure_;
};

}  // namespace pelrin
