/*
 * Move-only owners that give up their handle on destruction: OleString frees its string, Variant
 * clears its value and Ref drops its reference. Moves swap, so a target's former handle goes to
 * the source and is released when the source is destroyed. `adopt` takes a handle without adding a
 * reference, while `share` and `handOut` add one.
 */
#pragma once

// Owners of the runtime's handles: an OLE string, a variant, an interface reference.

#include "com.h"

#include <utility>

namespace vtr::com {

class OleString
{
public:
    OleString() noexcept = default;
    explicit OleString(BSTR adopted) noexcept : text_(adopted) {}
    OleString(OleString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    OleString& operator=(OleString&& other) noexcept
    {
        std::swap(text_, other.text_);
        return *this;
    }
    ~OleString() { SysFreeString(text_); }

    // An empty text gives the null string.
    static OleString fromWide(std::u16string_view text)
    {
        // Each UTF-16 unit is two bytes, so the byte length is size times two.
        return OleString(text.empty()
                             ? nullptr
                             : SysAllocStringByteLen(reinterpret_cast<const char*>(text.data()),
                                                     static_cast<std::uint32_t>(text.size() * 2)));
    }
    static OleString fromBytes(std::string_view bytes)
    {
        return OleString(
            bytes.empty()
                ? nullptr
                : SysAllocStringByteLen(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }

    [[nodiscard]] BSTR get() const noexcept { return text_; }
    BSTR release() noexcept { return std::exchange(text_, nullptr); }
    // A null string gives an empty view, because SysStringLen of null is 0.
    [[nodiscard]] std::u16string_view wide() const { return {text_, SysStringLen(text_)}; }
    [[nodiscard]] std::string_view bytes() const
    {
        return {reinterpret_cast<const char*>(text_), SysStringByteLen(text_)};
    }

private:
    BSTR text_ = nullptr;
};

class Variant
{
public:
    Variant() noexcept { VariantInit(&value_); }
    // The bits are copied and the source is reset to empty, so only one owner clears the value.
    Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    Variant& operator=(Variant&& other) noexcept
    {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Variant() { VariantClear(&value_); }

    // Takes over a variant that was handed over by value.
    static Variant adopt(const VARIANT& value) noexcept
    {
        // The bits are taken as they are, with no VariantCopy, so strings and objects inside
        // become this owner's to free.
        Variant owned;
        owned.value_ = value;
        return owned;
    }

    // VariantCopy clears the held value first; on failure the held value may already have been
    // cleared.
    HRESULT copyFrom(const VARIANT& source) { return VariantCopy(&value_, &source); }
    [[nodiscard]] const VARIANT& get() const noexcept { return value_; }

private:
    VARIANT value_;
};

class Ref
{
public:
    Ref() noexcept = default;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref()
    {
        if (object_)
            release(object_);
    }

    // No reference is added: the caller's reference passes to the Ref.
    static Ref adopt(void* object) noexcept
    {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    static Ref share(void* object)
    {
        if (object)
            addRef(object);
        // The added reference is the one adopt then owns, leaving the caller's own untouched.
        return adopt(object);
    }

    [[nodiscard]] void* get() const noexcept { return object_; }
    // A new reference for a caller that receives the object.
    [[nodiscard]] void* handOut() const
    {
        // An empty Ref hands out null and adds nothing.
        if (object_)
            addRef(object_);
        return object_;
    }

private:
    void* object_ = nullptr;
};

} // namespace vtr::com
