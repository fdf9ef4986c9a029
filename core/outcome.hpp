#pragma once
// A value or the failure that stopped it. The core never throws for an expected
// failure and never shows one: the caller decides how the message reaches the user.

#include <string>
#include <utility>
#include <variant>

namespace brisane {

struct Failure {
    std::string message;
};

template <typename T>
class Outcome {
public:
    Outcome(T value) : state_(std::move(value)) {}
    Outcome(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    const T& value() const { return std::get<T>(state_); }
    T& value() { return std::get<T>(state_); }
    const T* operator->() const { return &value(); }
    const T& operator*() const { return value(); }

    const std::string& message() const { return std::get<Failure>(state_).message; }
    const Failure& failure() const { return std::get<Failure>(state_); }

private:
    std::variant<T, Failure> state_;
};

}  // namespace brisane
