#pragma once

// The binary interface of the object runtime (libvtrcom.so): status codes, class and
// interface ids, OLE strings, variants, font and picture descriptions, and the exported
// functions. Handles that are 32-bit elsewhere are pointer-sized here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#define VTR_COM_API __attribute__((visibility("default")))

namespace vtr::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using VARIANT_BOOL = std::int16_t;
using VARTYPE = std::uint16_t;
using CY = std::int64_t; // currency: the value times 10000
using OLE_COLOR = std::uint32_t;
using OLE_HANDLE = std::uintptr_t;

constexpr HRESULT status(std::uint32_t code)
{
    return static_cast<HRESULT>(code);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = status(0x80004001);
constexpr HRESULT E_NOINTERFACE = status(0x80004002);
constexpr HRESULT E_POINTER = status(0x80004003);
constexpr HRESULT E_OUTOFMEMORY = status(0x8007000E);
constexpr HRESULT E_INVALIDARG = status(0x80070057);
constexpr HRESULT DISP_E_PARAMNOTFOUND = status(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = status(0x80020005);
constexpr HRESULT DISP_E_BADVARTYPE = status(0x80020008);
constexpr HRESULT DISP_E_BADINDEX = status(0x8002000B);
constexpr HRESULT DV_E_FORMATETC = status(0x80040064);
constexpr HRESULT CLASS_E_NOAGGREGATION = status(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = status(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = status(0x800401F3);
constexpr HRESULT CTL_E_INVALIDPROPERTYVALUE = status(0x800A017C);
constexpr HRESULT CTL_E_SETNOTSUPPORTEDATRUNTIME = status(0x800A017E);

constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr std::uint32_t CLSCTX_ALL = 23;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

constexpr GUID GUID_NULL{};
constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_BYREF = 0x4000,
};

// Sixteen bytes here too: the value part is one pointer or eight bytes wide.
struct VARIANT
{
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int64_t llVal;
        std::uint64_t ullVal;
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        std::int8_t cVal;
        std::uint8_t bVal;
        float fltVal;
        double dblVal;
        double date;
        CY cyVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        void* punkVal;
        void* pdispVal;
        void* byref;
    };
};
static_assert(sizeof(VARIANT) == 16);

struct FONTDESC
{
    std::uint32_t cbSizeofstruct;
    OLECHAR* lpstrName;
    CY cySize;
    std::int16_t sWeight;
    std::int16_t sCharset;
    std::int32_t fItalic;
    std::int32_t fUnderline;
    std::int32_t fStrikethrough;
};

constexpr std::uint32_t PICTYPE_BITMAP = 1;
constexpr std::uint32_t PICTYPE_ICON = 3;

struct PICTDESC
{
    std::uint32_t cbSizeofstruct;
    std::uint32_t picType;
    union {
        struct
        {
            OLE_HANDLE hbitmap;
            OLE_HANDLE hpal;
        } bmp;
        struct
        {
            OLE_HANDLE hicon;
        } icon;
    };
};

extern "C" {
VTR_COM_API BSTR SysAllocStringByteLen(const char* bytes, std::uint32_t length);
VTR_COM_API BSTR SysAllocString(const OLECHAR* text);
VTR_COM_API std::uint32_t SysStringByteLen(BSTR text);
VTR_COM_API std::uint32_t SysStringLen(BSTR text);
VTR_COM_API void SysFreeString(BSTR text);

VTR_COM_API void VariantInit(VARIANT* variant);
VTR_COM_API HRESULT VariantClear(VARIANT* variant);
VTR_COM_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

VTR_COM_API HRESULT CLSIDFromProgID(const OLECHAR* progId, GUID* clsid);
VTR_COM_API HRESULT CLSIDFromString(const OLECHAR* text, GUID* clsid);
VTR_COM_API HRESULT CoCreateInstance(const GUID* clsid, void* outer, std::uint32_t context,
                                     const GUID* iid, void** object);

VTR_COM_API HRESULT OleCreateFontIndirect(const FONTDESC* description, const GUID* iid,
                                          void** font);
VTR_COM_API HRESULT OleCreatePictureIndirect(const PICTDESC* description, const GUID* iid,
                                             std::int32_t own, void** picture);

// Creates an empty drag-and-drop data object and hands out its IDispatch-shaped
// interface with one reference. Its entries 7 to 11 are Clear, GetData, GetFormat,
// SetData and Files; Files hands out the file list, whose entries 7 to 12 are Item,
// Count, Add, Clear, Remove and _NewEnum.
VTR_COM_API HRESULT VtrCreateDataObject(void** dataObject);
}

// Text in this platform's ANSI code page, UTF-8, to and from UTF-16. Bytes that are not
// UTF-8 and lone surrogates become U+FFFD.
VTR_COM_API std::u16string ansiToWide(std::string_view ansi);
VTR_COM_API std::string wideToAnsi(std::u16string_view wide);

// One entry of an interface's table, called with the interface pointer first.
using Entry = void (*)();

template <typename Result, typename... Args>
Result callEntry(void* object, std::size_t index, Args... args)
{
    const unsigned char* table = nullptr;
    std::memcpy(&table, object, sizeof table);
    Entry entry = nullptr;
    std::memcpy(&entry, table + index * sizeof(Entry), sizeof entry);
    return reinterpret_cast<Result (*)(void*, Args...)>(entry)(object, args...);
}

inline HRESULT queryInterface(void* object, const GUID* iid, void** out)
{
    return callEntry<HRESULT>(object, 0, iid, out);
}
inline ULONG addRef(void* object)
{
    return callEntry<ULONG>(object, 1);
}
inline ULONG release(void* object)
{
    return callEntry<ULONG>(object, 2);
}

} // namespace vtr::com
