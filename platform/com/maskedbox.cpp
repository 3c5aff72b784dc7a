/*
 * Implements a masked-edit control as a COM object whose interface table is a fixed run of
 * function pointers: the seven IUnknown and IDispatch entries, then property getters, setters and
 * methods. One member list macro is expanded three times: to declare the table's fields, to assert
 * that each field sits at its slot number, and to fill the single constexpr table. Each property's
 * get and put come from templates that route a member pointer through `target` to the control's
 * own fields, its MaskedText or its Font, converting values between COM and C++ forms on the way.
 * createMaskEdBox builds the object and hands out the interface asked for.
 */
#include "maskedbox.h"

#include "fontpicture.h"
#include "maskedtext.h"
#include "object.h"
#include "owned.h"

#include <type_traits>

namespace vtr::com {
namespace {

// Declared ahead so BoxItf can name it; the table can only be defined once every handler below is
// known.
struct MaskEdBoxTable;
using BoxItf = Interface<MaskEdBoxTable>;

constexpr OLE_COLOR windowBackground = 0x80000005;
constexpr OLE_COLOR windowText = 0x80000008;
constexpr std::int32_t fixedSingleBorder = 1;
constexpr std::int32_t threeD = 1;

// The font comes back as IDispatch and is adopted, so the Ref holds the single reference the call
// gave; `description` points into `name`, which must outlive the call.
Ref defaultFont()
{
    std::u16string name = u"Sans Serif";
    const FONTDESC description{sizeof(FONTDESC), name.data(), 82500, 400, 0, 0, 0, 0};
    void* font = nullptr;
    OleCreateFontIndirect(&description, &IID_IDispatch, &font);
    return Ref::adopt(font);
}

// Plain fields are the storage for the simple properties; text and font properties live in `text`
// and in the object behind `fontRef`.
class MaskEdBox final : public ComObject<MaskEdBox, MaskEdBoxTable>
{
public:
    MaskEdBox();

    // Dereferences without a check, so `fontRef` must always hold a Font; putRefFont keeps that by
    // refusing null and anything that is not a font.
    [[nodiscard]] Font& font() const { return *Font::from(fontRef.get()); }

