/*
 * Builds font and picture objects from their descriptions, after the creation functions have
 * checked the struct size and, for pictures, the type. Both objects expose only the dispatch
 * entries of their tables. Font stores its size in currency units, ten-thousandths of a point, and
 * converts to and from points on request.
 */
#include "fontpicture.h"

#include <cmath>

namespace vtr::com {
namespace {

constexpr FontTable fontTable{Font::dispatchEntries()};
constexpr PictureTable pictureTable{Picture::dispatchEntries()};

constexpr float currencyScale = 10000.0F;
// Beyond any font a screen or printer draws; bounds the conversion to currency.
constexpr float largestPoints = 16384.0F;

} // namespace

// A null name is stored as empty. Each flag becomes true for any nonzero value.
Font::Font(const FONTDESC& description)
    : ComObject(fontTable), name_(description.lpstrName ? description.lpstrName : u""),
      size_(description.cySize), weight_(description.sWeight), charset_(description.sCharset),
      italic_(description.fItalic != 0), underline_(description.fUnderline != 0),
      strikethrough_(description.fStrikethrough != 0)
{
}

Font* Font::from(void* object)
{
    return ComObject::from(object, fontTable);
}

float Font::sizePoints() const
{
    // 120000 currency units reads as 12.0 points.
    return static_cast<float>(size_) / currencyScale;
}

bool Font::setSizePoints(float points)
{
    // The negated test also rejects NaN, as well as zero, negatives and anything above 16384. A
    // valid 10.5 points is stored as 105000.
    if (!(points > 0.0F && points <= largestPoints))
        return false;
    size_ = std::llround(static_cast<double>(points) * currencyScale);
    return true;
}

Picture::Picture(const PICTDESC& description, bool own)
    : ComObject(pictureTable), type_(description.picType),
      handle_(description.picType == PICTYPE_ICON ? description.icon.hicon
                                                  : description.bmp.hbitmap),
      own_(own)
{
}

Picture* Picture::from(void* object)
{
    return ComObject::from(object, pictureTable);
}

extern "C" {

HRESULT OleCreateFontIndirect(const FONTDESC* description, const GUID* iid, void** font)
{
    // The size field must match FONTDESC exactly. On rejection the output is set to null whenever
    // a place for it was given.
    if (!description || description->cbSizeofstruct != sizeof(FONTDESC)) {
        if (font)
            *font = nullptr;
        return E_INVALIDARG;
    }
    return Font::create(iid, font, *description);
}

HRESULT OleCreatePictureIndirect(const PICTDESC* description, const GUID* iid, std::int32_t own,
                                 void** picture)
{
    // Only bitmap and icon descriptions of exactly the right size are accepted. Any nonzero own
    // counts as owning.
    const bool held =
        description && description->cbSizeofstruct == sizeof(PICTDESC) &&
        (description->picType == PICTYPE_BITMAP || description->picType == PICTYPE_ICON);
    if (!held) {
        if (picture)
            *picture = nullptr;
        return E_INVALIDARG;
    }
    return Picture::create(iid, picture, *description, own != 0);
}
}

} // namespace vtr::com
