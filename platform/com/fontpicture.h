#pragma once

// Font and picture objects: they hold what they were created with. The masked-edit
// control reads and changes its font through them.

#include "object.h"

#include <string>

namespace vtr::com {

struct FontTable
{
    DispatchEntries<Interface<FontTable>> dispatch;
};

struct PictureTable
{
    DispatchEntries<Interface<PictureTable>> dispatch;
};

class Font final : public ComObject<Font, FontTable>
{
public:
    explicit Font(const FONTDESC& description);
    static Font* from(void* object);

    [[nodiscard]] std::u16string name() const { return name_; }
    void setName(std::u16string_view name) { name_ = std::u16string(name); }
    [[nodiscard]] float sizePoints() const;
    bool setSizePoints(float points);
    [[nodiscard]] bool bold() const { return weight_ >= boldWeight; }
    void setBold(bool bold) { weight_ = bold ? boldWeight : normalWeight; }
    [[nodiscard]] bool italic() const { return italic_; }
    void setItalic(bool italic) { italic_ = italic; }
    [[nodiscard]] bool underline() const { return underline_; }
    void setUnderline(bool underline) { underline_ = underline; }
    [[nodiscard]] bool strikethrough() const { return strikethrough_; }
    void setStrikethrough(bool strikethrough) { strikethrough_ = strikethrough; }

private:
    static constexpr std::int16_t normalWeight = 400;
    static constexpr std::int16_t boldWeight = 700;

    std::u16string name_;
    CY size_;
    std::int16_t weight_;
    std::int16_t charset_;
    bool italic_;
    bool underline_;
    bool strikethrough_;
};

class Picture final : public ComObject<Picture, PictureTable>
{
public:
    Picture(const PICTDESC& description, bool own);
    static Picture* from(void* object);

private:
    std::uint32_t type_;
    OLE_HANDLE handle_;
    // Nothing here can destroy a window-system handle; the flag is kept as given.
    bool own_;
};

} // namespace vtr::com
