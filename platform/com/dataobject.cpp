/*
 * Implements the drag-and-drop data object that VtrCreateDataObject hands out, with its file list
 * and an enumerator over that list. DataObject keeps a map from format number to a stored variant
 * and holds one FileList made when the object is built. Files hands out that same list every time,
 * so edits made through it stay with the data object. The list's _NewEnum copies the current names
 * into a FileEnumerator, so later edits do not change an enumeration already under way. An omitted
 * optional argument is recognised by VT_ERROR carrying DISP_E_PARAMNOTFOUND.
 */
#include "object.h"
#include "owned.h"

#include <map>
#include <optional>
#include <vector>

namespace vtr::com {
namespace {

// Any other error code in a VT_ERROR variant counts as a real argument, not an omitted one.
bool isMissing(const VARIANT& value)
{
    return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

// The whole number a variant holds, as a host language would coerce it (empty is 0).
std::optional<std::int64_t> wholeNumber(const VARIANT& value)
{
    // VT_BOOL is read through iVal, so true gives -1. Floating, string, by-reference and VT_UI8
    // variants give no number, and callers report DISP_E_TYPEMISMATCH.
    switch (value.vt) {
    case VT_EMPTY:
        return 0;
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_I2:
    case VT_BOOL:
        return value.iVal;
    case VT_UI2:
        return value.uiVal;
    case VT_I4:
    case VT_INT:
        return value.lVal;
    case VT_UI4:
    case VT_UINT:
        return value.ulVal;
    case VT_I8:
        return value.llVal;
    default:
        return std::nullopt;
    }
}

// The format key used when SetData gets a string but no format.
constexpr std::int16_t textFormat = 1;

// --- enumerator over a snapshot of file names --------------------------------------

struct EnumTable;
using EnumItf = Interface<EnumTable>;

struct EnumTable
{
    UnknownEntries<EnumItf> unknown;
    HRESULT (*Next)(EnumItf*, ULONG, VARIANT*, ULONG*);
    HRESULT (*Skip)(EnumItf*, ULONG);
    HRESULT (*Reset)(EnumItf*);
    HRESULT (*Clone)(EnumItf*, void**);
};
static_assert(offsetof(EnumTable, Next) == 3 * sizeof(Entry));
static_assert(offsetof(EnumTable, Clone) == 6 * sizeof(Entry));

// Owns its own copy of the names plus a cursor, next_, that only next, skip and reset move.
class FileEnumerator final : public ComObject<FileEnumerator, EnumTable>
{
public:
    FileEnumerator(std::vector<std::u16string> names, std::size_t next);
    static bool answers(const GUID& iid) { return iid == IID_IUnknown || iid == IID_IEnumVARIANT; }

    // Each item written is a newly allocated BSTR for the caller to clear. Asking for 5 with 2
    // names left writes 2, sets fetched to 2 and returns S_FALSE. Asking for 0 returns S_OK.
    static HRESULT next(EnumItf* itf, ULONG count, VARIANT* items, ULONG* fetched)
    {
        FileEnumerator& self = FileEnumerator::self(itf);
        if (!items && count > 0)
            return E_POINTER;
        ULONG done = 0;
        for (; done < count && self.next_ < self.names_.size(); ++done) {
            VariantInit(&items[done]);
            items[done].vt = VT_BSTR;
            items[done].bstrVal = OleString::fromWide(self.names_[self.next_++]).release();
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    static HRESULT skip(EnumItf* itf, ULONG count)
    {
        FileEnumerator& self = FileEnumerator::self(itf);
        // next_ never passes the size, so left cannot wrap. A skip past the end stops at the end
        // and returns S_FALSE.
        const std::size_t left = self.names_.size() - self.next_;
        self.next_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    static HRESULT reset(EnumItf* itf)
    {
        FileEnumerator::self(itf).next_ = 0;
        return S_OK;
    }
    static HRESULT clone(EnumItf* itf, void** out)
    {
        const FileEnumerator& self = FileEnumerator::self(itf);
        // The clone copies both the names and the current position, so the two enumerators then
        // advance independently.
        return create(&IID_IEnumVARIANT, out, self.names_, self.next_);
    }

private:
    std::vector<std::u16string> names_;
    std::size_t next_;
};

// The order must follow EnumTable's fields, which the asserts above pin to entries 3 to 6.
constexpr EnumTable enumTable{FileEnumerator::unknownEntries(), &FileEnumerator::next,
                              &FileEnumerator::skip, &FileEnumerator::reset,
                              &FileEnumerator::clone};

FileEnumerator::FileEnumerator(std::vector<std::u16string> names, std::size_t next)
    : ComObject(enumTable), names_(std::move(names)), next_(next)
{
}

// --- the file list -------------------------------------------------------------------

struct FilesTable;
using FilesItf = Interface<FilesTable>;

struct FilesTable
{
    DispatchEntries<FilesItf> dispatch;
    HRESULT (*Item)(FilesItf*, std::int32_t, BSTR*);
    HRESULT (*Count)(FilesItf*, std::int32_t*);
    HRESULT (*Add)(FilesItf*, BSTR, VARIANT);
    HRESULT (*Clear)(FilesItf*);
    HRESULT (*Remove)(FilesItf*, VARIANT);
    HRESULT (*NewEnum)(FilesItf*, void**);
};
// These asserts fix the entry numbers that com.h documents for hosts that call the list by index.
static_assert(offsetof(FilesTable, Item) == 7 * sizeof(Entry));
static_assert(offsetof(FilesTable, NewEnum) == 12 * sizeof(Entry));

class FileList final : public ComObject<FileList, FilesTable>
{
public:
    FileList();
    static FileList* from(void* object);

    void clear() { names_.clear(); }

    // Indexes start at 0. out is set to null first, so a rejected index leaves nothing for the
    // caller to free.
    static HRESULT item(FilesItf* itf, std::int32_t index, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const auto& names = self(itf).names_;
        if (index < 0 || static_cast<std::size_t>(index) >= names.size())
            return DISP_E_BADINDEX;
        *out = OleString::fromWide(names[static_cast<std::size_t>(index)]).release();
        return S_OK;
    }
    static HRESULT count(FilesItf* itf, std::int32_t* out)
    {
        if (!out)
            return E_POINTER;
        *out = static_cast<std::int32_t>(self(itf).names_.size());
        return S_OK;
    }
    // Without an index the name goes to the end.
    static HRESULT add(FilesItf* itf, BSTR name, VARIANT index)
    {
        auto& names = self(itf).names_;
        std::size_t at = names.size();
        if (!isMissing(index)) {
            const std::optional<std::int64_t> number = wholeNumber(index);
            if (!number)
                return DISP_E_TYPEMISMATCH;
            // The insertion point may equal the size, which appends: with 3 names, index 3 appends
            // and index 4 gives DISP_E_BADINDEX. The name is copied by its BSTR length, not up to
            // a terminator.
            if (*number < 0 || static_cast<std::uint64_t>(*number) > names.size())
                return DISP_E_BADINDEX;
            at = static_cast<std::size_t>(*number);
        }
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at),
                     std::u16string(name, SysStringLen(name)));
        return S_OK;
    }
    static HRESULT clearAll(FilesItf* itf)
    {
        self(itf).clear();
        return S_OK;
    }
    static HRESULT remove(FilesItf* itf, VARIANT index)
    {
        // Unlike Add, Remove needs an index, and only 0 to size-1 are valid.
        if (isMissing(index))
            return DISP_E_PARAMNOTFOUND;
        auto& names = self(itf).names_;
        const std::optional<std::int64_t> number = wholeNumber(index);
        if (!number)
            return DISP_E_TYPEMISMATCH;
        if (*number < 0 || static_cast<std::uint64_t>(*number) >= names.size())
            return DISP_E_BADINDEX;
        names.erase(names.begin() + static_cast<std::ptrdiff_t>(*number));
        return S_OK;
    }
    static HRESULT newEnum(FilesItf* itf, void** out)
    {
        // The enumerator starts at position 0 and is handed out as IUnknown, though it also
        // answers IEnumVARIANT.
        return FileEnumerator::create(&IID_IUnknown, out, self(itf).names_, std::size_t{0});
    }

private:
    std::vector<std::u16string> names_;
};

// The order must follow FilesTable, so Item lands on entry 7 and NewEnum on entry 12.
constexpr FilesTable filesTable{
    FileList::dispatchEntries(), &FileList::item,   &FileList::count,  &FileList::add,
    &FileList::clearAll,         &FileList::remove, &FileList::newEnum};

FileList::FileList() : ComObject(filesTable) {}

FileList* FileList::from(void* object)
{
    return ComObject::from(object, filesTable);
}

// --- the data object -----------------------------------------------------------------

struct DataTable;
using DataItf = Interface<DataTable>;

struct DataTable
{
    DispatchEntries<DataItf> dispatch;
    HRESULT (*Clear)(DataItf*);
    HRESULT (*GetData)(DataItf*, std::int16_t, VARIANT*);
    HRESULT (*GetFormat)(DataItf*, std::int16_t, VARIANT_BOOL*);
    HRESULT (*SetData)(DataItf*, VARIANT, VARIANT);
    HRESULT (*Files)(DataItf*, void**);
};
static_assert(offsetof(DataTable, Clear) == 7 * sizeof(Entry));
static_assert(offsetof(DataTable, Files) == 11 * sizeof(Entry));

// The list is created through its IDispatch interface, the form in which Files later hands it to
// hosts.
Ref newFileList()
{
    void* files = nullptr;
    FileList::create(&IID_IDispatch, &files);
    return Ref::adopt(files);
}

class DataObject final : public ComObject<DataObject, DataTable>
{
public:
    DataObject();

    static HRESULT clear(DataItf* itf)
    {
        // Empties the formats and the list but keeps the same list object, so a host already
        // holding the list sees it emptied.
        DataObject& self = DataObject::self(itf);
        self.data_.clear();
        FileList::from(self.files_.get())->clear();
        return S_OK;
    }
    static HRESULT getData(DataItf* itf, std::int16_t format, VARIANT* out)
    {
        if (!out)
            return E_POINTER;
        // out is initialised before the lookup, so an unknown format returns DV_E_FORMATETC with
        // an empty variant. A found value is copied with VariantCopy, so the stored one stays in
        // the map.
        VariantInit(out);
        const auto& data = self(itf).data_;
        const auto found = data.find(format);
        if (found == data.end())
            return DV_E_FORMATETC;
        return VariantCopy(out, &found->second.get());
    }
    static HRESULT getFormat(DataItf* itf, std::int16_t format, VARIANT_BOOL* out)
    {
        if (!out)
            return E_POINTER;
        *out = self(itf).data_.contains(format) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Without a format, text is taken as text; a format without a value announces it.
    static HRESULT setData(DataItf* itf, VARIANT value, VARIANT format)
    {
        // Without a format, a string goes under key 1. Any other value gives DV_E_FORMATETC, or
        // E_INVALIDARG if the value is also omitted. A given format must fit 16 bits, so 70000
        // gives DISP_E_TYPEMISMATCH. An omitted value with a format stores a default Variant, so
        // GetFormat then reports that format as present.
        std::int16_t key = textFormat;
        if (isMissing(format)) {
            if (value.vt != VT_BSTR)
                return isMissing(value) ? E_INVALIDARG : DV_E_FORMATETC;
        } else {
            const std::optional<std::int64_t> number = wholeNumber(format);
            if (!number || *number < INT16_MIN || *number > INT16_MAX)
                return DISP_E_TYPEMISMATCH;
            key = static_cast<std::int16_t>(*number);
        }
        Variant stored;
        if (!isMissing(value)) {
            if (const HRESULT copied = stored.copyFrom(value); copied != S_OK)
                return copied;
        }
        // Replaces any earlier value stored under the same format.
        self(itf).data_.insert_or_assign(key, std::move(stored));
        return S_OK;
    }
    static HRESULT files(DataItf* itf, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = self(itf).files_.handOut();
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::map<std::int16_t, Variant> data_;
    // Each DataObject gets its own list when it is constructed.
    Ref files_ = newFileList();
};

constexpr DataTable dataTable{DataObject::dispatchEntries(), &DataObject::clear,
                              &DataObject::getData,          &DataObject::getFormat,
                              &DataObject::setData,          &DataObject::files};

DataObject::DataObject() : ComObject(dataTable) {}

} // namespace

// The new object is handed out through its IDispatch interface.
extern "C" HRESULT VtrCreateDataObject(void** dataObject)
{
    return DataObject::create(&IID_IDispatch, dataObject);
}

} // namespace vtr::com
