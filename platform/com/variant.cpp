/*
 * Initializes, clears and copies variants. Strings are freed or duplicated, interface pointers
 * released or given a new reference, and plain values moved as bits; any other type is refused
 * with DISP_E_BADVARTYPE and the variant left as it was.
 */
#include "com.h"

namespace vtr::com {
namespace {

bool holdsPlainValue(VARTYPE type)
{
    // Tested before the switch, since a by-reference type never equals a plain code.
    if (type & VT_BYREF)
        return true; // a borrowed pointer: copied as it is, never freed
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool holdsObject(VARTYPE type)
{
    return type == VT_UNKNOWN || type == VT_DISPATCH;
}

} // namespace

extern "C" {

void VariantInit(VARIANT* variant)
{
    if (variant)
        std::memset(variant, 0, sizeof *variant);
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    else if (holdsObject(variant->vt) && variant->punkVal)
        release(variant->punkVal);
    else if (!holdsPlainValue(variant->vt))
        return DISP_E_BADVARTYPE;
    // Reset to empty only once the content is freed, so a refused type keeps its value.
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // Without this, clearing the destination would free the source's string or object before it is
    // copied.
    if (destination == source)
        return S_OK;
    const VARTYPE type = source->vt;
    // Checked before clearing, so an uncopyable source leaves the destination untouched.
    if (type != VT_BSTR && !holdsObject(type) && !holdsPlainValue(type))
        return DISP_E_BADVARTYPE;
    if (const HRESULT cleared = VariantClear(destination); cleared != S_OK)
        return cleared;
    VARIANT copy = *source;
    if (type == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(source->bstrVal),
                                             SysStringByteLen(source->bstrVal));
        // The destination has already been cleared, so a failed allocation leaves it empty.
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (holdsObject(type) && source->punkVal) {
        addRef(source->punkVal);
    }
    *destination = copy;
    return S_OK;
}
}

} // namespace vtr::com