    maskedit::MaskedText text;
    std::int32_t clipMode = 0;
    bool autoTab = false;
    std::int32_t mousePointer = 0;
    bool hideSelection = true;
    std::int32_t appearance = threeD;
    OLE_COLOR backColor = windowBackground;
    OLE_COLOR foreColor = windowText;
    bool enabled = true;
    OLE_HANDLE hWnd = 0;
    std::int32_t borderStyle = fixedSingleBorder;
    std::int32_t oleDragMode = 0;
    std::int32_t oleDropMode = 0;
    Ref fontRef = defaultFont();
    Ref mouseIcon;
};

// The interface pointer is the object's own address, since ComObject derives from Interface, so
// the cast recovers the control.
MaskEdBox& box(BoxItf* itf)
{
    return MaskEdBox::self(itf);
}

// Properties map onto a field of the control, or onto a getter and setter of its text
// or of its font.
template <typename C> auto& target(MaskEdBox& control)
{
    // The member pointer's class picks the owner; any class other than MaskedText or Font resolves
    // to the control itself.
    if constexpr (std::is_same_v<C, maskedit::MaskedText>)
        return control.text;
    else if constexpr (std::is_same_v<C, Font>)
        return control.font();
    else
        return control;
}

// Yields the class a member pointer belongs to, for member functions, const or not, and for data
// members alike.
template <typename T> struct ClassOf;
template <typename C, typename R, typename... A> struct ClassOf<R (C::*)(A...)>
{
    using type = C;
};
template <typename C, typename R, typename... A> struct ClassOf<R (C::*)(A...) const>
{
    using type = C;
};
template <typename C, typename R> struct ClassOf<R C::*>
{
    using type = C;
};

// A data member is read directly and a member function is called with no arguments; for
// `&MaskEdBox::autoTab`, ClassOf gives MaskEdBox, target gives the control, and the field is
// returned.
template <auto Getter> auto read(MaskEdBox& control)
{
    auto& owner = target<typename ClassOf<decltype(Getter)>::type>(control);
    if constexpr (std::is_member_object_pointer_v<decltype(Getter)>)
        return owner.*Getter;
    else
        return (owner.*Getter)();
}

// Fields and void setters always succeed; any other setter's result decides, so one that returns
// false makes the property put fail.
template <auto Setter, typename V> bool write(MaskEdBox& control, V value)
{
    auto& owner = target<typename ClassOf<decltype(Setter)>::type>(control);
    if constexpr (std::is_member_object_pointer_v<decltype(Setter)>) {
        owner.*Setter = value;
        return true;
    } else if constexpr (std::is_void_v<decltype((owner.*Setter)(value))>) {
        (owner.*Setter)(value);
        return true;
    } else {
        return (owner.*Setter)(value);
    }
}

// Booleans cross as -1 and 0 and come back as any non-zero 16-bit value.
template <typename Com, typename T> Com toCom(const T& value)
{
    // A BSTR result is released from its owner so the caller owns the string; an empty text goes
    // out as the null BSTR.
    if constexpr (std::is_same_v<T, bool>)
        return value ? VARIANT_TRUE : VARIANT_FALSE;
    else if constexpr (std::is_same_v<Com, BSTR>)
        return OleString::fromWide(value).release();
    else
        return static_cast<Com>(value);
}

// A view over the caller's string, valid only during the call; a null BSTR has length 0 and so
// gives an empty view.
inline std::u16string_view fromCom(BSTR value)
{
    return {value, SysStringLen(value)};
}
// A VARIANT_BOOL passes through unchanged, and a bool setter or field then takes any non-zero
// value as true.
template <typename T> T fromCom(T value)
{
    return value;
}

// Setter defaults to Getter, so one data member pointer serves both directions.
template <typename Com, auto Getter, auto Setter = Getter> struct Property
{
    static HRESULT get(BoxItf* itf, Com* out)
    {
        if (!out)
            return E_POINTER;
        *out = toCom<Com>(read<Getter>(box(itf)));
        return S_OK;
    }
    static HRESULT put(BoxItf* itf, Com value)
    {
        // A refused write maps to CTL_E_INVALIDPROPERTYVALUE, and whether the stored value changed
        // is up to the setter.
        return write<Setter>(box(itf), fromCom(value)) ? S_OK : CTL_E_INVALIDPROPERTYVALUE;
    }
};

// A choice among numbered settings: anything else is refused and the setting kept.
template <auto Field, bool (*Valid)(std::int32_t)> struct Choice : Property<std::int32_t, Field>
{
    // The check comes before any write: with pointerShape, 99 is stored while 16 is refused and
    // the old pointer kept.
    static HRESULT put(BoxItf* itf, std::int32_t value)
    {
        return Valid(value) ? Property<std::int32_t, Field>::put(itf, value)
                            : CTL_E_INVALIDPROPERTYVALUE;
    }
};

constexpr bool offOrOn(std::int32_t value)
{
    return value == 0 || value == 1;
}

// The standard pointers are numbered 0 to 15; 99 takes the MouseIcon.
constexpr bool pointerShape(std::int32_t value)
{
    constexpr std::int32_t lastStandard = 15;
    constexpr std::int32_t custom = 99;
    return (value >= 0 && value <= lastStandard) || value == custom;
}

// Only put is replaced; get is inherited from Property.
template <typename Com, auto Getter> struct ReadOnly : Property<Com, Getter>
{
    static HRESULT put(BoxItf*, Com) { return CTL_E_SETNOTSUPPORTEDATRUNTIME; }
};

// The prompt crosses as a one-character string: put refuses an empty or null string, any longer
// one, and any character setPromptChar rejects.
struct PromptChar
{
    static HRESULT get(BoxItf* itf, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = toCom<BSTR>(std::u16string(1, box(itf).text.promptChar()));
        return S_OK;
    }
    static HRESULT put(BoxItf* itf, BSTR value)
    {
        const std::u16string_view prompt = fromCom(value);
        return prompt.size() == 1 && box(itf).text.setPromptChar(prompt.front())
                   ? S_OK
                   : CTL_E_INVALIDPROPERTYVALUE;
    }
};

// An empty holder hands out null with S_OK.
HRESULT handOut(const Ref& held, void** out)
{
    if (!out)
        return E_POINTER;
    *out = held.handOut();
    return S_OK;
}

HRESULT getMouseIcon(BoxItf* itf, void** out)
{
    return handOut(box(itf).mouseIcon, out);
}

// Nothing clears the icon; anything but a picture is refused.
HRESULT putMouseIcon(BoxItf* itf, void* picture)
{
    if (picture && !Picture::from(picture))
        return E_NOINTERFACE;
    // The new reference is taken before the old icon is released, when the swapped-out temporary
    // dies, so assigning the same icon again never drops its count to zero; null leaves an empty
    // Ref.
    box(itf).mouseIcon = Ref::share(picture);
    return S_OK;
}

HRESULT getFont(BoxItf* itf, void** out)
{
    return handOut(box(itf).fontRef, out);
}

// The control always has a font, so nothing is refused like anything but a font.
HRESULT putRefFont(BoxItf* itf, void* font)
{
    if (!font)
        return E_POINTER;
    if (!Font::from(font))
        return E_NOINTERFACE;
    // As with the icon, the old font is released only after the new one is held.
    box(itf).fontRef = Ref::share(font);
    return S_OK;
}

// The object has no window of its own: a host that sites it paints and drags it.
HRESULT withoutWindow(BoxItf*)
{
    // Serves AboutBox, Refresh and OLEDrag alike; all three slots take just the interface pointer.
    return S_OK;
}

using Text = maskedit::MaskedText;

// Each PROPERTY fills two slots, get at its number and put at the next; each ENTRY fills one. Slot
// 7 is the first after the seven dispatch entries, and numbers must run on without gaps, which the
// checks below enforce.
#define VTR_MASKEDBOX_MEMBERS(PROPERTY, ENTRY)                                                     \
    PROPERTY(7, ClipMode, Choice<&MaskEdBox::clipMode, offOrOn>)                                   \
    PROPERTY(9, PromptInclude,                                                                     \
             Property<VARIANT_BOOL, &Text::promptInclude, &Text::setPromptInclude>)                \
    PROPERTY(11, AllowPrompt, Property<VARIANT_BOOL, &Text::allowPrompt, &Text::setAllowPrompt>)   \
    PROPERTY(13, AutoTab, Property<VARIANT_BOOL, &MaskEdBox::autoTab>)                             \
    PROPERTY(15, MousePointer, Choice<&MaskEdBox::mousePointer, pointerShape>)                     \
    PROPERTY(17, FontBold, Property<VARIANT_BOOL, &Font::bold, &Font::setBold>)                    \
    PROPERTY(19, FontItalic, Property<VARIANT_BOOL, &Font::italic, &Font::setItalic>)              \
    PROPERTY(21, FontName, Property<BSTR, &Font::name, &Font::setName>)                            \
    PROPERTY(23, FontSize, Property<float, &Font::sizePoints, &Font::setSizePoints>)               \
    PROPERTY(25, FontStrikethru,                                                                   \
             Property<VARIANT_BOOL, &Font::strikethrough, &Font::setStrikethrough>)                \
    PROPERTY(27, FontUnderline, Property<VARIANT_BOOL, &Font::underline, &Font::setUnderline>)     \
    PROPERTY(29, HideSelection, Property<VARIANT_BOOL, &MaskEdBox::hideSelection>)                 \
    PROPERTY(31, MaxLength, Property<std::int16_t, &Text::maxLength, &Text::setMaxLength>)         \
    PROPERTY(33, Format, Property<BSTR, &Text::format, &Text::setFormat>)                          \
    PROPERTY(35, Mask, Property<BSTR, &Text::mask, &Text::setMask>)                                \
    PROPERTY(37, FormattedText, ReadOnly<BSTR, &Text::formattedText>)                              \
    PROPERTY(39, SelLength, Property<std::int32_t, &Text::selLength, &Text::setSelLength>)         \
    PROPERTY(41, SelStart, Property<std::int32_t, &Text::selStart, &Text::setSelStart>)            \
    PROPERTY(43, SelText, Property<BSTR, &Text::selText, &Text::setSelText>)                       \
    PROPERTY(45, ClipText, ReadOnly<BSTR, &Text::clipText>)                                        \
    PROPERTY(47, PromptChar, PromptChar)                                                           \
    PROPERTY(49, DefaultText, Property<BSTR, &Text::text, &Text::setText>)                         \
    PROPERTY(51, Text, Property<BSTR, &Text::text, &Text::setText>)                                \
    ENTRY(53, get_MouseIcon, getMouseIcon)                                                         \
    ENTRY(54, put_MouseIcon, putMouseIcon)                                                         \
    ENTRY(55, putref_MouseIcon, putMouseIcon)                                                      \
    PROPERTY(56, Appearance, Choice<&MaskEdBox::appearance, offOrOn>)                              \
    PROPERTY(58, BackColor, Property<OLE_COLOR, &MaskEdBox::backColor>)                            \
    ENTRY(60, get_Font, getFont)                                                                   \
    ENTRY(61, putref_Font, putRefFont)                                                             \
    PROPERTY(62, ForeColor, Property<OLE_COLOR, &MaskEdBox::foreColor>)                            \
    PROPERTY(64, Enabled, Property<VARIANT_BOOL, &MaskEdBox::enabled>)                             \
    PROPERTY(66, hWnd, Property<OLE_HANDLE, &MaskEdBox::hWnd>)                                     \
    PROPERTY(68, BorderStyle, Choice<&MaskEdBox::borderStyle, offOrOn>)                            \
    PROPERTY(70, OLEDragMode, Choice<&MaskEdBox::oleDragMode, offOrOn>)                            \
    PROPERTY(72, OLEDropMode, Choice<&MaskEdBox::oleDropMode, offOrOn>)                            \
    ENTRY(74, AboutBox, withoutWindow)                                                             \
    ENTRY(75, Refresh, withoutWindow)                                                              \
    ENTRY(76, OLEDrag, withoutWindow)

// Field types come from the handler's own get and put, so the table's signatures follow the
// templates; the handler is passed as variadic arguments because template argument lists contain
// commas.
#define VTR_DECLARE_PROPERTY(index, name, ...)                                                     \
    decltype(&__VA_ARGS__::get) get_##name;                                                        \
    decltype(&__VA_ARGS__::put) put_##name;
#define VTR_DECLARE_ENTRY(index, name, function) decltype(&function) name;

struct MaskEdBoxTable
{
    DispatchEntries<BoxItf> dispatch;
    VTR_MASKEDBOX_MEMBERS(VTR_DECLARE_PROPERTY, VTR_DECLARE_ENTRY)
};

// Each slot is sizeof(Entry) wide; ClipMode's get must sit at 7 slots in and its put at 8, and the
// total must come to 77.
#define VTR_CHECK_PROPERTY(index, name, ...)                                                       \
    static_assert(offsetof(MaskEdBoxTable, get_##name) == (index) * sizeof(Entry));                \
    static_assert(offsetof(MaskEdBoxTable, put_##name) == ((index) + 1) * sizeof(Entry));
#define VTR_CHECK_ENTRY(index, name, function)                                                     \
    static_assert(offsetof(MaskEdBoxTable, name) == (index) * sizeof(Entry));
VTR_MASKEDBOX_MEMBERS(VTR_CHECK_PROPERTY, VTR_CHECK_ENTRY)
static_assert(sizeof(MaskEdBoxTable) == 77 * sizeof(Entry));

// Designated initializers must follow declaration order, which holds because they are expanded
// from the same list.
#define VTR_BIND_PROPERTY(index, name, ...)                                                        \
    .get_##name = &__VA_ARGS__::get, .put_##name = &__VA_ARGS__::put,
#define VTR_BIND_ENTRY(index, name, function) .name = &function,

// One constant table serves every instance.
constexpr MaskEdBoxTable boxTable{.dispatch = MaskEdBox::dispatchEntries(),
                                  VTR_MASKEDBOX_MEMBERS(VTR_BIND_PROPERTY, VTR_BIND_ENTRY)};

// ComObject stores the table's address as the interface's first word, which is what `from`
// compares against.
MaskEdBox::MaskEdBox() : ComObject(boxTable) {}

} // namespace

// On any failure `*out` is left null and the status says why.
HRESULT createMaskEdBox(const GUID* iid, void** out)
{
    return MaskEdBox::create(iid, out);
}

} // namespace vtr::com
