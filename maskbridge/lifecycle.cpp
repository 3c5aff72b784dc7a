// Creating objects, their interfaces and references, the last result, fonts, pictures.

#include "calls.h"
#include "classid.h"

using namespace vtr::com;
using vtr::maskbridge::lastResult;
using vtr::maskbridge::setLastResult;

namespace {

// Names longer than this skip CLSIDFromProgID and are resolved only through readClassId.
constexpr std::size_t longestProgId = 39;

// Tries the name as a ProgID first, then through readClassId. GUID_NULL means neither lookup found
// it.
GUID classOf(std::string_view name)
{
    GUID clsid = GUID_NULL;
    if (name.size() <= longestProgId) {
        // Each byte widened as it is: ProgIDs are ASCII.
        const std::u16string progId(name.begin(), name.end());
        // Any status other than S_OK, including S_FALSE, counts as a miss, so whatever was written
        // to clsid is discarded and the fallback runs.
        if (CLSIDFromProgID(progId.c_str(), &clsid) != S_OK)
            clsid = GUID_NULL;
    }
    if (clsid == GUID_NULL)
        clsid = vtr::maskbridge::readClassId(name).value_or(GUID_NULL);
    return clsid;
}

} // namespace

// For a null object this returns 0 but stores E_POINTER, so hosts must check MSMaskResult rather
// than the return value.
MB_EXPORT std::int32_t MSMaskQueryInterface(void* object, const GUID* iid, void** out)
{
    if (!object) {
        setLastResult(E_POINTER);
        return 0;
    }
    const HRESULT status = queryInterface(object, iid, out);
    setLastResult(status);
    return status;
}

MB_EXPORT std::int32_t MSMaskRelease(void* object)
{
    if (!object) {
        setLastResult(E_POINTER);
        return 0;
    }
    // The remaining count becomes the last result, so a release that leaves 2 references makes
    // MSMaskError return -1 until a later call stores a new result.
    const auto count = static_cast<std::int32_t>(release(object));
    setLastResult(count);
    return count;
}

MB_EXPORT void* MSMaskCreateObject(BSTR className)
{
    const OleString taken(className);
    const std::string_view name = taken.bytes();
    // An empty name skips the lookup and reports E_INVALIDARG, just as an unknown class does.
    const GUID clsid = name.empty() ? GUID_NULL : classOf(name);
    if (clsid == GUID_NULL) {
        setLastResult(E_INVALIDARG);
        return nullptr;
    }
    void* unknown = nullptr;
    const HRESULT created = CoCreateInstance(&clsid, nullptr, CLSCTX_ALL, &IID_IUnknown, &unknown);
    setLastResult(created);
    if (created != S_OK || !unknown)
        return nullptr;
    void* dispatch = nullptr;
    // IDispatch is preferred. When it is obtained, the reference from creation is released and the
    // dispatch pointer is returned. Otherwise the IUnknown pointer is returned with its reference.
    if (MSMaskQueryInterface(unknown, &IID_IDispatch, &dispatch) == S_OK && dispatch) {
        // Leaves the count from this release as the last result.
        MSMaskRelease(unknown);
        return dispatch;
    }
    return unknown;
}

MB_EXPORT std::int32_t MSMaskResult()
{
    return lastResult();
}

// Any nonzero last result reads as -1, including S_FALSE and a positive reference count.
MB_EXPORT std::int32_t MSMaskError()
{
    return lastResult() != 0 ? -1 : 0;
}

// size is in currency units, points times 10000, so 12 pt is passed as 120000. weight and charset
// are narrowed to 16 bits.
MB_EXPORT void* MSMaskMakeFont(BSTR name, CY size, std::int32_t weight, std::int32_t charset,
                               std::int32_t italic, std::int32_t underline,
                               std::int32_t strikethrough)
{
    const OleString wide = vtr::maskbridge::takeWide(name);
    const FONTDESC description{sizeof(FONTDESC),
                               wide.get(),
                               size,
                               static_cast<std::int16_t>(weight),
                               static_cast<std::int16_t>(charset),
                               italic,
                               underline,
                               strikethrough};
    void* font = nullptr;
    // font stays null unless the runtime writes a pointer to it.
    setLastResult(OleCreateFontIndirect(&description, &IID_IDispatch, &font));
    return font;
}

MB_EXPORT void* MSMaskCreatePicture(OLE_HANDLE handle, std::int32_t type, std::int32_t own)
{
    if (!handle) {
        setLastResult(E_POINTER);
        return nullptr;
    }
    // Only bitmaps and icons are let through, so the else branch below always fills the bitmap
    // member.
    if (type != static_cast<std::int32_t>(PICTYPE_BITMAP) &&
        type != static_cast<std::int32_t>(PICTYPE_ICON)) {
        setLastResult(E_INVALIDARG);
        return nullptr;
    }
    PICTDESC description{};
    description.cbSizeofstruct = sizeof(PICTDESC);
    description.picType = static_cast<std::uint32_t>(type);
    if (description.picType == PICTYPE_ICON)
        description.icon.hicon = handle;
    else
        description.bmp.hbitmap = handle;
    void* picture = nullptr;
    // Only the low 16 bits of own count: 0x10000 means not owning, and any nonzero low half
    // becomes -1.
    const std::int32_t owns = static_cast<std::int16_t>(own) != 0 ? -1 : 0;
    setLastResult(OleCreatePictureIndirect(&description, &IID_IDispatch, owns, &picture));
    return picture;
}
