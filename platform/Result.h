#pragma once
// How the command line's rooms say that something failed and why: a Result is a value or the
// error that kept it from being made, a Status only whether it worked. The error is a Failure
// (the reason as the report words it, and the errno a system call gave) unless a room has an
// outcome enum of its own to carry instead.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace outcome {

struct Failure {
    std::string reason;  // as the report words it; empty where the caller words it from error
    int error = 0;       // errno of the system call that failed, 0 when none tells
};

template <class T, class E = Failure>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<T, E>, "a value and an error of one type cannot be told apart");

public:
    // From anything a T is made of (a std::unique_ptr of a derived class, say), as returned;
    // never from a Result, which is copied or moved as ever.
    template <class U = T>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !std::is_same_v<std::remove_cvref_t<U>, E>)
        Result(U&& value)  // NOLINT(bugprone-forwarding-reference-overload)
        : m_state(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool Ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return Ok(); }

    // Only when Ok() (unchecked, as std::optional's operator*).
    T& Value() & { return *std::get_if<0>(&m_state); }
    const T& Value() const& { return *std::get_if<0>(&m_state); }
    T&& Value() && { return std::move(*std::get_if<0>(&m_state)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Only when !Ok() (unchecked).
    const E& Error() const& { return *std::get_if<1>(&m_state); }
    E&& Error() && { return std::move(*std::get_if<1>(&m_state)); }

private:
    std::variant<T, E> m_state;
};

// Success is the default (`return {};`); a failure is made from its error.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)) {}

    bool Ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return Ok(); }

    // Only when !Ok().
    const E& Error() const& { return *m_error; }
    E&& Error() && { return *std::move(m_error); }

private:
    std::optional<E> m_error;
};

using Status = Result<void>;

}  // namespace outcome
