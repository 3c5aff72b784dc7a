#pragma once

// What every object of the runtime shares: the interface pointer is the address of a
// pointer to the object's table, whose first entries are IUnknown's and, for most
// objects, IDispatch's.

#include "com.h"

#include <atomic>
#include <new>

namespace vtr::com {

template <typename Table> struct Interface
{
    const Table* table;
};

template <typename Itf> struct UnknownEntries
{
    HRESULT (*QueryInterface)(Itf*, const GUID*, void**);
    ULONG (*AddRef)(Itf*);
    ULONG (*Release)(Itf*);
};

template <typename Itf> struct DispatchEntries
{
    using NamesEntry = HRESULT (*)(Itf*, const GUID*, OLECHAR**, std::uint32_t, std::uint32_t,
                                   std::int32_t*);
    using InvokeEntry = HRESULT (*)(Itf*, std::int32_t, const GUID*, std::uint32_t, std::uint16_t,
                                    void*, VARIANT*, void*, std::uint32_t*);

    UnknownEntries<Itf> unknown;
    HRESULT (*GetTypeInfoCount)(Itf*, std::uint32_t*);
    HRESULT (*GetTypeInfo)(Itf*, std::uint32_t, std::uint32_t, void**);
    NamesEntry GetIDsOfNames;
    InvokeEntry Invoke;
};

// Reference counting and interface lookup for an object of class Object with table
// Table. Objects answer for IUnknown and IDispatch unless they declare `answers`.
// Late binding is not offered: the objects are driven through their tables.
template <typename Object, typename Table> class ComObject : public Interface<Table>
{
public:
    using Itf = Interface<Table>;

    static Object& self(Itf* itf) { return *static_cast<Object*>(itf); }
    void* pointer() { return static_cast<Itf*>(this); }

    // The object's own class when the pointer is one of its interface pointers.
    static Object* from(void* object, const Table& table)
    {
        const void* actual = nullptr;
        if (object)
            std::memcpy(&actual, object, sizeof actual);
        return actual == &table ? &self(static_cast<Itf*>(object)) : nullptr;
    }

    static bool answers(const GUID& iid) { return iid == IID_IUnknown || iid == IID_IDispatch; }

    static constexpr UnknownEntries<Itf> unknownEntries()
    {
        return {&queryInterface, &addReference, &releaseReference};
    }
    static constexpr DispatchEntries<Itf> dispatchEntries()
    {
        return {unknownEntries(), &typeInfoCount, &typeInfo, &idsOfNames, &invoke};
    }

    // Makes an object and hands out the interface asked for, or the status why not.
    template <typename... Args> static HRESULT create(const GUID* iid, void** out, Args&&... args)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        auto* object = new (std::nothrow) Object(std::forward<Args>(args)...);
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT status = queryInterface(object, iid, out);
        releaseReference(object);
        return status;
    }

protected:
    explicit ComObject(const Table& table) : Itf{&table} {}
    ~ComObject() = default;

private:
    static HRESULT queryInterface(Itf* itf, const GUID* iid, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!iid)
            return E_INVALIDARG;
        if (!Object::answers(*iid))
            return E_NOINTERFACE;
        addReference(itf);
        *out = itf;
        return S_OK;
    }
    static ULONG addReference(Itf* itf) { return ++self(itf).references_; }
    static ULONG releaseReference(Itf* itf)
    {
        const ULONG left = --self(itf).references_;
        if (left == 0)
            delete &self(itf);
        return left;
    }
    static HRESULT typeInfoCount(Itf*, std::uint32_t* count)
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    static HRESULT typeInfo(Itf*, std::uint32_t, std::uint32_t, void** out)
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    static HRESULT idsOfNames(Itf*, const GUID*, OLECHAR**, std::uint32_t, std::uint32_t,
                              std::int32_t*)
    {
        return E_NOTIMPL;
    }
    static HRESULT invoke(Itf*, std::int32_t, const GUID*, std::uint32_t, std::uint16_t, void*,
                          VARIANT*, void*, std::uint32_t*)
    {
        return E_NOTIMPL;
    }

    std::atomic<ULONG> references_{1};
};

} // namespace vtr::com
