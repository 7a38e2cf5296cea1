/*
 * A function returns a plain value or failure(e), and either converts implicitly to Result, whose
 * variant index then tells success (0) from error (1). Callers check ok() first: reading the side
 * that is not held throws std::bad_variant_access.
 */
#pragma once
// A value or an error: what every fallible operation of ours returns instead
// of throwing across a library boundary.

#include <utility>
#include <variant>

namespace stowhold {

template <class E>
struct Failure {
    E error;
};

// E is deduced exactly: failure("x") makes a Failure<const char*>, which does not convert to a
// Result<T, std::string>.
template <class E>
Failure<E> failure(E error) { return Failure<E>{std::move(error)}; }

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    // Choosing the alternative by index keeps Result<std::string, std::string> unambiguous.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> f) : state_(std::in_place_index<1>, std::move(f.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    // Moves the value out of an expiring result; ok() stays true afterwards.
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// Success without a value: a default-constructed result is success.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    Result(Failure<E> f) : error_(std::in_place_index<1>, std::move(f.error)) {}

    bool ok() const { return error_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const E& error() const { return std::get<1>(error_); }

private:
    // std::monostate comes first so that default construction gives index 0, even when E has no
    // default constructor.
    std::variant<std::monostate, E> error_;
};

} // namespace stowhold
