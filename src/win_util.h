// Small owners for Win32 handles and COM pointers: one owner type per kind of
// handle, closed exactly once, movable but not copyable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

namespace win {

// Invalid is the handle's "none" value as an integer (0, or -1 for the
// kinds that use INVALID_HANDLE_VALUE).
template <typename T, auto Close, intptr_t InvalidValue = 0>
class unique_any {
    static T Invalid() { return reinterpret_cast<T>(InvalidValue); }

public:
    unique_any() = default;
    explicit unique_any(T value) : value_(value) {}
    ~unique_any() { reset(); }
    unique_any(unique_any&& other) noexcept : value_(other.release()) {}
    unique_any& operator=(unique_any&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Invalid(); }
    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, Invalid()); }
    void reset(T value = Invalid()) {
        if (value_ != Invalid()) Close(value_);
        value_ = value;
    }

private:
    T value_ = Invalid();
};

inline void CloseHandleChecked(HANDLE h) { ::CloseHandle(h); }
inline void CloseKey(HKEY key) { ::RegCloseKey(key); }
inline void CloseFind(HANDLE h) { ::FindClose(h); }
inline void DeleteGdiObject(HGDIOBJ obj) { ::DeleteObject(obj); }

using unique_handle = unique_any<HANDLE, CloseHandleChecked>;
using unique_hfile = unique_any<HANDLE, CloseHandleChecked, -1>;
using unique_hfind = unique_any<HANDLE, CloseFind, -1>;
using unique_hkey = unique_any<HKEY, CloseKey>;
using unique_gdi = unique_any<HGDIOBJ, DeleteGdiObject>;

template <typename T>
class com_ptr {
public:
    com_ptr() = default;
    ~com_ptr() { reset(); }
    com_ptr(const com_ptr& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    com_ptr& operator=(com_ptr other) {
        std::swap(p_, other.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

// Reads a key's string value; "" when the key or value is absent.
std::string RegReadString(HKEY key, const std::string& name);

// The message text of an error from the system's table, or first from the
// given module's (WinINet keeps its texts in wininet.dll); "" when neither
// has one. Without the trailing line break.
std::string MessageText(DWORD error, HMODULE module = nullptr);
// The system's message text for an error, or "Error N" when it has none.
std::string SystemMessage(DWORD error);

// A text in the ANSI code page as UTF-16, for the interfaces that take only that.
std::wstring Widen(const std::string& text);

}  // namespace win
