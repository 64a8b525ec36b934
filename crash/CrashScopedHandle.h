// SPDX-License-Identifier: MIT
#pragma once

// A handle that is given back (closed) when it goes out of scope, so that no way out of a
// function leaves one open. It can be moved, so that a function can return one and another take
// it over, but never copied. Traits says what the handle is:
//   using TValue = ...;                         the handle's type
//   static TValue Invalid() noexcept;           the value that holds nothing
//   static void Free(TValue handle) noexcept;   gives a valid handle back
// After the idea of Crashpad's ScopedGeneric. Nothing here allocates; it is as safe in a signal
// handler as Traits::Free is.
namespace CrashReport {

template <typename Traits> class TScopedGeneric {
public:
    using TValue = typename Traits::TValue;

    TScopedGeneric() noexcept = default;
    explicit TScopedGeneric(TValue handle) noexcept : handle_(handle) {}
    ~TScopedGeneric() { Reset(); }
    TScopedGeneric(const TScopedGeneric &) = delete;
    TScopedGeneric &operator=(const TScopedGeneric &) = delete;
    TScopedGeneric(TScopedGeneric &&other) noexcept : handle_(other.Release()) {}
    TScopedGeneric &operator=(TScopedGeneric &&other) noexcept
    {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    TValue Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return handle_ != Traits::Invalid(); }
    // Gives back the handle held, if any, and holds handle instead.
    void Reset(TValue handle = Traits::Invalid()) noexcept
    {
        if (handle == handle_) {
            return;
        }
        if (Valid()) {
            Traits::Free(handle_);
        }
        handle_ = handle;
    }
    // Hands the handle over to the caller, who gives it back.
    TValue Release() noexcept
    {
        const TValue handle = handle_;
        handle_ = Traits::Invalid();
        return handle;
    }

private:
    TValue handle_ = Traits::Invalid();
};

} // namespace CrashReport
