// The exports over a drag-and-drop data object and its file list.

#include "calls.h"

using namespace vtr::com;
using namespace vtr::maskbridge;

namespace {

// Slot numbers handed to callEntry, counting up by one from 7: GetData is 8 and Files is 11.
enum DataObjectEntry : std::size_t { Clear = 7, GetData, GetFormat, SetData, Files };
// Item is 7, so NewEnum is 12.
enum FilesEntry : std::size_t { Item = 7, Count, Add, ClearFiles, Remove, NewEnum };

// Hands the object a copy of the host's variant, which the host keeps.
class Passed
{
public:
    // copy_ is declared before status_ and so is built first, which lets copyFrom run on it while
    // status_ is being set.
    explicit Passed(const VARIANT& value) : status_(copy_.copyFrom(value)) {}
    [[nodiscard]] HRESULT status() const { return status_; }
    [[nodiscard]] const VARIANT& get() const { return copy_.get(); }

private:
    Variant copy_;
    HRESULT status_;
};

} // namespace

MB_EXPORT void MSMask_IVBDataObject_Clear(void* object)
{
    method(object, Clear);
}

MB_EXPORT void MSMask_IVBDataObject_GetData(void* object, std::int32_t format, VARIANT* data)
{
    if (!object) {
        setLastResult(E_POINTER);
        return;
    }
    // format is narrowed to 16 bits and the host's data pointer is passed through as given, to be
    // filled by the object.
    setLastResult(callEntry<HRESULT>(object, GetData, static_cast<std::int16_t>(format), data));
}

MB_EXPORT std::int32_t MSMask_IVBDataObject_GetFormat(void* object, std::int32_t format)
{
    // The format goes in as 16 bits and the 16-bit result comes back widened with its sign.
    return get<Int16>(object, GetFormat, static_cast<std::int16_t>(format));
}

MB_EXPORT void MSMask_IVBDataObject_SetData(void* object, VARIANT value, VARIANT format)
{
    if (!object) {
        setLastResult(E_POINTER);
        return;
    }
    // An empty variant becomes the missing-argument one before it is copied, so an omitted
    // optional argument reaches the object as missing.
    const Passed passedValue(orMissing(value));
    const Passed passedFormat(orMissing(format));
    if (passedValue.status() != S_OK || passedFormat.status() != S_OK) {
        // When both copies fail, the value's status is the one reported.
        setLastResult(passedValue.status() != S_OK ? passedValue.status() : passedFormat.status());
        return;
    }
    setLastResult(callEntry<HRESULT>(object, SetData, passedValue.get(), passedFormat.get()));
}

MB_EXPORT void* MSMask_IVBDataObject_GetFiles(void* object)
{
    return get<Object>(object, Files);
}

MB_EXPORT BSTR MSMask_IVBDataObjectFiles_GetItem(void* object, std::int32_t index)
{
    // The index goes in ahead of the out slot, and the returned string becomes a new host string,
    // the object's own being freed.
    return get<String>(object, Item, index);
}

MB_EXPORT std::int32_t MSMask_IVBDataObjectFiles_GetCount(void* object)
{
    return get<Int32>(object, Count);
}

// Both arguments are taken over: the name and the index variant are freed in any case.
MB_EXPORT void MSMask_IVBDataObjectFiles_Add(void* object, BSTR name, VARIANT index)
{
    // Both are taken over before the null check, so they are freed even when no object is given.
    const OleString wide = takeWide(name);
    const Variant taken = Variant::adopt(index);
    if (!object) {
        setLastResult(E_POINTER);
        return;
    }
    const Passed passedIndex(orMissing(taken.get()));
    if (passedIndex.status() != S_OK) {
        setLastResult(passedIndex.status());
        return;
    }
    setLastResult(callEntry<HRESULT>(object, Add, wide.get(), passedIndex.get()));
}

MB_EXPORT void MSMask_IVBDataObjectFiles_Clear(void* object)
{
    method(object, ClearFiles);
}

MB_EXPORT void MSMask_IVBDataObjectFiles_Remove(void* object, VARIANT index)
{
    if (!object) {
        setLastResult(E_POINTER);
        return;
    }
    // Unlike SetData and Add, the index is copied as given, without passing through orMissing.
    const Passed passedIndex(index);
    if (passedIndex.status() != S_OK) {
        setLastResult(passedIndex.status());
        return;
    }
    setLastResult(callEntry<HRESULT>(object, Remove, passedIndex.get()));
}

MB_EXPORT void* MSMask_IVBDataObjectFiles_NewEnum(void* object)
{
    return get<Object>(object, NewEnum);
}
