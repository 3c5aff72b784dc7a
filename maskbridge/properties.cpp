// One export for each property and method of the masked-edit control, calling the entry
// of the control's table given beside it.

#include "calls.h"

using namespace vtr::maskbridge;

// Each getter returns whatever get gives back for the given table entry, converted as Kind
// describes.
#define MB_GET(name, entry, Kind)                                                                  \
    MB_EXPORT Kind::Result MSMask_Get##name(void* object)                                          \
    {                                                                                              \
        return get<Kind>(object, entry);                                                           \
    }
// prefix picks the export name: Set for a plain assignment, or PutRef for the entry that assigns
// an object by reference, as in MSMask_PutRefFont.
#define MB_SET(prefix, name, entry, Kind)                                                          \
    MB_EXPORT void MSMask_##prefix##name(void* object, Kind::Arg value)                            \
    {                                                                                              \
        set<Kind>(object, entry, value);                                                           \
    }
// A property takes two entries in a row, the getter and then the setter: ClipMode reads through
// entry 7 and sets through entry 8.
#define MB_PROPERTY(name, entry, Kind) MB_GET(name, entry, Kind) MB_SET(Set, name, entry + 1, Kind)
// A method takes one entry and no arguments. AboutBox, Refresh and OLEDrag use entries 74 to 76.
#define MB_METHOD(name, entry)                                                                     \
    MB_EXPORT void MSMask_##name(void* object)                                                     \
    {                                                                                              \
        method(object, entry);                                                                     \
    }

// Numbering starts at 7, after the three IUnknown and four IDispatch entries. MouseIcon uses three
// entries (get 53, set 54, putref 55). Font has only a getter at 60 and a PutRef at 61, with no
// plain Set.
MB_PROPERTY(ClipMode, 7, Int32)
MB_PROPERTY(PromptInclude, 9, Int16)
MB_PROPERTY(AllowPrompt, 11, Int16)
MB_PROPERTY(AutoTab, 13, Int16)
MB_PROPERTY(MousePointer, 15, Int32)
MB_PROPERTY(FontBold, 17, Int16)
MB_PROPERTY(FontItalic, 19, Int16)
MB_PROPERTY(FontName, 21, String)
MB_PROPERTY(FontSize, 23, Float)
MB_PROPERTY(FontStrikethru, 25, Int16)
MB_PROPERTY(FontUnderline, 27, Int16)
MB_PROPERTY(HideSelection, 29, Int16)
MB_PROPERTY(MaxLength, 31, Int16)
MB_PROPERTY(Format, 33, String)
MB_PROPERTY(Mask, 35, String)
MB_PROPERTY(FormattedText, 37, String)
MB_PROPERTY(SelLength, 39, Int32)
MB_PROPERTY(SelStart, 41, Int32)
MB_PROPERTY(SelText, 43, String)
MB_PROPERTY(ClipText, 45, String)
MB_PROPERTY(PromptChar, 47, String)
MB_PROPERTY(defaultText, 49, String)
MB_PROPERTY(Text, 51, String)
MB_PROPERTY(MouseIcon, 53, Object)
MB_SET(PutRef, MouseIcon, 55, Object)
MB_PROPERTY(Appearance, 56, Int32)
MB_PROPERTY(BackColor, 58, Colour)
MB_GET(Font, 60, Object)
MB_SET(PutRef, Font, 61, Object)
MB_PROPERTY(ForeColor, 62, Colour)
MB_PROPERTY(Enabled, 64, Int16)
MB_PROPERTY(hWnd, 66, Handle)
MB_PROPERTY(BorderStyle, 68, Int32)
MB_PROPERTY(OLEDragMode, 70, Int32)
MB_PROPERTY(OLEDropMode, 72, Int32)
MB_METHOD(AboutBox, 74)
MB_METHOD(Refresh, 75)
MB_METHOD(OLEDrag, 76)
