#pragma once
#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace eng {

/// What went wrong while loading outside data: the file, the place in it and what was
/// expected. Loaders return it instead of throwing or crashing.
struct Error {
    enum class Kind { Missing, Malformed, Io, Invalid };

    Kind kind = Kind::Invalid;
    std::string file;   // path as the user or the content names it; may be empty
    int line = 0;       // 1-based; 0 when no line applies
    std::string what;   // e.g. "expected a number for \"mass\", found a string"

    /// "file:line: what", leaving out the parts that are empty.
    std::string ToString() const
    {
        std::string text = file;
        if (line > 0) text += (text.empty() ? "line " : ":") + std::to_string(line);
        if (!text.empty()) text += ": ";
        return text + what;
    }
};

/// A value or the error that prevented it.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::move(value)) {}
    Result(Error error) : state(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state); }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<T>(state); }
    const T& value() const& { assert(ok()); return std::get<T>(state); }
    T&& value() && { assert(ok()); return std::get<T>(std::move(state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { assert(!ok()); return std::get<Error>(state); }

private:
    std::variant<T, Error> state;
};

/// Success or an error, for operations with no value to return.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : failure(std::move(e)), failed(true) {}
    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { assert(failed); return failure; }

private:
    Error failure;
    bool failed = false;
};

} // namespace eng
