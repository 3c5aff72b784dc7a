/*
 * Converts strings between the host's ANSI side and the objects' UTF-16 side, with each input
 * string freed once converted, and calls argument-less entries. Every call records its HRESULT as
 * the last result.
 */
#include "calls.h"

namespace vtr::maskbridge {

com::OleString takeWide(com::BSTR host)
{
    const com::OleString taken(host);
    return com::OleString::fromWide(com::ansiToWide(taken.bytes()));
}

com::BSTR giveHost(com::BSTR wide)
{
    const com::OleString taken(wide);
    return com::OleString::fromBytes(com::wideToAnsi(taken.wide())).release();
}

com::VARIANT orMissing(const com::VARIANT& value)
{
    // Only VT_EMPTY is replaced; any other variant, even an error variant, goes through unchanged.
    if (value.vt != com::VT_EMPTY)
        return value;
    com::VARIANT missing;
    com::VariantInit(&missing);
    missing.vt = com::VT_ERROR;
    missing.scode = com::DISP_E_PARAMNOTFOUND;
    return missing;
}

void method(void* object, std::size_t entry)
{
    setLastResult(object ? com::callEntry<com::HRESULT>(object, entry) : com::E_POINTER);
}

} // namespace vtr::maskbridge
