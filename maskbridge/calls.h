#pragma once

// How every export calls into an object: the zero-handle rule, the last result, and the
// kinds of values that cross, with the host's ANSI strings on one side and the objects'
// UTF-16 strings on the other.

#include "lastresult.h"
#include "owned.h"

#define MB_EXPORT extern "C" __attribute__((visibility("default")))

namespace vtr::maskbridge {

// Takes over a string the host handed in: it is freed when this goes, whatever happened.
com::OleString takeWide(com::BSTR host);
// A new host string for the object's UTF-16 string, which is freed; empty gives null.
com::BSTR giveHost(com::BSTR wide);
// The missing-argument variant in place of an empty one.
com::VARIANT orMissing(const com::VARIANT& value);

template <typename T> struct Scalar
{
    using Arg = T;
    using Result = T;
    using Slot = T;
    static Slot take(Arg value) { return value; }
    static Slot pass(Slot value) { return value; }
    static Result result(Slot value) { return value; }
};

using Int32 = Scalar<std::int32_t>;
using Colour = Scalar<com::OLE_COLOR>;
using Handle = Scalar<com::OLE_HANDLE>;
using Float = Scalar<float>;
using Object = Scalar<void*>;

// Only the low 16 bits are read; the value comes back widened with its sign.
struct Int16
{
    using Arg = std::int32_t;
    using Result = std::int32_t;
    using Slot = std::int16_t;
    static Slot take(Arg value) { return static_cast<Slot>(value); }
    static Slot pass(Slot value) { return value; }
    static Result result(Slot value) { return value; }
};

struct String
{
    using Arg = com::BSTR;
    using Result = com::BSTR;
    using Slot = com::BSTR;
    static com::OleString take(Arg value) { return takeWide(value); }
    static Slot pass(const com::OleString& value) { return value.get(); }
    static Result result(Slot value) { return giveHost(value); }
};

template <typename Kind, typename... Extra>
typename Kind::Result get(void* object, std::size_t entry, Extra... extra)
{
    if (!object) {
        setLastResult(com::E_POINTER);
        return typename Kind::Result{};
    }
    typename Kind::Slot out{};
    setLastResult(com::callEntry<com::HRESULT>(object, entry, extra..., &out));
    return Kind::result(out);
}

template <typename Kind> void set(void* object, std::size_t entry, typename Kind::Arg value)
{
    const auto taken = Kind::take(value);
    if (!object) {
        setLastResult(com::E_POINTER);
        return;
    }
    setLastResult(com::callEntry<com::HRESULT>(object, entry, Kind::pass(taken)));
}

void method(void* object, std::size_t entry);

} // namespace vtr::maskbridge
